// The relay link of the document: join, lines, leave, what the relay sends, and every way the
// link ends.
#include <sys/resource.h>

#include <QElapsedTimer>
#include <ostream>

#include "framework/core/CArchive.h"
#include "tests/support/AnswerLimit.h"
#include "tests/support/CStringPrinter.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/ChatFixture.h"
#include "tests/support/LoopWait.h"

namespace chattest {
namespace {

const std::string kDisconnected = "相手側に切断されました。\r\n";
const std::string kClosing = "Closing connection\r\n";

using ChatLinkTest = ChatLinkFixture;

TEST_F(ChatLinkTest, JoinLinesAndLeaveAreTheBytesOfTheWorkedExamples) {
    Open();
    EXPECT_TRUE(m_doc.m_pSocket && m_doc.m_pFile && m_doc.m_pArchiveIn && m_doc.m_pArchiveOut);

    m_doc.SendChatLine("hello");
    EXPECT_EQ(Read(15), Hex("00 00 0A 61 62 63 3A 20 68 65 6C 6C 6F 00 00"));
    m_doc.SendChatLine("");
    EXPECT_EQ(Read(10), Hex("00 00 05 61 62 63 3A 20 00 00"));
    m_log.AppendLine("kept until the link closes");
    EXPECT_EQ(LogUtf8(), "kept until the link closes\r\n");

    // The relay reads the leave notice and the end of our sending side while we drain, then closes.
    std::string atLeave;
    int end = 1;
    WhileBlocked relayEnds([&] {
        atLeave = nettest::ReadToEnd(m_relay, 2000, &end);
        m_relay.reset();
    });
    QElapsedTimer clock;
    clock.start();
    m_doc.CloseChatLink();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(relayEnds.done());
    EXPECT_EQ(atLeave,
              Hex("01 00 17 61 62 63 82 B3 82 F1 82 AA 91 DE 8F 6F 82 B5 82 DC 82 B5 82 BD 81 42 00 00"));
    EXPECT_EQ(end, 0) << "the client shut its sending side down";
    EXPECT_TRUE(LinkGone());
    EXPECT_EQ(LogUtf8(), "");
    EXPECT_EQ(m_boxes.count(), 0u);
}

struct ReceiveCase {
    const char* name;
    std::vector<std::string> segment;  // records written in one piece
    std::string log;                   // UTF-8, CR LF after each line
    bool linkEnds;
};
// Cases print by name; the default printer would dump the padding bytes of the struct.
using testsupport::PrintTo;

class ReceiveTest : public ChatLinkFixture, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveTest, EveryRecordOfASegmentIsShownOnOneNotification) {
    const ReceiveCase& c = GetParam();
    Open();
    std::string bytes;
    for (const std::string& r : c.segment) bytes += r;
    Send(bytes);
    // The first line to appear comes with all the others: nothing is left for a later notification.
    ASSERT_TRUE(WaitUntil([&] { return !LogUtf8().empty() || LinkGone(); }, 3000));
    EXPECT_EQ(LogUtf8(), c.log);
    EXPECT_EQ(LinkGone(), c.linkEnds);
    if (c.linkEnds) {
        // No leave notice, no drain: the relay just sees the connection end.
        int end = 1;
        EXPECT_EQ(nettest::ReadToEnd(m_relay, 2000, &end), "");
        EXPECT_EQ(end, 0);
        m_doc.SendChatLine("nobody hears this");
        EXPECT_EQ(LogUtf8(), c.log) << "the log keeps its texts";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Relay, ReceiveTest,
    ::testing::Values(
        ReceiveCase{"TwoRecordsInOrder",
                    {RelayRecord({"abc: hi", SjisBytes("de: こんにちは")}), RelayRecord({"<b>not bold</b>"})},
                    "abc: hi\r\nde: こんにちは\r\n<b>not bold</b>\r\n",
                    false},
        ReceiveCase{"ClosingRecordShowsItsTextsFirst",
                    {RelayRecord({"bye"}), RelayRecord({SjisBytes("相手が退出しました"), "x"}, true)},
                    "bye\r\n相手が退出しました\r\nx\r\n",
                    true},
        ReceiveCase{"ClosingRecordWithoutTextsEndsSilently", {RelayRecord({}, true)}, "", true},
        ReceiveCase{"RecordsAfterTheClosingOneAreDropped",
                    {RelayRecord({"last"}, true), RelayRecord({"never shown"})},
                    "last\r\n",
                    true}),
    [](const auto& p) { return std::string(p.param.name); });

// How a read can fail: what the relay sends, and what it does once the client waits for more.
enum class Then { Nothing, CloseItsSide, ResetWhileWaiting };

struct ReadFailureCase {
    const char* name;
    std::string bytes;
    Then then;
};

class ReadFailureTest : public ChatLinkFixture, public ::testing::WithParamInterface<ReadFailureCase> {};

TEST_P(ReadFailureTest, BothNoticesThenTheLinkIsGoneWithoutABox) {
    const ReadFailureCase& c = GetParam();
    Open();
    Send(c.bytes);
    std::unique_ptr<WhileBlocked> reset;
    if (c.then == Then::CloseItsSide) ::shutdown(m_relay.get(), SHUT_WR);
    if (c.then == Then::ResetWhileWaiting)
        reset = std::make_unique<WhileBlocked>([&] { nettest::Reset(m_relay); });

    EXPECT_TRUE(WaitForLog(kDisconnected + kClosing)) << LogUtf8();
    EXPECT_TRUE(LinkGone());
    EXPECT_EQ(m_boxes.count(), 0u) << "no end-of-file box";
    // Later lines go nowhere and say nothing.
    m_doc.SendChatLine("x");
    PumpFor(30);
    EXPECT_EQ(LogUtf8(), kDisconnected + kClosing);
}

INSTANTIATE_TEST_SUITE_P(
    Relay, ReadFailureTest,
    ::testing::Values(
        // "ab" of a record with the texts "ab" and "cd", then the relay's side ends.
        ReadFailureCase{"EndOfStreamInsideARecord", Hex("00 00 00 02 00 02 61 62 02"), Then::CloseItsSide},
        ReadFailureCase{"EndOfStreamInsideANumber", Hex("00"), Then::CloseItsSide},
        ReadFailureCase{"ResetWhileARecordIsHalfRead", Hex("00 00 00 01 00 05 61 62"),
                        Then::ResetWhileWaiting},
        // A text of 16 MiB + 1 and a list of 1,048,577 entries: past the record reader's bounds.
        ReadFailureCase{"TextLongerThanTheBound", Hex("00 00 00 01 00 FF FF FF 01 00 00 01"), Then::Nothing},
        ReadFailureCase{"ListLongerThanTheBound", Hex("00 00 00 FF FF 01 00 10 00"), Then::Nothing}),
    [](const auto& p) { return std::string(p.param.name); });

// The relay goes away at a record boundary, without a closing record: a failed read.
enum class Ends { AfterTheRecordWasShown, InTheRecordsSegment, WithAReset };

struct PeerEndCase {
    const char* name;
    Ends how;
};

class PeerEndTest : public ChatLinkFixture, public ::testing::WithParamInterface<PeerEndCase> {};

TEST_P(PeerEndTest, RecordsFirstThenBothNoticesAndNothingSent) {
    const PeerEndCase& c = GetParam();
    Open();
    const std::string shown = "last words\r\n";
    switch (c.how) {
        case Ends::AfterTheRecordWasShown:
            Send(RelayRecord({"last words"}));
            ASSERT_TRUE(WaitForLog(shown));
            ::shutdown(m_relay.get(), SHUT_WR);
            break;
        case Ends::InTheRecordsSegment: {
            // The record and the end arrive before the client looks: one read sees both.
            const std::string record = RelayRecord({"last words"});
            ::send(m_relay.get(), record.data(), record.size(), MSG_MORE);
            ::shutdown(m_relay.get(), SHUT_WR);
            break;
        }
        case Ends::WithAReset:
            Send(RelayRecord({"last words"}));
            nettest::Reset(m_relay);
            break;
    }
    EXPECT_TRUE(WaitForLog(shown + kDisconnected + kClosing)) << LogUtf8();
    EXPECT_TRUE(LinkGone());
    EXPECT_EQ(m_boxes.count(), 0u);
    m_doc.SendChatLine("nobody hears this");
    if (c.how != Ends::WithAReset) {
        int end = 1;
        EXPECT_EQ(nettest::ReadToEnd(m_relay, 2000, &end), "") << "no leave notice, nothing after";
        EXPECT_EQ(end, 0);
    }
    PumpFor(30);
    EXPECT_EQ(LogUtf8(), shown + kDisconnected + kClosing);
}

INSTANTIATE_TEST_SUITE_P(Relay, PeerEndTest,
                         ::testing::Values(PeerEndCase{"EndAfterARecord", Ends::AfterTheRecordWasShown},
                                           PeerEndCase{"RecordAndEndInOneSegment", Ends::InTheRecordsSegment},
                                           PeerEndCase{"Reset", Ends::WithAReset}),
                         [](const auto& p) { return std::string(p.param.name); });

// Sending breaks while the socket still works: the storing archive's stream fails its writes.
class SendingBrokenTest : public ChatLinkFixture {
protected:
    void Break() {
        delete m_doc.m_pArchiveOut;
        m_doc.m_pArchiveOut = new CArchive(&m_failing, CArchive::store, 4096);
        m_doc.SendChatLine("lost");
        ASSERT_EQ(m_doc.m_pArchiveOut, nullptr);
        ASSERT_NE(m_doc.m_pSocket, nullptr);
    }
    FailingFile m_failing;
};

TEST_F(SendingBrokenTest, NoticeOnceLaterLinesDroppedReceivingGoesOn) {
    Open();
    Break();
    EXPECT_EQ(LogUtf8(), kDisconnected);
    m_doc.SendChatLine("also lost");
    m_input.SetWindowText("typed");
    m_input.SendChar(13);
    EXPECT_EQ(LogUtf8(), kDisconnected) << "said once";
    CString typed;
    m_input.GetWindowText(typed);
    EXPECT_EQ(typed, "");

    Send(RelayRecord({"still here"}));
    EXPECT_TRUE(WaitForLog(kDisconnected + "still here\r\n"));
    EXPECT_EQ(Read(1, 100), "") << "nothing was sent after the failure";
}

TEST_F(SendingBrokenTest, ReadFailureAfterwardsGivesBothNotices) {
    Open();
    Break();
    Send(Hex("00 00 00 01 00 03 61"));
    WhileBlocked reset([&] { nettest::Reset(m_relay); });
    EXPECT_TRUE(WaitForLog(kDisconnected + kDisconnected + kClosing)) << LogUtf8();
    EXPECT_TRUE(LinkGone());
}

TEST_F(SendingBrokenTest, ClosingSendsNoLeaveNoticeButStillShutsDownAndDrains) {
    Open();
    Break();
    std::string seen;
    int end = 1;
    WhileBlocked relay([&] {
        seen = nettest::ReadToEnd(m_relay, 2000, &end);
        nettest::Write(m_relay, "late bytes are drained");
        m_relay.reset();
    });
    m_doc.CloseChatLink();
    EXPECT_TRUE(relay.done()) << "the close waited for the relay";
    EXPECT_EQ(seen, "");
    EXPECT_EQ(end, 0);
    EXPECT_TRUE(LinkGone());
    EXPECT_EQ(LogUtf8(), "");
}

TEST_F(ChatLinkTest, DrainOfARelayThatNeverClosesEndsAfterFiveSecondsWhileEventsGoOn) {
    Open();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    QElapsedTimer clock;
    clock.start();
    m_doc.CloseChatLink();
    const qint64 spent = clock.elapsed();
    EXPECT_GE(spent, 4900);
    EXPECT_LT(spent, 7000);
    EXPECT_GE(ticks, 30) << "timers and repaints ran during the drain";
    EXPECT_TRUE(LinkGone());
    EXPECT_EQ(Read(kJoin.size(), 200).substr(0, 2), Hex("01 00")) << "the leave notice went out first";
}

TEST_F(ChatLinkTest, RefusedRelayAsksToRetryUntilNo) {
    m_doc.m_nPortBase = nettest::ClosedPort() - 1;
    m_boxes.Answer(IDYES).Answer(IDYES).Answer(IDNO);
    EXPECT_FALSE(m_doc.OpenChatLink("abc", "127.0.0.1", 1));
    ASSERT_EQ(m_boxes.count(), 3u);
    for (const auto& shown : m_boxes.shown()) {
        EXPECT_EQ(shown.textUtf8, "サーバーの反応がありません\nリトライしますか？");
        EXPECT_EQ(shown.request.type, MB_YESNO | MB_ICONEXCLAMATION);
    }
    EXPECT_TRUE(LinkGone());
    m_doc.SendChatLine("nowhere");  // no link: nothing happens
    EXPECT_EQ(LogUtf8(), "");
}

// A burst longer than one notification's share: the loop runs in between (input, repaints), and
// the texts still come in order. 7-byte records never end where a 4096-byte read of them does.
TEST_F(ChatLinkTest, ALongBurstLetsTheLoopRunAndKeepsItsOrder) {
    Open();
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 4000; ++i) {
        const std::string text(1, static_cast<char>('A' + i % 26));
        bytes += RelayRecord({text});
        expected += text + "\r\n";
    }
    int between = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const std::size_t shown = LogUtf8().size();
        if (shown > 0 && shown < expected.size()) ++between;
    });
    ticker.start(0);
    Send(bytes);
    EXPECT_TRUE(WaitForLog(expected, 20000)) << LogUtf8().size();
    EXPECT_GT(between, 0) << "one notification handled the whole burst";
    EXPECT_FALSE(LinkGone());
}

