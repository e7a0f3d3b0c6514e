#pragma once
// What the program does before it needs a display: --help and --version, and one plain line
// (instead of the toolkit's abort) when no display can be opened.

namespace startup {

// Prints the text of --help or --version to stdout and returns 0 for it; -1 for any other
// command line, which goes on to start the program.
int AnswerInfoOptions(int argc, char** argv);

// From here until the windowing system is open, a failure to open it ends the process with status
// 1 and one line of ours on stderr, followed by the toolkit's own account of the attempt (indented);
// its warnings of an attempt that succeeds are held back and shown only once the start goes on.
void ReportMissingDisplay();

}  // namespace startup
