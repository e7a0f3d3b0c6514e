#pragma once
// Command line of mirelo-peer. Every address and port is an option so that tests can run it on
// ephemeral ports and scripts inside a private network namespace on the real ones.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace peer {

using Duration = std::chrono::milliseconds;

struct Options {
    std::string matchAddr{"127.0.0.1"};
    std::vector<std::uint16_t> matchPorts{700, 701};  // index = channel
    std::string relayAddr{"127.0.0.2"};
    std::uint16_t relayPort{701};
    std::string relayName;  // what "cmd" announces; empty = relayAddr

    std::size_t maxClients{1000};
    // Bytes queued for one connection before it is dropped: room for a few of the largest records.
    std::size_t maxOutput{std::size_t{4} << 20};
    // Bytes one incoming record may take. The record layout itself allows 16 MiB of text per
    // record; a chat line never needs that, and a thousand clients each holding that much would.
    std::size_t maxRecord{std::size_t{1} << 20};
    // What all clients together may hold: unfinished input, and output not yet taken. The client
    // that would pass a total is dropped; without these a thousand clients reach gigabytes.
    std::size_t maxInputTotal{std::size_t{64} << 20};
    std::size_t maxOutputTotal{std::size_t{256} << 20};
    // A record, and before it a new connection's first one, must be whole within this time: a
    // client dripping bytes would otherwise hold its slot for as long as it likes.
    Duration recordTime{std::chrono::seconds{30}};
    // How long the relay waits for a client after the "cmd" that sent it there.
    Duration pairWindow{std::chrono::seconds{30}};
    Duration matchIdle{std::chrono::seconds{600}};
    Duration relayIdle{std::chrono::seconds{3600}};
    Duration probeInterval{std::chrono::seconds{30}};  // "ser" to a searching client
    Duration linger{std::chrono::seconds{10}};  // after our half-close, how long we wait for the client's end

    bool bot{false};
    Duration botWait{0};
    int botTurns{10};  // answers before the bot says goodbye

    bool printPorts{false};

    const std::string& AnnouncedRelay() const { return relayName.empty() ? relayAddr : relayName; }
};

struct ParseResult {
    std::optional<Options> options;  // empty: see error (or help was asked for)
    std::string error;
    bool help{false};
};

ParseResult ParseOptions(const std::vector<std::string>& args);
const char* Usage();

}  // namespace peer
