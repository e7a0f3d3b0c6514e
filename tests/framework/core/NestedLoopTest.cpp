// A share's own time leaves out the nested loops opened while it runs, and only those: work that
// itself runs inside a dialog's loop still counts its own time.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "framework/core/BlockingCall.h"
#include "framework/core/DeferredWork.h"
#include "framework/core/NestedLoop.h"

namespace {

using namespace std::chrono_literals;

void Work(std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
}

TEST(OwnTime, LeavesOutTheLoopsOpenedMeanwhile) {
    struct Case {
        const char* name;
        int outerScopes;  // loops already open when the measure begins (a dialog's)
    };
    for (const Case& c :
         {Case{"from the main loop", 0}, Case{"inside a dialog", 1}, Case{"inside a box of a dialog", 2}}) {
        SCOPED_TRACE(c.name);
        std::optional<NestedLoopScope> outer[2];
        for (int i = 0; i < c.outerScopes; ++i) outer[i].emplace();
        const OwnTime own;
        Work(30ms);
        {
            const NestedLoopScope box;
            Work(60ms);
            const NestedLoopScope boxInside;  // nested once more: counted once
            Work(30ms);
        }
        const auto elapsed = own.Elapsed();
        EXPECT_GE(elapsed, 30ms);
        EXPECT_LT(elapsed, 80ms) << "the box's time counted";
    }
}

// A source that leaves `pieces` more pieces each time it runs; each piece works `each`, or waits
// that long in a blocking call (the rest of a record that drips in).
class Source : public DeferredWork {
public:
    explicit Source(int pieces, std::chrono::milliseconds each = 0ms, bool waits = false)
        : m_left(pieces), m_each(each), m_waits(waits) {}
    bool HasDeferred() const override { return m_left > 0; }
    void RunDeferred() override {
        --m_left;
        ++m_ran;
        if (!m_waits) {
            Work(m_each);
            return;
        }
        const BlockingCallScope wait;
        Work(m_each);
    }
    int m_left;
    int m_ran{0};
    std::chrono::milliseconds m_each;
    bool m_waits;
};

TEST(DeferredWork, FinishRunsWhatWaitsOfOneSourceOrAllWithinItsBound) {
    Source a(3);
    Source b(2);
    AfxFinishDeferredWork(&a);
    EXPECT_EQ(a.m_ran, 3);
    EXPECT_EQ(b.m_ran, 0);
    AfxFinishDeferredWork();
    EXPECT_EQ(b.m_ran, 2);

    // Work that never ends is cut off after the bound, and the rest stays; so is a peer that keeps
    // each record dripping in, whose pieces are mostly blocking waits.
    for (const bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "waiting pieces" : "working pieces");
        Source endless(1'000'000, waits ? 100ms : 1ms, waits);
        const auto start = std::chrono::steady_clock::now();
        AfxFinishDeferredWork();
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(kFinishLimitMs) + 500ms);
        EXPECT_GT(endless.m_left, 0);
    }
}

}  // namespace
