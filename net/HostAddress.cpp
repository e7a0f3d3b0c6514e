/*
 * Turns a host text and a port into an IPv4 socket address, either on the calling thread or within
 * a time limit. Both ways check the input and try the text as a dotted address first, so only a
 * name costs a lookup. The timed way looks the name up on a detached thread, which leaves its
 * answer in a shared object and signals an eventfd the caller waits on.
 */
#include "net/HostAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "net/BlockingWait.h"

namespace {
bool PrepareAddress(const char* host, UINT port, sockaddr_in& out) {
    if (!host || !*host || port > 65535) return false;
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    return true;
}

// 0 and the first IPv4 address, or EHOSTUNREACH.
int LookUp(const char* host, in_addr& addr) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return EHOSTUNREACH;
    sockaddr_in first{};
    std::memcpy(&first, found->ai_addr, sizeof first);
    ::freeaddrinfo(found);
    addr = first.sin_addr;
    return 0;
}

// Shared by the waiting caller and the lookup thread; whichever lets go last closes the event.
struct Lookup {
    explicit Lookup(const char* h) : host(h) {}
    ~Lookup() {
        if (done >= 0) ::close(done);
    }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    std::string host;
    int done{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::atomic<bool> answered{false};
    // Plain fields: the caller may read error and addr only after seeing answered as true.
    int error{EHOSTUNREACH};
    in_addr addr{};
};
}  // namespace

int ResolveIPv4(const char* host, UINT port, sockaddr_in& out) {
    if (!PrepareAddress(host, port, out)) return EINVAL;
    if (::inet_pton(AF_INET, host, &out.sin_addr) == 1) return 0;
    return LookUp(host, out.sin_addr);
}

int ResolveIPv4Within(const char* host, UINT port, sockaddr_in& out, int timeoutMs) {
    if (!PrepareAddress(host, port, out)) return EINVAL;
    if (::inet_pton(AF_INET, host, &out.sin_addr) == 1) return 0;

    // The thread's copy of this pointer keeps the object alive when the caller times out and
    // returns first.
    auto lookup = std::make_shared<Lookup>(host);
    if (lookup->done < 0) return errno;
    try {
        std::thread([lookup] {
            lookup->error = LookUp(lookup->host.c_str(), lookup->addr);
            // Stored after error and addr, and paired with the acquire load below, so the caller
            // sees both complete.
            lookup->answered.store(true, std::memory_order_release);
            const std::uint64_t one = 1;
            (void)!::write(lookup->done, &one, sizeof one);
        }).detach();
    } catch (const std::system_error& e) {
        return e.code().value() ? e.code().value() : EAGAIN;
    }
    const int r = BlockingWaitFor(lookup->done, POLLIN, timeoutMs);
    if (r < 0) return errno;
    // Waking without an answer counts as a timeout too, and leaves the result fields unread.
    if (r == 0 || !lookup->answered.load(std::memory_order_acquire)) return ETIMEDOUT;
    if (lookup->error != 0) return lookup->error;
    out.sin_addr = lookup->addr;
    return 0;
}
