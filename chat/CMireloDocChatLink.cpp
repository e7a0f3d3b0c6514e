// The document's link to the chat relay.
//
//   state          m_pSocket m_pFile m_pArchiveIn m_pArchiveOut
//   no link           -        -         -             -
//   open              x        x         x             x
//   sending broken    x        x         x             -

#include "app/CMireloDoc.h"
#include "chat/CChatSocket.h"
#include "chat/CMsg.h"
#include "framework/core/Exceptions.h"
#include "framework/ui/AfxMessageBox.h"
#include "net/CArchive.h"
#include "net/CSocketFile.h"
#include "res/Resource.h"
#include "ui/CMireloView.h"

namespace {
constexpr int kArchiveBufferSize = 4096;
constexpr int kDrainBufferSize = 50;
// The relay normally closes its side at once after our shutdown; one that does not is given
// this long before the link is dropped anyway.
constexpr int kDrainLimitMs = 5000;
}  // namespace

BOOL CMireloDoc::OpenChatLink(const char* lpszHandle, const char* lpszAddress, int nChannel) {
    m_strHandleName = lpszHandle;
    m_pSocket = new CChatSocket(this);
    if (!m_pSocket->Create()) {
        delete m_pSocket;
        m_pSocket = nullptr;
        AfxMessageBox(IDS_CANNOT_CONNECT, MB_OK);
        return FALSE;
    }
    const UINT nPort = CChatSocket::s_nPortBase + static_cast<UINT>(nChannel);
    while (!m_pSocket->Connect(lpszAddress, nPort)) {
        if (AfxMessageBox(IDS_NO_RESPONSE_RETRY, MB_YESNO) != IDYES) {
            delete m_pSocket;
            m_pSocket = nullptr;
            return FALSE;
        }
    }
    m_pFile = new CSocketFile(m_pSocket, TRUE);
    m_pArchiveIn = new CArchive(m_pFile, CArchive::load, kArchiveBufferSize);
    m_pArchiveOut = new CArchive(m_pFile, CArchive::store, kArchiveBufferSize);

    CString strJoin;
    if (strJoin.LoadString(IDS_ENTERED_ROOM)) SendChatLine(strJoin);
    return TRUE;
}

void CMireloDoc::SendChatLine(const CString& strText) {
    if (m_pArchiveOut == nullptr) return;
    CMsg msg;
    msg.m_bClosing = FALSE;
    msg.m_strBody = m_strHandleName + ": " + strText;
    if (!AfxStoreRecord(msg, *m_pArchiveOut)) {
        // Sending is over for this link; the aborted archive writes nothing when it goes.
        delete m_pArchiveOut;
        m_pArchiveOut = nullptr;
        CString strNotice;
        if (strNotice.LoadString(IDS_DISCONNECTED)) ShowLine(strNotice);
    }
}

void CMireloDoc::ReadPending() {
    // A notification can still be queued for a link that has ended meanwhile.
    if (m_pArchiveIn == nullptr) return;
    do {
        ReceiveRecord();
        if (m_pSocket == nullptr) return;
    } while (!m_pArchiveIn->IsBufferEmpty());
}

void CMireloDoc::ReceiveRecord() {
    CMsg msg;
    bool bFailed = false;
    try {
        msg.Serialize(*m_pArchiveIn);
        while (!msg.m_lines.IsEmpty()) ShowLine(msg.m_lines.RemoveHead());
    } catch (const CFileException&) {
        // A failed receive, or a length or count beyond the record layer's bounds (EMSGSIZE).
        bFailed = true;
    } catch (const CArchiveException&) {
        // The relay closed its side inside a record: no further byte can complete it, so the
        // link ends here instead of staying half-read.
        bFailed = true;
    }
    if (bFailed) {
        msg.m_bClosing = TRUE;
        if (m_pArchiveOut != nullptr) m_pArchiveOut->Abort();
        CString strNotice;
        if (strNotice.LoadString(IDS_DISCONNECTED)) ShowLine(strNotice);
        if (strNotice.LoadString(IDS_CLOSING_CONNECTION)) ShowLine(strNotice);
    }
    if (!msg.m_bClosing) return;

    // No leave notice and no drain: the relay has ended the link, or it is broken.
    delete m_pArchiveIn;
    m_pArchiveIn = nullptr;
    delete m_pArchiveOut;
    m_pArchiveOut = nullptr;
    delete m_pFile;
    m_pFile = nullptr;
    delete m_pSocket;  // may be the socket whose notification runs this; nothing touches it after
    m_pSocket = nullptr;
}

void CMireloDoc::ShowLine(const char* lpszText) {
    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr) {
        CView* pView = GetNextView(pos);
        if (pView->IsKindOf(RUNTIME_CLASS(CMireloView)))
            static_cast<CMireloView*>(pView)->AppendLine(lpszText);
    }
}

void CMireloDoc::CloseChatLink() {
    if (m_pSocket != nullptr && m_pFile != nullptr && m_pArchiveOut != nullptr) {
        CString strLeft;
        if (strLeft.LoadString(IDS_LEFT_ROOM)) {
            CMsg msg;
            msg.m_bClosing = TRUE;
            msg.m_strBody = m_strHandleName + strLeft;
            AfxStoreRecord(msg, *m_pArchiveOut);  // a failure only means no leave notice
        }
    }
    delete m_pArchiveOut;
    m_pArchiveOut = nullptr;
    delete m_pArchiveIn;
    m_pArchiveIn = nullptr;
    delete m_pFile;
    m_pFile = nullptr;
    if (m_pSocket != nullptr) {
        m_pSocket->ShutDown(CAsyncSocket::sends);
        m_pSocket->DrainUntilClosed(kDrainBufferSize, kDrainLimitMs);
    }
    delete m_pSocket;
    m_pSocket = nullptr;

    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr) {
        CView* pView = GetNextView(pos);
        if (pView->IsKindOf(RUNTIME_CLASS(CMireloView))) pView->SetWindowText("");
    }
    CDocument::DeleteContents();
}
