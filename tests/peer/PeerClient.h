/*
 * Drives one loopback TCP connection from a test: sends loop over a blocking socket, and received
 * bytes are fed to a decoder that hands back whole records. Next() is the only reader, and it
 * empties the decoder before touching the socket, so several records that arrive in one read come
 * out one per call. WaitEof() and Eof() rest on the flag Next() sets, so the end of the stream is
 * noticed only by reading.
 */
#pragma once
// A raw-socket client for driving mirelo-peer in tests: blocking connect, records through the
// shared codec, every wait bounded.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "chat/RecordCodec.h"

namespace record {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Record.
inline void PrintTo(const Record& r, std::ostream* os) {
    *os << "Record{closing=" << r.closing << ", body=\"" << r.body << "\", lines={";
    for (const std::string& l : r.lines) *os << '"' << l << "\" ";
    *os << "}}";
}
}  // namespace record

namespace peertest {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;
inline constexpr Ms kWait = 5000ms;

class PeerClient {
public:
    // rcvbuf > 0: set before connecting, for a client that reads slowly.
    explicit PeerClient(std::uint16_t port, int rcvbuf = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (rcvbuf > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(port);
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0;
    }
    ~PeerClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    PeerClient(const PeerClient&) = delete;
    PeerClient& operator=(const PeerClient&) = delete;

    bool Connected() const { return connected_; }

    bool SendBytes(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // send() may take only part of the bytes, so done advances by what was accepted.
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that
            // would end the test process.
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool Send(const record::Record& r) { return SendBytes(record::Encode(r)); }
    bool SendText(const std::string& body, bool closing = false) {
        record::Record r;
        r.closing = closing;
        r.body = body;
        return Send(r);
    }
    // Half-close: the peer sees the end of the stream while Next() can still read what it sends.
    void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }

    // The next record, or nothing on end of stream, error or timeout (Eof() tells which).
    std::optional<record::Record> Next(Ms timeout = kWait) {
        // Fixed once, so bytes that trickle in without completing a record do not extend the wait.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            record::Record r;
            switch (decoder_.Next(&r)) {
                case record::Decoder::Status::Ok:
                    return r;
                case record::Decoder::Status::Error:
                    return std::nullopt;
                case record::Decoder::Status::NeedMore:
                    break;
            }
            // Checked after the decoder, so records buffered before the stream ended are still
            // delivered.
            if (eof_) return std::nullopt;
            auto left = std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[65536];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                eof_ = true;
                continue;
            }
            decoder_.Feed(std::string_view{buf, static_cast<std::size_t>(n)});
        }
    }
    // True when the server ends the stream (no further record) within the timeout.
    bool WaitEof(Ms timeout = kWait) { return !Next(timeout) && eof_; }
    bool Eof() const { return eof_; }

private:
    int fd_{-1};
    bool connected_{false};
    bool eof_{false};
    record::Decoder decoder_;
};

inline record::Record TextsRecord(std::vector<std::string> lines, bool closing = false) {
    record::Record r;
    r.closing = closing;
    r.lines = std::move(lines);
    return r;
}

}  // namespace peertest
