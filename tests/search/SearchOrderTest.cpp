// Records that arrive together are handled as one pass over them would: in order, each text in
// turn, whatever a box in the middle costs in time and however many records a notification's share
// takes. Each row is checked against a model of that one pass.
#include <sys/ioctl.h>

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "SearchFixture.h"
#include "net/SocketNotifier.h"
#include "search/CComSocket.h"
#include "tests/support/LongestPass.h"

namespace {

constexpr const char* kHandle = "hana";

// What the server and the user see when every record is read in one pass and the box of a "msg"
// is answered whenever the user likes.
struct OnePass {
    std::vector<std::string> replies;
    bool closeRecord{false};  // the client's own, then its end of stream
    std::vector<std::string> boxes;
    std::string sysLog;     // the box
    std::string exchanged;  // the box as m_strSysLog took it at the last field exchange
    int result{IDCANCEL};
    std::string relay;
};

OnePass ReadInOnePass(const std::vector<record::Record>& records) {
    OnePass o;
    o.sysLog = std::string(kConnecting) + "\r\n";
    o.exchanged = "";
    bool open = true;
    bool answered = false;
    for (const record::Record& r : records) {
        // Handling stops after the record that released the link.
        if (!open) break;
        for (const std::string& text : r.lines) {
            const std::string command = text.substr(0, 3);
            const std::string argument = text.size() > 3 ? text.substr(3) : "";
            if (command == "cmd") {
                o.exchanged = o.sysLog;
                o.relay = argument;
                o.result = IDOK;
                if (open) o.closeRecord = true;
                open = false;
            } else if (command == "msg") {
                if (!answered) o.boxes.push_back(argument);
                answered = true;
                o.result = IDCANCEL;
            } else if (command == "dsp") {
                o.exchanged = o.sysLog;
                o.sysLog += argument + "\r\n";
            } else if (command == "ser" || command == "fnd") {
                if (open) o.replies.push_back(command);
            } else if (command == "hdl") {
                if (open) o.replies.push_back("hdl" + std::string(kHandle));
            }
        }
        if (r.closing) open = false;
    }
    // The window's end closes a link that is still open.
    if (open) o.closeRecord = true;
    return o;
}

struct OrderCase {
    const char* name;
    std::function<std::vector<record::Record>()> records;
};
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<record::Record> Dsp(int from, int to) {
    std::vector<record::Record> records;
    for (int i = from; i < to; ++i) records.push_back({false, "", {"dsp" + std::to_string(i)}});
    return records;
}

class RecordOrder : public SearchTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(RecordOrder, AsOnePassOverThemWithTheBoxAnsweredAfterASecond) {
    const std::vector<record::Record> records = GetParam().records();
    const OnePass expected = ReadInOnePass(records);
    std::string bytes;
    for (const record::Record& r : records) bytes += record::Encode(r);
    ASSERT_LE(bytes.size(), 4096u) << "in the buffer of the first read, as one segment";

    QElapsedTimer openFor;
    for (std::size_t i = 0; i < expected.boxes.size(); ++i)
        boxes.AnswerAfter(
            IDOK, [&] { openFor.start(); }, [&] { return openFor.elapsed() >= 1000; });
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.Send(bytes);
        for (const std::string& reply : expected.replies)
            if (!s.ExpectBody(peer, reply, ("reply " + reply).c_str())) return;
        if (expected.closeRecord) {
            s.ExpectCloseAndEof(peer, "the end", 10000);
        } else if (!peer.WaitEof(10000)) {
            s.Fail("no end of stream");
        }
    });
    const int result = RunModal(dialog, [&] { TypeAndSearch(kHandle); });
    ExpectServerOk();
    EXPECT_EQ(result, expected.result);
    EXPECT_EQ(dialog.m_strRelayAddr.str(), expected.relay);
    EXPECT_EQ(boxes.texts(), expected.boxes);
    EXPECT_EQ(Utf8(dialog.m_strSysLog), expected.exchanged);
    EXPECT_EQ(dialog.m_pSocket, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordOrder,
    ::testing::Values(
        OrderCase{
            "MsgThenCmd",
            [] {
                return std::vector<record::Record>{{false, "", {"msgbye"}}, {false, "", {"cmd7.7.7.7"}}};
            }},
        OrderCase{
            "CmdThenMsg",
            [] {
                return std::vector<record::Record>{{false, "", {"cmd7.7.7.7"}}, {false, "", {"msgbye"}}};
            }},
        OrderCase{"MsgSerThenHdlDsp",
                  [] {
                      return std::vector<record::Record>{{false, "", {"msgbye", "ser"}},
                                                         {false, "", {"hdl", "dspline"}}};
                  }},
        OrderCase{"SixtyFiveRecordsThenCmd",
                  [] {
                      std::vector<record::Record> r = Dsp(0, 65);
                      r.push_back({false, "", {"cmd1.2.3.4"}});
                      return r;
                  }},
        OrderCase{"TwoHundredRecordsMsgInTheMiddleCmdLast",
                  [] {
                      std::vector<record::Record> r = Dsp(0, 100);
                      r.push_back({false, "", {"msgmid"}});
                      for (int i = 101; i < 199; ++i)
                          r.push_back({false, "", {i % 2 == 0 ? "ser" : "dsp" + std::to_string(i)}});
                      r.push_back({false, "", {"cmd1.2.3.4"}});
                      return r;
                  }},
        OrderCase{"TwoHundredRecordsMsgInTheMiddleRepliesAfter",
                  [] {
                      std::vector<record::Record> r = Dsp(0, 100);
                      r.push_back({false, "", {"msgmid"}});
                      for (int i = 101; i < 200; ++i) r.push_back({false, "", {i % 3 == 0 ? "hdl" : "fnd"}});
                      return r;
                  }}),
    [](const ::testing::TestParamInfo<OrderCase>& p) { return std::string(p.param.name); });

