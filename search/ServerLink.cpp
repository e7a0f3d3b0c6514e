// The link to the matchmaking server: connect, read records, close, drop.
#include <cerrno>

#include "chat/CMsg.h"
#include "framework/core/Cp932.h"
#include "framework/core/Exceptions.h"
#include "framework/ui/AfxMessageBox.h"
#include "search/CComSocket.h"
#include "search/CPartnerSearchDlg.h"

BOOL CPartnerSearchDlg::ConnectToServer() {
    static const std::string connecting = cp932::FromUtf8("サーバーに接続しています。");
    AppendSysLog(CString(connecting));

    const UINT port = m_nPortBase + static_cast<UINT>(m_nChannelNo);
    if (!Link().Open(
            new CComSocket(this), m_strServerAddr, port, [] { AfxMessageBox(IDS_CANNOT_CONNECT, MB_OK); },
            [] { return AfxMessageBox(IDS_NO_RESPONSE_RETRY, MB_YESNO) == IDYES; }))
        return FALSE;
    SendServerText("verf01");
    return TRUE;
}

void CPartnerSearchDlg::ReadServerPending() {
    Link().ReadPending([this] { ReceiveServerRecord(); }, [this] { ReadServerPending(); });
}

void CPartnerSearchDlg::ReceiveServerRecord() {
    if (m_pArchiveIn == nullptr) return;
    CMsg msg;
    try {
        msg.Serialize(*m_pArchiveIn);
        while (!msg.m_lines.IsEmpty()) {
            const CString text = msg.m_lines.RemoveHead();
            HandleServerText(text);
        }
    } catch (const CFileException&) {
        // Also the reader's refusal of an oversized length: the stream is lost either way.
        msg.m_bClosing = TRUE;
    }
    // End of stream inside a record (CArchiveException) is not caught: the framework reports it
    // and the link stays as it was.
    if (msg.m_bClosing) Link().Drop();
}

void CPartnerSearchDlg::ServerStreamEnded() {
    // Records that came before the end are handled first; a box one of them opens may see the
    // link go, and nothing is released twice.
    while (m_pArchiveIn != nullptr && !m_pArchiveIn->IsBufferEmpty()) ReceiveServerRecord();
    Link().Drop();
}

void CPartnerSearchDlg::CloseServerLink() {
    if (m_pSocket != nullptr && m_pFile != nullptr && m_pArchiveOut != nullptr) {
        CMsg msg;
        msg.m_bClosing = TRUE;
        AfxStoreRecord(msg, *m_pArchiveOut);  // on failure it is aborted; the teardown goes on
    }
    Link().Close();
    m_bServerOpen = FALSE;
}
