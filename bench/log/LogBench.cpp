// Appending to the chat log keeps up with a bare QPlainTextEdit, one line per pass of the event
// loop (a partner typing) and 1000 per pass (a burst), stays flat up to the log's limit, and a
// relay burst is shown whole.
//
//   log_bench [--quick]
//
// Every figure includes the event-loop pass after each batch, where the deferred scroll and the
// repaint happen. Runs of the log and of the bare widget are interleaved and the medians compared.
// The clock is the process's CPU time: on a shared machine the wall clock mostly measures the
// other processes, and everything up to the paint runs on this process's CPU.
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CMireloDoc.h"
#include "chat/CChatSocket.h"
#include "framework/core/AfxResources.h"
#include "framework/core/Cp932.h"
#include "framework/ui/CCreateContext.h"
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

Phase LogPhase(const std::string& line, int perPass, int maxLines) {
    HostWnd host;
    host.GetWidget()->resize(640, 480);
    CMireloView view;
    CCreateContext context;
    view.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 640, 480}, &host, AFX_IDW_PANE_FIRST, &context);
    host.GetWidget()->show();
    QCoreApplication::processEvents();
    auto* edit = qobject_cast<QPlainTextEdit*>(view.GetWidget());
    // Up to the limit, not past it: the growth asked about is the one of a log that fills.
    const int fullAt = CEditView::kMaxChars - static_cast<int>(cp932::ToUtf16(line).size()) - 1;
    return Run([&] { view.AppendLine(line.c_str()); },
               [&] { return edit->document()->characterCount() - 1 >= fullAt; }, perPass, maxLines);
}

// The bare widget as the log is configured: read-only, wrapping at its width, no undo.
Phase BaselinePhase(const std::string& line, int perPass, int maxLines) {
    QWidget host;
    host.resize(640, 480);
    auto* edit = new QPlainTextEdit(&host);
    edit->resize(640, 480);
    edit->setReadOnly(true);
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->document()->setUndoRedoEnabled(false);
    host.show();
    QCoreApplication::processEvents();
    const QString text = QString::fromUtf8(cp932::ToUtf8(line));
    return Run([&] { edit->appendPlainText(text); }, [] { return false; }, perPass, maxLines);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Compared {
    double log{0};
    double base{0};
    double speed() const { return log > 0 ? base / log : 0; }
};

// Interleaved runs of both; medians of ns per line.
Compared Compare(const std::string& line, int perPass, int lines, int runs) {
    std::vector<double> log, base;
    for (int i = 0; i < runs; ++i) {
        log.push_back(LogPhase(line, perPass, lines).nsPerLine);
        base.push_back(BaselinePhase(line, perPass, lines).nsPerLine);
    }
    return {Median(log), Median(base)};
}

// A relay on loopback that writes `records` one-text records in a single send.
double BurstRecordsPerSecond(const std::string& line, int records, bool* repainted) {
    const nettest::Listener listener(1);
    CMireloDoc doc;
    doc.m_nPortBase = listener.port() - 1;  // the relay on the listener, for channel 1
    HostWnd host;
    host.GetWidget()->resize(640, 480);
    CMireloView view;
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    view.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 640, 480}, &host, AFX_IDW_PANE_FIRST, &context);
    host.GetWidget()->show();
    auto* edit = qobject_cast<QPlainTextEdit*>(view.GetWidget());

    doc.OpenChatLink("abc", "127.0.0.1", 1);
    const int relay = ::accept(listener.fd(), nullptr, nullptr);
    char join[64];
    (void)::recv(relay, join, sizeof join, 0);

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

    ::close(relay);
    doc.CloseChatLink();
    if (shown != records) std::fprintf(stderr, "burst: only %d of %d records shown\n", shown, records);
    return shown == records ? records / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    AfxSetResources(res::ProgramResources());
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::string line = Line40();
    const int runs = quick ? 3 : 5;

    std::printf("lines of 40 bytes (%zu characters + line break); CPU time, medians of %d interleaved runs\n",
                cp932::ToUtf16(line).size(), runs);
    std::printf("%-34s %14s %14s %8s %s\n", "", "CMireloView", "QPlainTextEdit", "speed", "goal");
    const Compared one = Compare(line, 1, quick ? 500 : 2000, runs);
    std::printf("%-34s %11.0f ns %11.0f ns %7.2fx %s\n", "per line, one line per pass", one.log, one.base,
                one.speed(), ">= 1.0x");
    const Compared batch = Compare(line, 1000, quick ? 5000 : 20000, runs);
    std::printf("%-34s %11.0f ns %11.0f ns %7.2fx %s\n", "per line, 1000 lines per pass", batch.log,
                batch.base, batch.speed(), ">= 1.0x");

    std::vector<double> growths;
    Phase fill;
    for (int i = 0; i < (quick ? 1 : 3); ++i) {
        fill = LogPhase(line, 1000, 1 << 30);
        growths.push_back(fill.lastNsPerLine / fill.firstNsPerLine);
    }
    const double growth = Median(growths);
    std::printf(
        "growth to the limit (%d lines, 1000 per pass): first 1000 %.0f ns, last 1000 %.0f ns per line, "
        "last/first %.2f (goal <= 1.2)\n",
        fill.lines, fill.firstNsPerLine, fill.lastNsPerLine, growth);

    bool repainted = false;
    const double rps = BurstRecordsPerSecond(line, 10000, &repainted);
    std::printf(
        "burst of 10000 records in one segment: %.0f records/s (goal >= 30000), repainted afterwards: %s\n",
        rps, repainted ? "yes" : "no");
    const bool met = one.speed() >= 1.0 && batch.speed() >= 1.0 && growth <= 1.2 && rps >= 30000 && repainted;
    std::printf("goals %s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}
