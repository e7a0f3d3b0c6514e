#pragma once
// Keeps a hostile client from filling the disk through the log: within each window, lines of one
// shape (the same text but for its numbers) and lines in all are shown up to a bound; what is held
// back is counted and told in a few summary lines when the window ends.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "peer/Hub.h"

namespace peer {

class LogLimiter {
public:
    using Sink = std::function<void(std::string_view)>;
    struct Bounds {
        std::chrono::milliseconds window{std::chrono::seconds{10}};
        std::size_t perShape{20};
        std::size_t total{500};
        std::size_t shapes{256};  // shapes told apart; the rest share one
        std::size_t summaries{10};
    };

    explicit LogLimiter(Sink sink);
    LogLimiter(Sink sink, Bounds bounds);

    void Line(std::string_view line, TimePoint now);
    // Ends a window that is over, with its summary.
    void Tick(TimePoint now);
    // When Tick has a summary to write.
    std::optional<TimePoint> NextDeadline() const;

private:
    struct Shape {
        std::size_t shown{0};
        std::size_t held{0};
        std::string last;
    };

    void EndWindow();

    Sink sink_;
    Bounds bounds_;
    bool open_{false};
    TimePoint start_;
    std::size_t shown_{0};
    std::size_t held_{0};
    std::map<std::string, Shape> shapes_;
};

}  // namespace peer
