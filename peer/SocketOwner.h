#pragma once
// Who owns the other end of a TCP connection that comes from this machine: the kernel's socket
// diagnostics name the user of any local socket by its addresses and ports.
#include <netinet/in.h>

#include <cstdint>
#include <optional>

namespace peer {

// The user id that owns the client's socket of an accepted connection (client: its address as
// accept gave it; server: the accepted socket's own address). Nothing when the client is not on
// a loopback address, or the kernel does not say.
std::optional<std::uint32_t> LoopbackOwner(const sockaddr_in& client, const sockaddr_in& server);

}  // namespace peer
