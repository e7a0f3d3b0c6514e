// A record of a million entries, the most the reader admits, on the real main window: the window
// answers while it is shown, and the log ends up as one pass of AppendLine would leave it.
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "framework/ui/windows/CCreateContext.h"
#include "net/CSocket.h"
#include "tests/support/HostWnd.h"
#include "tests/support/LongestPass.h"
#include "tests/support/MainWindowHost.h"

namespace {

using LongRecordTest = MainWindowFixture;

constexpr int kEntries = 1'000'000;
// Texts in the tail only: a million entries of any length would pass the record's budget.
constexpr int kNamedTail = 100'000;

std::vector<std::string> Entries() {
    std::vector<std::string> entries(kEntries);
    for (int i = kEntries - kNamedTail; i < kEntries; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%06d", i);
        entries[static_cast<std::size_t>(i)] = name;
    }
    // Lines within an entry count against the log's line bound too.
    entries[kEntries - 3 * CMireloView::kMaxLines / 2] = "two\r\nlines";
    entries[kEntries - 10] = "three\r\nmore\r\nlines";
    return entries;
}

// close flag | empty body | count 0xFFFF escape + 32-bit count | entries (each below 255 bytes)
std::string Encode(const std::vector<std::string>& entries) {
    std::string r("\x00\x00\x00\xFF\xFF", 5);
    const auto n = static_cast<std::uint32_t>(entries.size());
    for (int shift = 0; shift < 32; shift += 8) r += static_cast<char>((n >> shift) & 0xFF);
    for (const std::string& e : entries) {
        r += static_cast<char>(e.size());
        r += e;
    }
    return r;
}

TEST_F(LongRecordTest, WindowAnswersAndTheLogShowsWhatOnePassWould) {
    const std::vector<std::string> entries = Entries();

    // The one-pass reading: every entry appended in turn to a log of its own.
    HostWnd host;
    CMireloView reference;
    CCreateContext context;
    ASSERT_TRUE(
        reference.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 400, 300}, &host, AFX_IDW_PANE_FIRST, &context));
    reference.AppendLine("before");
    for (const std::string& e : entries) reference.AppendLine(e.c_str());
    CString expected;
    reference.GetWindowText(expected);

    auto* log = qobject_cast<QPlainTextEdit*>(Frame()->m_wndSplitter.GetPane(0, 0)->GetWidget());
    ASSERT_NE(log, nullptr);
    const auto logText = [&] {
        CString text;
        Frame()->m_wndSplitter.GetPane(0, 0)->GetWindowText(text);
        return text;
    };
    nettest::Write(m_relay, std::string("\x00\x00\x00\x01\x00\x06"
                                        "before",
                                        12));
    ASSERT_TRUE(WaitUntil([&] { return logText() == "before\r\n"; }, 5000));

    // Ctrl+N once the record has begun to show, from the loop itself (not inside a wait).
    QElapsedTimer sinceSend;
    qint64 pressedAtMs = -1;
    qint64 boxAtMs = -1;
    bool shownWhenAsked = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (pressedAtMs >= 0 || CSocket::IsBlocking() || logText() == "before\r\n") return;
        pressedAtMs = sinceSend.elapsed();
        QTest::keyClick(Input(), Qt::Key_N, Qt::ControlModifier);
    });
    const std::string lastLine = "n" + std::to_string(kEntries - 1) + "\r\n";
    m_boxes.AnswerAfter(
        IDNO,
        [&] {
            boxAtMs = sinceSend.elapsed();
            shownWhenAsked = logText() == expected;
        },
        [&] { return logText().str().ends_with(lastLine); }, 30000);

    const std::string bytes = Encode(entries);
    sinceSend.start();
    LongestPass longestPass;
    press.start(1);
    std::thread writer([&] { nettest::Write(m_relay, bytes); });
    const bool through = WaitUntil([&] { return logText().str().ends_with(lastLine); }, 60000);
    writer.join();
    longestPass.Stop();
    const qint64 longestPassMs = longestPass.Ms();
    press.stop();
    ASSERT_TRUE(through);

    std::printf(
        "[ figure ] million-entry record: longest loop pass %lld ms, Ctrl+N handled at %lld ms, box at %lld "
        "ms\n",
        static_cast<long long>(longestPassMs), static_cast<long long>(pressedAtMs),
        static_cast<long long>(boxAtMs));
    ASSERT_EQ(m_boxes.count(), 1u);
    EXPECT_EQ(m_boxes.at(0).textUtf8, "接続を終了しますか？");
    EXPECT_FALSE(m_boxes.at(0).timedOut);
    EXPECT_FALSE(shownWhenAsked) << "the question waited for the whole record";
    EXPECT_GE(boxAtMs, 0);
    EXPECT_LT(boxAtMs, 1000);
    EXPECT_LE(longestPassMs, kPassBoundMs);
    const std::string shown = logText().str();
    const std::string wanted = expected.str();
    const auto differ = std::mismatch(shown.begin(), shown.end(), wanted.begin(), wanted.end());
    EXPECT_TRUE(shown == wanted) << "log of " << shown.size() << " bytes, one pass " << wanted.size()
                                 << ", first difference at byte " << (differ.first - shown.begin()) << ": \""
                                 << shown.substr(static_cast<std::size_t>(differ.first - shown.begin()), 40)
                                 << "\" against \""
                                 << wanted.substr(static_cast<std::size_t>(differ.second - wanted.begin()),
                                                  40)
                                 << "\"";
    EXPECT_NE(Doc()->m_pSocket, nullptr) << "No kept the chat";
}

}  // namespace
