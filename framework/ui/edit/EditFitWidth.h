#pragma once
// The width limit of a single-line edit without sideways scrolling (framework/ui only): whatever
// the user enters (typing, an input method's commit, a paste, a drop) is cut to its longest
// leading part, in whole characters, that still lets the line fit the visible width; the caret
// stays after what was kept. Text that already overflows (the pane got narrower) is kept.
class QLineEdit;

namespace editfit {

void Install(QLineEdit* pEdit);

}  // namespace editfit
