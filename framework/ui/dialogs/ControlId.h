#pragma once
// The control id of a widget inside its dialog (framework/ui only; includes Qt).
class QWidget;

namespace controlid {

void Set(QWidget* pWidget, int nID);
int Of(const QWidget* pWidget);  // 0 when none
// The first child of pRoot with that id, in creation order.
QWidget* Find(const QWidget* pRoot, int nID);

}  // namespace controlid
