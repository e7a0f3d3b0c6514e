#pragma once
// A scriptable matchmaking server on a loopback listener (ephemeral port), speaking raw bytes. The script
// runs on its own thread against one accepted connection; every wait in it has a timeout, and a step that
// times out marks the script failed instead of blocking. The test reads the outcome after Join().
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chat/RecordCodec.h"
#include "tests/support/Loopback.h"

class FakePeer {
public:
    explicit FakePeer(nettest::Fd fd) : m_fd(std::move(fd)) {}
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    bool Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool Send(const record::Record& r) { return Send(record::Encode(r)); }
    bool SendLines(std::vector<std::string> lines, bool closing = false) {
        return Send(record::Record{closing, "", std::move(lines)});
    }

    // The first n raw bytes the client sent (consumed).
    std::optional<std::string> ReadRaw(std::size_t n, int timeoutMs = 5000) {
        if (!Fill(n, timeoutMs)) return std::nullopt;
        std::string out = m_in.substr(0, n);
        m_in.erase(0, n);
        return out;
    }

    // The next whole record the client sent.
    std::optional<record::Record> NextRecord(int timeoutMs = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            record::Decoder decoder;
            decoder.Feed(m_in);
            record::Record r;
            if (decoder.Next(&r) == record::Decoder::Status::Ok) {
                m_in.erase(0, m_in.size() - decoder.Pending());
                return r;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return std::nullopt;
        }
    }

    // True when the client closed its sending side; what it sent before is kept for NextRecord.
    bool WaitEof(int timeoutMs = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_eof) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) break;
        }
        return m_eof;
    }
    const std::string& Unread() const { return m_in; }

    void ShutdownSend() { ::shutdown(m_fd.get(), SHUT_WR); }
    // Ends the connection with a reset instead of an orderly close.
    void Reset() { nettest::Reset(m_fd); }

private:
    bool Fill(std::size_t n, int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_in.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    // One read; false on timeout, end of stream or error.
    bool ReadSome(int timeoutMs) {
        pollfd p{m_fd.get(), POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[65536];
        const ssize_t n = ::recv(m_fd.get(), buf, sizeof buf, 0);
        if (n <= 0) {
            m_eof = n == 0;
            return false;
        }
        m_in.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    nettest::Fd m_fd;
    std::string m_in;
    bool m_eof{false};
};

class FakeServer {
public:
    using Script = std::function<void(FakePeer&, FakeServer&)>;

    FakeServer() = default;
    ~FakeServer() { Join(); }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    unsigned port() const { return m_listener.port(); }

    // Accepts one client (within acceptMs) and runs the script on it.
    void Start(Script script, int acceptMs = 10000) {
        m_thread = std::thread([this, script = std::move(script), acceptMs] {
            nettest::Fd client = m_listener.accept(acceptMs);
            if (client.get() < 0) {
                Fail("no client connected");
                return;
            }
            FakePeer peer(std::move(client));
            script(peer, *this);
            m_done = true;
        });
    }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }
    bool done() const { return m_done; }

    // Script side: records a failed expectation (read by the test after Join).
    void Fail(const std::string& what) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failures.push_back(what);
    }
    std::vector<std::string> failures() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failures;
    }

    // A one-way signal from the test thread to the script.
    void Signal() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_signals++;
        }
        m_cv.notify_all();
    }
    int signalCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_signals;
    }
    bool WaitSignal(int n = 1, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_signals >= n; });
    }

    // Script helpers that record their own failures.
    bool ExpectBody(FakePeer& peer, const std::string& body, const char* what) {
        const std::optional<record::Record> r = peer.NextRecord();
        if (!r) {
            Fail(std::string(what) + ": no record");
            return false;
        }
        if (r->closing || r->body != body || !r->lines.empty()) {
            Fail(std::string(what) + ": got body \"" + r->body + "\"" + (r->closing ? " (closing)" : ""));
            return false;
        }
        return true;
    }
    // The close record (01 00 00 00 00), then the client's shutdown of its sending side.
    bool ExpectCloseAndEof(FakePeer& peer, const char* what, int timeoutMs = 5000) {
        const std::optional<std::string> raw = peer.ReadRaw(5, timeoutMs);
        if (!raw || *raw != std::string("\x01\x00\x00\x00\x00", 5)) {
            Fail(std::string(what) + ": no close record");
            return false;
        }
        if (!peer.WaitEof() || !peer.Unread().empty()) {
            Fail(std::string(what) + ": no end of stream after the close record");
            return false;
        }
        return true;
    }

private:
    nettest::Listener m_listener{4};
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_signals{0};
    std::vector<std::string> m_failures;
};
