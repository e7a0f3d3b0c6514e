#pragma once
// Menus, accelerators, icon and title of resource nIDResource for a frame. LoadFrame calls it once
// the frame's window exists and before OnCreate, so that the client area the panes are sized from
// is already below the menu bar. FALSE: the resource set is incomplete.
#include "framework/core/Types.h"

class CFrameWnd;

BOOL AfxLoadFrameResources(CFrameWnd& frame, UINT nIDResource);

// Gives every window of the program that has no icon of its own (dialogs, message boxes) the
// program's icon, when its resources name one. Once the application object exists; again: nothing.
void AfxUseProgramIcon();
