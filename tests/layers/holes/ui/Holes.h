#pragma once
// Never compiled: what the include check must refuse in a program folder.
#include <qglobal.h>

#include <QString>
#include <QtCore/QTimer>

#include "QWidget"
#include "framework/ui/edit/CEdit.h"
