#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/peer/PeerFixture.h"
#include "tests/support/CasePrinter.h"

namespace peertest {
namespace {

class RelayTest : public PeerFixture {
protected:
    // Two clients that searched together, joined and paired: a first, then b.
    void JoinPair(PeerClient& a, PeerClient& b) {
        Search("abc", "de");
        PeerFixture::JoinPair(a, "abc", b, "de");
    }
};

TEST_F(RelayTest, DeliversEveryLineToBothAndTheLeaveNoticeToThePartner) {
    Start();
    PeerClient a{RelayPort()};
    PeerClient b{RelayPort()};
    JoinPair(a, b);

    ASSERT_TRUE(a.SendText("abc: hello"));
    ASSERT_TRUE(b.SendText("de: " + SjisBytes("こんにちは")));
    EXPECT_EQ(a.Next(), TextsRecord({"abc: hello"}));
    EXPECT_EQ(a.Next(), TextsRecord({"de: " + SjisBytes("こんにちは")}));
    EXPECT_EQ(b.Next(), TextsRecord({"abc: hello"}));
    EXPECT_EQ(b.Next(), TextsRecord({"de: " + SjisBytes("こんにちは")}));

    // a leaves as the client does: leave notice, half-close, drain until the relay closes.
    ASSERT_TRUE(a.SendText(LeaveNotice("abc"), true));
    a.ShutdownWrite();
    EXPECT_TRUE(a.WaitEof());
    EXPECT_EQ(b.Next(), TextsRecord({LeaveNotice("abc")}, true));
    EXPECT_TRUE(b.WaitEof());
}

TEST_F(RelayTest, PartnerLostWithoutClosingRecordIsAnnounced) {
    Start();
    PeerClient b{RelayPort()};
    {
        PeerClient a{RelayPort()};
        JoinPair(a, b);
    }  // a's socket closes without a closing record
    EXPECT_EQ(b.Next(), TextsRecord({LeaveNotice("abc")}, true));
    EXPECT_TRUE(b.WaitEof());
}

TEST_F(RelayTest, MalformedInputClosesOnlyThatConnection) {
    Start();
    PeerClient a{RelayPort()};
    PeerClient b{RelayPort()};
    JoinPair(a, b);
    PeerClient bad{RelayPort()};
    // A wide-text marker where the length of a wide text is expected.
    ASSERT_TRUE(bad.SendBytes(std::string{"\x00\x00\xFF\xFE\xFF\xFF\xFE\xFF", 8}));
    EXPECT_TRUE(bad.WaitEof());

    ASSERT_TRUE(a.SendText("abc: still here"));
    EXPECT_EQ(a.Next(), TextsRecord({"abc: still here"}));
    EXPECT_EQ(b.Next(), TextsRecord({"abc: still here"}));
}

TEST_F(RelayTest, RecordOverTheBoundIsRefusedBeforeItArrives) {
    peer::Options o = TestOptions();
    o.maxRecord = 4096;
    Start(o);
    PeerClient c{RelayPort()};
    ASSERT_TRUE(c.SendText(JoinNotice("abc")));
    ASSERT_TRUE(c.Next());
    record::Record big;
    big.body.assign(100000, 'x');
    std::string bytes = record::Encode(big);
    // Only part of it: the server must give up on the declared size, not wait for the rest.
    ASSERT_TRUE(c.SendBytes(bytes.substr(0, 20000)));
    EXPECT_TRUE(c.WaitEof());
}

// The bound on one client's queue, and the bound on all queues together.
struct OutputBoundCase {
    const char* name;
    std::size_t maxOutput;
    std::size_t maxOutputTotal;
};
using testsupport::PrintTo;

class RelayOutputBoundTest : public RelayTest, public ::testing::WithParamInterface<OutputBoundCase> {};

TEST_P(RelayOutputBoundTest, ClientThatDoesNotReadIsDropped) {
    peer::Options o = TestOptions();
    o.maxOutput = GetParam().maxOutput;
    o.maxOutputTotal = GetParam().maxOutputTotal;
    Start(o);
    PeerClient a{RelayPort()};
    PeerClient b{RelayPort(), 4096};
    JoinPair(a, b);

    // a keeps talking and reads its own echoes; b reads nothing. The relay's queue for b grows
    // until it passes the bound, then b is dropped and a hears that b left.
    const std::string line = "abc: " + std::string(60000, 'y');
    bool bLeft = false;
    for (int i = 0; i < 400 && !bLeft; ++i) {
        ASSERT_TRUE(a.SendText(line));
        auto r = a.Next();
        ASSERT_TRUE(r);
        if (r->closing) {
            EXPECT_EQ(*r, TextsRecord({LeaveNotice("de")}, true));
            bLeft = true;
        } else {
            ASSERT_EQ(*r, TextsRecord({line}));
        }
    }
    EXPECT_TRUE(bLeft);
}

INSTANTIATE_TEST_SUITE_P(Bounds, RelayOutputBoundTest,
                         ::testing::Values(OutputBoundCase{"own_queue", 256 * 1024, std::size_t{256} << 20},
                                           OutputBoundCase{"all_queues", std::size_t{4} << 20, 256 * 1024}),
                         [](const auto& p) { return std::string{p.param.name}; });

TEST_F(RelayTest, BotMeetsTheClientTheMatchmakerSentItAndLeavesPolitely) {
    peer::Options o = TestOptions();
    o.bot = true;
    o.botTurns = 2;
    Start(o);
    PeerClient m{Match(0)};
    Login(m, "abc");
    EXPECT_EQ(m.Next(), Named("127.0.0.1"));

    PeerClient c{RelayPort()};
    ASSERT_TRUE(c.SendText(JoinNotice("abc")));
    EXPECT_EQ(c.Next(), TextsRecord({JoinNotice("abc")}));
    EXPECT_EQ(c.Next(), TextsRecord({SjisBytes("ボット: さんが入室しました。")}));
    EXPECT_EQ(c.Next(),
              TextsRecord({SjisBytes("ボット: こんにちは、abcさん。ボットです。よろしくお願いします！")}));

    ASSERT_TRUE(c.SendText("abc: " + SjisBytes("こんにちは")));
    EXPECT_EQ(c.Next(), TextsRecord({"abc: " + SjisBytes("こんにちは")}));
    EXPECT_EQ(c.Next(), TextsRecord({SjisBytes("ボット: こんにちは！")}));

    ASSERT_TRUE(c.SendText("abc: bye?"));
    EXPECT_EQ(c.Next(), TextsRecord({"abc: bye?"}));
    EXPECT_EQ(c.Next(),
              TextsRecord({SjisBytes("ボット: そろそろ失礼しますね。お話ししてくれてありがとう！")}));
    EXPECT_EQ(c.Next(), TextsRecord({SjisBytes("ボットさんが退出しました。")}, true));
    EXPECT_TRUE(c.WaitEof());
}

TEST_F(RelayTest, BotComesOnlyToWhoWaitedAloneOutTheBotWait) {
    peer::Options o = TestOptions();
    o.bot = true;
    o.botWait = 1000ms;  // far above the few round trips that pair a with b
    Start(o);
    PeerClient ma{Match(0)};
    Login(ma, "a");
    PeerClient mb{Match(0)};
    Login(mb, "b");
    EXPECT_EQ(ma.Next(), Named("127.0.0.1"));
    EXPECT_EQ(mb.Next(), Named("127.0.0.1"));
    PeerClient mc{Match(0)};
    Login(mc, "c");
    EXPECT_EQ(mc.Next(), Named("127.0.0.1"));  // after the wait, for the bot

    // c reaches the relay first, yet the human a does not get c's bot, and c does not get a.
    PeerClient c{RelayPort()};
    ASSERT_TRUE(c.SendText(JoinNotice("c")));
    EXPECT_EQ(c.Next(), TextsRecord({JoinNotice("c")}));
    EXPECT_EQ(c.Next(), TextsRecord({SjisBytes("ボット: さんが入室しました。")}));
    PeerClient a{RelayPort()};
    PeerClient b{RelayPort()};
    ASSERT_TRUE(a.SendText(JoinNotice("a")));
    EXPECT_EQ(a.Next(), TextsRecord({JoinNotice("a")}));
    ASSERT_TRUE(b.SendText(JoinNotice("b")));
    EXPECT_EQ(b.Next(), TextsRecord({JoinNotice("a")}));
    EXPECT_EQ(a.Next(), TextsRecord({JoinNotice("b")}));
}

TEST_F(RelayTest, PairsFollowTheMatchmakerNotTheOrderOfArrival) {
    Start();
    Search("a", "b");
    Search("c", "d");
    PeerClient a{RelayPort()}, b{RelayPort()}, c{RelayPort()}, d{RelayPort()};
    ASSERT_TRUE(a.SendText(JoinNotice("a")));
    EXPECT_EQ(a.Next(), TextsRecord({JoinNotice("a")}));
    ASSERT_TRUE(c.SendText(JoinNotice("c")));
    EXPECT_EQ(c.Next(), TextsRecord({JoinNotice("c")}));  // not a's partner, though a waits
    PeerFixture::JoinPair(a, "a", b, "b");
    PeerFixture::JoinPair(c, "c", d, "d");
}

// Connections that the matchmaker did not send: each is refused with a closing record, sees
// nothing of the users', and the pair that did search still meets.
struct IntruderCase {
    const char* name;
    std::string handle;
    bool afterFirst;  // comes once the first of the pair has joined
};

class RelayIntruderTest : public RelayTest, public ::testing::WithParamInterface<IntruderCase> {};

TEST_P(RelayIntruderTest, IsRefusedAndTheSearchingPairStillMeets) {
    const IntruderCase& tc = GetParam();
    Start();
    Search("abc", "de");
    PeerClient a{RelayPort()}, b{RelayPort()}, intruder{RelayPort()};
    if (tc.afterFirst) {
        ASSERT_TRUE(a.SendText(JoinNotice("abc")));
        EXPECT_EQ(a.Next(), TextsRecord({JoinNotice("abc")}));
    }
    ASSERT_TRUE(intruder.SendText(JoinNotice(tc.handle)));
    EXPECT_EQ(intruder.Next(), TextsRecord({}, true));
    EXPECT_TRUE(intruder.WaitEof());
    if (tc.afterFirst) {
        ASSERT_TRUE(b.SendText(JoinNotice("de")));
        EXPECT_EQ(b.Next(), TextsRecord({JoinNotice("abc")}));
        EXPECT_EQ(b.Next(), TextsRecord({JoinNotice("de")}));
        EXPECT_EQ(a.Next(), TextsRecord({JoinNotice("de")}));
    } else {
        PeerFixture::JoinPair(a, "abc", b, "de");
    }
    ASSERT_TRUE(a.SendText("abc: secret"));
    EXPECT_EQ(b.Next(), TextsRecord({"abc: secret"}));
}

INSTANTIATE_TEST_SUITE_P(Shapes, RelayIntruderTest,
                         ::testing::Values(IntruderCase{"never_searched", "zz", false},
                                           IntruderCase{"handle_of_a_pair_member_already_in", "abc", true},
                                           IntruderCase{"prefix_of_a_searching_handle", "ab", false},
                                           IntruderCase{"no_handle_at_all", "", true}),
                         [](const auto& p) { return std::string{p.param.name}; });

// Runs steps in a child process as another user (nobody); true when none of its checks failed.
bool AsAnotherUser(const std::function<void()>& steps) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
        steps();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = -1;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// A handle is no secret: another user of the machine who learns one cannot take the searcher's
// place on the relay, in either direction; the users who did search still meet.
TEST_F(RelayTest, OnlyTheUserWhoSearchedTakesItsPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to connect as another user from a child";
    ASSERT_FALSE(HasFailure());
    Start();
    const auto refused = [this] {
        PeerClient c{RelayPort()};
        ASSERT_TRUE(c.SendText(JoinNotice("abc")));
        EXPECT_EQ(c.Next(), TextsRecord({}, true));
        EXPECT_TRUE(c.WaitEof());
    };
    const auto meet = [this] {
        PeerClient a{RelayPort()}, b{RelayPort()};
        PeerFixture::JoinPair(a, "abc", b, "de");
    };

    Search("abc", "de");
    EXPECT_TRUE(AsAnotherUser(refused));
    meet();

    EXPECT_TRUE(AsAnotherUser([this] { Search("abc", "de"); }));
    refused();
    EXPECT_TRUE(AsAnotherUser(meet));
}

TEST_F(RelayTest, ReferralLapsesAfterThePairWindow) {
    peer::Options o = TestOptions();
    o.pairWindow = 200ms;
    Start(o);
    Search("abc", "de");
    std::this_thread::sleep_for(400ms);  // past the window
    PeerClient late{RelayPort()};
    ASSERT_TRUE(late.SendText(JoinNotice("abc")));
    EXPECT_EQ(late.Next(), TextsRecord({}, true));
    EXPECT_TRUE(late.WaitEof());
}

}  // namespace
}  // namespace peertest
