#pragma once
// Time the window thread spends inside nested event loops: a box or dialog the user answers. Work
// measured against its share of the loop leaves this time out: the loop ran meanwhile, and the
// user's pause is no work of the handler that opened the box. A blocking call's wait is no such
// loop: it holds the user's input, and counts as the work's own time.
#include <chrono>

class NestedLoopScope {
public:
    NestedLoopScope();
    ~NestedLoopScope();
    NestedLoopScope(const NestedLoopScope&) = delete;
    NestedLoopScope& operator=(const NestedLoopScope&) = delete;
};

// Time since it was made, less the loops opened meanwhile from where it was made (work that itself
// runs inside a dialog's loop still counts its own time).
class OwnTime {
public:
    OwnTime();
    std::chrono::steady_clock::duration Elapsed() const;

private:
    std::chrono::steady_clock::time_point m_start;
    int m_depth;
    std::chrono::steady_clock::duration m_nestedAtStart;
};
