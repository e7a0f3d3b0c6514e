#pragma once
// Settings a test build takes from its environment before the first window is made; the shipped
// program reads none of them.
#include <optional>

namespace testcontrol {

// MIRELO_TEST_ANSWER_LIMIT_MS: how long the sockets wait for an answer, for fault cases about what
// the limit does rather than how long it is. A whole number of milliseconds from 1 to `longest`;
// anything else (unset, empty, not a number, out of range) asks for nothing.
std::optional<int> RequestedAnswerLimitMs(int longest);

}  // namespace testcontrol
