/*
 * Runs all sockets of the peer in a single poll loop and hands complete records to the matchmaker
 * or the relay. Each pass writes queued output, removes ended connections, polls, accepts, reads
 * and dispatches, then checks the timers. Services call back through the Hub methods, which only
 * queue bytes or change a connection's state; sockets are written and entries removed by the loop
 * itself. That is what lets a service end any connection from inside its own call. The totals for
 * buffered input and output are shared by all connections and must be recounted whenever a buffer
 * changes.
 */
#include "peer/PeerServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "peer/Connection.h"
#include "peer/Log.h"
#include "peer/Matchmaker.h"
#include "peer/Relay.h"
#include "peer/SocketOwner.h"

namespace peer {
namespace {

std::string ErrnoText(int err) {
    return std::strerror(err);
}

std::string Endpoint(const sockaddr_in& a) {
    char buf[INET_ADDRSTRLEN]{};
    ::inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    return std::string{buf} + ":" + std::to_string(ntohs(a.sin_port));
}

// Takes a dotted IPv4 address as it is and asks the resolver only for anything else. Of several
// results the first is used; on failure out is left untouched.
bool Resolve(const std::string& addr, in_addr* out) {
    if (::inet_pton(AF_INET, addr.c_str(), out) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res{nullptr};
    if (::getaddrinfo(addr.c_str(), nullptr, &hints, &res) != 0 || res == nullptr) return false;
    sockaddr_in sin{};
    std::memcpy(&sin, res->ai_addr, sizeof sin);
    *out = sin.sin_addr;
    ::freeaddrinfo(res);
    return true;
}

}  // namespace

PeerServer::PeerServer(Options options) : options_{std::move(options)}, now_{Clock::now()}, log_{LogLine} {
    // The relay belongs to the matchmaker's callback, which reads relay_ and now_ at the time of
    // each referral, not now.
    relay_ = std::make_unique<Relay>(*this, options_);
    matchmaker_ = std::make_unique<Matchmaker>(*this, options_,
                                               [this](const Referral& who) { relay_->Refer(who, now_); });
    // A constructor has no result to report a failure with, so the errno is kept for Listen, which
    // refuses to start without the pipe.
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) {
        wakeError_ = errno;
        wake_[0] = wake_[1] = -1;
    }
    // A descriptor held in reserve: AcceptAll gives it up for a moment when the process has run
    // out of them.
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

PeerServer::~PeerServer() {
    connections_.clear();
    for (Listener& l : listeners_)
        if (l.fd >= 0) ::close(l.fd);
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
    if (spareFd_ >= 0) ::close(spareFd_);
}

bool PeerServer::Bind(const std::string& addr, std::uint16_t port, Listener* out, std::string* error) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(port);
    if (!Resolve(addr, &sin.sin_addr)) {
        *error = "cannot resolve " + addr;
        return false;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = "socket: " + ErrnoText(errno);
        return false;
    }
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Accepted sockets inherit it. Without it a relayed line waits behind the partner's delayed
    // acknowledgement of the line before: one round trip more on any link with a delay.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) != 0 || ::listen(fd, 128) != 0) {
        *error = "cannot listen on " + Endpoint(sin) + ": " + ErrnoText(errno);
        ::close(fd);
        return false;
    }
    // With port 0 the kernel picks one, so the port is read back from the socket rather than
    // copied from the argument.
    socklen_t len = sizeof sin;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
    out->fd = fd;
    out->port = ntohs(sin.sin_port);
    return true;
}

