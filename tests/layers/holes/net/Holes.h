#pragma once
// Never compiled: what the include checks must refuse in a folder below framework/ui.
#include <QtWidgets/QLabel>

#include "../search/HandleFile.h"
#include "QtWidgets/QWidget"
#include "net/../../search/HandleFile.h"
