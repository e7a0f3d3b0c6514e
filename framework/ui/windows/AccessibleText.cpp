/*
 * Gives widgets accessible names and descriptions, from a resource table or from labels placed
 * near edit fields. The table sets whatever strings its entry has, replacing what the widget held,
 * while label linking fills a name only where it is empty. A table name applied first is therefore
 * kept, and one applied later wins.
 */
#include "framework/ui/windows/AccessibleText.h"

#include <QLabel>
#include <limits>

#include "framework/core/AfxResources.h"
#include "framework/ui/edit/EditWidget.h"

namespace accessibletext {

void Apply(QWidget* pWidget, unsigned nIDResource, int nID) {
    const afx::AccessibleText* text = afx::FindAccessibleText(nIDResource, nID);
    if (pWidget == nullptr || text == nullptr) return;
    if (text->nameUtf8 != nullptr) pWidget->setAccessibleName(QString::fromUtf8(text->nameUtf8));
    if (text->descriptionUtf8 != nullptr)
        pWidget->setAccessibleDescription(QString::fromUtf8(text->descriptionUtf8));
}

namespace {

// The label on the field's row to its left, nearest first; else the nearest one above it that
// overlaps it sideways. Null when there is neither.
QLabel* LabelOf(const QRect& field, const QList<QLabel*>& labels) {
    QLabel* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (QLabel* label : labels) {
        const QRect r = label->geometry();
        // The label's vertical centre must lie within the field's height. With the field's left at
        // 100, a label ending at 90 beats one ending at 60 (10 against 40); on a tie the earlier
        // one in the list stays.
        if (r.right() < field.left() && r.center().y() >= field.top() && r.center().y() <= field.bottom() &&
            field.left() - r.right() < bestDistance) {
            best = label;
            bestDistance = field.left() - r.right();
        }
    }
    // A label on the row wins over one above, however close that is. Past here bestDistance is
    // still at its maximum.
    if (best != nullptr) return best;
    for (QLabel* label : labels) {
        const QRect r = label->geometry();
        const bool overlaps = r.left() <= field.right() && r.right() >= field.left();
        if (overlaps && r.bottom() <= field.top() && field.top() - r.bottom() < bestDistance) {
            best = label;
            bestDistance = field.top() - r.bottom();
        }
    }
    return best;
}

}  // namespace

void LinkLabels(QWidget* pDialog) {
    QList<QLabel*> labels;
    // Only direct children are taken, so the geometry of labels and fields shares the dialog's
    // coordinates.
    for (QLabel* label : pDialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!label->text().isEmpty()) labels << label;
    for (QWidget* field : pDialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!EditWidget::IsEdit(field)) continue;
        QLabel* label = LabelOf(field->geometry(), labels);
        if (label == nullptr) continue;
        label->setBuddy(field);
        if (field->accessibleName().isEmpty()) field->setAccessibleName(label->text());
    }
}

}  // namespace accessibletext
