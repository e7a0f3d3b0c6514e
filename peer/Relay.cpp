/*
 * Admits referred clients on their first record, pairs them by the number in their ticket and
 * passes texts between the two. Refer queues a ticket, Join uses it up, and Deliver handles the
 * records that follow. Two paired members hold each other's id in partner, where 0 means none.
 * OnRecord (on a closing record) and OnGone both end a pairing through Leave, which clears both
 * sides.
 */
#include "peer/Relay.h"

#include <algorithm>

#include "peer/Log.h"
#include "peer/Texts.h"

namespace peer {
namespace {

// The handle in a join notice: "handle: さん(♀)が入室しました。", or failing that, up to ": ".
std::string HandleOf(const std::string& notice) {
    const std::string& suffix = text::JoinSuffix();
    if (notice.size() >= suffix.size() &&
        notice.compare(notice.size() - suffix.size(), suffix.size(), suffix) == 0)
        return notice.substr(0, notice.size() - suffix.size());
    // Without ": " find returns npos, and substr then yields the whole notice as the handle.
    return notice.substr(0, notice.find(": "));
}

}  // namespace

Relay::Relay(Hub& hub, const Options& options) : hub_{hub}, options_{options} {}
Relay::~Relay() = default;

void Relay::Refer(const Referral& who, TimePoint now) {
    // New tickets go to the back, so the front is the oldest. With maxClients 100, the 201st
    // ticket pushes out the first.
    tickets_.push_back({who, now + options_.pairWindow});
    while (tickets_.size() > 2 * options_.maxClients) tickets_.pop_front();
}

std::optional<Referral> Relay::TakeTicket(ConnId id, const std::string& handle) {
    TimePoint now = hub_.Now();
    // Purging here, not only in OnTick, keeps a ticket that ran out between ticks from matching.
    // One that expires exactly now is already out.
    std::erase_if(tickets_, [&](const Ticket& t) { return t.expires <= now; });
    const std::uint32_t host = hub_.PeerHost(id);
    const std::optional<std::uint32_t> user = hub_.PeerUser(id);
    // A handle is no secret (the partner sees it): on one machine, the user who searched is.
    auto it = std::find_if(tickets_.begin(), tickets_.end(), [&](const Ticket& t) {
        // Two empty users compare equal, so when neither side has a known user, handle and host
        // decide.
        return t.who.handle == handle && SameHost(t.who.host, host) && t.who.user == user;
    });
    if (it == tickets_.end()) return std::nullopt;
    // The referral is moved out before the erase, which invalidates the iterator. Erasing makes a
    // ticket good for one entry.
    Referral who = std::move(it->who);
    tickets_.erase(it);
    return who;
}

void Relay::OnConnect(ConnId id, int) {
    members_.emplace(id, Member{});
}

void Relay::OnRecord(ConnId id, const record::Record& r) {
    auto it = members_.find(id);
    if (it == members_.end()) return;
    Member& m = it->second;
    if (r.closing) {
        hub_.Log(id, "leave" + (m.handle.empty() ? std::string{} : " (" + Printable(m.handle) + ")"));
        // Leave zeroes the partner, so a later OnGone for this client does not announce the
        // departure again.
        Leave(id, m, r.body.empty() ? m.handle + text::LeaveSuffix() : r.body);
        hub_.Finish(id, "client left");
        return;
    }
    if (!m.joined) {
        Join(id, m, r.body);
    } else {
        Deliver(id, m, r.body);
    }
}

void Relay::Join(ConnId id, Member& m, const std::string& notice) {
    m.handle = HandleOf(notice);
    std::optional<Referral> who = TakeTicket(id, m.handle);
    if (!who) {
        // Whoever did not come through a search must not meet the next user who did.
        hub_.Log(id, "refused " + Printable(m.handle) + ": not sent here by the matchmaker");
        hub_.Send(id, Texts({}, true));
        hub_.Finish(id, "not referred");
        return;
    }
    m.joined = true;
    m.joinNotice = notice;
    m.pair = who->pair;
    hub_.Log(id, "join " + Printable(m.handle));
    if (who->bot) {
        m.bot = std::make_unique<Bot>(m.handle, options_.botTurns);
        hub_.Log(id, "pair with the bot");
        hub_.Send(id, Texts({notice}));
        for (const std::string& line : m.bot->Arrive()) hub_.Send(id, Texts({line}));
        return;
    }
    // For pair 7, the first client stores 7 with its id in alone_ and sees its own notice. The
    // second finds that entry and removes it, and the two are linked.
    auto first = alone_.find(m.pair);
    if (first == alone_.end()) {
        alone_.emplace(m.pair, id);
        hub_.Send(id, Texts({notice}));
        return;
    }
    ConnId other = first->second;
    alone_.erase(first);
    // The waiting id is still in members_: OnGone runs Leave, which takes it out of alone_, before
    // erasing the member.
    Member& o = members_.at(other);
    m.partner = other;
    o.partner = id;
    hub_.Log(id, "pair with #" + std::to_string(other) + " " + Printable(o.handle));
    hub_.Log(other, "pair with #" + std::to_string(id) + " " + Printable(m.handle));
    hub_.Send(id, Texts({o.joinNotice}));
    hub_.Send(id, Texts({notice}));
    hub_.Send(other, Texts({notice}));
}

void Relay::Deliver(ConnId id, Member& m, const std::string& text) {
    hub_.Send(id, Texts({text}));
    if (m.partner != 0) {
        hub_.Send(m.partner, Texts({text}));
        return;
    }
    if (!m.bot) return;
    Bot::Answer a = m.bot->Reply(text);
    for (const std::string& line : a.lines) hub_.Send(id, Texts({line}));
    // An empty leaveNotice means the bot stays.
    if (!a.leaveNotice.empty()) {
        hub_.Send(id, Texts({a.leaveNotice}, true));
        m.bot.reset();
        hub_.Finish(id, "the bot left");
    }
}

void Relay::Leave(ConnId id, Member& m, const std::string& notice) {
    // The id check keeps a client from removing an entry that another client holds under the same
    // number.
    if (auto it = alone_.find(m.pair); it != alone_.end() && it->second == id) alone_.erase(it);
    if (m.partner == 0) return;
    ConnId p = m.partner;
    // Both sides are cleared before the partner is finished, so the partner's own OnGone finds 0
    // and sends nothing back.
    m.partner = 0;
    if (auto it = members_.find(p); it != members_.end()) it->second.partner = 0;
    hub_.Send(p, Texts({notice}, true));
    hub_.Finish(p, "partner left");
}

void Relay::OnGone(ConnId id) {
    auto it = members_.find(id);
    if (it == members_.end()) return;
    // Still paired: the client went without its closing record; tell the partner all the same.
    Leave(id, it->second, it->second.handle + text::LeaveSuffix());
    members_.erase(it);
}

void Relay::OnTick(TimePoint now) {
    std::erase_if(tickets_, [&](const Ticket& t) { return t.expires <= now; });
}

std::optional<TimePoint> Relay::NextDeadline() const {
    // Ticket expiry needs no wake-up, since TakeTicket drops stale tickets before it matches.
    return std::nullopt;
}

}  // namespace peer
