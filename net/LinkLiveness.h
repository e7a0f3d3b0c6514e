#pragma once
// How long a link may go unanswered before the system itself ends it. A partner whose network
// vanishes sends no reset and no end of stream; without these the sockets keep a dead link for
// good when idle, and for about fifteen minutes of retransmissions when a line was typed into it.
// Both end the connection with ETIMEDOUT, which the links handle as a failed read. Neither sends
// a byte of the protocol: keepalive probes and acknowledgements carry no data.
namespace link_liveness {

// Sent bytes left unacknowledged this long end the link (TCP_USER_TIMEOUT): a line typed into a
// dead link is followed by the failed-read notice within a minute. Far above any round trip a
// working link has, and above the blocking send's own 15 s limit.
inline constexpr int kUnackedLimitMs = 30000;

// An idle link is probed after this much silence, then every kProbeIntervalS: a vanished partner
// is found within two minutes (45 + 3 x 15 s; with the limit above set too, Linux ends the link
// at the first probe that goes unanswered past it, about a minute in). A link that carries
// anything sends no probe at all.
inline constexpr int kIdleBeforeProbeS = 45;
inline constexpr int kProbeIntervalS = 15;
inline constexpr int kProbeCount = 3;

// Sets the limits above on a new link socket. Best effort, like the rest of the socket's options:
// a system without them keeps the plain behaviour.
void Apply(int fd);

}  // namespace link_liveness
