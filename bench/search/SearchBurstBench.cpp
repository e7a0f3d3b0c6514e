// A server sends 10 000 "dsp" lines in one burst; the dialog must show the newest of them (its box
// keeps at most 2,000 lines, dropping the oldest in batches, so "shown" stays a little under that),
// and a line at the end of the burst must not cost much more than one at the start (goal: at most
// twice: the median of the runs, with a 5% noise margin; exit status 1 when missed).
//   bench_search_burst [lines] [runs]
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/PassMark.h"
#include "framework/core/AfxResources.h"
#include "framework/core/Cp932.h"
#include "res/ProgramResources.h"
#include "search/CPartnerSearchDlg.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ModalRun.h"
#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double startUs{0};
    double endUs{0};
    int shown{0};
};

Figures RunOnce(int lines) {
    FakeServer server;
    std::string burst;
    for (int i = 0; i < lines; ++i)
        record::Encode(record::Record{false, "", {"dsp" + cp932::FromUtf8("状況 ") + std::to_string(i)}},
                       burst);
    record::Encode(record::Record{false, "", {"cmdrelay"}}, burst);
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!peer.ReadRaw(11)) return s.Fail("no greeting");
        peer.Send(burst);
        s.ExpectCloseAndEof(peer, "end", 120000);
    });

    CPartnerSearchDlg dialog;
    dialog.m_nPortBase = server.port();
    dialog.m_strServerAddr = "127.0.0.1";
    dialog.m_strHandleName = "bench";
    std::vector<Clock::time_point> appended;
    appended.reserve(static_cast<std::size_t>(lines) + 2);
    RunModal(
        dialog,
        [&] {
            auto* log = qobject_cast<QPlainTextEdit*>(dialog.GetDlgItem(IDC_SYS_LOG)->GetWidget());
            QObject::connect(log->document(), &QTextDocument::contentsChanged, log,
                             [&appended] { appended.push_back(Clock::now()); });
            qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK)->GetWidget())->click();
        },
        600000);
    server.Join();
    for (const std::string& f : server.failures()) std::fprintf(stderr, "server: %s\n", f.c_str());

    Figures f;
    for (char c : dialog.m_strSysLog.str()) f.shown += c == '\n' ? 1 : 0;
    f.shown -= 1;  // the "connecting" line
    // appended[0] is the "connecting" line; the burst follows.
    if (appended.size() < static_cast<std::size_t>(lines) + 1 || lines < 2000) return f;
    const auto at = [&](int i) { return appended[static_cast<std::size_t>(i) + 1]; };
    const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    f.startUs = us(at(999) - at(0)) / 999.0;
    f.endUs = us(at(lines - 1) - at(lines - 1000)) / 999.0;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    AfxSetResources(res::ProgramResources());
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const TempWorkingDir cwd("mirelo-bench-search");

    std::printf("%d dsp lines in one burst, %d runs\n", lines, runs);
    std::printf("run  shown  first 1000 (us/line)  last 1000 (us/line)  ratio\n");
    std::vector<double> ratios;
    bool allTimed = true;
    for (int r = 0; r < runs; ++r) {
        const Figures f = RunOnce(lines);
        const double ratio = f.startUs > 0 ? f.endUs / f.startUs : 0.0;
        std::printf("%3d  %5d  %20.1f  %19.1f  %5.2f\n", r + 1, f.shown, f.startUs, f.endUs, ratio);
        allTimed &= f.startUs > 0;
        ratios.push_back(ratio);
    }
    const bool met =
        passmark::Report("last 1000 / first 1000 lines", ratios, "", {2.0, passmark::Better::Lower, 0.05}) &&
        allTimed;
    std::printf("goals %s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}
