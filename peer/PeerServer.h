#pragma once
// The event loop of mirelo-peer: one thread, poll over non-blocking sockets, the listeners of the
// matchmaker (one per channel) and of the relay, and the bounds every connection lives under.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "peer/Hub.h"
#include "peer/LogLimiter.h"
#include "peer/Options.h"

namespace peer {

class Connection;
class Matchmaker;
class Relay;

class PeerServer final : public Hub {
public:
    explicit PeerServer(Options options);
    ~PeerServer() override;
    PeerServer(const PeerServer&) = delete;
    PeerServer& operator=(const PeerServer&) = delete;

    // Binds every listener; on failure error says which and nothing is left open.
    bool Listen(std::string* error);
    // The ports actually bound (useful when the options asked for port 0).
    std::vector<std::uint16_t> MatchPorts() const;
    std::uint16_t RelayPort() const;

    // Serves until Stop; then closes listeners and connections. Returns the exit status (0).
    int Run();
    // Async-signal-safe and callable from any thread.
    void Stop();

    // Hub
    void Send(ConnId id, const record::Record& r) override;
    void Finish(ConnId id, std::string_view reason) override;
    void Drop(ConnId id, std::string_view reason) override;
    void Log(ConnId id, std::string_view event) override;
    TimePoint Now() const override;
    std::uint32_t PeerHost(ConnId id) const override;
    std::optional<std::uint32_t> PeerUser(ConnId id) const override;

private:
    struct Listener {
        int fd{-1};
        Service* service{nullptr};
        int channel{0};
        std::uint16_t port{0};
        std::string name;
    };

    bool Bind(const std::string& addr, std::uint16_t port, Listener* out, std::string* error);
    void AcceptAll(Listener& l);
    bool EvictFinishing();
    bool EvictStalled();
    bool Full() const;
    void Serve(Connection& c, short revents);
    std::size_t Dispatch(Connection& c);
    void CheckInput(Connection& c);
    bool Write(Connection& c);
    void Recount(Connection& c);
    void Uncount(const Connection& c);
    void LogLimited(std::string_view line);
    void CheckTimers();
    void Flush();
    void Reap();
    Connection* Find(ConnId id);
    Service* ServiceOf(Connection& c) const;
    int PollTimeoutMs() const;

    Options options_;
    std::unique_ptr<Relay> relay_;
    std::unique_ptr<Matchmaker> matchmaker_;
    std::vector<Listener> listeners_;  // matchmaking channels first, the relay last
    std::map<ConnId, std::unique_ptr<Connection>> connections_;
    ConnId nextId_{1};
    TimePoint now_;
    std::size_t inputTotal_{0};
    std::size_t outputTotal_{0};
    LogLimiter log_;
    int wake_[2]{-1, -1};  // Stop writes here, so that poll wakes
    int wakeError_{0};
    int spareFd_{-1};  // given up to accept and shed a client when the process runs out of descriptors
    std::atomic<bool> stop_{false};
};

}  // namespace peer
