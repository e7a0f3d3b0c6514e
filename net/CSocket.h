#pragma once
// The blocking socket: Connect, Send and Receive wait for their result. While one waits, windows
// repaint, but input events and every socket notification stay queued until it returns.
#include <chrono>
#include <optional>

#include "net/CAsyncSocket.h"

class CSocket : public CAsyncSocket {
    DECLARE_DYNAMIC(CSocket)
public:
    CSocket();
    ~CSocket() override;

    // Dotted IPv4 address or host name (first IPv4 address), looked up off the window thread.
    // FALSE on refusal, on a name that does not resolve, and with ETIMEDOUT when the lookup and
    // the connection together got no answer within s_nAnswerLimitMs.
    BOOL Connect(const char* lpszHostAddress, UINT nHostPort) override;
    using Clock = std::chrono::steady_clock;

    // Waits until all bytes are handed over; -1 on failure, with ETIMEDOUT when they were not
    // all taken within s_nAnswerLimitMs of the start, however the peer paced them. Never raises
    // SIGPIPE.
    int Send(const void* lpBuf, int nBufLen, int nFlags = 0) override;
    // Waits until at least one byte has arrived; 0 after the peer's orderly close, -1 on failure,
    // with ETIMEDOUT when nothing arrived within s_nAnswerLimitMs.
    int Receive(void* lpBuf, int nBufLen, int nFlags = 0) override;
    // Send and Receive for one piece of a longer transfer (a record): the first call that must
    // wait sets waitEnd, if empty, to s_nAnswerLimitMs from then, and every call sharing it gives
    // up there with ETIMEDOUT. The limit then holds for the whole transfer, not for each piece.
    int SendPart(const void* lpBuf, int nBufLen, std::optional<Clock::time_point>& waitEnd, int nFlags = 0);
    int ReceivePart(void* lpBuf, int nBufLen, std::optional<Clock::time_point>& waitEnd, int nFlags = 0);
    // Receive with a time limit: -1 with GetLastError() == ETIMEDOUT when nothing arrived in time.
    int ReceiveWithin(void* lpBuf, int nBufLen, int nTimeoutMs);
    // After a shutdown of the sending side: receives into an nBufLen-byte buffer and drops the
    // bytes while a receive returns a positive count, until the peer closes its side, a receive
    // fails, or nLimitMs have passed, so a peer that never closes cannot hold the caller.
    void DrainUntilClosed(int nBufLen, int nLimitMs);

    // True while some blocking call of this thread is waiting (AfxBlockingCallActive).
    static bool IsBlocking();

    // How long a connect waits for an answer, and a send or the rest of a record. Static because
    // it holds for every socket: only tests change it, through ScopedAnswerLimit
    // (tests/support/AnswerLimit.h).
    static inline int s_nAnswerLimitMs{15000};

private:
    // Waits for `events` until waitEnd (set to nLimitMs from now if empty); FALSE with the error
    // set when the time is up or the wait fails.
    BOOL WaitFor(short events, std::optional<Clock::time_point>& waitEnd, int nLimitMs);
};
