#pragma once
// What the matchmaker and the relay see of the server: they speak in records and connection ids,
// the server owns the sockets, buffers, timers and bounds.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chat/RecordCodec.h"

namespace peer {

using ConnId = std::uint64_t;
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

class Hub {
public:
    virtual ~Hub() = default;
    // Queues one record. A connection whose queue passes the output bound is dropped.
    virtual void Send(ConnId id, const record::Record& r) = 0;
    // Ends the service of a connection gracefully: queued output goes out, then our half-close;
    // the socket is closed when the client ends its side or the linger time runs out. Whatever the
    // client still sends is read and thrown away, so it never sees a reset.
    virtual void Finish(ConnId id, std::string_view reason) = 0;
    // Closes at once (malformed input, a client that does not read).
    virtual void Drop(ConnId id, std::string_view reason) = 0;
    virtual void Log(ConnId id, std::string_view event) = 0;
    virtual TimePoint Now() const = 0;
    // The client's IPv4 address in host order (0 when the connection is unknown).
    virtual std::uint32_t PeerHost(ConnId id) const = 0;
    // The user who owns the client's socket, where the client is on this machine's loopback and
    // the kernel says (nothing otherwise).
    virtual std::optional<std::uint32_t> PeerUser(ConnId id) const = 0;
};

// What the matchmaker tells the relay about a client it has just sent there with "cmd": the relay
// lets in only clients so announced, and pairs the two of one search with each other.
struct Referral {
    std::uint64_t pair{0};  // the same for both partners of one search
    std::uint32_t host{0};  // the address the client searched from
    // Who owned the searching socket: only the same user may take its place on the relay.
    std::optional<std::uint32_t> user;
    std::string handle;
    bool bot{false};  // to meet the bot instead of a partner
};

// Both addresses are one machine's: loopback connections may leave from any 127/8 address.
inline bool SameHost(std::uint32_t a, std::uint32_t b) {
    constexpr std::uint32_t kLoopbackNet = 0x7F000000, kNetMask = 0xFF000000;
    return a == b || ((a & kNetMask) == kLoopbackNet && (b & kNetMask) == kLoopbackNet);
}

// A protocol on some of the listeners. Calls come from the server's loop only, never nested:
// Hub calls made from inside them take effect at the next safe point of the loop.
class Service {
public:
    virtual ~Service() = default;
    virtual void OnConnect(ConnId id, int channel) = 0;
    virtual void OnRecord(ConnId id, const record::Record& r) = 0;
    // Exactly once per connection, after it left service for whatever reason (also after the
    // service's own Finish or Drop).
    virtual void OnGone(ConnId id) = 0;
    virtual void OnTick(TimePoint now) = 0;
    virtual std::optional<TimePoint> NextDeadline() const = 0;
};

// A record carrying texts, as the peers send them: empty body, the texts in the list.
inline record::Record Texts(std::initializer_list<std::string> lines, bool closing = false) {
    record::Record r;
    r.closing = closing;
    r.lines.assign(lines.begin(), lines.end());
    return r;
}

}  // namespace peer
