#pragma once
// What the program does before it needs a display: --help and --version.

namespace startup {

// Prints the text of --help or --version to stdout and returns 0 for it; -1 for any other
// command line, which goes on to start the program.
int AnswerInfoOptions(int argc, char** argv);

}  // namespace startup
