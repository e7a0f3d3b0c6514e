#pragma once
// Makes the controls of a dialog template inside its window (framework/ui only).
#include <vector>

namespace afx {
struct DialogTemplate;
}
class DialogWindow;
class QWidget;

// Caption, font, size and controls, in template (= tab) order. Returns the tab stops in order.
std::vector<QWidget*> BuildDialog(const afx::DialogTemplate& tpl, DialogWindow* window);
