#include "framework/core/BlockingCall.h"

namespace {

using Clock = std::chrono::steady_clock;

bool g_active{false};
Clock::time_point g_waitingSince;
Clock::duration g_waited{};

}  // namespace

BlockingCallScope::BlockingCallScope() : m_bRefused(g_active) {
    if (m_bRefused) return;
    g_active = true;
    g_waitingSince = Clock::now();
}

BlockingCallScope::~BlockingCallScope() {
    if (m_bRefused) return;
    g_active = false;
    g_waited += Clock::now() - g_waitingSince;
}

bool AfxBlockingCallActive() {
    return g_active;
}

Clock::duration AfxBlockingCallTime() {
    return g_active ? g_waited + (Clock::now() - g_waitingSince) : g_waited;
}
