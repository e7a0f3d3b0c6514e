/*
 * Turns hex digits into bytes, high digit first, and skips every other character, so spaces may
 * group the digits freely.
 */
#pragma once
// "82 B3 82 F1" -> the bytes; lets tests state code page 932 bytes exactly.
#include <string>
#include <string_view>

inline std::string Hex(std::string_view text) {
    std::string out;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : text) {
        unsigned d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else
            continue;
        // Only a completed pair adds a byte: "2C01" gives 2C and 01, while a single digit left at
        // the end adds nothing.
        value = value * 16 + d;
        if (++nibbles == 2) {
            out += static_cast<char>(value);
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}