// Where the relay's address leads, and whether the link opens. A failure asks the retry question,
// answered No here.
struct ConnectCase {
    const char* name;
    const char* address;
    bool silentListener;  // connects to it get no answer
    bool opens;
};

class ConnectTest : public ChatLinkFixture, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectTest, OpensOrAsksToRetryWhileTimersRun) {
    const ConnectCase& c = GetParam();
    if (!c.opens && !c.silentListener && !nettest::OnlyLoopback())
        GTEST_SKIP()
            << "a name lookup that fails would leave the machine; run in a private network namespace";
    const ScopedAnswerLimit limit(500);
    nettest::SilentListener silent;
    if (c.silentListener) m_doc.m_nPortBase = silent.port() - 1;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (CSocket::IsBlocking()) ++ticks;
    });
    ticker.start(20);
    m_boxes.Answer(IDNO);

    const BOOL opened = m_doc.OpenChatLink("abc", c.address, 1);
    EXPECT_EQ(opened, c.opens);
    if (c.opens) {
        m_relay = m_listener.accept();
        EXPECT_EQ(Read(kJoin.size()), kJoin);
        EXPECT_EQ(m_boxes.count(), 0u);
        return;
    }
    EXPECT_TRUE(LinkGone());
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.at(0).textUtf8, "サーバーの反応がありません\nリトライしますか？");
    if (c.silentListener) {
        EXPECT_GT(ticks, 0) << "the wait let timers and repaints run";
    }
}

