/*
 * Keeps a control's numeric id as a dynamic property on its widget, so that Find can search all
 * descendants of a root for it; 0 stands for no id.
 */
#include "framework/ui/ControlId.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kIdProperty = "mirelo.ctrlId";
}

namespace controlid {

void Set(QWidget* pWidget, int nID) { pWidget->setProperty(kIdProperty, nID); }

int Of(const QWidget* pWidget)
{
    const QVariant id = pWidget->property(kIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

QWidget* Find(const QWidget* pRoot, int nID)
{
    if (nID == 0) return nullptr;
    for (QWidget* child : pRoot->findChildren<QWidget*>()) {
        if (Of(child) == nID) return child;
    }
    return nullptr;
}

}  // namespace controlid
