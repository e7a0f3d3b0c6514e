#pragma once
// The far side of the sockets under test, in raw POSIX calls so that it is not the code under
// test itself: loopback listeners on ephemeral ports, and ways for a peer to end a connection.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <string>

#include "framework/core/Types.h"

namespace nettest {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd{-1};
};

inline sockaddr_in Loopback(UINT port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Listens on 127.0.0.1, port chosen by the system.
class Listener {
public:
    explicit Listener(int backlog = 8) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a = Loopback(0);
        ::bind(m_fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd.get(), backlog);
        socklen_t len = sizeof a;
        ::getsockname(m_fd.get(), reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    UINT port() const { return m_port; }
    int fd() const { return m_fd.get(); }

    // The next connection, or an empty Fd after timeoutMs.
    Fd accept(int timeoutMs = 2000) const {
        pollfd p{m_fd.get(), POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return Fd{};
        return Fd{::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC)};
    }

private:
    Fd m_fd;
    UINT m_port{0};
};

// A listener whose accept queue is already full: a further connect gets no answer at all (the
// system drops its SYNs), as with a host whose packets are lost.
class SilentListener {
public:
    SilentListener() : m_listener(0), m_queued(RawConnectTo(m_listener.port())) {}
    UINT port() const { return m_listener.port(); }

private:
    static Fd RawConnectTo(UINT port) {
        Fd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
        sockaddr_in a = Loopback(port);
        (void)::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    }
    Listener m_listener;
    Fd m_queued;
};

// A port on 127.0.0.1 that nothing listens on: bound once, then released.
inline UINT ClosedPort() {
    Listener l;
    return l.port();
}

// A plain blocking client connection to a listener.
inline Fd RawConnect(UINT port) {
    Fd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_in a = Loopback(port);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return Fd{};
    return fd;
}

// Ends the connection with a reset instead of an orderly close.
inline void Reset(Fd& fd) {
    linger l{1, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    fd.reset();
}

inline void Write(const Fd& fd, const std::string& bytes) {
    (void)::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// What the peer reads before the connection ends or timeoutMs passes; `end` gets recv's last
// result (0: orderly close, -1: error with errno in `error`).
inline std::string ReadToEnd(const Fd& fd, int timeoutMs, int* end = nullptr, int* error = nullptr) {
    std::string got;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = timeoutMs - clock.elapsed();
        pollfd p{fd.get(), POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) != 1) {
            if (end) *end = -2;  // timed out
            return got;
        }
        char buf[4096];
        const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n <= 0) {
            if (end) *end = static_cast<int>(n);
            if (error) *error = n < 0 ? errno : 0;
            return got;
        }
        got.append(buf, static_cast<std::size_t>(n));
    }
}

// Whether this process sees only loopback: a name that is not in the hosts file can then be
// looked up without any packet leaving the machine.
inline bool OnlyLoopback() {
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) return false;
    bool only = true;
    for (const ifaddrs* i = all; i != nullptr; i = i->ifa_next)
        if (!(i->ifa_flags & IFF_LOOPBACK) && (i->ifa_flags & IFF_UP)) only = false;
    ::freeifaddrs(all);
    return only;
}

}  // namespace nettest
