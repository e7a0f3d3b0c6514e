#pragma once
#include "net/CSocket.h"

class CPartnerSearchDlg;

// The matchmaking link's socket: read readiness goes to the dialog that made it.
class CComSocket : public CSocket {
    DECLARE_DYNAMIC(CComSocket)
public:
    explicit CComSocket(CPartnerSearchDlg* pDlg);

    // ReadServerPending may end the link and delete this socket: nothing of this object is
    // touched after it returns.
    void OnReceive(int nErrorCode) override;
    // The server's end of stream or a reset, with nothing left to read.
    void OnClose(int nErrorCode) override;

    CPartnerSearchDlg* m_pDlg;  // not owned
};
