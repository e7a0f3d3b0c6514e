#pragma once
// Menu and accelerator resources made into a frame's menu bar and window shortcuts
// (framework/ui only; includes Qt).
#include "framework/core/Types.h"

class CFrameWnd;
class QKeyEvent;
class QKeySequence;
class QWidget;

namespace menuresources {

// Each item runs its command through the frame; a popup brings its items' state (enabled,
// ticked) up to date from the command route as it opens; a highlighted item shows its prompt in
// the message pane. FALSE: no such menu.
BOOL BuildMenu(CFrameWnd& frame, UINT nIDResource);

// The table's keys become shortcuts of the frame's window that run their commands through the
// frame. FALSE: no such table.
BOOL BuildAccelerators(CFrameWnd& frame, UINT nIDResource);

// The key sequence of one accelerator entry (flags and virtual key as in framework/core/MenuFormat.h).
QKeySequence KeyOf(unsigned flags, unsigned key);

}  // namespace menuresources

namespace framekeys {

// True when the key is one of the accelerators of the window that holds pWidget: a pane lets
// such keys go to the frame instead of taking them itself.
bool IsAccelerator(const QWidget* pWidget, const QKeyEvent* pEvent);

}  // namespace framekeys
