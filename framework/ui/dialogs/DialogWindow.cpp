/*
 * Sends accept, reject and button commands through Command to the dialog's OnCmdMsg, so Qt's own
 * closing in accept and reject does not run.
 */
#include "framework/ui/dialogs/DialogWindow.h"

#include "framework/core/Dispatch.h"
#include "framework/ui/dialogs/CDialog.h"

DialogWindow::DialogWindow(QWidget* owner, CDialog* pDialog) : QDialog(owner), m_dialog(pDialog) {}

void DialogWindow::reject() {
    Command(IDCANCEL);
}

void DialogWindow::accept() {
    Command(IDOK);
}

void DialogWindow::Command(unsigned nID) {
    CDialog* dialog = m_dialog;
    AfxGuardedDispatch([dialog, nID] { dialog->OnCmdMsg(nID, nullptr); });
}
