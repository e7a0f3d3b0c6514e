/*
 * Drives the matchmaking ports of a live PeerServer through loopback clients and checks the exact
 * records that come back. A client greets with "verf01", sends its handle after "hdl", then
 * searches until a record with "cmd" names the relay or the connection ends. The tests cover
 * pairing by channel, leaving during a search, bad greetings, idle probes and the client limit.
 * Each test calls Start before it connects, because the ports are ephemeral and known only once
 * the server listens; the fixture's TearDown stops the server.
 */
#include <gtest/gtest.h>

#include "tests/peer/PeerFixture.h"
#include "tests/support/CasePrinter.h"

namespace peertest {
namespace {

using MatchmakerTest = PeerFixture;

// Login returns only after the searching notice has been read, so the server has taken each client
// in before the next one connects. That fixes the arrival order: were the channels one queue, lone
// would be paired with a and b would be left waiting.
TEST_F(MatchmakerTest, PairsTwoByTwoPerChannelInArrivalOrder) {
    Start();
    PeerClient lone{Match(1)};
    Login(lone, "one");
    PeerClient a{Match(0)};
    Login(a, "abc");
    PeerClient b{Match(0)};
    Login(b, SjisBytes("ビー"));
    EXPECT_EQ(a.Next(), Named("127.0.0.1"));
    EXPECT_EQ(b.Next(), Named("127.0.0.1"));

    // The client's way out after "cmd": closing record, half-close, read until the server closes.
    for (PeerClient* c : {&a, &b}) {
        ASSERT_TRUE(c->SendText("", true));
        c->ShutdownWrite();
        EXPECT_TRUE(c->WaitEof());
    }

    // The client on the other channel was not taken by that pair: it meets the next one there.
    PeerClient d{Match(1)};
    Login(d, "dee");
    EXPECT_EQ(lone.Next(), Named("127.0.0.1"));
    EXPECT_EQ(d.Next(), Named("127.0.0.1"));
}

// Waiting for the end of the stream before b connects makes sure the server has dealt with the
// departure. A leaver still queued would be paired with b, and c would then wait in vain.
TEST_F(MatchmakerTest, ClientLeavingWhileSearchingIsNotPaired) {
    Start();
    PeerClient a{Match(0)};
    Login(a, "leaver");
    ASSERT_TRUE(a.SendText("", true));
    a.ShutdownWrite();
    EXPECT_TRUE(a.WaitEof());

    PeerClient b{Match(0)};
    Login(b, "b");
    PeerClient c{Match(0)};
    Login(c, "c");
    EXPECT_EQ(b.Next(), Named("127.0.0.1"));
    EXPECT_EQ(c.Next(), Named("127.0.0.1"));
}

struct GreetingCase {
    const char* name;
    // Sent as is, so a case can hold input that record::Encode would not produce.
    std::string bytes;
    bool closingRecordFirst;  // the server says goodbye with a closing record before it closes
};
using testsupport::PrintTo;

class BadGreetingTest : public PeerFixture, public ::testing::WithParamInterface<GreetingCase> {};

TEST_P(BadGreetingTest, EndsThatConnectionOnly) {
    Start();
    PeerClient bystander{Match(0)};
    ASSERT_TRUE(bystander.SendText("verf01"));
    // Takes the greeting's reply off the stream, so that the next record read from the bystander
    // is the answer to its handle.
    ASSERT_TRUE(bystander.Next());

    PeerClient c{Match(0)};
    ASSERT_TRUE(c.SendBytes(GetParam().bytes));
    // In the other cases only the end of the stream is checked.
    if (GetParam().closingRecordFirst) {
        EXPECT_EQ(c.Next(), TextsRecord({}, true));
    }
    EXPECT_TRUE(c.WaitEof());

    ASSERT_TRUE(bystander.SendText("hdlstill here"));
    EXPECT_EQ(bystander.Next(),
              TextsRecord({"dsp" + SjisBytes("相手を探しています。しばらくお待ちください。")}));
}

record::Record Body(std::string body, bool closing = false) {
    record::Record r;
    r.closing = closing;
    r.body = std::move(body);
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadGreetingTest,
    ::testing::Values(GreetingCase{"OtherVersion", record::Encode(Body("verf02")), true},
                      GreetingCase{"HandleBeforeGreeting", record::Encode(Body("hdlabc")), true},
                      GreetingCase{"GreetingInUpperCase", record::Encode(Body("VERF01")), true},
                      GreetingCase{"ClosingRecordFirst", record::Encode(Body("", true)), false},
                      // A body length far beyond any bound.
                      GreetingCase{"Malformed", std::string{"\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 9},
                                   false}),
    [](const auto& p) { return std::string{p.param.name}; });

TEST_F(MatchmakerTest, ProbesKeepAnsweringClientsAliveAndSilentOnesAreDropped) {
    peer::Options o = TestOptions();
    o.matchIdle = 300ms;
    o.probeInterval = 60ms;
    Start(o);
    PeerClient answering{Match(0)};
    Login(answering, "awake");
    // On the other channel, since two searchers on one channel would be paired instead of probed.
    PeerClient silent{Match(1)};
    Login(silent, "asleep");

    // Serve both until the silent one is gone; the answering one must outlive several idle times.
    int echoed = 0;
    bool silentGone = false;
    auto deadline = std::chrono::steady_clock::now() + kWait;
    // Fifteen echoes at one probe per 60 ms take about 900 ms, three times the 300 ms idle limit.
    // The deadline only keeps a failing run from hanging; the checks after the loop tell which
    // condition was not met.
    while ((!silentGone || echoed < 15) && std::chrono::steady_clock::now() < deadline) {
        // The short waits let one thread serve both clients: a round takes at most about 40 ms,
        // less than a probe interval.
        if (auto r = answering.Next(20ms)) {
            ASSERT_EQ(*r, TextsRecord({"ser"}));
            ASSERT_TRUE(answering.SendText("ser"));
            ++echoed;
        }
        ASSERT_FALSE(answering.Eof()) << "dropped although it answered " << echoed << " probes";
        if (!silentGone) {
            auto r = silent.Next(20ms);
            // Probes that come before the goodbye are read but left unanswered; a wait that yields
            // nothing just goes on to the next round.
            if (r && r->closing) {
                EXPECT_EQ(*r, TextsRecord({}, true));
                EXPECT_TRUE(silent.WaitEof());
                silentGone = true;
            } else if (r) {
                ASSERT_EQ(*r, TextsRecord({"ser"}));
            }
        }
    }
    EXPECT_TRUE(silentGone);
    EXPECT_GE(echoed, 15);
}

TEST_F(MatchmakerTest, ClientLimitRefusesBeyondItAndFreesOnLeave) {
    peer::Options o = TestOptions();
    // The limit spans the channels: with a on one and b on the other, a third client is refused
    // although its channel holds only one.
    o.maxClients = 2;
    Start(o);
    PeerClient a{Match(0)};
    PeerClient b{Match(1)};
    for (PeerClient* c : {&a, &b}) {
        ASSERT_TRUE(c->SendText("verf01"));
        ASSERT_TRUE(c->Next());  // accepted and served
    }
    PeerClient refused{Match(0)};
    EXPECT_TRUE(refused.WaitEof());

    ASSERT_TRUE(a.SendText("", true));
    a.ShutdownWrite();
    ASSERT_TRUE(a.WaitEof());
    // The server may still be reaping a; the next client is served once a's place is free.
    PeerClient next{Match(0)};
    ASSERT_TRUE(next.SendText("verf01"));
    EXPECT_TRUE(next.Next());
}

}  // namespace
}  // namespace peertest