bool PeerServer::Listen(std::string* error) {
    if (wake_[0] < 0) {
        *error = "pipe: " + ErrnoText(wakeError_);
        return false;
    }
    // All or nothing: listeners_ is filled only once every bind has succeeded, and a failure
    // closes those already bound.
    std::vector<Listener> bound;
    auto fail = [&] {
        for (Listener& l : bound) ::close(l.fd);
        return false;
    };
    for (std::size_t ch = 0; ch < options_.matchPorts.size(); ++ch) {
        Listener l;
        l.service = matchmaker_.get();
        l.channel = static_cast<int>(ch);
        l.name = "match" + std::to_string(ch);
        if (!Bind(options_.matchAddr, options_.matchPorts[ch], &l, error)) return fail();
        bound.push_back(l);
    }
    // The relay goes in last, and RelayPort depends on that by taking the back of the list. Match
    // ports 700 and 701 give match0, match1, relay.
    Listener r;
    r.service = relay_.get();
    r.name = "relay";
    if (!Bind(options_.relayAddr, options_.relayPort, &r, error)) return fail();
    bound.push_back(r);
    listeners_ = std::move(bound);
    for (const Listener& l : listeners_) {
        const std::string& addr = l.service == relay_.get() ? options_.relayAddr : options_.matchAddr;
        LogLine("listening " + l.name + " on " + addr + ":" + std::to_string(l.port));
    }
    return true;
}

std::vector<std::uint16_t> PeerServer::MatchPorts() const {
    std::vector<std::uint16_t> ports;
    for (const Listener& l : listeners_)
        if (l.service != relay_.get()) ports.push_back(l.port);
    return ports;
}

std::uint16_t PeerServer::RelayPort() const {
    return listeners_.empty() ? 0 : listeners_.back().port;
}

