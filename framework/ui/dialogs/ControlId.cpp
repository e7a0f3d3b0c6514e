#include "framework/ui/dialogs/ControlId.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <utility>
#include <vector>

namespace {

constexpr const char* kIdProperty = "mirelo.ctrlId";
constexpr const char* kIndexProperty = "mirelo.ctrlIndex";

// The controls of one window by id, kept on the window: the field exchange looks them up on every
// status line, and walking the children each time showed up in the burst benchmark.
class ControlIndex : public QObject {
public:
    using QObject::QObject;
    std::vector<std::pair<int, QPointer<QWidget>>> entries;

    static ControlIndex* Of(const QWidget* pRoot, bool create) {
        const QVariant held = pRoot->property(kIndexProperty);
        if (held.isValid()) return static_cast<ControlIndex*>(held.value<QObject*>());
        if (!create) return nullptr;
        auto* root = const_cast<QWidget*>(pRoot);
        auto* index = new ControlIndex(root);
        root->setProperty(kIndexProperty, QVariant::fromValue(static_cast<QObject*>(index)));
        return index;
    }
};

}  // namespace

namespace controlid {

void Set(QWidget* pWidget, int nID) {
    pWidget->setProperty(kIdProperty, nID);
    if (QWidget* parent = pWidget->parentWidget())
        ControlIndex::Of(parent, true)->entries.emplace_back(nID, pWidget);
}

int Of(const QWidget* pWidget) {
    const QVariant id = pWidget->property(kIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

QWidget* Find(const QWidget* pRoot, int nID) {
    if (nID == 0) return nullptr;
    if (const ControlIndex* index = ControlIndex::Of(pRoot, false)) {
        for (const auto& [id, entry] : index->entries) {
            QWidget* widget = entry.data();
            if (id == nID && widget != nullptr && widget->parentWidget() == pRoot && Of(widget) == nID)
                return widget;
        }
    }
    // A dialog's controls are its direct children; the inner widgets of an edit are not searched.
    for (QWidget* child : pRoot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (Of(child) == nID) return child;
    }
    return nullptr;
}

}  // namespace controlid
