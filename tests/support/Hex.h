#pragma once
// "82 B3 82 F1" -> those bytes; lets tests state code page 932 and wire bytes exactly. Spaces
// separate pairs; anything else that is not a hex digit, or a digit without its pair, is a
// mistake in the test and throws.
#include <stdexcept>
#include <string>
#include <string_view>

inline std::string Hex(std::string_view text) {
    auto nibble = [](char c) -> unsigned {
        if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
        if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
        if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
        throw std::invalid_argument("not a hex digit in a test's bytes");
    };
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) throw std::invalid_argument("a hex digit without its pair");
        out += static_cast<char>(nibble(text[i]) << 4 | nibble(text[i + 1]));
        i += 2;
    }
    return out;
}