INSTANTIATE_TEST_SUITE_P(Relay, ConnectTest,
                         ::testing::Values(ConnectCase{"HostNameThatResolves", "localhost", false, true},
                                           ConnectCase{"HostNameThatDoesNotResolve", "no-such-relay.invalid",
                                                       false, false},
                                           ConnectCase{"ListenerThatNeverAnswers", "127.0.0.1", true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// A relay that takes nothing: the send that makes no progress fails like any failed send.
class StalledRelayTest : public ChatLinkFixture {
protected:
    // Lines until sending breaks (the relay's buffers fill up first).
    void TypeUntilSendingBreaks() {
        const std::string line(200, 'z');
        for (int i = 0; i < 100000 && m_doc.m_pArchiveOut != nullptr; ++i) m_doc.SendChatLine(line.c_str());
        ASSERT_EQ(m_doc.m_pArchiveOut, nullptr);
        ASSERT_NE(m_doc.m_pSocket, nullptr);
    }
    ScopedAnswerLimit m_limit{300};
};

TEST_F(StalledRelayTest, SendingBreaksOnceReceivingGoesOnAndLeavingDrains) {
    Open();
    TypeUntilSendingBreaks();
    EXPECT_EQ(LogUtf8(), kDisconnected);
    m_doc.SendChatLine("dropped");
    EXPECT_EQ(LogUtf8(), kDisconnected) << "said once";
    Send(RelayRecord({"still here"}));
    EXPECT_TRUE(WaitForLog(kDisconnected + "still here\r\n"));

    // Leaving: no leave notice, the shutdown and the drain as usual.
    WhileBlocked relayCloses([&] { nettest::Reset(m_relay); });
    m_doc.CloseChatLink();
    EXPECT_TRUE(relayCloses.done());
    EXPECT_TRUE(LinkGone());
}

TEST_F(StalledRelayTest, ResetDuringTheStalledSendBreaksSendingThenReading) {
    Open();
    WhileBlocked reset([&] { nettest::Reset(m_relay); });
    const std::string line(200, 'z');
    for (int i = 0; i < 100000 && m_doc.m_pArchiveOut != nullptr; ++i) m_doc.SendChatLine(line.c_str());
    EXPECT_TRUE(reset.done());
    EXPECT_TRUE(WaitForLog(kDisconnected + kDisconnected + kClosing)) << LogUtf8();
    EXPECT_TRUE(LinkGone());
}

// A relay that stops inside a record: the receive that makes no progress fails like a failed
// read, and the user can leave instead of waiting for bytes that never come.
TEST_F(StalledRelayTest, RecordThatStopsShortEndsLikeAFailedRead) {
    Open();
    const std::string record = RelayRecord({"cut short"});
    Send(record.substr(0, record.size() - 3));
    EXPECT_TRUE(WaitForLog(kDisconnected + kClosing)) << LogUtf8();
    EXPECT_TRUE(LinkGone());
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

TEST_F(ChatLinkTest, SocketThatCannotBeMadeIsReportedAndLeavesNoLink) {
    // The sanitizers' own checks open pipes; with no descriptor left they report false errors.
    if (kSanitized) GTEST_SKIP() << "needs free descriptors under the sanitizers; the plain build runs it";
    // No descriptor left for a new socket: the soft limit at the lowest free descriptor.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const BOOL opened = m_doc.OpenChatLink("abc", "127.0.0.1", 1);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_FALSE(opened);
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.at(0).textUtf8, "ネットワークに接続出来ません。");
    EXPECT_EQ(m_boxes.at(0).request.type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(LinkGone());
}

// A teardown while records that arrived together wait behind a notification's share: they are
// handled first, as one pass over them would have, so that a closing record among them still
// means no leave notice.
TEST_F(ChatLinkTest, TeardownHandlesWhatTheShareLeftFirst) {
    const std::string kLeave =
        Hex("01 00 17 61 62 63 82 B3 82 F1 82 AA 91 DE 8F 6F 82 B5 82 DC 82 B5 82 BD 81 42 00 00");
    for (const bool closing : {true, false}) {
        SCOPED_TRACE(closing ? "a closing record last" : "lines only");
        Open();
        std::string bytes;
        for (int i = 0; i < 100; ++i) bytes += RelayRecord({"l" + std::to_string(i)});
        bytes += RelayRecord({"last"}, closing);
        Send(bytes);
        pollfd p{m_doc.m_pSocket->m_hSocket, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
        // The notification's pass, then the user's command before the loop runs again.
        m_doc.ReadPending();
        ASSERT_FALSE(LinkGone()) << "one share took every record";
        EXPECT_NE(LogUtf8().find("l63\r\n"), std::string::npos);
        EXPECT_EQ(LogUtf8().find("last"), std::string::npos);

        std::string atLeave;
        int end = 1;
        WhileBlocked relayEnds([&] {
            atLeave = nettest::ReadToEnd(m_relay, 2000, &end);
            m_relay.reset();
        });
        m_doc.CloseChatLink();
        EXPECT_TRUE(LinkGone());
        if (closing) {
            EXPECT_FALSE(relayEnds.done()) << "the dropped link waits for nothing";
            atLeave = nettest::ReadToEnd(m_relay, 2000, &end);
            m_relay.reset();
            EXPECT_EQ(atLeave, "");
        } else {
            EXPECT_EQ(atLeave, kLeave);
        }
        EXPECT_EQ(end, 0);
    }
}

TEST_F(ChatLinkTest, NotificationForALinkThatHasEndedIsIgnored) {
    m_doc.ReadPending();
    EXPECT_TRUE(LinkGone());
    EXPECT_EQ(LogUtf8(), "");
}

}  // namespace
}  // namespace chattest
