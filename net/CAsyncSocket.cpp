#include "net/CAsyncSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "framework/core/DeferredWork.h"
#include "net/HostAddress.h"
#include "net/LinkLiveness.h"
#include "net/SocketNotifier.h"

IMPLEMENT_DYNAMIC(CAsyncSocket, CObject)

namespace {
thread_local int t_lastError{0};

const sockaddr* AsSockaddr(const sockaddr_in& a) {
    return reinterpret_cast<const sockaddr*>(&a);  // the sockets API's own convention
}

int ToSystemFlags(int nFlags) {
    return nFlags & (MSG_OOB | MSG_PEEK);
}
}  // namespace

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket() {
    CAsyncSocket::Close();
}

void CAsyncSocket::SetLastError(int nError) {
    t_lastError = nError;
}

int CAsyncSocket::GetLastError() {
    return t_lastError;
}

BOOL CAsyncSocket::Create(UINT nSocketPort, int nSocketType, long lEvent, const char* lpszSocketAddress) {
    if (m_hSocket != INVALID_SOCKET) {
        SetLastError(EISCONN);
        return FALSE;
    }
    if (nSocketType != SOCK_STREAM) {
        SetLastError(ESOCKTNOSUPPORT);
        return FALSE;
    }
    m_nSocketPort = nSocketPort;
    m_nSocketType = nSocketType;
    m_lEvent = lEvent;
    m_strSocketAddress = lpszSocketAddress ? lpszSocketAddress : "";
    return Open();
}

BOOL CAsyncSocket::Open() {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (m_nSocketPort > 65535 || (!m_strSocketAddress.empty() &&
                                  ::inet_pton(AF_INET, m_strSocketAddress.c_str(), &local.sin_addr) != 1)) {
        SetLastError(EINVAL);
        return FALSE;
    }
    local.sin_port = htons(static_cast<std::uint16_t>(m_nSocketPort));

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(errno);
        return FALSE;
    }
    if (::bind(fd, AsSockaddr(local), sizeof local) != 0) {
        SetLastError(errno);
        ::close(fd);
        return FALSE;
    }
    // Records leave in one write each; without this a second small write waits for the peer's
    // delayed acknowledgement. The bytes on the wire are the same.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    link_liveness::Apply(fd);

    m_hSocket = fd;
    if (m_lEvent & (FD_READ | FD_CLOSE)) {
        m_notifier = std::make_unique<SocketNotifier>(*this, fd);
        m_notifier->setEnabled(m_bNotificationsEnabled);
    }
    return TRUE;
}

BOOL CAsyncSocket::Renew() {
    Close();
    return Open();
}

BOOL CAsyncSocket::Connect(const char* lpszHostAddress, UINT nHostPort) {
    sockaddr_in remote{};
    if (const int error = ResolveIPv4(lpszHostAddress, nHostPort, remote)) {
        SetLastError(error);
        return FALSE;
    }
    return ConnectTo(remote);
}

BOOL CAsyncSocket::ConnectTo(const sockaddr_in& remote) {
    const int result = ::connect(m_hSocket, AsSockaddr(remote), sizeof remote);
    // An interrupted non-blocking connect goes on in the background, as one under way does.
    const int error = result == 0 ? 0 : errno == EINTR ? EINPROGRESS : errno;
    if (m_notifier && (error == 0 || error == EINPROGRESS)) m_notifier->connecting();
    if (error == 0) return TRUE;
    SetLastError(error);
    return FALSE;
}

int CAsyncSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
    if (nBufLen < 0) {
        SetLastError(EINVAL);
        return SOCKET_ERROR;
    }
    ssize_t n{};
    do {
        n = ::recv(m_hSocket, lpBuf, static_cast<std::size_t>(nBufLen), ToSystemFlags(nFlags) | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    const bool ended = (n == 0 && nBufLen > 0) || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    if (n < 0) SetLastError(errno);
    if (m_notifier) {
        // A read that met the end or a failure has told its caller; no OnClose repeats it.
        if (ended) {
            m_notifier->finish();
        } else {
            m_notifier->rearm();
        }
    }
    return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
}

int CAsyncSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
    if (nBufLen < 0) {
        SetLastError(EINVAL);
        return SOCKET_ERROR;
    }
    ssize_t n{};
    do {
        n = ::send(m_hSocket, lpBuf, static_cast<std::size_t>(nBufLen),
                   ToSystemFlags(nFlags) | MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        SetLastError(errno);
        return SOCKET_ERROR;
    }
    return static_cast<int>(n);
}

BOOL CAsyncSocket::ShutDown(int nHow) {
    const int how = nHow == receives ? SHUT_RD : nHow == both ? SHUT_RDWR : SHUT_WR;
    if (::shutdown(m_hSocket, how) == 0) return TRUE;
    SetLastError(errno);
    return FALSE;
}

void CAsyncSocket::Close() {
    m_notifier.reset();
    if (m_hSocket == INVALID_SOCKET) return;
    // Closing with unread bytes makes the system reset the connection instead of closing it in
    // order, and a reset may destroy data the peer has not read yet: drop what is buffered first.
    // Bounded, so a peer that never stops sending cannot hold the close up.
    char sink[4096];
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = ::recv(m_hSocket, sink, sizeof sink, MSG_DONTWAIT);
        if (n <= 0 && !(n < 0 && errno == EINTR)) break;
    }
    ::close(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}

void CAsyncSocket::SetNotificationsEnabled(bool enabled) {
    m_bNotificationsEnabled = enabled;
    if (m_notifier) m_notifier->setEnabled(enabled);
}

void CAsyncSocket::PostContinuation(std::function<void()> fn) {
    if (m_notifier) m_notifier->post(std::move(fn));
}

void CAsyncSocket::FinishContinuation() {
    if (m_notifier) AfxFinishDeferredWork(m_notifier.get());
}

void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnClose(int) {}
