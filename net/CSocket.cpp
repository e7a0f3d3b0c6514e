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

BOOL CSocket::WaitFor(short events, std::optional<Clock::time_point>& waitEnd, int nLimitMs) {
    const Clock::time_point now = Clock::now();
    if (!waitEnd) waitEnd = now + std::chrono::milliseconds(nLimitMs);
    // Rounded up, so that a wait with time left never turns into a poll that returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*waitEnd - now).count();
    const int r = left > 0 ? BlockingWaitFor(m_hSocket, events, static_cast<int>(left)) : 0;
    if (r > 0) return TRUE;
    SetLastError(r == 0 ? ETIMEDOUT : errno);
    return FALSE;
}

int CSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
    std::optional<Clock::time_point> waitEnd;
    return SendPart(lpBuf, nBufLen, waitEnd, nFlags);
}

int CSocket::SendPart(const void* lpBuf, int nBufLen, std::optional<Clock::time_point>& waitEnd, int nFlags) {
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
        // Progress does not extend the limit: a peer that takes a little now and then would
        // otherwise hold the window (and a held close) for as long as it likes.
        if (!WaitFor(POLLOUT, waitEnd, s_nAnswerLimitMs)) return SOCKET_ERROR;
    }
    return sent;
}

int CSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
    std::optional<Clock::time_point> waitEnd;
    return ReceivePart(lpBuf, nBufLen, waitEnd, nFlags);
}

int CSocket::ReceivePart(void* lpBuf, int nBufLen, std::optional<Clock::time_point>& waitEnd, int nFlags) {
    for (;;) {
        const int n = CAsyncSocket::Receive(lpBuf, nBufLen, nFlags);
        if (n >= 0) return n;
        const int error = GetLastError();
        if (error != EAGAIN && error != EWOULDBLOCK) return SOCKET_ERROR;
        // A blocking receive waits for the rest of a record that has begun; a peer that sends
        // nothing more, or a byte now and then, holds the window (and a held close) otherwise.
        if (!WaitFor(POLLIN, waitEnd, s_nAnswerLimitMs)) return SOCKET_ERROR;
    }
}

int CSocket::ReceiveWithin(void* lpBuf, int nBufLen, int nTimeoutMs) {
    std::optional<Clock::time_point> waitEnd;
    for (;;) {
        const int n = CAsyncSocket::Receive(lpBuf, nBufLen);
        if (n >= 0) return n;
        const int error = GetLastError();
        if (error != EAGAIN && error != EWOULDBLOCK) return SOCKET_ERROR;
        if (!WaitFor(POLLIN, waitEnd, nTimeoutMs)) return SOCKET_ERROR;
    }
}

void CSocket::DrainUntilClosed(int nBufLen, int nLimitMs) {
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
