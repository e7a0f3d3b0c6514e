#include "framework/ui/app/ModalScope.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "framework/core/DeferredWork.h"
#include "framework/ui/app/CWinApp.h"
#include "framework/ui/windows/CWnd.h"

namespace {

int g_depth{0};
// The window disabled by the outermost scope, and the pane that had its focus: disabling a window
// takes the focus away from its children, and enabling it does not give it back.
QPointer<QWidget> g_disabled;
QPointer<QWidget> g_focus;

}  // namespace

ModalScope::ModalScope() {
    if (g_depth++ != 0) return;
    CWnd* main = AfxGetMainWnd();
    QWidget* window = main != nullptr ? main->GetWidget() : nullptr;
    if (window == nullptr || !window->isEnabled()) return;
    g_disabled = window;
    g_focus = window->focusWidget();
    window->setEnabled(false);
}

ModalScope::~ModalScope() {
    if (--g_depth != 0) return;
    QPointer<QWidget> window = g_disabled;
    QPointer<QWidget> focus = g_focus;
    g_disabled.clear();
    g_focus.clear();
    if (window.isNull()) return;
    window->setEnabled(true);
    if (!focus.isNull() && focus->window() == window) focus->setFocus(Qt::OtherFocusReason);
}

bool AfxModalActive() {
    return g_depth > 0;
}

void AfxFinishBeforeModalEnd() {
    // Between pieces the windows repaint, as in a blocking call's wait; input and new socket
    // notifications wait.
    AfxSetDeferredWorkPump([] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers);
    });
    AfxFinishDeferredWork();
}
