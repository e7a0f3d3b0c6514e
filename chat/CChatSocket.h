#pragma once
#include "net/CSocket.h"

class CMireloDoc;

// The relay link's socket: read readiness goes to the document that made it.
class CChatSocket : public CSocket {
    DECLARE_DYNAMIC(CChatSocket)
public:
    explicit CChatSocket(CMireloDoc* pDoc);

    // ReadPending may end the link and delete this socket: nothing of this object is touched after.
    void OnReceive(int nErrorCode) override;
    // The relay's end of stream or a reset, with nothing left to read: the read that meets it
    // fails, and the link ends as after any failed read.
    void OnClose(int nErrorCode) override;

    CMireloDoc* m_pDoc;  // not owned

    // The relay listens on this base + channel. Static because the document that opens the link is
    // made by the framework: only tests move it, through ScopedRelayPortBase (tests/support/Seams.h).
    static inline unsigned s_nPortBase{700};
};
