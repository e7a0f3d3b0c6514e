#include "framework/ui/dialogs/CDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <cstddef>
#include <vector>

#include "framework/core/AfxResources.h"
#include "framework/core/Dispatch.h"
#include "framework/core/Exceptions.h"
#include "framework/ui/app/ModalScope.h"
#include "framework/ui/dialogs/CDataExchange.h"
#include "framework/ui/dialogs/DialogBuilder.h"
#include "framework/ui/dialogs/DialogWindow.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {

// The dialogs whose DoModal is on the stack, outermost first.
std::vector<CDialog*> g_running;

class RunningDialog {
public:
    explicit RunningDialog(CDialog* pDialog) { g_running.push_back(pDialog); }
    ~RunningDialog() { g_running.pop_back(); }
    RunningDialog(const RunningDialog&) = delete;
    RunningDialog& operator=(const RunningDialog&) = delete;
};

}  // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
    if (m_pWidget != nullptr) DestroyModalWindow();
}

int CDialog::DoModal() {
    const afx::DialogTemplate* tpl = afx::FindDialogTemplate(m_nIDTemplate);
    if (tpl == nullptr || m_pWidget != nullptr) return -1;
    const ModalScope open;
    const RunningDialog running(this);

    QWidget* owner = m_pParentWnd != nullptr ? m_pParentWnd->GetWidget() : QApplication::activeWindow();
    auto* window = new DialogWindow(owner, this);
    const std::vector<QWidget*> tabStops = BuildDialog(*tpl, window);
    Attach(window, m_pParentWnd);
    m_nModalResult = -1;
    m_bEnded = false;

    BOOL focusFirst = TRUE;
    AfxGuardedDispatch([this, &focusFirst] { focusFirst = OnInitDialog(); });
    if (focusFirst && !m_bEnded) {
        for (QWidget* control : tabStops) {
            // Hidden and disabled controls are skipped, as the dialog's own tab walk does.
            if (!control->isHidden() && control->isEnabled()) {
                // The tab reason makes an edit select its text, as a dialog does on entry.
                control->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }

    QPointer<DialogWindow> alive(window);
    if (!m_bEnded) window->exec();
    // The rest may still set the result: the last one set decides.
    AfxFinishBeforeModalEnd();
    const int result = m_nModalResult == -1 ? IDCANCEL : m_nModalResult;
    if (alive && m_pWidget == window) DestroyModalWindow();
    return result;
}

void CDialog::EndRunningDialogs() {
    // A dialog's OnDestroy may run a loop of its own (a drain); the list is read afresh each turn.
    for (std::size_t i = g_running.size(); i-- > 0;) {
        if (i >= g_running.size()) continue;
        CDialog* dialog = g_running[i];
        if (dialog->m_pWidget != nullptr) dialog->DestroyModalWindow();
    }
}

void CDialog::DestroyModalWindow() {
    AfxGuardedDispatch([this] { OnDestroy(); });
    QWidget* window = m_pWidget;
    Detach();
    // The bound controls forget their widgets as the window's children go.
    delete window;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bEnded = true;
    if (auto* window = dynamic_cast<DialogWindow*>(m_pWidget)) window->Finish(nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) {
    if (pCmdUI == nullptr) {
        if (nID == static_cast<UINT>(IDOK)) {
            OnOK();
            return TRUE;
        }
        if (nID == static_cast<UINT>(IDCANCEL)) {
            OnCancel();
            return TRUE;
        }
    }
    return CWnd::OnCmdMsg(nID, pCmdUI);
}
