#pragma once
// What screen readers say for windows that no label names: keyed by the resource that makes them
// (a frame's or a dialog's id) and the window's own id. Texts are UTF-8; a null name leaves the
// name to the window's label.

namespace afx {

struct AccessibleText {
    unsigned resourceId;
    int windowId;
    const char* nameUtf8;
    const char* descriptionUtf8;
};

}  // namespace afx
