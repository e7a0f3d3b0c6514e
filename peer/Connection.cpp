#include "peer/Connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace peer {

Connection::Connection(int fd_, ConnId id_, Service* service_, int channel_, std::string peerName_,
                       TimePoint now)
    : fd{fd_},
      id{id_},
      service{service_},
      channel{channel_},
      peerName{std::move(peerName_)},
      lastHeard{now} {}

Connection::~Connection() {
    if (fd >= 0) ::close(fd);
}

Connection::ReadResult Connection::ReadSome(TimePoint now) {
    constexpr std::size_t kChunk = 16384;
    constexpr int kReadsPerTurn = 4;
    char buf[kChunk];
    for (int i = 0; i < kReadsPerTurn; ++i) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            lastHeard = now;
            if (state == State::Serving) decoder.Feed(std::string_view{buf, static_cast<std::size_t>(n)});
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

bool Connection::Queue(std::string_view bytes, std::size_t maxQueued) {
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
        ssize_t n = ::send(fd, out.data() + outPos, out.size() - outPos, MSG_NOSIGNAL);
        if (n > 0) {
            outPos += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        lastError = n < 0 ? errno : EPIPE;
        return false;
    }
    if (outPos == out.size()) {
        out.clear();
        outPos = 0;
    } else if (outPos > 65536 && outPos * 2 > out.size()) {
        // Keep the queue from growing by its sent head.
        out.erase(0, outPos);
        outPos = 0;
    }
    return true;
}

void Connection::ShutdownWriteWhenDrained() {
    if (writeShut || HasOutput()) return;
    ::shutdown(fd, SHUT_WR);
    writeShut = true;
}

}  // namespace peer
