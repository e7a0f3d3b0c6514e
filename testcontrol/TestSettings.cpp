/*
 * Turns one environment variable into an optional limit, parsed strictly and without locale.
 */
#include "testcontrol/TestSettings.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace testcontrol {

std::optional<int> RequestedAnswerLimitMs(int longest) {
    const char* text = std::getenv("MIRELO_TEST_ANSWER_LIMIT_MS");
    if (text == nullptr) return std::nullopt;
    const char* end = text + std::strlen(text);
    int ms = 0;
    const auto [ptr, ec] = std::from_chars(text, end, ms);
    // from_chars reports success on "250ms" with 250 parsed, so only the ptr check rejects
    // trailing characters; overflow and empty text set ec.
    if (ec != std::errc{} || ptr != end || ms < 1 || ms > longest) return std::nullopt;
    return ms;
}

}  // namespace testcontrol
