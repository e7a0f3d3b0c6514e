/*
 * Asks the kernel, over a netlink diagnostics socket, which user owns the client end of a loopback
 * TCP connection. LoopbackOwner sends one request with both addresses and ports, reads one answer
 * and checks that it describes that very socket before returning the uid. A failed send, a short
 * or error answer, or a mismatch gives nullopt.
 */
#include "peer/SocketOwner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace peer {
namespace {

constexpr std::uint32_t kLoopbackNet = 0x7F000000, kNetMask = 0xFF000000;

// Closes the descriptor on every return path of LoopbackOwner. Copying is deleted because two
// owners would close the same descriptor twice.
class NetlinkSocket {
public:
    NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~NetlinkSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<std::uint32_t> LoopbackOwner(const sockaddr_in& client, const sockaddr_in& server) {
    if ((ntohl(client.sin_addr.s_addr) & kNetMask) != kLoopbackNet) return std::nullopt;
    NetlinkSocket nl;
    if (nl.get() < 0) return std::nullopt;
    // The kernel answers within the send; the limit only guards against one that does not.
    timeval tv{0, 200000};
    ::setsockopt(nl.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    // One exact lookup, seen from the client's socket: its own address and port first.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.header.nlmsg_flags = NLM_F_REQUEST;
    request.header.nlmsg_seq = 1;
    request.body.sdiag_family = AF_INET;
    request.body.sdiag_protocol = IPPROTO_TCP;
    // All state bits are set; unwanted states are ruled out on the answer below.
    request.body.idiag_states = ~0U;
    // Ports and addresses are copied unconverted, as both structures hold them in network byte
    // order.
    request.body.id.idiag_sport = client.sin_port;
    request.body.id.idiag_dport = server.sin_port;
    request.body.id.idiag_src[0] = client.sin_addr.s_addr;
    request.body.id.idiag_dst[0] = server.sin_addr.s_addr;
    // No cookie is known for the socket, so the lookup goes by addresses and ports alone.
    request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(nl.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof request))
        return std::nullopt;

    alignas(nlmsghdr) char buf[8192];
    ssize_t n = 0;
    do {
        n = ::recv(nl.get(), buf, sizeof buf, 0);
    } while (n < 0 && errno == EINTR);
    // A timeout leaves n at -1. The cast keeps the comparison signed, so -1 counts as too short.
    if (n < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(inet_diag_msg)))) return std::nullopt;
    const auto* header = reinterpret_cast<const nlmsghdr*>(buf);
    // A kernel error arrives as a message of another type and is turned away here.
    if (!NLMSG_OK(header, static_cast<unsigned>(n)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return std::nullopt;
    inet_diag_msg answer{};
    std::memcpy(&answer, buf + NLMSG_HDRLEN, sizeof answer);
    // The client's live socket itself: not a listener on its port, nor what is left after a close.
    const bool same = answer.idiag_family == AF_INET && answer.id.idiag_sport == client.sin_port &&
                      answer.id.idiag_dport == server.sin_port &&
                      answer.id.idiag_src[0] == client.sin_addr.s_addr &&
                      answer.id.idiag_dst[0] == server.sin_addr.s_addr;
    if (!same || answer.idiag_state == TCP_LISTEN || answer.idiag_state == TCP_TIME_WAIT) return std::nullopt;
    // Uid 0 is a real answer (root), so callers must test the optional, not the number.
    return answer.idiag_uid;
}

}  // namespace peer
