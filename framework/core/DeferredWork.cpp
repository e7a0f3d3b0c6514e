/*
 * Sources enlist in one global list while they live, and the finishing loop searches that list
 * afresh for each piece, so a source deleted by its own RunDeferred is not touched again.
 */
#include "framework/core/DeferredWork.h"

#include <algorithm>
#include <vector>

#include "framework/core/NestedLoop.h"

namespace {

// Window thread only; a handful of sources (sockets) at most.
std::vector<DeferredWork*> g_sources;
void (*g_pump)() = nullptr;

DeferredWork* NextWaiting(const DeferredWork* only) {
    for (DeferredWork* w : g_sources)
        if ((only == nullptr || w == only) && w->HasDeferred()) return w;
    return nullptr;
}

}  // namespace

DeferredWork::DeferredWork() {
    g_sources.push_back(this);
}

DeferredWork::~DeferredWork() {
    g_sources.erase(std::remove(g_sources.begin(), g_sources.end(), this), g_sources.end());
}

void AfxFinishDeferredWork(const DeferredWork* only) {
    const OwnTime own;
    // Checked only between pieces, so a single long piece can overrun the limit.
    while (own.Elapsed() < std::chrono::milliseconds(kFinishLimitMs)) {
        DeferredWork* next = NextWaiting(only);
        if (next == nullptr) return;
        next->RunDeferred();
        if (g_pump != nullptr && NextWaiting(only) != nullptr) {
            // Elapsed leaves this scope out, so slow repainting does not use up the limit.
            const NestedLoopScope pumping;
            g_pump();
        }
    }
}

void AfxSetDeferredWorkPump(void (*pump)()) {
    g_pump = pump;
}
