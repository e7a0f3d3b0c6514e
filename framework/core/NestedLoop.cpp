#include "framework/core/NestedLoop.h"

#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Window thread only. For each nesting depth: when its open scope began, and the time of the
// scopes at that depth already closed.
struct Level {
    Clock::time_point openedAt;
    Clock::duration closed{};
};
std::vector<Level> g_levels;
int g_depth{0};

Clock::duration TimeAt(int depth) {
    if (static_cast<std::size_t>(depth) >= g_levels.size()) return {};
    const Level& level = g_levels[static_cast<std::size_t>(depth)];
    if (depth >= g_depth) return level.closed;
    return level.closed + (Clock::now() - level.openedAt);
}

}  // namespace

NestedLoopScope::NestedLoopScope() {
    if (g_levels.size() <= static_cast<std::size_t>(g_depth))
        g_levels.resize(static_cast<std::size_t>(g_depth) + 1);
    g_levels[static_cast<std::size_t>(g_depth++)].openedAt = Clock::now();
}

NestedLoopScope::~NestedLoopScope() {
    Level& level = g_levels[static_cast<std::size_t>(--g_depth)];
    level.closed += Clock::now() - level.openedAt;
}

OwnTime::OwnTime() : m_start(Clock::now()), m_depth(g_depth), m_nestedAtStart(TimeAt(g_depth)) {}

Clock::duration OwnTime::Elapsed() const {
    return Clock::now() - m_start - (TimeAt(m_depth) - m_nestedAtStart);
}
