#pragma once
// A non-blocking stream socket whose readiness arrives as notifications on the window thread.
#include <functional>
#include <memory>
#include <string>

#include "framework/core/CObject.h"

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

enum : long {
    FD_READ = 0x01,
    FD_WRITE = 0x02,
    FD_OOB = 0x04,
    FD_ACCEPT = 0x08,
    FD_CONNECT = 0x10,
    FD_CLOSE = 0x20,
    FD_ALL_EVENTS = 0x3F
};

class SocketNotifier;  // Qt-side helper, defined in net/
struct sockaddr_in;

class CAsyncSocket : public CObject {
    DECLARE_DYNAMIC(CAsyncSocket)
public:
    enum { receives = 0, sends = 1, both = 2 };

    CAsyncSocket();
    ~CAsyncSocket() override;  // closes the socket; no notification reaches the object afterwards
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    BOOL Create(UINT nSocketPort = 0, int nSocketType = 1 /* stream */, long lEvent = FD_ALL_EVENTS,
                const char* lpszSocketAddress = nullptr);
    // Non-blocking: FALSE with GetLastError() == EINPROGRESS while the connection is under way.
    virtual BOOL Connect(const char* lpszHostAddress, UINT nHostPort);
    virtual int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
    virtual int Send(const void* lpBuf, int nBufLen, int nFlags = 0);
    BOOL ShutDown(int nHow = sends);
    virtual void Close();

    // errno of the last failed call on this thread.
    static int GetLastError();

    // Bytes are waiting. After a notification the next one waits for a Receive on this socket,
    // so a handler that opens a nested loop before reading is not called again inside it.
    virtual void OnReceive(int nErrorCode);
    virtual void OnSend(int nErrorCode);
    // The peer closed (0) or the connection failed (errno); once, then no more notifications.
    virtual void OnClose(int nErrorCode);

    // Runs `fn` once from the event loop, when this socket's notifications may run again. Until
    // then its own read notifications wait, so that work cut short in one notification goes on
    // before anything newer on the socket is looked at. Dropped with the socket.
    void PostContinuation(std::function<void()> fn);
    // Runs the posted continuation now, and any it posts in turn, within the deferred-work bound
    // (framework/core/DeferredWork.h). The socket may be gone afterwards.
    void FinishContinuation();

    SOCKET m_hSocket{INVALID_SOCKET};

protected:
    // This socket's own switch. Apart from it, every notification is held back while a blocking
    // call of any socket waits, and delivered after the call returns.
    void SetNotificationsEnabled(bool enabled);
    friend class SocketNotifier;

    static void SetLastError(int nError);
    // The non-blocking connect to an address already resolved.
    BOOL ConnectTo(const sockaddr_in& remote);
    // A TCP socket whose connect failed cannot try again: this replaces it with a fresh one made
    // as Create made the first.
    BOOL Renew();

private:
    BOOL Open();

    std::unique_ptr<SocketNotifier> m_notifier;
    long m_lEvent{0};
    UINT m_nSocketPort{0};
    int m_nSocketType{0};
    std::string m_strSocketAddress;
    bool m_bNotificationsEnabled{true};
};
