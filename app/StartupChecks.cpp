/*
 * The first option recognised decides: its text goes to stdout and main gets an exit code instead
 * of starting the application.
 */
#include "app/StartupChecks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef MIRELO_VERSION
// Must be a string literal, because it is joined to its neighbours at compile time.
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

}  // namespace

namespace startup {

int AnswerInfoOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Ends the options: for "mirelo -- --help" the scan stops here and the result is -1.
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            // Buffered text may fail only when written out, so the flush lets a full disk show in
            // the exit code.
            return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("mirelo " MIRELO_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
        }
    }
    return -1;
}

}  // namespace startup
