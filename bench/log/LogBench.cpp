// Appending to the chat log keeps up with a bare QPlainTextEdit, one line per pass of the event
// loop (a partner typing) and 1000 per pass (a burst), also once full and trimming (no pass over
// 5 ms), stays flat up to the log's limit, and a relay burst is shown whole.
//
//   log_bench [--quick | --full [rounds [lines]]]
//
// Every figure includes the event-loop pass after each batch, where the deferred scroll and the
// repaint happen. Rounds of the log and of the bare widget are interleaved; each figure prints
// min / median / max and its median is held to the goal with a 5% noise margin.
// The clock is the process's CPU time: on a shared machine the wall clock mostly measures the
// other processes, and everything up to the paint runs on this process's CPU.
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CMireloDoc.h"
#include "bench/support/PassMark.h"
#include "chat/CChatSocket.h"
#include "framework/core/AfxResources.h"
#include "framework/core/Cp932.h"
#include "framework/ui/windows/CCreateContext.h"
#include "res/ProgramResources.h"
#include "tests/support/HostWnd.h"
#include "tests/support/LoopWait.h"
#include "tests/support/Loopback.h"
#include "ui/CMireloView.h"

namespace {

class CpuClock {
public:
    void start() { m_start = Now(); }
    qint64 nsecsElapsed() const { return Now() - m_start; }

private:
    static qint64 Now() {
        timespec ts{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    qint64 m_start{0};
};

// 40 bytes of code page 932: "abc: ", 17 double-byte characters, ".".
std::string Line40() {
    std::string line = "abc: " + cp932::FromUtf8("こんにちは、今日はいい天気ですね") + ".";
    line.resize(40, '.');
    return line;
}

struct Phase {
    double firstNsPerLine{0};  // the first batch of 1000 lines
    double lastNsPerLine{0};   // the last whole batch of 1000 lines
    double nsPerLine{0};       // all lines
    double longestPassNs{0};
    int lines{0};
};

// Appends until `full` says so or maxLines are in, perPass lines per pass of the event loop; the
// clock runs over the appends and the pass after them.
Phase Run(const std::function<void()>& append, const std::function<bool()>& full, int perPass, int maxLines) {
    constexpr int kBatch = 1000;
    Phase phase;
    std::vector<double> batches;
    CpuClock clock;
    qint64 total = 0;
    qint64 batchNs = 0;
    int inBatch = 0;
    while (phase.lines < maxLines && !full()) {
        clock.start();
        int n = 0;
        for (; n < perPass && !full(); ++n) append();
        QCoreApplication::processEvents();
        const qint64 ns = clock.nsecsElapsed();
        phase.longestPassNs = std::max(phase.longestPassNs, static_cast<double>(ns));
        total += ns;
        batchNs += ns;
        inBatch += n;
        phase.lines += n;
        if (inBatch >= kBatch) {
            batches.push_back(static_cast<double>(batchNs) / inBatch);
            batchNs = 0;
            inBatch = 0;
        }
    }
    phase.firstNsPerLine = batches.empty() ? 0 : batches.front();
    phase.lastNsPerLine = batches.empty() ? 0 : batches.back();
    phase.nsPerLine = phase.lines > 0 ? static_cast<double>(total) / phase.lines : 0;
    return phase;
}

// prefill: lines appended first, 1000 per pass, outside the clock.
Phase LogPhase(const std::string& line, int perPass, int maxLines, int prefill = 0) {
    HostWnd host;
    host.GetWidget()->resize(640, 480);
    CMireloView view;
    CCreateContext context;
    view.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 640, 480}, &host, AFX_IDW_PANE_FIRST, &context);
    host.GetWidget()->show();
    QCoreApplication::processEvents();
    auto* edit = qobject_cast<QPlainTextEdit*>(view.GetWidget());
    for (int i = 0; i < prefill; ++i) {
        view.AppendLine(line.c_str());
        if (i % 1000 == 999) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    if (prefill > 0)
        return Run([&] { view.AppendLine(line.c_str()); }, [] { return false; }, perPass, maxLines);
    // Up to the limit, not past it: the growth asked about is the one of a log that fills.
    const int fullAt = CEditView::kMaxChars - static_cast<int>(cp932::ToUtf16(line).size()) - 1;
    return Run([&] { view.AppendLine(line.c_str()); },
               [&] { return edit->document()->characterCount() - 1 >= fullAt; }, perPass, maxLines);
}

// The bare widget as the log is configured: read-only, wrapping at its width, no undo; a prefilled
// one keeps the log's line limit the way Qt offers it.
Phase BaselinePhase(const std::string& line, int perPass, int maxLines, int prefill = 0) {
    QWidget host;
    host.resize(640, 480);
    auto* edit = new QPlainTextEdit(&host);
    edit->resize(640, 480);
    edit->setReadOnly(true);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->document()->setUndoRedoEnabled(false);
    if (prefill > 0) edit->setMaximumBlockCount(CMireloView::kMaxLines);
    host.show();
    QCoreApplication::processEvents();
    const QString text = QString::fromUtf8(cp932::ToUtf8(line));
    for (int i = 0; i < prefill; ++i) {
        edit->appendPlainText(text);
        if (i % 1000 == 999) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return Run([&] { edit->appendPlainText(text); }, [] { return false; }, perPass, maxLines);
}

constexpr double kNoiseMargin = 0.05;
constexpr double kLongestFullPassMs = 5;

// Interleaved rounds of both, ns per line; each round's speed is the bare widget's time over the
// log's in that round. Prints both sides and the speed; true when the median speed meets the goal.
// prefill: lines both hold before the clock starts; past the log's bounds the bare widget keeps
// the same line limit, and the longest pass is held to kLongestFullPassMs.
bool Compare(const char* what, const std::string& line, int perPass, int lines, int runs, int prefill = 0) {
    std::vector<double> log, base, speed, logLongest, baseLongest;
    for (int i = 0; i < runs; ++i) {
        const Phase logPhase = LogPhase(line, perPass, lines, prefill);
        const Phase basePhase = BaselinePhase(line, perPass, lines, prefill);
        log.push_back(logPhase.nsPerLine);
        base.push_back(basePhase.nsPerLine);
        logLongest.push_back(logPhase.longestPassNs / 1e6);
        baseLongest.push_back(basePhase.longestPassNs / 1e6);
        speed.push_back(log.back() > 0 ? base.back() / log.back() : 0);
    }
    std::printf("%s\n", what);
    passmark::Print("  CMireloView", log, "ns per line");
    passmark::Print("  QPlainTextEdit", base, "ns per line");
    bool met = passmark::Report("  speed (QPlainTextEdit / CMireloView)", speed, "x",
                                {1.0, passmark::Better::Higher, kNoiseMargin});
    if (prefill > 0) {
        passmark::Print("  QPlainTextEdit, longest pass", baseLongest, "ms");
        met &= passmark::Report("  CMireloView, longest pass", logLongest, "ms",
                                {kLongestFullPassMs, passmark::Better::Lower, kNoiseMargin});
    }
    return met;
}

// The log of a document whose chat link is joined to a relay on loopback (relay: its socket).
struct RelayedLog {
    const nettest::Listener listener{1};
    CMireloDoc doc;
    HostWnd host;
    CMireloView view;
    CCreateContext context;
    QPlainTextEdit* edit{nullptr};
    int relay{-1};

    RelayedLog() {
        host.GetWidget()->resize(640, 480);
        doc.m_nPortBase = listener.port() - 1;  // the relay on the listener, for channel 1
        context.m_pCurrentDoc = &doc;
        view.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 640, 480}, &host, AFX_IDW_PANE_FIRST, &context);
        host.GetWidget()->show();
        QCoreApplication::processEvents();
        edit = qobject_cast<QPlainTextEdit*>(view.GetWidget());
        doc.OpenChatLink("abc", "127.0.0.1", 1);
        relay = ::accept(listener.fd(), nullptr, nullptr);
        char join[64];
        (void)::recv(relay, join, sizeof join, 0);
    }
    ~RelayedLog() {
        ::close(relay);
        doc.CloseChatLink();
    }
    RelayedLog(const RelayedLog&) = delete;
    RelayedLog& operator=(const RelayedLog&) = delete;
};

// A relay on loopback that writes `records` one-text records in a single send.
double BurstRecordsPerSecond(const std::string& line, int records, bool* repainted) {
    RelayedLog log;
    QPlainTextEdit* edit = log.edit;
    const int relay = log.relay;

    std::string segment;
    for (int i = 0; i < records; ++i) {
        segment += std::string("\0\0\0\1\0", 5);
        segment += static_cast<char>(line.size());
        segment += line;
    }
    QElapsedTimer clock;
    clock.start();
    CpuClock cpu;
    cpu.start();
    // Written from inside the event loop's wait so that the loop sees the bytes as they come.
    std::size_t sent = 0;
    while (edit->document()->blockCount() < records && clock.elapsed() < 60000) {
        if (sent < segment.size()) {
            const ssize_t n = ::send(relay, segment.data() + sent, segment.size() - sent, MSG_DONTWAIT);
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double seconds = static_cast<double>(cpu.nsecsElapsed()) / 1e9;
    // A line per record; the log holds back the break after the last until the next line.
    const int shown = edit->document()->blockCount();

    // The window paints again once the burst is through.
    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++*count;
            return false;
        }
    } counter(&paints);
    edit->viewport()->installEventFilter(&counter);
    edit->viewport()->update();
    WaitUntil([&] { return paints > 0; }, 2000);
    edit->viewport()->removeEventFilter(&counter);
    *repainted = paints > 0;
    if (shown != records) std::fprintf(stderr, "burst: only %d of %d records shown\n", shown, records);
    return shown == records ? records / seconds : 0;
}

struct Flood {
    double longestPassMs{0};
    double shownMs{0};
};

// One record whose last entry is "end" behind entries-1 copies of line: flag, empty body, count.
std::string FloodRecord(const std::string& line, int entries) {
    std::string bytes("\0\0\0", 3);
    const auto n = static_cast<std::uint32_t>(entries);
    auto put = [&](std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i) bytes += static_cast<char>(v >> (8 * i));
    };
    if (n < 0xFFFF) {
        put(n, 2);
    } else {
        put(0xFFFF, 2);
        put(n, 4);
    }
    for (int i = 0; i + 1 < entries; ++i) {
        bytes += static_cast<char>(line.size());
        bytes += line;
    }
    return bytes +
           "\x03"
           "end";
}

