#pragma once
// One blocking call of the program waiting (a socket's connect, send or receive). The socket layer
// holds a scope for as long as such a call waits; the windows read the state to put off what must
// not run inside the wait: a close, the session's question, the idle command updates.
//
// Its time counts as a nested loop's (framework/core/NestedLoop.h).
//
// Only one may wait at a time: a scope taken while another is held is refused, changes nothing,
// and its call fails instead of waiting inside the wait.
#include <chrono>

#include "framework/core/NestedLoop.h"

class BlockingCallScope {
public:
    BlockingCallScope();
    ~BlockingCallScope();
    BlockingCallScope(const BlockingCallScope&) = delete;
    BlockingCallScope& operator=(const BlockingCallScope&) = delete;
    bool Refused() const { return m_bRefused; }

private:
    bool m_bRefused;
    NestedLoopScope m_loop;
};

// True while a blocking call holds its scope.
bool AfxBlockingCallActive();

// The time blocking calls have waited on the window thread so far, the one waiting now included.
// Unlike a box's, a blocking wait holds the user's input: work measured against its share of the
// loop counts it back.
std::chrono::steady_clock::duration AfxBlockingCallTime();
