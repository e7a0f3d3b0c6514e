#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peer/LogLimiter.h"

namespace {

using namespace std::chrono_literals;

TEST(PeerLogLimiterTest, HoldsBackRepeatsPerShapeAndInAllThenCountsThem) {
    std::vector<std::string> out;
    peer::LogLimiter::Bounds b;
    b.window = 10s;
    b.perShape = 3;
    b.total = 5;
    peer::LogLimiter log{[&](std::string_view l) { out.emplace_back(l); }, b};
    peer::TimePoint t0{};

    // One shape, only the numbers differ: three shown, the rest held.
    for (int i = 0; i < 10; ++i)
        log.Line("#" + std::to_string(i) + " relay connect from 127.0.0.1:" + std::to_string(4000 + i), t0);
    // Other shapes are still shown, up to the total.
    log.Line("#11 match0 login abc", t0);
    log.Line("#12 match0 login abd", t0);
    log.Line("#13 match0 login abe", t0 + 1s);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[2], "#2 relay connect from 127.0.0.1:4002");
    EXPECT_EQ(out[4], "#12 match0 login abd");
    EXPECT_EQ(log.NextDeadline(), t0 + 10s);

    log.Tick(t0 + 9s);
    EXPECT_EQ(out.size(), 5u);
    log.Tick(t0 + 10s);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[5], "(1 more like this held back) #13 match0 login abe");
    EXPECT_EQ(out[6], "(7 more like this held back) #9 relay connect from 127.0.0.1:4009");
    EXPECT_FALSE(log.NextDeadline());

    // A new window shows that shape again.
    log.Line("#20 relay connect from 127.0.0.1:5000", t0 + 11s);
    EXPECT_EQ(out.back(), "#20 relay connect from 127.0.0.1:5000");
}

TEST(PeerLogLimiterTest, ShapesPastTheirBoundShareOneSummary) {
    std::vector<std::string> out;
    peer::LogLimiter::Bounds b;
    b.perShape = 1;
    b.total = 1000;
    b.shapes = 2;
    b.summaries = 1;
    peer::LogLimiter log{[&](std::string_view l) { out.emplace_back(l); }, b};
    peer::TimePoint t0{};
    for (const char* h : {"a", "b", "c", "d", "e"}) log.Line(std::string{"login "} + h, t0);
    log.Line("login a", t0);
    log.Line("login b", t0);
    // a and b are told apart, c to e share the overflow shape: one of them shown.
    EXPECT_EQ(out, (std::vector<std::string>{"login a", "login b", "login c"}));
    log.Tick(t0 + b.window);
    EXPECT_EQ(out,
              (std::vector<std::string>{"login a", "login b", "login c",
                                        "(1 more like this held back) login a", "(3 more lines held back)"}));
}

}  // namespace
