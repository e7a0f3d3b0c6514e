#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <atomic>
#include <thread>

#include "SearchFixture.h"
#include "framework/core/StringTable.h"
#include "net/CSocket.h"
#include "tests/support/AnswerLimit.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/LoopWait.h"
#include "tests/support/Loopback.h"

namespace {

using Link = SearchTest;

std::string Rec(std::vector<std::string> lines, bool closing = false) {
    return record::Encode(record::Record{closing, "", std::move(lines)});
}

// A dropped link: every link object gone, the server still counted open, search disabled.
void ExpectDroppedNotClosed(CPartnerSearchDlg& dialog) {
    EXPECT_TRUE(dialog.m_bServerOpen) << "dropped, not closed";
    EXPECT_FALSE(dialog.m_btnSearch.IsWindowEnabled());
    EXPECT_EQ(dialog.m_pArchiveIn, nullptr);
    EXPECT_EQ(dialog.m_pArchiveOut, nullptr);
    EXPECT_EQ(dialog.m_pFile, nullptr);
}

// A closing record drops the link at once, without a word to the server, and the bytes behind
// it in the same piece are not looked at. The dialog stays, search disabled; quit ends it.
TEST_F(Link, ClosingRecordDropsTheLinkAndIgnoresWhatFollows) {
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.Send(Rec({}, true) + Rec({"dspafter"}));
        if (!peer.WaitEof()) return s.Fail("the link was not dropped");
        if (!peer.Unread().empty()) s.Fail("the client wrote after the closing record");
    });
    const int result = RunModal(dialog, [&] {
        TypeAndSearch("a");
        ASSERT_TRUE(WaitUntil([&] { return dialog.m_pSocket == nullptr; }));
        ExpectDroppedNotClosed(dialog);
        QuitButton()->click();
    });
    ExpectServerOk();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(dialog.m_bServerOpen);
    EXPECT_FALSE(SysLogHas("after"));
    EXPECT_EQ(Utf8(dialog.m_strSysLog).find("after"), std::string::npos);
}

TEST_F(Link, TwoRecordsInOnePieceAreBothHandled) {
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.Send(Rec({"dspone"}) + Rec({"dsptwo", "ser"}));
        if (!s.ExpectBody(peer, "ser", "reply")) return;
        peer.SendLines({"cmdx"});
        s.ExpectCloseAndEof(peer, "end");
    });
    EXPECT_EQ(RunModal(dialog, [&] { TypeAndSearch("a"); }), IDOK);
    ExpectServerOk();
    EXPECT_EQ(Utf8(dialog.m_strSysLog), std::string(kConnecting) + "\r\none\r\ntwo\r\n");
}

// The server resets the connection right after a record: the reply to its "hdl" fails, the next
// reply is skipped without a word, the rest of the record is still handled, and the read that
// meets the reset drops the link.
TEST_F(Link, AFailedSendSilencesLaterRepliesOnly) {
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        if (!s.WaitSignal()) return s.Fail("not told to go on");
        peer.SendLines({"hdl", "ser", "dspstill here"});
        peer.Reset();
    });
    const int result = RunModal(dialog, [&] {
        TypeAndSearch("a");
        server.Signal();
        // Not pumping meanwhile: the record and the reset are both in before the client reads.
        server.Join();
        EXPECT_TRUE(WaitUntil([&] { return SysLogHas("still here"); })) << SysLog();
        EXPECT_EQ(dialog.m_pArchiveOut, nullptr) << "the failed send keeps its archive";
        QuitButton()->click();
    });
    ExpectServerOk();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(boxes.count(), 0u) << "a failed send or read reached the user";
}

// The server goes away at a record boundary, without a closing record: the link is dropped as
// a closing record drops it, after the records that came first.
enum class Ends { AfterTheRecordWasShown, InTheRecordsSegment, WithAReset };

struct PeerEndCase {
    const char* name;
    Ends how;
};
using testsupport::PrintTo;

class PeerEnd : public SearchTest, public ::testing::WithParamInterface<PeerEndCase> {};

