/*
 * Moves each client from greeting through handle and search to the relay, pairing two by two
 * within a channel. Records drive the stages forward, while OnTick handles what happens without
 * input: late logins, probes and bot pairings. A searching client either meets the one already
 * waiting or becomes the waiting one itself. Ending a client only asks the hub to do so; its entry
 * stays in clients_ until OnGone, so references to it survive Send and Finish.
 */
#include "peer/Matchmaker.h"

#include <algorithm>

#include "peer/Log.h"
#include "peer/Texts.h"

namespace peer {
namespace {

// A string shorter than the prefix does not match: compare clips the length, so "hd" against "hdl"
// is unequal.
bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

Matchmaker::Matchmaker(Hub& hub, const Options& options, std::function<void(const Referral&)> refer)
    : hub_{hub}, options_{options}, refer_{std::move(refer)} {}

void Matchmaker::OnConnect(ConnId id, int channel) {
    Client c;
    c.channel = channel;
    c.host = hub_.PeerHost(id);
    c.user = hub_.PeerUser(id);
    c.connectedAt = hub_.Now();
    clients_.emplace(id, c);
}

void Matchmaker::OnRecord(ConnId id, const record::Record& r) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    Client& c = it->second;
    // The stage stays as it is here. A client that leaves while searching is still in waiting_,
    // and OnGone relies on Stage::Searching to take it out.
    if (r.closing) {
        hub_.Log(id, "leave" + (c.handle.empty() ? std::string{} : " (" + Printable(c.handle) + ")"));
        hub_.Finish(id, "client left");
        return;
    }
    switch (c.stage) {
        case Stage::Greeting:
            if (r.body != "verf01") {
                hub_.Log(id, "bad greeting \"" + Printable(r.body) + "\"");
                hub_.Send(id, Texts({}, true));
                hub_.Finish(id, "bad greeting");
                return;
            }
            c.stage = Stage::Handle;
            hub_.Send(id, Texts({"dsp" + text::Welcome(), "hdl"}));
            return;
        case Stage::Handle:
            if (StartsWith(r.body, "hdl")) {
                // "hdlAnna" gives the handle "Anna"; a bare "hdl" gives an empty handle and still
                // starts a search.
                c.handle = r.body.substr(3);
                hub_.Log(id, "login " + Printable(c.handle));
                StartSearch(id, c);
            }
            return;  // "ser"/"fnd" echoes and anything else: only a sign of life
        case Stage::Searching:
        case Stage::Done:
            return;
    }
}

void Matchmaker::StartSearch(ConnId id, Client& c) {
    c.stage = Stage::Searching;
    c.searchingSince = c.lastProbe = hub_.Now();
    hub_.Send(id, Texts({"dsp" + text::Searching()}));
    std::deque<ConnId>& queue = waiting_[c.channel];
    // The queue is appended to only when it was found empty, so it holds at most one client per
    // channel. With A waiting, B takes A out and both leave; C then waits alone.
    if (!queue.empty()) {
        ConnId other = queue.front();
        queue.pop_front();
        Client& o = clients_.at(other);
        hub_.Log(other, "pair with #" + std::to_string(id) + " " + Printable(c.handle));
        hub_.Log(id, "pair with #" + std::to_string(other) + " " + Printable(o.handle));
        std::uint64_t pair = nextPair_++;
        SendRelay(other, o, pair, false);
        SendRelay(id, c, pair, false);
        return;
    }
    if (options_.bot && options_.botWait.count() == 0) {
        PairWithBot(id, c);
        return;
    }
    queue.push_back(id);
}

void Matchmaker::PairWithBot(ConnId id, Client& c) {
    hub_.Log(id, "pair with the bot");
    SendRelay(id, c, nextPair_++, true);
}

void Matchmaker::SendRelay(ConnId id, Client& c, std::uint64_t pair, bool bot) {
    // Callers have already taken the client out of waiting_, or never put it in; Done tells OnGone
    // and OnTick that no queue entry is left.
    c.stage = Stage::Done;
    // The referral goes out before "cmd", so the relay knows the client before it can arrive
    // there.
    refer_(Referral{pair, c.host, c.user, c.handle, bot});
    hub_.Send(id, Texts({"dsp" + text::Found(), "cmd" + options_.AnnouncedRelay()}));
    hub_.Log(id, "cmd " + options_.AnnouncedRelay());
    // The client answers "cmd" with its closing record and a half-close, then reads until we
    // close: our half-close right away lets that drain end as soon as it starts.
    hub_.Finish(id, "relay named");
}

void Matchmaker::OnGone(ConnId id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    if (it->second.stage == Stage::Searching) std::erase(waiting_[it->second.channel], id);
    clients_.erase(it);
}

void Matchmaker::OnTick(TimePoint now) {
    // Send and Finish leave clients_ unchanged, since OnGone follows later from the server's loop;
    // otherwise this iteration would break. The comparison with Searching relies on the order of
    // the Stage values.
    for (auto& [id, c] : clients_) {
        // A login is one round trip; whoever has not managed it by now is holding a slot.
        if (c.stage < Stage::Searching && now - c.connectedAt >= options_.recordTime) {
            hub_.Send(id, Texts({}, true));
            hub_.Finish(id, "no login in time");
            c.stage = Stage::Done;
            continue;
        }
        if (c.stage != Stage::Searching) continue;
        if (now - c.lastProbe >= options_.probeInterval) {
            c.lastProbe = now;
            hub_.Send(id, Texts({"ser"}));
        }
    }
    if (!options_.bot) return;
    for (auto& [channel, queue] : waiting_) {
        // The front has waited longest, so the loop can stop at the first client still within
        // botWait.
        while (!queue.empty() && now - clients_.at(queue.front()).searchingSince >= options_.botWait) {
            ConnId id = queue.front();
            queue.pop_front();
            PairWithBot(id, clients_.at(id));
        }
    }
}

std::optional<TimePoint> Matchmaker::NextDeadline() const {
    std::optional<TimePoint> next;
    // Keeps the earliest time seen; with no client before Stage::Done the result stays empty. For
    // a search begun at 0 s, a 30 s probe and a 5 s botWait, it is 5 s.
    auto earlier = [&](TimePoint t) { next = next ? std::min(*next, t) : t; };
    for (const auto& [id, c] : clients_) {
        if (c.stage < Stage::Searching) earlier(c.connectedAt + options_.recordTime);
        if (c.stage != Stage::Searching) continue;
        earlier(c.lastProbe + options_.probeInterval);
        if (options_.bot) earlier(c.searchingSince + options_.botWait);
    }
    return next;
}

}  // namespace peer
