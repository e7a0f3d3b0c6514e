#pragma once
// What the program does before it needs a display: --help and --version, and one plain line
// (instead of the toolkit's abort) when no display can be opened.

namespace startup {

// Prints the text of --help or --version to stdout and returns 0 for it; -1 for any other
// command line, which goes on to start the program.
int AnswerInfoOptions(int argc, char** argv);

// From here until the windowing system is open, a failure to open it ends the process with one
// line on stderr and status 1; the toolkit's own warnings of that attempt are held back and shown
// only if the start goes on.
void ReportMissingDisplay();

}  // namespace startup
