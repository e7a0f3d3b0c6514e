// The bare loopback round trip the client figures are set against: a 15-byte message (the size of
// a short chat record) to an echo thread over TCP on 127.0.0.1 and back, Nagle off on both ends.
// Prints one round trip per line, in microseconds.
//   bench_e2e_echo ROUNDS
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kMessage = 15;

void Fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

void NoDelay(int fd) {
    const int on = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) Fail("TCP_NODELAY");
}

// Reads exactly n bytes; false at the end of the stream.
bool ReadAll(int fd, char* p, int n) {
    while (n > 0) {
        const ssize_t got = ::recv(fd, p, static_cast<std::size_t>(n), 0);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<int>(got);
    }
    return true;
}

void Echo(int listener) {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) Fail("accept");
    NoDelay(fd);
    char buf[kMessage];
    while (ReadAll(fd, buf, kMessage)) {
        if (::send(fd, buf, kMessage, MSG_NOSIGNAL) != kMessage) Fail("echo send");
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 900;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) Fail("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        Fail("listen");
    std::thread echo(Echo, listener);

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("connect");
    NoDelay(fd);
    char msg[kMessage] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (::send(fd, msg, kMessage, MSG_NOSIGNAL) != kMessage || !ReadAll(fd, msg, kMessage))
            Fail("round trip");
        const auto t1 = std::chrono::steady_clock::now();
        std::printf("%.1f\n", std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    ::close(fd);
    echo.join();
    ::close(listener);
    return 0;
}
