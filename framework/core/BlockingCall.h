#pragma once
// One blocking call of the program waiting (a socket's connect, send or receive). The socket layer
// holds a scope for as long as such a call waits; the windows read the state to put off what must
// not run inside the wait: a close, the session's question, the idle command updates.
//
// It is not a nested loop (framework/core/NestedLoop.h): the user's input waits behind it, so work
// measured against its share of the loop counts its time.
//
// Only one may wait at a time: a scope taken while another is held is refused, changes nothing,
// and its call fails instead of waiting inside the wait.
class BlockingCallScope {
public:
    BlockingCallScope();
    ~BlockingCallScope();
    BlockingCallScope(const BlockingCallScope&) = delete;
    BlockingCallScope& operator=(const BlockingCallScope&) = delete;
    bool Refused() const { return m_bRefused; }

private:
    bool m_bRefused;
};

// True while a blocking call holds its scope.
bool AfxBlockingCallActive();
