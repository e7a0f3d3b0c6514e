#include "app/StartupChecks.h"

#include <QCoreApplication>
#include <QLatin1Char>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef MIRELO_VERSION
#define MIRELO_VERSION "unknown"
#endif

namespace {

const char kHelp[] =
    "Usage: mirelo [FILE]\n"
    "One-to-one text chat with a partner found by a matchmaking server.\n"
    "Without FILE a partner search starts; with FILE naming an existing file the main window\n"
    "opens without a partner.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Needs a display (X11 or Wayland); the last handle is kept in mirelo.ini in the current folder.\n";

QList<QString>* g_pHeld = nullptr;  // warnings of the attempt, while it runs

void StartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const char* display = std::getenv("WAYLAND_DISPLAY");
        if (display == nullptr || *display == '\0') display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0') {
            std::fprintf(stderr, "mirelo: cannot open the display \"%s\"\n", display);
        } else {
            std::fprintf(stderr, "mirelo: no display (DISPLAY and WAYLAND_DISPLAY are unset)\n");
        }
        // Qt's own words name the cause (no such plugin, a refused connection); they follow.
        if (g_pHeld != nullptr) {
            for (const QString& line : *g_pHeld)
                std::fprintf(stderr, "  %s\n", line.toLocal8Bit().constData());
        }
        for (const QString& line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            std::fprintf(stderr, "  %s\n", line.toLocal8Bit().constData());
        }
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    if (g_pHeld == nullptr) g_pHeld = new QList<QString>;
    g_pHeld->append(qFormatLogMessage(type, context, message));
}

// Runs once the application object stands, that is with the windowing system open.
void DisplayOpened() {
    if (g_pHeld != nullptr) {
        for (const QString& line : *g_pHeld) std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        delete g_pHeld;
        g_pHeld = nullptr;
    }
    qInstallMessageHandler(nullptr);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(DisplayOpened)

namespace startup {

int AnswerInfoOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("mirelo " MIRELO_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
        }
    }
    return -1;
}

void ReportMissingDisplay() {
    qInstallMessageHandler(StartMessages);
}

}  // namespace startup
