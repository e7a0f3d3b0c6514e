#pragma once
// One line per connection event on stderr, for whoever runs the peer by hand or reads a test's output.
#include <string>
#include <string_view>

namespace peer {

// Writes "<UTC time> mirelo-peer: <line>\n" with one write, so lines never interleave.
void LogLine(std::string_view line);

// Text from a client, fit for the log: code page 932 shown as UTF-8, control characters as '?',
// at most 64 input bytes (a longer text ends with "...").
std::string Printable(std::string_view cp932Bytes);

}  // namespace peer