void PeerServer::Stop() {
    // The flag is set before the byte is written, so the loop sees it once woken. Without the
    // byte, poll could sleep on for up to a minute. A failed write because the pipe is full does
    // no harm, as the pipe is then readable anyway.
    stop_.store(true);
    if (wake_[1] >= 0) {
        char c = 's';
        [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
    }
}

// The loop's time, not the clock's: it is renewed after poll and in CheckTimers, so calls made
// between those points agree on one moment.
TimePoint PeerServer::Now() const {
    return now_;
}

std::uint32_t PeerServer::PeerHost(ConnId id) const {
    auto it = connections_.find(id);
    return it == connections_.end() ? 0 : it->second->host;
}

std::optional<std::uint32_t> PeerServer::PeerUser(ConnId id) const {
    auto it = connections_.find(id);
    return it == connections_.end() ? std::nullopt : it->second->user;
}

// The pointer survives Drop and Finish, which only mark the connection. It ends when the entry is
// erased, in Reap, in EvictFinishing or at the end of Run.
Connection* PeerServer::Find(ConnId id) {
    auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : it->second.get();
}

void PeerServer::Log(ConnId id, std::string_view event) {
    Connection* c = Find(id);
    std::string role = !c ? "?" : c->service == relay_.get() ? "relay" : "match" + std::to_string(c->channel);
    LogLimited("#" + std::to_string(id) + " " + role + " " + std::string{event});
}

void PeerServer::LogLimited(std::string_view line) {
    log_.Line(line, now_);
}

// Replaces this connection's old share of the totals by its present one. With a total of 500, 200
// counted before and 50 held now, the total becomes 350. The shares counted must match what the
// totals contain, or the unsigned subtraction would wrap.
void PeerServer::Recount(Connection& c) {
    std::size_t in = c.state == Connection::State::Serving ? c.InputHeld() : 0;
    std::size_t out = c.OutputQueued();
    inputTotal_ = inputTotal_ - c.countedIn + in;
    outputTotal_ = outputTotal_ - c.countedOut + out;
    c.countedIn = in;
    c.countedOut = out;
}

// For a connection about to be erased; leaving its share in would shrink the room for the others
// for good.
void PeerServer::Uncount(const Connection& c) {
    inputTotal_ -= c.countedIn;
    outputTotal_ -= c.countedOut;
}

void PeerServer::Send(ConnId id, const record::Record& r) {
    Connection* c = Find(id);
    // Nothing may follow the last record of a finishing link (its closing record, say).
    if (!c || c->state != Connection::State::Serving || c->writeShut) return;
    std::string bytes = record::Encode(r);
    if (outputTotal_ + bytes.size() > options_.maxOutputTotal) {
        // The client that reads least goes, not whoever happens to be sent to next.
        Connection* victim = c;
        // The target counts as if the record were already queued, and another connection must hold
        // strictly more to be chosen instead.
        std::size_t most = c->OutputQueued() + bytes.size();
        for (auto& [other, o] : connections_) {
            if (o->state != Connection::State::Dead && o->OutputQueued() > most) {
                victim = o.get();
                most = o->OutputQueued();
            }
        }
        Drop(victim->id, "output of all clients over " + std::to_string(options_.maxOutputTotal) +
                             " bytes (the longest queue)");
        // When another was dropped, its queue was longer than this record, so the room suffices:
        // with a limit of 256 MiB, 255 queued and a record of 2, dropping a queue of 3 leaves 252,
        // and 254 fits.
        if (victim == c || outputTotal_ + bytes.size() > options_.maxOutputTotal) return;
    }
    if (!c->Queue(bytes, options_.maxOutput)) {
        Drop(id, "output queue over its bound (client not reading)");
        return;
    }
    Recount(*c);
}

// Only a serving connection can be finished, so a second call neither replaces the reason nor
// extends the deadline. Queued output stays for Flush to write, but from here on Send refuses
// more: a last record must be sent before this call.
void PeerServer::Finish(ConnId id, std::string_view reason) {
    Connection* c = Find(id);
    if (!c || c->state != Connection::State::Serving) return;
    c->state = Connection::State::Finishing;
    c->finishDeadline = now_ + options_.linger;
    c->DropInput();
    Recount(*c);
    Log(id, "end (" + std::string{reason} + ")");
}

// Also cuts short a connection that is finishing. The entry and its socket remain until Reap, so
// this may be called while iterating over connections_ or from inside a service's call.
void PeerServer::Drop(ConnId id, std::string_view reason) {
    Connection* c = Find(id);
    if (!c || c->state == Connection::State::Dead) return;
    c->state = Connection::State::Dead;
    c->DropInput();
    c->DropOutput();
    Recount(*c);
    Log(id, "drop (" + std::string{reason} + ")");
}

// At the limit, a connection that is only waiting for its client's end gives way to a new client;
// it has had its last record already, only the polite close is lost.
bool PeerServer::EvictFinishing() {
    auto victim = connections_.end();
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        const Connection& c = *it->second;
        // A connection whose service has not heard OnGone must wait for Reap; erased here, it
        // would vanish without that call.
        if (c.state == Connection::State::Serving || c.wasServing) continue;
        if (victim == connections_.end() || c.finishDeadline < victim->second->finishDeadline) victim = it;
    }
    if (victim == connections_.end()) return false;
    Log(victim->first, "closed (room for a new client)");
    Uncount(*victim->second);
    // Erased at once, in the middle of a pass. Run copes because it looks each polled connection
    // up again by id.
    connections_.erase(victim);
    return true;
}

// Next, the connection that has taken longest over a record gives way: a client that means to
// talk sends whole records, so a long stall is the likeliest squatter of a slot.
bool PeerServer::EvictStalled() {
    // A newcomer gets a moment before it counts as stalled: 1 s at the default 30 s recordTime,
    // 500 ms if recordTime is 2 s.
    const Duration grace = std::min<Duration>(std::chrono::seconds{1}, options_.recordTime / 4);
    Connection* victim{nullptr};
    for (auto& [id, c] : connections_) {
        if (c->state != Connection::State::Serving || !c->recordOpen || now_ - c->recordSince < grace)
            continue;
        if (!victim || c->recordSince < victim->recordSince) victim = c.get();
    }
    if (!victim) return false;
    // The entry stays in the map, but Full does not count dead ones, so the slot is free
    // immediately.
    Drop(victim->id, "record unfinished while the server is full (room for a new client)");
    return true;
}

