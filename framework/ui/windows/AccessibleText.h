#pragma once
// Names and descriptions for screen readers (framework/ui only; includes Qt).
class QWidget;

namespace accessibletext {

// The resource table's name and description for the window, when it has an entry.
void Apply(QWidget* pWidget, unsigned nIDResource, int nID);
// Each edit field of the dialog gets the static text beside it (or else above it) as its buddy
// and, unless it has one, as its name.
void LinkLabels(QWidget* pDialog);

}  // namespace accessibletext
