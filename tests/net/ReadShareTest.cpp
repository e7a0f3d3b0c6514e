// A read share ends on its own time, and a blocking wait for the rest of a record is part of that
// time (the user's input waits behind it), while a box the user answers is not.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/core/BlockingCall.h"
#include "framework/core/NestedLoop.h"
#include "net/ReadShare.h"

namespace {

using namespace std::chrono_literals;

void Pass(std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
}

TEST(ReadShare, CountsBlockingWaitsButNotBoxes) {
    struct Case {
        const char* name;
        std::chrono::milliseconds work, inBox, inWait;
        bool spent;
    };
    const auto turn = ReadShare::kTimePerTurn;
    for (const Case& c : {
             Case{"a little work", 2ms, 0ms, 0ms, false},
             Case{"work past the turn", turn + 5ms, 0ms, 0ms, true},
             Case{"a long box", 2ms, 5 * turn, 0ms, false},
             Case{"a wait for the rest of a record", 2ms, 0ms, turn + 5ms, true},
         }) {
        SCOPED_TRACE(c.name);
        const ReadShare share;
        Pass(c.work);
        if (c.inBox > 0ms) {
            const NestedLoopScope box;
            Pass(c.inBox);
        }
        if (c.inWait > 0ms) {
            const BlockingCallScope wait;
            ASSERT_FALSE(wait.Refused());
            Pass(c.inWait);
            EXPECT_TRUE(share.TimeSpent()) << "while it still waits";
        }
        EXPECT_EQ(share.Spent(), c.spent);
    }
}

TEST(ReadShare, EndsAfterItsRecords) {
    ReadShare share;
    for (int i = 1; i < ReadShare::kRecordsPerTurn; ++i) share.CountRecord();
    EXPECT_FALSE(share.Spent());
    share.CountRecord();
    EXPECT_TRUE(share.Spent());
}

}  // namespace
