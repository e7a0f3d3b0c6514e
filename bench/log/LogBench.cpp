// Appending to the chat log stays O(line) up to its limit; a relay burst is shown whole.
//
//   log_bench [--quick]
//
// Prints, side by side, the cost per line of CMireloView::AppendLine and of a bare
// QPlainTextEdit::appendPlainText loop (same widget size, same lines) over the first 1000 lines
// and the last 1000 before the log's limit, and the records per second of a 10 000-record burst.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/CMireloDoc.h"
#include "chat/CChatSocket.h"
#include "framework/core/Cp932.h"
#include "framework/ui/CCreateContext.h"
#include "ui/CMireloView.h"

namespace {

class HostWnd : public CWnd {
public:
    HostWnd() {
        Attach(new QWidget, nullptr);
        GetWidget()->resize(640, 480);
    }
    ~HostWnd() override { DestroyWindow(); }
};

// 40 bytes of code page 932: "abc: ", 17 double-byte characters, ".".
std::string Line40() {
    std::string line = "abc: " + cp932::FromUtf8("こんにちは、今日はいい天気ですね") + ".";
    line.resize(40, '.');
    return line;
}

struct Phase {
    double firstNsPerLine{0};
    double lastNsPerLine{0};
    double totalMs{0};
    int lines{0};
};

// Appends until `full` says so; times batches of 1000. The event loop runs between batches, as it
// would between bursts, outside the timing.
template <class Append, class Full>
Phase Run(Append append, Full full) {
    constexpr int kBatch = 1000;
    Phase phase;
    std::vector<double> batches;
    QElapsedTimer clock;
    qint64 total = 0;
    while (!full()) {
        clock.start();
        int n = 0;
        for (; n < kBatch && !full(); ++n) append();
        const qint64 ns = clock.nsecsElapsed();
        total += ns;
        phase.lines += n;
        if (n == kBatch) batches.push_back(static_cast<double>(ns) / kBatch);
        QCoreApplication::processEvents();
    }
    phase.firstNsPerLine = batches.empty() ? 0 : batches.front();
    phase.lastNsPerLine = batches.empty() ? 0 : batches.back();
    phase.totalMs = static_cast<double>(total) / 1e6;
    return phase;
}

Phase LogPhase(const std::string& line, int maxLines) {
    HostWnd host;
    CMireloView view;
    CCreateContext context;
    view.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 640, 480}, &host, AFX_IDW_PANE_FIRST, &context);
    host.GetWidget()->show();
    auto* edit = qobject_cast<QPlainTextEdit*>(view.GetWidget());
    int lines = 0;
    return Run(
        [&] { view.AppendLine(line.c_str()), ++lines; },
        [&] { return lines >= maxLines || edit->document()->characterCount() - 1 >= CEditView::kMaxChars; });
}

Phase BaselinePhase(const std::string& line, int lines) {
    QWidget host;
    host.resize(640, 480);
    auto* edit = new QPlainTextEdit(&host);
    edit->resize(640, 480);
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    host.show();
    const QString text = QString::fromUtf8(cp932::ToUtf8(line));
    int n = 0;
    return Run([&] { edit->appendPlainText(text), ++n; }, [&] { return n >= lines; });
}

// A relay on loopback that writes `records` one-text records in a single send.
double BurstRecordsPerSecond(const std::string& line, int records, bool* repainted) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    CChatSocket::s_nPortBase = ntohs(a.sin_port) - 1u;

    CMireloDoc doc;
    HostWnd host;
    CMireloView view;
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    view.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 640, 480}, &host, AFX_IDW_PANE_FIRST, &context);
    host.GetWidget()->show();
    auto* edit = qobject_cast<QPlainTextEdit*>(view.GetWidget());

    doc.OpenChatLink("abc", "127.0.0.1", 1);
    const int relay = ::accept(listener, nullptr, nullptr);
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
    // Written from inside the event loop's wait so that the loop sees the bytes as they come.
    std::size_t sent = 0;
    while (edit->document()->blockCount() <= records && clock.elapsed() < 60000) {
        if (sent < segment.size()) {
            const ssize_t n = ::send(relay, segment.data() + sent, segment.size() - sent, MSG_DONTWAIT);
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const int shown = edit->document()->blockCount() - 1;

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
    QElapsedTimer wait;
    wait.start();
    while (paints == 0 && wait.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    edit->viewport()->removeEventFilter(&counter);
    *repainted = paints > 0;

    ::close(relay);
    ::close(listener);
    doc.CloseChatLink();
    CChatSocket::s_nPortBase = 700;
    if (shown != records) std::fprintf(stderr, "burst: only %d of %d records shown\n", shown, records);
    return shown == records ? records / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::string line = Line40();

    const Phase log = LogPhase(line, quick ? 5000 : 1 << 30);
    const Phase base = BaselinePhase(line, log.lines);
    std::printf("lines of 40 bytes (%zu characters + line break), %d lines to the log's limit of %d\n",
                cp932::ToUtf16(line).size(), log.lines, CEditView::kMaxChars);
    std::printf("%-28s %14s %14s\n", "", "CMireloView", "QPlainTextEdit");
    std::printf("%-28s %11.0f ns %11.0f ns\n", "per line, first 1000", log.firstNsPerLine,
                base.firstNsPerLine);
    std::printf("%-28s %11.0f ns %11.0f ns\n", "per line, last 1000", log.lastNsPerLine, base.lastNsPerLine);
    std::printf("%-28s %11.1f ms %11.1f ms\n", "all lines", log.totalMs, base.totalMs);
    const double growth = log.lastNsPerLine / log.firstNsPerLine;
    const double speed = base.totalMs / log.totalMs;
    std::printf("last/first per line: %.2f (goal <= 2), speed vs baseline: %.2fx (goal >= 0.8)\n", growth,
                speed);

    bool repainted = false;
    const double rps = BurstRecordsPerSecond(line, 10000, &repainted);
    std::printf("burst of 10000 records in one segment: %.0f records/s, repainted afterwards: %s\n", rps,
                repainted ? "yes" : "no");
    return (growth <= 2 && speed >= 0.8 && rps > 0 && repainted) ? 0 : 1;
}
