#pragma once
// The document: the chat driver's hooks (CMireloDoc.cpp) and the relay link
// (CMireloDocChatLink.cpp). The framework makes one and reuses it for every new search. The panes
// know it as a CChatDocument and the link's socket as a ChatSocketOwner, so neither layer
// includes this one.
#include <functional>
#include <memory>

#include "chat/CChatSocket.h"
#include "framework/core/CString.h"
#include "ui/CChatDocument.h"

class CArchive;
class ReadShare;
class ReceivedRecord;
class CPartnerSearchDlg;
class CSocketFile;

class CMireloDoc : public CChatDocument, public ChatSocketOwner {
    DECLARE_DYNCREATE(CMireloDoc)
public:
    CMireloDoc();
    // Deletes none of the link objects: the framework has run CloseChatLink before.
    ~CMireloDoc() override;

    // Reads nothing; no command stores the document.
    void Serialize(CArchive& ar) override;
    // CloseChatLink.
    void DeleteContents() override;
    // The driver: a partner search, then the relay link. TRUE once the link is open; FALSE when
    // the user gives up after a failed relay connection; a cancelled search ends the process.
    BOOL OnNewDocument() override;
    // The close question, asked every time.
    BOOL SaveModified() override;

    // The relay link.
    BOOL OpenChatLink(const char* lpszHandle, const char* lpszAddress, int nChannel);
    void SendChatLine(const CString& strText) override;
    void ReadPending() override;
    // One record, or the rest of one whose texts a share cut short (pRecord); returns it again
    // when its share runs out within its texts, null once it is through. Without a share it reads
    // and shows the whole record.
    std::shared_ptr<ReceivedRecord> ReceiveRecord(const ReadShare* pShare = nullptr,
                                                  std::shared_ptr<ReceivedRecord> pRecord = nullptr);
    void ShowLine(const char* lpszText);
    void CloseChatLink();

    // The two steps the driver takes outside the document; an empty function stands for the real
    // step (the dialog's DoModal, OpenChatLink). The application object holds them
    // (CMireloApp::m_driverSteps).
    struct DriverSteps {
        std::function<int(CPartnerSearchDlg& dlg)> runSearch;
        std::function<BOOL(CMireloDoc& doc, const char* lpszHandle, const char* lpszAddress, int nChannel)>
            openLink;
    };

    CString m_strHandleName;
    // The relay listens at this base + channel; the driver takes the application's.
    UINT m_nPortBase{700};
    // The link objects, owned; each is null when absent and set to null right after it is deleted.
    CChatSocket* m_pSocket{nullptr};
    CSocketFile* m_pFile{nullptr};
    CArchive* m_pArchiveIn{nullptr};
    CArchive* m_pArchiveOut{nullptr};

private:
    void ReadPendingFrom(std::shared_ptr<ReceivedRecord> pRest);
};
