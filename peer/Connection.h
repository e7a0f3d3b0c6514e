#pragma once
// One accepted client socket: non-blocking, its record decoder and its bounded output queue.
#include <cstddef>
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

    Connection(int fd, ConnId id, Service* service, int channel, std::string peerName, TimePoint now);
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
    // Half-close once the queue is empty; harmless to call again.
    void ShutdownWriteWhenDrained();

    int fd{-1};
    ConnId id{0};
    Service* service{nullptr};
    int channel{0};
    std::string peerName;
    record::Decoder decoder;
    State state{State::Serving};
    TimePoint lastHeard;
    TimePoint finishDeadline;
    bool writeShut{false};
    bool wasServing{true};  // the service still has to hear OnGone
    int lastError{0};       // errno of the failed read or write

private:
    std::string out;
    std::size_t outPos{0};
};

}  // namespace peer