// The user quits while records that arrived together wait behind a notification's share: they
// come first, as in one pass, and a "cmd" among them ends the search before the quit does.
TEST_F(SearchTest, QuitWaitsForWhatTheShareLeft) {
    std::vector<record::Record> records = Dsp(0, 100);
    records.push_back({false, "", {"cmd1.2.3.4"}});
    std::string bytes;
    for (const record::Record& r : records) bytes += record::Encode(r);
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.Send(bytes);
        s.ExpectCloseAndEof(peer, "the end");
    });
    bool cutShort = false;
    const int result = RunModal(dialog, [&] {
        // The notification's own pass, run here, then the click before the loop runs again.
        SocketNotifier::holdAll();
        TypeAndSearch(kHandle);
        int waiting = 0;
        WaitUntil(
            [&] {
                ::ioctl(dialog.m_pSocket->m_hSocket, FIONREAD, &waiting);
                return waiting == static_cast<int>(bytes.size());
            },
            5000);
        dialog.ReadServerPending();
        SocketNotifier::releaseAll();
        cutShort = dialog.m_pSocket != nullptr && !SysLogHas("\r\n99\r\n");
        QuitButton()->click();
    });
    ExpectServerOk();
    EXPECT_TRUE(cutShort) << "one share took every record";
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strRelayAddr.str(), "1.2.3.4");
}

// A record of many status lines: the dialog answers between slices of it, and the box shows its
// newest lines in order once the search ends.
TEST_F(SearchTest, LongListOfStatusLinesLeavesTheDialogAnswering) {
    constexpr int kLines = 200'000;
    record::Record many{false, "", {}};
    for (int i = 0; i < kLines; ++i) many.lines.push_back("dsp" + std::to_string(i));
    std::optional<LongestPass> longestPass;
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.Send(record::Encode(many) + record::Encode({false, "", {"hdl", "cmd1.2.3.4"}}));
        if (!s.ExpectBody(peer, "hdl" + std::string(kHandle), "the reply after the list")) return;
        s.ExpectCloseAndEof(peer, "the end", 30000);
    });
    const int result = RunModal(
        dialog,
        [&] {
            TypeAndSearch(kHandle);
            longestPass.emplace();
        },
        60000);
    longestPass->Stop();
    const qint64 longestPassMs = longestPass->Ms();
    ExpectServerOk();
    EXPECT_EQ(result, IDOK);
    std::printf("[ figure ] %d status lines in one record: longest loop pass %lld ms\n", kLines,
                static_cast<long long>(longestPassMs));
    EXPECT_LE(longestPassMs, kPassBoundMs);
    // The newest lines, consecutive up to the last.
    const std::string log = Utf8(dialog.m_strSysLog);
    ASSERT_TRUE(log.ends_with(std::to_string(kLines - 1) + "\r\n"));
    std::istringstream lines(log);
    std::string line;
    std::getline(lines, line);
    int previous = std::stoi(line);
    while (std::getline(lines, line)) {
        const int n = std::stoi(line);
        ASSERT_EQ(n, previous + 1);
        previous = n;
    }
}

}  // namespace
