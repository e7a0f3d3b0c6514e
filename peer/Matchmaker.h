#pragma once
// The matchmaking side: greeting, handle, search, pairing two by two per channel, "cmd".
//
//   client                     server
//   "verf01"          ->
//                     <-  [dsp welcome, hdl]
//   "hdl" + handle    ->
//                     <-  [dsp searching]        then "ser" probes while it waits
//   "ser"             ->                          (echo; any record counts as a sign of life)
//                     <-  [dsp found, cmd + relay]   then our half-close
//   closing record    ->                          (read and dropped; we close on its end)
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "peer/Hub.h"
#include "peer/Options.h"

namespace peer {

class Matchmaker final : public Service {
public:
    // refer: tells the relay whom a "cmd" is about to send there.
    Matchmaker(Hub& hub, const Options& options, std::function<void(const Referral&)> refer);

    void OnConnect(ConnId id, int channel) override;
    void OnRecord(ConnId id, const record::Record& r) override;
    void OnGone(ConnId id) override;
    void OnTick(TimePoint now) override;
    std::optional<TimePoint> NextDeadline() const override;

private:
    enum class Stage { Greeting, Handle, Searching, Done };
    struct Client {
        Stage stage{Stage::Greeting};
        int channel{0};
        std::uint32_t host{0};
        std::optional<std::uint32_t> user;
        std::string handle;
        TimePoint connectedAt;
        TimePoint searchingSince;
        TimePoint lastProbe;
    };

    void StartSearch(ConnId id, Client& c);
    void SendRelay(ConnId id, Client& c, std::uint64_t pair, bool bot);
    void PairWithBot(ConnId id, Client& c);

    Hub& hub_;
    const Options& options_;
    std::function<void(const Referral&)> refer_;
    std::map<ConnId, Client> clients_;
    std::map<int, std::deque<ConnId>> waiting_;  // per channel, in arrival order
    std::uint64_t nextPair_{1};
};

}  // namespace peer
