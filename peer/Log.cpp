/*
 * Writes server events to stderr with a UTC time in milliseconds, and makes client text
 * presentable for them. LogLine passes its line through unchanged, so client text has to go
 * through Printable first.
 */
#include "peer/Log.h"

#include <unistd.h>

#include <chrono>
#include <ctime>

#include "framework/core/Cp932.h"

namespace peer {

void LogLine(std::string_view line) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The part of a second that strftime cannot print: 5007 ms leave 7, shown as ".007Z".
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[40];
    std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string out{stamp, n};
    char frac[8];
    int m = std::snprintf(frac, sizeof frac, ".%03dZ", static_cast<int>(ms));
    out.append(frac, static_cast<std::size_t>(m > 0 ? m : 0));
    out += " mirelo-peer: ";
    out += line;
    out += '\n';
    // A failed log write is not worth stopping the server for.
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        ssize_t w = ::write(STDERR_FILENO, p, left);
        if (w <= 0) break;
        p += w;
        left -= static_cast<std::size_t>(w);
    }
}

std::string Printable(std::string_view cp932Bytes) {
    constexpr std::size_t kMax = 64;
    bool cut = cp932Bytes.size() > kMax;
    std::string utf8 = cp932::ToUtf8(cp932Bytes.substr(0, cp932::PrefixWithoutSplit(cp932Bytes, kMax)));
    // Runs on UTF-8, where bytes of multi-byte characters are 0x80 or above and so stay whole. A
    // newline from a client becomes '?' and cannot begin a second log line.
    for (char& c : utf8) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = '?';
    }
    if (cut) utf8 += "...";
    return utf8;
}

}  // namespace peer
