/*
 * Hands log lines to a sink until a bound per shape or for the whole window is reached, then
 * counts them and keeps the latest of each shape. A window opens with its first line and ends in
 * Tick, which Line also calls. EndWindow writes the summaries straight to the sink and resets all
 * counts.
 */
#include "peer/LogLimiter.h"

namespace peer {
namespace {

// Connection ids, ports and counts vary from line to line of one kind.
std::string ShapeOf(std::string_view line) {
    // A run of digits becomes one '#': "port 80" and "port 701" both give "port #".
    std::string shape;
    bool inNumber = false;
    for (char c : line) {
        bool digit = c >= '0' && c <= '9';
        if (!digit) {
            shape += c;
        } else if (!inNumber) {
            shape += '#';
        }
        inNumber = digit;
    }
    return shape;
}

}  // namespace

LogLimiter::LogLimiter(Sink sink) : LogLimiter{std::move(sink), Bounds{}} {}
LogLimiter::LogLimiter(Sink sink, Bounds bounds) : sink_{std::move(sink)}, bounds_{bounds} {}

void LogLimiter::Line(std::string_view line, TimePoint now) {
    Tick(now);
    if (!open_) {
        open_ = true;
        start_ = now;
    }
    std::string key = ShapeOf(line);
    auto it = shapes_.find(key);
    // When the table is full, new shapes share the entry with the empty key, so it holds at most
    // one entry more than the bound.
    if (it == shapes_.end()) it = shapes_.emplace(shapes_.size() < bounds_.shapes ? key : "", Shape{}).first;
    Shape& s = it->second;
    if (s.shown < bounds_.perShape && shown_ < bounds_.total) {
        ++s.shown;
        ++shown_;
        sink_(line);
        return;
    }
    ++s.held;
    ++held_;
    s.last = line;
}

void LogLimiter::Tick(TimePoint now) {
    if (open_ && now - start_ >= bounds_.window) EndWindow();
}

std::optional<TimePoint> LogLimiter::NextDeadline() const {
    if (held_ == 0) return std::nullopt;
    return start_ + bounds_.window;
}

void LogLimiter::EndWindow() {
    std::size_t told = 0;
    std::size_t untold = held_;
    for (const auto& [key, s] : shapes_) {
        // Skipped entries stay in untold: of 12 held lines, summaries for 5 and 4 leave 3 for the
        // last line.
        if (s.held == 0 || key.empty() || told == bounds_.summaries) continue;
        sink_("(" + std::to_string(s.held) + " more like this held back) " + s.last);
        ++told;
        untold -= s.held;
    }
    if (untold > 0) sink_("(" + std::to_string(untold) + " more lines held back)");
    open_ = false;
    shown_ = held_ = 0;
    shapes_.clear();
}

}  // namespace peer