bool PeerServer::Full() const {
    // The size includes dead connections awaiting Reap, so it can only rule fullness out cheaply.
    // With a limit of 1000 and 1000 entries of which one is dead, 999 are live and one more fits.
    if (connections_.size() < options_.maxClients) return false;
    auto live = std::count_if(connections_.begin(), connections_.end(),
                              [](const auto& kv) { return kv.second->state != Connection::State::Dead; });
    return static_cast<std::size_t>(live) >= options_.maxClients;
}

void PeerServer::AcceptAll(Listener& l) {
    // Bounded so that a flood of new clients cannot hold up those already served. The rest stay in
    // the backlog, and the next poll reports the listener again.
    for (int i = 0; i < 64; ++i) {
        sockaddr_in sin{};
        socklen_t len = sizeof sin;
        int fd = ::accept4(l.fd, reinterpret_cast<sockaddr*>(&sin), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
                // Out of descriptors: the pending client would keep the listener readable forever.
                ::close(spareFd_);
                // Closing the spare leaves one descriptor free, enough to accept the pending
                // client and close it. The spare is then reopened for the next time.
                int shed = ::accept(l.fd, nullptr, nullptr);
                if (shed >= 0) ::close(shed);
                spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                LogLimited(l.name + " refused a client: out of file descriptors");
                continue;
            }
            return;  // EAGAIN, or an error that the next readiness will show again
        }
        // The order matters: first a connection that has already had its service, then a stalled
        // one, and only if neither exists is the new client refused.
        if (Full() && !EvictFinishing() && !EvictStalled()) {
            ::close(fd);
            LogLimited(l.name + " refused " + Endpoint(sin) + ": client limit " +
                       std::to_string(options_.maxClients));
            continue;
        }
        // Ids are not reused, unlike descriptors, so a late call with an old id cannot hit a newer
        // client.
        ConnId id = nextId_++;
        auto& c = connections_[id];
        c = std::make_unique<Connection>(fd, id, l.service, l.channel, ntohl(sin.sin_addr.s_addr),
                                         Endpoint(sin), now_);
        // The owner lookup needs both ends of the connection. It must be done before OnConnect,
        // where the matchmaker reads PeerHost and PeerUser.
        sockaddr_in local{};
        socklen_t localLen = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) == 0)
            c->user = LoopbackOwner(sin, local);
        Log(id,
            "connect from " + Endpoint(sin) + (c->user ? " uid " + std::to_string(*c->user) : std::string{}));
        l.service->OnConnect(id, l.channel);
    }
}

std::size_t PeerServer::Dispatch(Connection& c) {
    std::size_t records = 0;
    // OnRecord may finish or drop this very connection, so the state is tested before each record.
    // If three arrive together and the second is a closing record, the third is not handed on and
    // the result is 2.
    while (c.state == Connection::State::Serving) {
        record::Record r;
        record::Decoder::Status s = c.decoder.Next(&r);
        if (s == record::Decoder::Status::NeedMore) break;
        if (s == record::Decoder::Status::Error) {
            Drop(c.id, "malformed input");
            break;
        }
        ++records;
        c.service->OnRecord(c.id, r);
    }
    return records;
}

// Runs after Dispatch, so what is held belongs to a record still unfinished. The total is tested
// with the new share in place of the old: at a limit of 65536 KiB, 65500 in total, 100 counted and
// 200 held make 65600, and the client is dropped.
void PeerServer::CheckInput(Connection& c) {
    std::size_t held = c.InputHeld();
    if (held > options_.maxRecord) {
        Drop(c.id, "record over " + std::to_string(options_.maxRecord) + " bytes");
    } else if (inputTotal_ - c.countedIn + held > options_.maxInputTotal) {
        Drop(c.id, "input of all clients over " + std::to_string(options_.maxInputTotal) + " bytes");
    } else {
        Recount(c);
    }
}

