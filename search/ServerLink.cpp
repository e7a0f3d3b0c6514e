// The link to the matchmaking server: connect, read records, close, drop.
#include <cerrno>

#include "chat/CMsg.h"
#include "framework/core/Cp932.h"
#include "framework/core/Exceptions.h"
#include "framework/ui/AfxMessageBox.h"
#include "net/CArchive.h"
#include "net/CSocketFile.h"
#include "search/CComSocket.h"
#include "search/CPartnerSearchDlg.h"

BOOL CPartnerSearchDlg::ConnectToServer() {
    static const std::string connecting = cp932::FromUtf8("サーバーに接続しています。");
    AppendSysLog(CString(connecting));

    m_pSocket = new CComSocket(this);
    if (!m_pSocket->Create(0, 1, FD_ALL_EVENTS, nullptr)) {
        delete m_pSocket;
        m_pSocket = nullptr;
        AfxMessageBox(IDS_CANNOT_CONNECT, MB_OK);
        return FALSE;
    }
    const UINT port = s_nPortBase + static_cast<UINT>(m_nChannelNo);
    while (!m_pSocket->Connect(m_strServerAddr, port)) {
        if (AfxMessageBox(IDS_NO_RESPONSE_RETRY, MB_YESNO) == IDNO) {
            delete m_pSocket;
            m_pSocket = nullptr;
            return FALSE;
        }
    }
    m_pFile = new CSocketFile(m_pSocket);
    m_pArchiveIn = new CArchive(m_pFile, CArchive::load, 4096);
    m_pArchiveOut = new CArchive(m_pFile, CArchive::store, 4096);
    SendServerText("verf01");
    return TRUE;
}

void CPartnerSearchDlg::ReadServerPending() {
    do {
        ReceiveServerRecord();
        // The record may have ended the link, and with it this notification's socket.
        if (m_pSocket == nullptr) return;
    } while (m_pArchiveIn != nullptr && !m_pArchiveIn->IsBufferEmpty());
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
        if (m_pArchiveOut != nullptr) m_pArchiveOut->Abort();
    }
    // End of stream inside a record (CArchiveException) is not caught: the framework reports it
    // and the link stays as it was.
    if (msg.m_bClosing) DropServerLink();
}

void CPartnerSearchDlg::DropServerLink() {
    // In this order; deleting an absent object does nothing, so a partial teardown is fine.
    delete m_pArchiveIn;
    m_pArchiveIn = nullptr;
    delete m_pArchiveOut;
    m_pArchiveOut = nullptr;
    delete m_pFile;
    m_pFile = nullptr;
    delete m_pSocket;  // may be the socket whose notification runs this; nothing touches it after
    m_pSocket = nullptr;
}

void CPartnerSearchDlg::CloseServerLink() {
    if (m_pSocket != nullptr && m_pFile != nullptr && m_pArchiveOut != nullptr) {
        CMsg msg;
        msg.m_bClosing = TRUE;
        AfxStoreRecord(msg, *m_pArchiveOut);  // on failure it is aborted; the teardown goes on
    }
    if (m_pFile != nullptr) {
        if (m_pArchiveOut != nullptr) {
            delete m_pArchiveOut;
            m_pArchiveOut = nullptr;
        }
        if (m_pArchiveIn != nullptr) {
            delete m_pArchiveIn;
            m_pArchiveIn = nullptr;
        }
        delete m_pFile;
        m_pFile = nullptr;
    }
    if (m_pSocket != nullptr) {
        m_pSocket->ShutDown(CAsyncSocket::sends);
        // Not for ever: a server that never closes must not hold the dialog.
        m_pSocket->DrainUntilClosed(50, kDrainMs);
        delete m_pSocket;
        m_pSocket = nullptr;
    }
    m_bServerOpen = FALSE;
}
