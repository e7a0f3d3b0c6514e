#pragma once
// Keyboard input under test control, delivered as the window system would deliver it to the
// focused widget: shortcuts and accelerators first, then the key press and release; typed text as
// an input method's committed text, so any script (Japanese included) reaches the widget whole.
// framework/ui only; includes Qt.
#include <QString>

namespace testcontrolinput {

// Key names as written in menus: Enter, Esc, Tab, F6, Ctrl+N, Alt+F4, Y ... false if unknown or if
// nothing has the focus.
bool SendKey(const QString& name);
// false when nothing has the focus.
bool Type(const QString& text);

}  // namespace testcontrolinput
