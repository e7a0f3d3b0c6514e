#pragma once
// The part of the event loop that one notification's reading may take before the loop runs again
// (input, repaint): a number of records, or a time of its own. Boxes opened meanwhile do not count
// (the user answers them, the loop runs); blocking waits for the rest of a record do, since they
// hold the user's input. The reading goes on from a posted continuation, in order.
#include <chrono>

#include "framework/core/NestedLoop.h"

class ReadShare {
public:
    static constexpr int kRecordsPerTurn = 64;
    static constexpr std::chrono::milliseconds kTimePerTurn{20};

    void CountRecord() { ++m_nRecords; }
    bool Spent() const { return m_nRecords >= kRecordsPerTurn || TimeSpent(); }
    bool TimeSpent() const { return m_own.Elapsed() >= kTimePerTurn; }

private:
    OwnTime m_own;
    int m_nRecords{0};
};