bool PeerServer::Write(Connection& c) {
    bool ok = c.WriteSome();
    // Recounted even after an error, since part of the queue may have gone out before it.
    Recount(c);
    return ok;
}

void PeerServer::Serve(Connection& c, short revents) {
    // A hang-up or an error also leads to a read, because the read tells an orderly end from a
    // failure and delivers bytes that came before it.
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        Connection::ReadResult rr = c.ReadSome(now_);
        // Records are handled before the end of input is judged. A closing record that arrives
        // together with the end has then already moved the connection to Finishing, and it is not
        // reported as broken off.
        std::size_t records = Dispatch(c);
        if (c.state == Connection::State::Serving) {
            c.AfterRecords(now_, records);
            CheckInput(c);
            if (c.state == Connection::State::Dead) return;
        }
        if (rr == Connection::ReadResult::Eof) {
            if (c.state == Connection::State::Serving) {
                Drop(c.id, "connection ended without a closing record");
            } else if (c.state == Connection::State::Finishing) {
                // The client has ended its side: hand over what is still queued, then close.
                Write(c);
                c.state = Connection::State::Dead;
                Log(c.id, "closed");
            }
        } else if (rr == Connection::ReadResult::Error) {
            Drop(c.id, "read error: " + ErrnoText(c.lastError));
        }
    }
    if ((revents & POLLOUT) && c.state != Connection::State::Dead && !Write(c))
        Drop(c.id, "write error: " + ErrnoText(c.lastError));
}

void PeerServer::CheckTimers() {
    now_ = Clock::now();
    for (auto& [id, c] : connections_) {
        if (c->state == Connection::State::Serving) {
            // Tested before idleness because a client dripping bytes keeps lastHeard fresh;
            // recordSince is what catches it.
            if (c->recordOpen && now_ - c->recordSince >= options_.recordTime) {
                Drop(id, c->proven ? "record not finished in time" : "no record in time");
                continue;
            }
            Duration idle = c->service == relay_.get() ? options_.relayIdle : options_.matchIdle;
            if (now_ - c->lastHeard >= idle) {
                // The closing record must come before Finish, after which Send would discard it.
                Send(id, Texts({}, true));
                Finish(id, "idle");
            }
        } else if (c->state == Connection::State::Finishing && now_ >= c->finishDeadline) {
            c->state = Connection::State::Dead;
            Log(id, "closed (client did not end its side in time)");
        }
    }
    // The services tick after the sweep, so anything they send to a connection ended above is
    // ignored.
    matchmaker_->OnTick(now_);
    relay_->OnTick(now_);
    log_.Tick(now_);
}

void PeerServer::Flush() {
    for (auto& [id, c] : connections_) {
        if (c->state == Connection::State::Dead) continue;
        if (c->HasOutput() && !Write(*c)) {
            Drop(id, "write error: " + ErrnoText(c->lastError));
            continue;
        }
        // Repeated on each pass while the connection lingers; the half-close takes effect on the
        // first one that finds the queue empty.
        if (c->state == Connection::State::Finishing) c->ShutdownWriteWhenDrained();
    }
}

// The one place where connections leave: services hear OnGone here, outside any of their own calls,
// and may then send to or end other connections, which the next pass picks up.
void PeerServer::Reap() {
    bool again = true;
    while (again) {
        again = false;
        // Collected first and called afterwards, because OnGone may change the state of other
        // connections. Clearing wasServing before the call is what limits it to once per
        // connection.
        std::vector<std::pair<Service*, ConnId>> gone;
        for (auto& [id, c] : connections_) {
            if (c->state != Connection::State::Serving && c->wasServing) {
                c->wasServing = false;
                gone.emplace_back(c->service, id);
            }
        }
        for (auto& [service, id] : gone) {
            service->OnGone(id);
            // One more pass finds connections ended by these calls. Each pass that repeats has
            // cleared at least one flag, so the loop comes to an end.
            again = true;
        }
    }
    // By now every dead connection has been reported to its service. Finishing ones stay, already
    // reported, until their client ends or the deadline passes.
    std::erase_if(connections_, [this](const auto& kv) {
        if (kv.second->state != Connection::State::Dead) return false;
        Uncount(*kv.second);
        return true;
    });
}

