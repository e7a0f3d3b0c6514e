// The link to the matchmaking server: connect, read records, close, drop.
#include <cerrno>

#include "chat/CMsg.h"
#include "chat/ReceivedRecord.h"
#include "framework/core/Cp932.h"
#include "framework/core/Exceptions.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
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
    ReadServerPendingFrom(nullptr);
}

void CPartnerSearchDlg::ReadServerPendingFrom(std::shared_ptr<ReceivedRecord> pRest) {
    Link().ReadPending(
        std::move(pRest),
        [this](const ReadShare& share, auto pRecord) { return ReceiveServerRecord(&share, pRecord); },
        [this](auto pRecord) { ReadServerPendingFrom(pRecord); });
}

std::shared_ptr<ReceivedRecord> CPartnerSearchDlg::ReceiveServerRecord(
    const ReadShare* pShare, std::shared_ptr<ReceivedRecord> pRecord) {
    if (!pRecord && m_pArchiveIn == nullptr) return nullptr;
    bool bFailed = false;
    try {
        if (!pRecord) pRecord = ReceivedRecord::Load(*m_pArchiveIn);
        // Every text is handled, also those after a "cmd" that closed the link: with no link left
        // to go on from, they are handled at once.
        if (!pRecord->HandTextsOn(
                pShare, [this](const CString& strText) { HandleServerText(strText); },
                [this] { return m_pArchiveIn != nullptr; }))
            return pRecord;
    } catch (const CFileException&) {
        // Also the reader's refusal of an oversized length: the stream is lost either way.
        bFailed = true;
    }
    // End of stream inside a record (CArchiveException) is not caught: the framework reports it
    // and the link stays as it was.
    if (bFailed || pRecord->m_msg.m_bClosing) Link().Drop();
    return nullptr;
}

void CPartnerSearchDlg::ServerStreamEnded() {
    // Records that came before the end are handled first; a box one of them opens may see the
    // link go, and nothing is released twice.
    while (m_pArchiveIn != nullptr && !m_pArchiveIn->IsBufferEmpty()) ReceiveServerRecord();
    Link().Drop();
}

void CPartnerSearchDlg::CloseServerLink() {
    Link().FinishReading();
    if (m_pSocket != nullptr && m_pFile != nullptr && m_pArchiveOut != nullptr) {
        CMsg msg;
        msg.m_bClosing = TRUE;
        AfxStoreRecord(msg, *m_pArchiveOut);  // on failure it is aborted; the teardown goes on
    }
    Link().Close();
    m_bServerOpen = FALSE;
}
