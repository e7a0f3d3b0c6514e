// A dead link is noticed: the limits the link sockets carry, and how a link the system gave up on
// reaches its owner.
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "framework/core/Exceptions.h"
#include "net/CSocketFile.h"
#include "net/LinkLiveness.h"
#include "tests/net/Probe.h"
#include "tests/support/Loopback.h"

using namespace nettest;

namespace {

int IntOption(int fd, int level, int name) {
    int value = -1;
    socklen_t len = sizeof value;
    if (::getsockopt(fd, level, name, &value, &len) != 0) return -errno;
    return value;
}

void ExpectLinkOptions(int fd) {
    struct Option {
        const char* name;
        int level;
        int option;
        int expected;
    };
    const Option options[] = {
        {"TCP_USER_TIMEOUT", IPPROTO_TCP, TCP_USER_TIMEOUT, link_liveness::kUnackedLimitMs},
        {"SO_KEEPALIVE", SOL_SOCKET, SO_KEEPALIVE, 1},
        {"TCP_KEEPIDLE", IPPROTO_TCP, TCP_KEEPIDLE, link_liveness::kIdleBeforeProbeS},
        {"TCP_KEEPINTVL", IPPROTO_TCP, TCP_KEEPINTVL, link_liveness::kProbeIntervalS},
        {"TCP_KEEPCNT", IPPROTO_TCP, TCP_KEEPCNT, link_liveness::kProbeCount},
        {"TCP_NODELAY", IPPROTO_TCP, TCP_NODELAY, 1},
    };
    for (const Option& o : options) EXPECT_EQ(IntOption(fd, o.level, o.option), o.expected) << o.name;
}

TEST(LinkLiveness, EveryLinkSocketCarriesTheLimits) {
    Link link;
    Open(link);
    ExpectLinkOptions(link.socket->m_hSocket);

    // A refused connect replaces the socket; the new one is made the same way.
    Probe retried;
    ASSERT_TRUE(retried.Create());
    ASSERT_FALSE(retried.Connect("127.0.0.1", ClosedPort()));
    ASSERT_NE(retried.m_hSocket, INVALID_SOCKET);
    ExpectLinkOptions(retried.m_hSocket);
}

bool SetLoopbackUp(bool up) {
    const Fd fd{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd.get(), SIOCGIFFLAGS, &req) != 0) return false;
    if (up) {
        req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
    } else {
        req.ifr_flags = static_cast<short>(req.ifr_flags & ~IFF_UP);
    }
    return ::ioctl(fd.get(), SIOCSIFFLAGS, &req) == 0;
}

// A network of this process's own whose loopback the test can take down: the connection then
// stands, but nothing crosses it, as when the partner's network vanishes. Each test runs in a
// process of its own (ctest), so the namespace outlives nothing else.
class DeadLink : public ::testing::Test {
protected:
    void SetUp() override {
        if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            GTEST_SKIP() << "cannot make a network namespace here (" << std::strerror(errno)
                         << "); run it through scripts/with-netns.sh or as root";
        ASSERT_TRUE(SetLoopbackUp(true));
        link = std::make_unique<Link>();
        Open(*link);
        fd = link->socket->m_hSocket;
    }
    void TearDown() override { SetLoopbackUp(true); }

    // Makes the system give up on unacknowledged bytes sooner than a link does, then cuts the
    // wire with a byte in flight.
    void CutWithUnackedByte(unsigned limitMs) {
        ASSERT_EQ(::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &limitMs, sizeof limitMs), 0);
        ASSERT_TRUE(SetLoopbackUp(false));
        ASSERT_EQ(link->socket->Send("x", 1), 1);
    }

    std::unique_ptr<Link> link;
    int fd{-1};
};

TEST_F(DeadLink, ABlockingReadFailsWithTheTimeout) {
    CutWithUnackedByte(300);
    CSocketFile file(link->socket.get(), TRUE);
    QElapsedTimer clock;
    clock.start();
    char buf[16];
    try {
        file.Read(buf, sizeof buf);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::generic);
        EXPECT_EQ(e.m_lOsError, ETIMEDOUT);
    }
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(DeadLink, AnIdleLinkHearsOfItAsAClose) {
    CutWithUnackedByte(300);
    QElapsedTimer clock;
    clock.start();
    while (link->socket->closes == 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(link->socket->closes, 1);
    EXPECT_EQ(link->socket->closeCode, ETIMEDOUT);
    EXPECT_EQ(link->socket->receives, 0);
}

TEST_F(DeadLink, ASilenceThatHealsLosesAndRepeatsNothing) {
    ASSERT_TRUE(SetLoopbackUp(false));
    ASSERT_EQ(link->socket->Send("one", 3), 3);
    ASSERT_EQ(link->socket->Send("two", 3), 3);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(SetLoopbackUp(true));
    ASSERT_EQ(link->socket->Send("three", 5), 5);
    link->socket->ShutDown(CAsyncSocket::sends);
    EXPECT_EQ(ReadToEnd(link->peer, 10000), "onetwothree");
    EXPECT_EQ(link->socket->closes, 0);
}

}  // namespace
