/*
 * Handles Qt's messages while the application object is being built. AfxReportMissingDisplay
 * installs the handler, and non-fatal messages collect in g_pHeld. Then either a fatal message
 * prints them and ends the process, or DisplayOpened prints them and gives Qt its default handler
 * back.
 */
#include "framework/ui/app/StartMessages.h"

#include <QCoreApplication>
#include <QLatin1Char>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {

const char* g_pszProgram = "";
QList<QString>* g_pHeld = nullptr;  // warnings of the attempt, while it runs

void StartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const char* display = std::getenv("WAYLAND_DISPLAY");
        // An empty variable counts as unset: with WAYLAND_DISPLAY empty and DISPLAY ":0", the line
        // names ":0".
        if (display == nullptr || *display == '\0') display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0') {
            std::fprintf(stderr, "%s: cannot open the display \"%s\"\n", g_pszProgram, display);
        } else {
            std::fprintf(stderr, "%s: no display (DISPLAY and WAYLAND_DISPLAY are unset)\n", g_pszProgram);
        }
        // Qt's own words name the cause (no such plugin, a refused connection); they follow.
        if (g_pHeld != nullptr) {
            for (const QString& line : *g_pHeld)
                std::fprintf(stderr, "  %s\n", line.toLocal8Bit().constData());
        }
        for (const QString& line : message.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            std::fprintf(stderr, "  %s\n", line.toLocal8Bit().constData());
        }
        // _Exit runs no destructors or exit handlers on the half-built application and may leave
        // stdio unflushed, so the flush comes first. Returning instead would let Qt abort.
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

void AfxReportMissingDisplay(const char* pszProgram) {
    g_pszProgram = pszProgram;
    qInstallMessageHandler(StartMessages);
}
