#include "net/CSocket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "framework/core/BlockingCall.h"
#include "net/BlockingWait.h"
#include "net/HostAddress.h"

IMPLEMENT_DYNAMIC(CSocket, CAsyncSocket)

CSocket::CSocket() = default;

CSocket::~CSocket() = default;

bool CSocket::IsBlocking() {
    return AfxBlockingCallActive();
}

BOOL CSocket::Connect(const char* lpszHostAddress, UINT nHostPort) {
    if (m_hSocket == INVALID_SOCKET) {
        SetLastError(ENOTSOCK);
        return FALSE;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(s_nAnswerLimitMs);
    sockaddr_in remote{};
    int error = ResolveIPv4Within(lpszHostAddress, nHostPort, remote, s_nAnswerLimitMs);
    if (error == 0) {
        if (ConnectTo(remote)) return TRUE;
        error = GetLastError();
    }
    if (error == EINPROGRESS) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int r = left > 0 ? BlockingWaitFor(m_hSocket, POLLOUT, static_cast<int>(left)) : 0;
        if (r == 0) {
            error = ETIMEDOUT;  // the attempt is abandoned with the socket that Renew replaces
        } else if (r < 0) {
            error = errno;
        } else {
            socklen_t len = sizeof error;
            if (::getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        }
        if (error == 0) return TRUE;
    }
    // Keep the socket ready for a retry with the same object (a connection that stands already
    // is left alone); the error of the attempt stays.
    if (error != EISCONN && error != EALREADY) Renew();
    SetLastError(error);
    return FALSE;
}

int CSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
    if (nBufLen < 0 || (!lpBuf && nBufLen > 0)) {
        SetLastError(EINVAL);
        return SOCKET_ERROR;
    }
    const char* bytes = static_cast<const char*>(lpBuf);
    int sent = 0;
    while (sent < nBufLen) {
        const int n = CAsyncSocket::Send(bytes + sent, nBufLen - sent, nFlags);
        if (n > 0) {
            sent += n;
            continue;
        }
        const int error = n == 0 ? EAGAIN : GetLastError();
        if (error != EAGAIN && error != EWOULDBLOCK) return SOCKET_ERROR;
        // A peer that takes nothing for so long is as good as gone; the wait starts afresh
        // after every bit of progress.
        const int r = BlockingWaitFor(m_hSocket, POLLOUT, s_nAnswerLimitMs);
        if (r <= 0) {
            SetLastError(r == 0 ? ETIMEDOUT : errno);
            return SOCKET_ERROR;
        }
    }
    return sent;
}

int CSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
    for (;;) {
        const int n = CAsyncSocket::Receive(lpBuf, nBufLen, nFlags);
        if (n >= 0) return n;
        const int error = GetLastError();
        if (error != EAGAIN && error != EWOULDBLOCK) return SOCKET_ERROR;
        // A blocking receive waits for the rest of a record that has begun; a peer that sends
        // nothing more for so long holds the window (and a held close) for good otherwise.
        const int r = BlockingWaitFor(m_hSocket, POLLIN, s_nAnswerLimitMs);
        if (r <= 0) {
            SetLastError(r == 0 ? ETIMEDOUT : errno);
            return SOCKET_ERROR;
        }
    }
}

int CSocket::ReceiveWithin(void* lpBuf, int nBufLen, int nTimeoutMs) {
    for (;;) {
        const int n = CAsyncSocket::Receive(lpBuf, nBufLen);
        if (n >= 0) return n;
        const int error = GetLastError();
        if (error != EAGAIN && error != EWOULDBLOCK) return SOCKET_ERROR;
        const int r = BlockingWaitFor(m_hSocket, POLLIN, nTimeoutMs);
        if (r == 0) {
            SetLastError(ETIMEDOUT);
            return SOCKET_ERROR;
        }
        if (r < 0) {
            SetLastError(errno);
            return SOCKET_ERROR;
        }
    }
}

void CSocket::DrainUntilClosed(int nBufLen, int nLimitMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nLimitMs);
    std::vector<char> discard(static_cast<std::size_t>(nBufLen > 0 ? nBufLen : 1));
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return;
        if (ReceiveWithin(discard.data(), static_cast<int>(discard.size()), static_cast<int>(left)) < 1)
            return;
    }
}
