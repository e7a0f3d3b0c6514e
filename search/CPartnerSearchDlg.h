#pragma once
// The partner-search dialog and its link to the matchmaking server. The dialog owns the link from
// ConnectToServer until CloseServerLink or a closing record; the link never outlives its window.
#include <memory>

#include "framework/core/CString.h"
#include "framework/ui/dialogs/CButton.h"
#include "framework/ui/dialogs/CDialog.h"
#include "framework/ui/edit/CEdit.h"
#include "net/SocketLink.h"
#include "res/Resource.h"

class CArchive;
class CComSocket;
class ReadShare;
class ReceivedRecord;
class CSocketFile;

class CPartnerSearchDlg : public CDialog {
public:
    enum { IDD = IDD_PARTNER_SEARCH };

    explicit CPartnerSearchDlg(CWnd* pParent = nullptr);
    ~CPartnerSearchDlg() override;

    void LoadHandleName();
    void SaveHandleName();

    BOOL ConnectToServer();
    void ReadServerPending();
    // One record, or the rest of one whose texts a share cut short (pRecord); returns it again
    // when its share runs out within its texts, null once it is through. Without a share it reads
    // and handles the whole record.
    std::shared_ptr<ReceivedRecord> ReceiveServerRecord(const ReadShare* pShare = nullptr,
                                                        std::shared_ptr<ReceivedRecord> pRecord = nullptr);
    void CloseServerLink();
    // The server ended its stream or reset it: handled as its closing record would be.
    void ServerStreamEnded();
    void AppendSysLog(const CString& strText);

    // The matchmaking protocol.
    void HandleServerText(CString strText);
    void SendServerText(const CString& strText);

    // The link. Each pointer is tested before use and cleared as soon as its object is deleted,
    // so that a teardown may run twice or after a partial one.
    CComSocket* m_pSocket{nullptr};
    CSocketFile* m_pFile{nullptr};
    CArchive* m_pArchiveIn{nullptr};
    CArchive* m_pArchiveOut{nullptr};
    CString m_strRelayAddr;
    BOOL m_bServerOpen{FALSE};
    CButton m_btnSearch;
    CEdit m_editSysLog;
    int m_nChannelNo{0};
    CString m_strHandleName;
    CString m_strServerAddr;
    CString m_strSysLog;

    // The server listens at this port + channel: the program's is 700. Whoever makes the dialog
    // may point it elsewhere before connecting (tests: an ephemeral loopback port).
    UINT m_nPortBase{700};
    // The longest a closing link waits for the server to close its side.
    static constexpr int kDrainMs = SocketLink<CComSocket>::kDrainLimitMs;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    SocketLink<CComSocket> Link() { return {m_pSocket, m_pFile, m_pArchiveIn, m_pArchiveOut}; }

    void ReadServerPendingFrom(std::shared_ptr<ReceivedRecord> pRest);

    // Releases the link objects without a word to the server (closing record, failed read).

    // One "msg" box per run of the dialog: open now, or answered already.
    BOOL m_bMsgBoxOpen{FALSE};
    BOOL m_bMsgAnswered{FALSE};
};
