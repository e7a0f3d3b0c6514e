// The document's link to the chat relay.
//
//   state          m_pSocket m_pFile m_pArchiveIn m_pArchiveOut
//   no link           -        -         -             -
//   open              x        x         x             x
//   sending broken    x        x         x             -

#include "app/CMireloDoc.h"
#include "chat/CChatSocket.h"
#include "chat/CMsg.h"
#include "chat/ReceivedRecord.h"
#include "framework/core/Exceptions.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "net/SocketLink.h"
#include "res/Resource.h"
#include "ui/CMireloView.h"

namespace {
SocketLink<CChatSocket> LinkOf(CMireloDoc& doc) {
    return {doc.m_pSocket, doc.m_pFile, doc.m_pArchiveIn, doc.m_pArchiveOut};
}
}  // namespace

BOOL CMireloDoc::OpenChatLink(const char* lpszHandle, const char* lpszAddress, int nChannel) {
    m_strHandleName = lpszHandle;
    const UINT nPort = m_nPortBase + static_cast<UINT>(nChannel);
    if (!LinkOf(*this).Open(
            new CChatSocket(this), lpszAddress, nPort, [] { AfxMessageBox(IDS_CANNOT_CONNECT, MB_OK); },
            [] { return AfxMessageBox(IDS_NO_RESPONSE_RETRY, MB_YESNO) == IDYES; }))
        return FALSE;

    CString strJoin;
    if (strJoin.LoadString(IDS_ENTERED_ROOM)) SendChatLine(strJoin);
    return TRUE;
}

void CMireloDoc::SendChatLine(const CString& strText) {
    if (m_pArchiveOut == nullptr) return;
    CMsg msg;
    msg.m_bClosing = FALSE;
    msg.m_strBody = m_strHandleName + ": " + strText;
    if (AfxStoreRecord(msg, *m_pArchiveOut)) {
        NoteSentText(msg.m_strBody);
    } else {
        // Sending is over for this link; the aborted archive writes nothing when it goes.
        delete m_pArchiveOut;
        m_pArchiveOut = nullptr;
        CString strNotice;
        if (strNotice.LoadString(IDS_DISCONNECTED)) ShowLine(strNotice);
    }
}

void CMireloDoc::ReadPending() {
    ReadPendingFrom(nullptr);
}

void CMireloDoc::ReadPendingFrom(std::shared_ptr<ReceivedRecord> pRest) {
    LinkOf(*this).ReadPending(
        std::move(pRest),
        [this](const ReadShare& share, auto pRecord) { return ReceiveRecord(&share, pRecord); },
        [this](auto pRecord) { ReadPendingFrom(pRecord); });
}

std::shared_ptr<ReceivedRecord> CMireloDoc::ReceiveRecord(const ReadShare* pShare,
                                                          std::shared_ptr<ReceivedRecord> pRecord) {
    bool bFailed = false;
    try {
        if (!pRecord) pRecord = ReceivedRecord::Load(*m_pArchiveIn);
        if (!pRecord->HandTextsOn(
                pShare, [this](const CString& strLine) { ShowLine(strLine); }, [] { return true; }))
            return pRecord;
    } catch (const CFileException&) {
        // A failed receive, or a length or count beyond the record reader's bounds (EMSGSIZE).
        bFailed = true;
    } catch (const CArchiveException&) {
        // The relay closed its side inside a record: no further byte can complete it, so the
        // link ends here instead of staying half-read.
        bFailed = true;
    }
    const BOOL bClosing = bFailed || pRecord->m_msg.m_bClosing;
    if (bFailed) {
        CString strNotice;
        if (strNotice.LoadString(IDS_DISCONNECTED)) ShowLine(strNotice);
        if (strNotice.LoadString(IDS_CLOSING_CONNECTION)) ShowLine(strNotice);
    }
    // No leave notice and no drain: the relay has ended the link, or it is broken.
    if (bClosing) LinkOf(*this).Drop();
    return nullptr;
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
    LinkOf(*this).FinishReading();
    if (m_pSocket != nullptr && m_pFile != nullptr && m_pArchiveOut != nullptr) {
        CString strLeft;
        if (strLeft.LoadString(IDS_LEFT_ROOM)) {
            CMsg msg;
            msg.m_bClosing = TRUE;
            msg.m_strBody = m_strHandleName + strLeft;
            AfxStoreRecord(msg, *m_pArchiveOut);  // a failure only means no leave notice
        }
    }
    LinkOf(*this).Close();

    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr) {
        CView* pView = GetNextView(pos);
        if (pView->IsKindOf(RUNTIME_CLASS(CMireloView))) pView->SetWindowText("");
    }
    CChatDocument::DeleteContents();
}
