#pragma once
// The chat relay: pairs clients two by two and hands every text a client sends to both partners,
// the sender included (the client shows only what the relay sends).
//
// Pairing happens on a client's first record, its join notice, and only for a client that the
// matchmaker sent here a moment ago (same address, user and handle, within the pair window); anyone else
// gets a closing record. A client sent to the bot meets the bot; otherwise it meets the partner of
// its search once that one arrives, who then also gets the newcomer's join notice, while the
// newcomer first gets the waiting one's. A client alone sees its own lines.
//
// Leaving: on a client's closing record the partner receives the leave notice text in a closing
// record, and both connections are ended with our half-close (Hub::Finish). The client ends its link
// on a closing record, so keeping the partner's link open would serve no one; the half-close
// instead of a plain close keeps the partner's pending bytes from turning into a reset. A partner
// lost without a closing record (dropped, idle, broken) is announced the same way.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "peer/Bot.h"
#include "peer/Hub.h"
#include "peer/Options.h"

namespace peer {

class Relay final : public Service {
public:
    Relay(Hub& hub, const Options& options);
    ~Relay() override;

    // A "cmd" is sending this client here; it is let in within the pair window.
    void Refer(const Referral& who, TimePoint now);

    void OnConnect(ConnId id, int channel) override;
    void OnRecord(ConnId id, const record::Record& r) override;
    void OnGone(ConnId id) override;
    void OnTick(TimePoint now) override;
    std::optional<TimePoint> NextDeadline() const override;

private:
    struct Member {
        bool joined{false};
        std::string handle;
        std::string joinNotice;
        std::uint64_t pair{0};
        ConnId partner{0};
        std::unique_ptr<Bot> bot;
    };
    struct Ticket {
        Referral who;
        TimePoint expires;
    };

    void Join(ConnId id, Member& m, const std::string& notice);
    void Deliver(ConnId id, Member& m, const std::string& text);
    void Leave(ConnId id, Member& m, const std::string& notice);
    std::optional<Referral> TakeTicket(ConnId id, const std::string& handle);

    Hub& hub_;
    const Options& options_;
    std::map<ConnId, Member> members_;
    std::map<std::uint64_t, ConnId> alone_;  // by search: the partner who joined first, still alone
    std::deque<Ticket> tickets_;
};

}  // namespace peer
