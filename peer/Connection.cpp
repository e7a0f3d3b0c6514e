/*
 * Moves bytes between one non-blocking socket and two buffers: the record decoder for input, and
 * the string out with its sent offset outPos for output. ReadSome fills the decoder, and
 * AfterRecords must follow once records were taken from it, to keep the clock of an unfinished
 * record right. Queue appends to out and WriteSome sends from outPos on. The object owns fd and
 * closes it at its end.
 */
#include "peer/Connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace peer {

namespace {

// A taken-apart entry costs its string object besides its bytes, even when empty.
constexpr std::size_t kEntryCost = sizeof(std::string);
// Input buffers above this are given back once a record boundary is reached.
constexpr std::size_t kKeptInput = std::size_t{64} * 1024;

}  // namespace

Connection::Connection(int fd_, ConnId id_, Service* service_, int channel_, std::uint32_t host_,
                       std::string peerName_, TimePoint now)
    : fd{fd_},
      id{id_},
      service{service_},
      channel{channel_},
      host{host_},
      peerName{std::move(peerName_)},
      lastHeard{now},
      recordSince{now} {}

Connection::~Connection() {
    if (fd >= 0) ::close(fd);
}

Connection::ReadResult Connection::ReadSome(TimePoint now) {
    constexpr std::size_t kChunk = 16384;
    constexpr int kReadsPerTurn = 4;
    char buf[kChunk];
    // At most 4 reads of 16384 bytes, 65536 in all; an interrupted read uses up one of the four.
    // Open therefore does not mean that the socket is empty.
    for (int i = 0; i < kReadsPerTurn; ++i) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            lastHeard = now;
            if (state == State::Serving) {
                decoder.Feed(std::string_view{buf, static_cast<std::size_t>(n)});
                fedSinceReset_ += static_cast<std::size_t>(n);
            }
            continue;
        }
        if (n == 0) return ReadResult::Eof;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::Open;
        lastError = errno;
        return ReadResult::Error;
    }
    return ReadResult::Open;
}

std::size_t Connection::InputHeld() const {
    // With a 32-byte std::string, 10 pending bytes and 3 entries count as 10 + 96 = 106.
    return decoder.Pending() + kEntryCost * decoder.PartialEntries();
}

void Connection::AfterRecords(TimePoint now, std::size_t records) {
    if (records > 0) proven = true;
    if (decoder.Pending() == 0) {
        recordOpen = false;
        // At a record boundary a fresh decoder is the same decoder, without the grown buffer.
        if (fedSinceReset_ > kKeptInput) DropInput();
    } else if (!recordOpen || records > 0) {
        // A record completed in this round means the pending bytes belong to a newer one, so the
        // clock restarts. Otherwise recordSince stays, and bytes that trickle in do not prolong
        // the time.
        recordOpen = true;
        recordSince = now;
    }
}

void Connection::DropInput() {
    decoder = record::Decoder{};
    fedSinceReset_ = 0;
}

void Connection::DropOutput() {
    out = std::string{};
    outPos = 0;
}

bool Connection::Queue(std::string_view bytes, std::size_t maxQueued) {
    // Only unsent bytes count: 100 held, 60 of them sent and 20 new make 60 against maxQueued.
    if (out.size() - outPos + bytes.size() > maxQueued) return false;
    if (outPos > 0 && outPos == out.size()) {
        out.clear();
        outPos = 0;
    }
    out.append(bytes);
    return true;
}

bool Connection::WriteSome() {
    while (outPos < out.size()) {
        // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE and by default end
        // the process.
        ssize_t n = ::send(fd, out.data() + outPos, out.size() - outPos, MSG_NOSIGNAL);
        if (n > 0) {
            outPos += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // A return of 0 sets no errno, so EPIPE is recorded instead.
        lastError = n < 0 ? errno : EPIPE;
        return false;
    }
    if (outPos == out.size()) {
        // A drained queue that grew large gives its memory back.
        if (out.capacity() > kKeptInput) out = std::string{};
        out.clear();
        outPos = 0;
    } else if (outPos > 65536 && outPos * 2 > out.size()) {
        // Keep the queue from growing by its sent head.
        out.erase(0, outPos);
        // Moving only when over half is sent limits the copying: 70000 sent of 100000 moves 30000
        // bytes, 70000 of 200000 waits.
        outPos = 0;
    }
    return true;
}

void Connection::ShutdownWriteWhenDrained() {
    // With output left nothing happens, so this has to be called again after a later WriteSome.
    if (writeShut || HasOutput()) return;
    ::shutdown(fd, SHUT_WR);
    writeShut = true;
}

}  // namespace peer
