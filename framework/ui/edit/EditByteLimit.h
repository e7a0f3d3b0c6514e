#pragma once
// A typing limit in code page 932 bytes for a single-line edit (framework/ui only). Text the user
// types or an input method commits is cut, at a whole character, so that it fits; the cut is taken
// from the newly entered text before the caret. 0 removes the limit.
class QLineEdit;

namespace editlimit {

void Install(QLineEdit* pEdit, int nBytes);

}  // namespace editlimit