// The deadlines mirror the tests in CheckTimers and must be changed together with them: one that
// no test acts on would make poll return at once, again and again.
int PeerServer::PollTimeoutMs() const {
    TimePoint next = now_ + std::chrono::seconds{60};
    for (const auto& [id, c] : connections_) {
        if (c->state == Connection::State::Serving) {
            Duration idle = c->service == relay_.get() ? options_.relayIdle : options_.matchIdle;
            next = std::min(next, c->lastHeard + idle);
            if (c->recordOpen) next = std::min(next, c->recordSince + options_.recordTime);
        } else if (c->state == Connection::State::Finishing) {
            next = std::min(next, c->finishDeadline);
        }
    }
    if (auto t = matchmaker_->NextDeadline()) next = std::min(next, *t);
    if (auto t = relay_->NextDeadline()) next = std::min(next, *t);
    if (auto t = log_.NextDeadline()) next = std::min(next, *t);
    // Rounded up, so that 0.4 ms waits 1 ms instead of spinning on 0 until the time is reached. A
    // deadline already past is clamped to 0, as poll takes a negative timeout for no limit.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(wait)>(wait, 0, 60000));
}

int PeerServer::Run() {
    std::vector<pollfd> fds;
    std::vector<ConnId> ids;
    while (!stop_.load()) {
        // Flush comes first because a failed write drops a connection, which Reap then removes
        // before the poll list is built.
        Flush();
        Reap();
        fds.clear();
        ids.clear();
        // The list has a fixed layout: the wake pipe, the listeners, then the connections in the
        // order of ids. With three listeners the first connection is at index 4.
        fds.push_back({wake_[0], POLLIN, 0});
        for (const Listener& l : listeners_) fds.push_back({l.fd, POLLIN, 0});
        for (const auto& [id, c] : connections_) {
            short events = POLLIN;
            if (c->HasOutput()) events = static_cast<short>(events | POLLOUT);
            fds.push_back({c->fd, events, 0});
            ids.push_back(id);
        }
        int n = ::poll(fds.data(), fds.size(), PollTimeoutMs());
        now_ = Clock::now();
        // An interrupted poll is not an error; with n negative the results are skipped and only
        // the timers run.
        if (n < 0 && errno != EINTR) {
            LogLimited("poll: " + ErrnoText(errno));
            break;
        }
        if (n > 0) {
            if (fds[0].revents) break;
            for (std::size_t i = 0; i < listeners_.size(); ++i)
                if (fds[1 + i].revents & POLLIN) AcceptAll(listeners_[i]);
            std::size_t base = 1 + listeners_.size();
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (!fds[base + i].revents) continue;
                // Looked up afresh because accepting or serving others in this pass may have
                // erased or dropped it. Clients just accepted are not in ids and get their turn in
                // the next pass.
                if (Connection* c = Find(ids[i]); c && c->state != Connection::State::Dead)
                    Serve(*c, fds[base + i].revents);
            }
            // Services learn of lost clients before their OnTick, so the matchmaker's queue is up
            // to date when it looks for clients to pair. The second Reap takes those the timers
            // ended.
            Reap();
        }
        CheckTimers();
        Reap();
    }
    LogLine("stopping: closing " + std::to_string(listeners_.size()) + " listeners and " +
            std::to_string(connections_.size()) + " connections");
    for (Listener& l : listeners_) {
        ::close(l.fd);
        // Marks the listener as closed, so that the destructor does not close the same number
        // again, which might by then belong to another file.
        l.fd = -1;
    }
    // Stopping is immediate: queued output is not written and the services hear no OnGone.
    connections_.clear();
    return 0;
}

}  // namespace peer
