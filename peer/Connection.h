#pragma once
// One accepted client socket: non-blocking, its record decoder and its bounded output queue.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chat/RecordCodec.h"
#include "peer/Hub.h"

namespace peer {

class Connection {
public:
    enum class State {
        Serving,    // records go to the service
        Finishing,  // our side is ending: output drains, then half-close; input is thrown away
        Dead,       // closed at the next safe point
    };
    enum class ReadResult { Open, Eof, Error };

    Connection(int fd, ConnId id, Service* service, int channel, std::uint32_t host, std::string peerName,
               TimePoint now);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Reads what has arrived, up to a bound per call so that one client cannot starve the others.
    // Bytes go to the decoder while serving and are discarded afterwards.
    ReadResult ReadSome(TimePoint now);
    // False when the queue would pass maxQueued bytes; nothing is queued then.
    bool Queue(std::string_view bytes, std::size_t maxQueued);
    // Writes what the socket takes now; false on a socket error.
    bool WriteSome();
    bool HasOutput() const { return outPos < out.size(); }
    std::size_t OutputQueued() const { return out.size() - outPos; }
    // What the unfinished record costs in memory: its bytes and the entries already taken apart.
    std::size_t InputHeld() const;
    // After the decoder has given what it could: starts or ends the clock of an unfinished record,
    // and lets go of a large input buffer once nothing is pending.
    void AfterRecords(TimePoint now, std::size_t records);
    // Leaves the input side for good (the connection no longer serves).
    void DropInput();
    // Gives up what is still queued (the connection is closed without a word).
    void DropOutput();
    // Half-close once the queue is empty; harmless to call again.
    void ShutdownWriteWhenDrained();

    int fd{-1};
    ConnId id{0};
    Service* service{nullptr};
    int channel{0};
    std::uint32_t host{0};
    std::optional<std::uint32_t> user;  // where the kernel says who owns the client's socket
    std::string peerName;
    record::Decoder decoder;
    State state{State::Serving};
    TimePoint lastHeard;
    // A record is unfinished since recordSince; a new connection counts as one until its first.
    bool recordOpen{true};
    bool proven{false};  // a whole record has arrived
    TimePoint recordSince;
    // What the server's totals hold for this connection.
    std::size_t countedIn{0};
    std::size_t countedOut{0};
    TimePoint finishDeadline;
    bool writeShut{false};
    bool wasServing{true};  // the service still has to hear OnGone
    int lastError{0};       // errno of the failed read or write

private:
    std::string out;
    std::size_t outPos{0};
    std::size_t fedSinceReset_{0};
};

}  // namespace peer