bool EndShown(const QPlainTextEdit* edit) {
    QTextBlock last = edit->document()->lastBlock();
    if (last.text().isEmpty()) last = last.previous();
    return last.text() == QLatin1String("end");
}

// The record comes from a relay on loopback, written by a thread of its own so that the client's
// waits for the rest of a record are answered. Wall clock: a pass is what the user waits for.
Flood LogFlood(const std::string& line, int entries) {
    RelayedLog log;
    QPlainTextEdit* edit = log.edit;
    const int relay = log.relay;
    const std::string record = FloodRecord(line, entries);

    Flood flood;
    QElapsedTimer clock;
    clock.start();
    std::thread writer([&] {
        for (std::size_t sent = 0; sent < record.size();) {
            const ssize_t n = ::send(relay, record.data() + sent, record.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
    });
    QElapsedTimer pass;
    while (!EndShown(edit) && clock.elapsed() < 120000) {
        pass.start();
        QCoreApplication::processEvents();
        flood.longestPassMs = std::max(flood.longestPassMs, static_cast<double>(pass.nsecsElapsed()) / 1e6);
    }
    flood.shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    writer.join();
    if (!EndShown(edit)) std::fprintf(stderr, "flood of %d entries: the last was not shown\n", entries);
    return flood;
}

// The bare widget with the log's line limit, given the same lines already converted, in one pass:
// its longest pass is the whole.
double BareFloodMs(const std::string& line, int entries) {
    QWidget host;
    host.resize(640, 480);
    auto* edit = new QPlainTextEdit(&host);
    edit->resize(640, 480);
    edit->setReadOnly(true);
    edit->setMaximumBlockCount(CMireloView::kMaxLines);
    edit->document()->setUndoRedoEnabled(false);
    host.show();
    QCoreApplication::processEvents();
    const QString text = QString::fromUtf8(cp932::ToUtf8(line));
    const QString end = QStringLiteral("end");
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i + 1 < entries; ++i) edit->appendPlainText(text);
    edit->appendPlainText(end);
    QCoreApplication::processEvents();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Figures only: how long the longest pass and the whole take, beside the bare widget.
void CompareFlood(const char* what, const std::string& line, int entries, int runs) {
    std::vector<double> logPass, logShown, bareShown;
    for (int i = 0; i < runs; ++i) {
        const Flood log = LogFlood(line, entries);
        logPass.push_back(log.longestPassMs);
        logShown.push_back(log.shownMs);
        bareShown.push_back(BareFloodMs(line, entries));
    }
    std::printf("%s\n", what);
    passmark::Print("  CMireloView, longest pass", logPass, "ms");
    passmark::Print("  CMireloView, until all shown", logShown, "ms");
    passmark::Print("  QPlainTextEdit, longest pass = until all shown", bareShown, "ms");
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    AfxSetResources(res::ProgramResources());
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // --full [rounds [lines]]: only the full log's row, for a profiler.
    const bool fullOnly = argc > 1 && std::strcmp(argv[1], "--full") == 0;
    const std::string line = Line40();
    const int runs = quick ? 3 : 5;

    std::printf("lines of 40 bytes (%zu characters + line break); CPU time, %d interleaved rounds\n",
                cp932::ToUtf16(line).size(), runs);
    // Past the line limit of the bare widget, so that both trim on every line of the round.
    const int full = CMireloView::kMaxLines + 1000;
    if (fullOnly) {
        const int fullRuns = argc > 2 ? std::atoi(argv[2]) : 3;
        const int fullLines = argc > 3 ? std::atoi(argv[3]) : 6000;
        return Compare("full log, one line per pass", line, 1, fullLines, fullRuns, full) ? 0 : 1;
    }
    bool met = Compare("one line per pass", line, 1, quick ? 500 : 2000, runs);
    met &= Compare("full log, one line per pass", line, 1, quick ? 3000 : 6000, runs, full);
    met &= Compare("1000 lines per pass", line, 1000, quick ? 5000 : 20000, runs);

    std::vector<double> growths;
    int filled = 0;
    for (int i = 0; i < (quick ? 1 : 3); ++i) {
        const Phase fill = LogPhase(line, 1000, 1 << 30);
        growths.push_back(fill.lastNsPerLine / fill.firstNsPerLine);
        filled = fill.lines;
    }
    std::printf("growth to the limit (%d lines, 1000 per pass)\n", filled);
    met &= passmark::Report("  last 1000 / first 1000 lines", growths, "",
                            {1.2, passmark::Better::Lower, kNoiseMargin});

    std::vector<double> rates;
    bool repainted = true;
    for (int i = 0; i < (quick ? 1 : 3); ++i) {
        bool painted = false;
        rates.push_back(BurstRecordsPerSecond(line, 10000, &painted));
        repainted &= painted;
    }
    std::printf("burst of 10000 records in one segment, repainted afterwards: %s\n",
                repainted ? "yes" : "no");
    met &= passmark::Report("  records shown", rates, "per second",
                            {30000, passmark::Better::Higher, kNoiseMargin});
    met &= repainted;
    CompareFlood("one record of 1,000,000 empty entries (wall clock)", "", 1000000, quick ? 1 : 3);
    CompareFlood("one record of 100,000 lines (wall clock)", line, 100000, quick ? 1 : 3);
    std::printf("goals %s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}
