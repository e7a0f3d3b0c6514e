#pragma once
// A toolbar resource made into a Qt tool bar's buttons (framework/ui only; includes Qt).
#include <functional>
#include <vector>

#include "framework/core/Types.h"

class QAction;
class QToolBar;

namespace toolbarresources {

struct Button {
    UINT nID;  // 0: a separator
    QAction* action;
};

// Adds the items (buttons and separators, in order) of toolbar resource nIDResource to pBar: the images cut
// from the resource's bitmap, the tool tip from the second line of each command's string, and a click that
// runs the command through run. FALSE: no such resource, or its bitmap lacks an image for some button.
BOOL Build(QToolBar* pBar, UINT nIDResource, std::vector<Button>& rButtons,
           const std::function<void(UINT)>& run);

}  // namespace toolbarresources