TEST_P(PeerEnd, RecordsFirstThenTheLinkIsDroppedAndQuitEnds) {
    const Ends how = GetParam().how;
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.Send(Rec({"dspbefore the end"}));
        if (how == Ends::AfterTheRecordWasShown && !s.WaitSignal()) return s.Fail("not shown");
        if (how == Ends::WithAReset) return peer.Reset();
        peer.ShutdownSend();
        if (!peer.WaitEof()) return s.Fail("the link was not dropped");
        if (!peer.Unread().empty()) s.Fail("the client wrote after the end");
    });
    const int result = RunModal(dialog, [&] {
        TypeAndSearch("a");
        ASSERT_TRUE(WaitUntil([&] { return SysLogHas("before the end"); }));
        server.Signal();
        ASSERT_TRUE(WaitUntil([&] { return dialog.m_pSocket == nullptr; }));
        ExpectDroppedNotClosed(dialog);
        QuitButton()->click();
    });
    ExpectServerOk();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(boxes.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Server, PeerEnd,
                         ::testing::Values(PeerEndCase{"EndAfterARecord", Ends::AfterTheRecordWasShown},
                                           PeerEndCase{"RecordAndEndInOneSegment", Ends::InTheRecordsSegment},
                                           PeerEndCase{"Reset", Ends::WithAReset}),
                         [](const auto& p) { return std::string(p.param.name); });

// A server whose packets are lost: the connect gives up like a refused one, windows repaint
// meanwhile, and No leaves the dialog idle.
TEST_F(Link, ConnectThatGetsNoAnswerAsksToRetry) {
    const ScopedAnswerLimit limit(500);
    nettest::SilentListener silent;
    dialog.m_nPortBase = silent.port();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (CSocket::IsBlocking()) ++ticks;
    });
    ticker.start(20);
    boxes.Answer(IDNO);
    RunModal(dialog, [&] {
        TypeAndSearch("a");
        EXPECT_TRUE(dialog.m_btnSearch.IsWindowEnabled());
        dialog.EndDialog(IDCANCEL);
    });
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.at(0).textUtf8, "サーバーの反応がありません\nリトライしますか？");
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(dialog.m_bServerOpen);
    EXPECT_EQ(dialog.m_pSocket, nullptr);
}

// A server that never reads: once a reply makes no progress, the storing archive goes, the
// remaining replies are skipped, and what the server sends is still handled.
TEST_F(Link, ServerThatNeverReadsLosesTheRepliesNotTheLink) {
    const ScopedAnswerLimit limit(300);
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        // Each "hdl" asks for a reply of some 60 bytes: far more than the buffers on the way hold.
        peer.SendLines(std::vector<std::string>(300000, "hdl"));
        peer.SendLines({"dspstill here"});
        if (!s.WaitSignal()) return s.Fail("not told to go on");
        peer.Reset();
    });
    const int result = RunModal(dialog, [&] {
        TypeAndSearch(std::string(50, 'h').c_str());
        EXPECT_TRUE(WaitUntil([&] { return SysLogHas("still here"); }, 30000)) << SysLog();
        EXPECT_EQ(dialog.m_pArchiveOut, nullptr);
        EXPECT_NE(dialog.m_pArchiveIn, nullptr);
        server.Signal();
        QuitButton()->click();
    });
    ExpectServerOk();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(boxes.count(), 0u);
}

// The drain after the close record waits for the server's close, but not for ever.
TEST_F(Link, DrainGivesUpOnAServerThatNeverCloses) {
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.SendLines({"cmdrelay"});
        if (!s.ExpectCloseAndEof(peer, "after cmd")) return;
        // Keep the connection open until the test is done with the dialog.
        if (!s.WaitSignal(1, 20000)) s.Fail("the dialog did not give up");
    });
    QElapsedTimer clock;
    clock.start();
    const int result = RunModal(dialog, [&] { TypeAndSearch("a"); });
    const qint64 elapsed = clock.elapsed();
    server.Signal();
    ExpectServerOk();
    EXPECT_EQ(result, IDOK);
    EXPECT_GE(elapsed, CPartnerSearchDlg::kDrainMs - 100);
    EXPECT_LT(elapsed, CPartnerSearchDlg::kDrainMs + 3000);
    EXPECT_EQ(dialog.m_pSocket, nullptr);
}

