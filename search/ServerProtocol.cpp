// The matchmaking protocol: the server's commands and the client's replies.
#include "chat/CMsg.h"
#include "framework/core/CArchive.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "search/CPartnerSearchDlg.h"

// A copy: a box's loop runs more of the link while the text is handled.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void CPartnerSearchDlg::HandleServerText(CString strText) {
    // Three bytes, compared exactly: other case, a leading blank or a shorter text is no command.
    const CString command = strText.Left(3);
    if (command == "cmd") {
        m_strRelayAddr = strText.Mid(3);
        CDialog::OnOK();
        if (m_bServerOpen) CloseServerLink();
    } else if (command == "msg") {
        // The box's loop handles the link, so a notice arriving while it is open would open a box
        // inside it, and a flood would nest without end. It waits instead, and is dropped: the
        // open box's own end cancels the dialog after whatever came meanwhile. A notice after the
        // user's answer shows no box either, but still sets the result in its turn after a "cmd".
        if (m_bMsgBoxOpen) return;
        if (!m_bMsgAnswered) {
            m_bMsgBoxOpen = TRUE;
            // Outside text: the box shows it as plain text, never as a format or markup.
            AfxMessageBox(strText.Mid(3).GetString(), MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL, 0);
            m_bMsgBoxOpen = FALSE;
            m_bMsgAnswered = TRUE;
        }
        CDialog::OnCancel();
    } else if (command == "dsp") {
        AppendSysLog(strText.Mid(3));
    } else if (command == "ser") {
        SendServerText("ser");
    } else if (command == "fnd") {
        SendServerText("fnd");
    } else if (command == "hdl") {
        SendServerText("hdl" + m_strHandleName);
    }
}

void CPartnerSearchDlg::SendServerText(const CString& strText) {
    if (m_pArchiveOut == nullptr) return;
    CMsg msg;
    msg.m_strBody = strText;
    if (!AfxStoreRecord(msg, *m_pArchiveOut)) {
        // Later replies are skipped; the aborted archive writes nothing when it goes.
        delete m_pArchiveOut;
        m_pArchiveOut = nullptr;
    }
}
