#pragma once
#include "framework/core/Types.h"

// Socket layer start-up; TRUE when the layer is usable. Safe to call more than once.
BOOL AfxSocketInit();