// A declared length beyond the reader's bound ends the link like a failed read.
TEST_F(Link, OversizedLengthDropsTheLink) {
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        // closing 0, empty body, one entry whose length claims 4 GiB - 1
        peer.Send(std::string("\x00\x00\x00\x01\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 12));
        if (!peer.WaitEof()) return s.Fail("the link was not dropped");
        if (!peer.Unread().empty()) s.Fail("the client wrote after the failed read");
    });
    const int result = RunModal(dialog, [&] {
        TypeAndSearch("a");
        ASSERT_TRUE(WaitUntil([&] { return dialog.m_pSocket == nullptr; }));
        QuitButton()->click();
    });
    ExpectServerOk();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(Link, LargeTextsAndLongListsAreHandled) {
    const std::string big(1024 * 1024, 'x');
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.SendLines({"dsp" + big});
        peer.SendLines(std::vector<std::string>(100000));
        peer.SendLines({"dspdone", "cmdrelay"});
        s.ExpectCloseAndEof(peer, "end", 20000);
    });
    QElapsedTimer clock;
    clock.start();
    const int result = RunModal(dialog, [&] { TypeAndSearch("a"); });
    ExpectServerOk();
    EXPECT_EQ(result, IDOK);
    // The megabyte was over the box's bound on its own: its last part showed, and it made room
    // for the next line.
    EXPECT_EQ(Utf8(dialog.m_strSysLog), "done\r\n");
    // A megabyte without a blank once took Qt minutes to lay out; the bound is generous.
    EXPECT_LT(clock.elapsed(), 15000);
}

// A server that stops in the middle of a record: the read waits, windows repaint meanwhile; when
// the stream then ends, the framework reports the end of file and the link stays as it was.
TEST_F(Link, StalledRecordRepaintsThenEndOfStreamIsReportedAndTheLinkStays) {
    std::atomic<int> paints{0};
    QWidget* window = nullptr;
    struct PaintCounter : QObject {
        explicit PaintCounter(std::atomic<int>& n) : count(n) {}
        bool eventFilter(QObject* o, QEvent* e) override {
            // Only paints inside the blocking read count.
            if (e->type() == QEvent::Paint && CSocket::IsBlocking()) ++count;
            return QObject::eventFilter(o, e);
        }
        std::atomic<int>& count;
    } counter(paints);

    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        const std::string whole = Rec({"dsp" + std::string(1000, 'y')});
        peer.Send(whole.substr(0, 100));
        if (!s.WaitSignal()) return s.Fail("no window");
        const int before = paints.load();
        QMetaObject::invokeMethod(
            window, [w = window] { w->update(); }, Qt::QueuedConnection);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (paints.load() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (paints.load() == before) s.Fail("no repaint while the record was incomplete");
        peer.ShutdownSend();
        s.ExpectCloseAndEof(peer, "after quit");
    });
    boxes.Answer(IDOK);
    const int result = RunModal(dialog, [&] {
        window = dialog.GetWidget();
        window->installEventFilter(&counter);
        TypeAndSearch("a");
        server.Signal();
        ASSERT_TRUE(WaitUntil([&] { return boxes.count() == 1; }, 10000));
        EXPECT_NE(dialog.m_pSocket, nullptr) << "the link must stay";
        EXPECT_NE(dialog.m_pArchiveOut, nullptr);
        EXPECT_TRUE(dialog.m_bServerOpen);
        QuitButton()->click();
    });
    ExpectServerOk();
    EXPECT_EQ(result, IDCANCEL);
    CString endOfFile;
    AfxFormatString1(endOfFile, 61875, "");
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.at(0).request.text, endOfFile);
    EXPECT_EQ(boxes.at(0).request.type, MB_ICONSTOP);
}

}  // namespace
