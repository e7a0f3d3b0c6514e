#pragma once
#include "net/CSocket.h"

// What the relay link's socket needs of the object that made it; the socket never deletes it.
class ChatSocketOwner {
public:
    // Reads what has arrived; may end the link and delete the socket that calls it.
    virtual void ReadPending() = 0;

protected:
    ChatSocketOwner() = default;
    ChatSocketOwner(const ChatSocketOwner&) = default;
    ChatSocketOwner& operator=(const ChatSocketOwner&) = default;
    ~ChatSocketOwner() = default;
};

// The relay link's socket: read readiness goes to the owner that made it.
class CChatSocket : public CSocket {
    DECLARE_DYNAMIC(CChatSocket)
public:
    explicit CChatSocket(ChatSocketOwner* pDoc);

    // ReadPending may end the link and delete this socket: nothing of this object is touched after.
    void OnReceive(int nErrorCode) override;
    // The relay's end of stream or a reset, with nothing left to read: the read that meets it
    // fails, and the link ends as after any failed read.
    void OnClose(int nErrorCode) override;

    ChatSocketOwner* m_pDoc;  // the document that made this socket; not owned
};
