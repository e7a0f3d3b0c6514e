// What the blocking socket's calls return when things go right and when the network says no.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "net/CSocket.h"
#include "tests/net/Probe.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/Loopback.h"

using namespace nettest;

namespace {

struct ConnectCase {
    const char* name;
    const char* address;
    bool toListener;  // else to a port nothing listens on
    BOOL expected;
};
using testsupport::PrintTo;

class ConnectResult : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectResult, ReportsWhetherTheConnectionStands) {
    const ConnectCase& c = GetParam();
    Listener listener;
    const UINT port = c.toListener ? listener.port() : ClosedPort();
    CSocket socket;
    ASSERT_TRUE(socket.Create());
    EXPECT_EQ(socket.Connect(c.address, port), c.expected);
    if (c.expected) {
        EXPECT_GE(listener.accept().get(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectResult,
                         ::testing::Values(ConnectCase{"DottedAddress", "127.0.0.1", true, TRUE},
                                           ConnectCase{"HostName", "localhost", true, TRUE},
                                           ConnectCase{"Refused", "127.0.0.1", false, FALSE},
                                           ConnectCase{"UnresolvableName", "no-such-host.invalid", true,
                                                       FALSE},
                                           ConnectCase{"NoAddress", "", true, FALSE}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ConnectRetry, SameObjectConnectsAfterARefusal) {
    Listener listener;
    CSocket socket;
    ASSERT_TRUE(socket.Create());
    ASSERT_FALSE(socket.Connect("127.0.0.1", ClosedPort()));
    EXPECT_EQ(CSocket::GetLastError(), ECONNREFUSED);
    EXPECT_TRUE(socket.Connect("127.0.0.1", listener.port()));
    Fd peer = listener.accept();
    ASSERT_GE(peer.get(), 0);
    ASSERT_EQ(socket.Send("ok", 2), 2);
    EXPECT_EQ(ReadToEnd(peer, 200), "ok");
}

enum class PeerEnd { close, reset };
enum class Call { receive, send };

struct EndCase {
    const char* name;
    PeerEnd end;
    Call call;
    int expected;
};

class AfterPeerEnd : public ::testing::TestWithParam<EndCase> {};

// The Send cases run with SIGPIPE at its default action (see main): a raised signal ends the run.
TEST_P(AfterPeerEnd, CallReportsIt) {
    const EndCase& c = GetParam();
    Link link;
    Open(link);
    if (c.end == PeerEnd::reset)
        Reset(link.peer);
    else
        link.peer.reset();
    // Either end makes the socket readable once it has arrived.
    pollfd p{link.socket->m_hSocket, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);

    char buf[16];
    int result = 0;
    if (c.call == Call::receive) {
        result = link.socket->Receive(buf, sizeof buf);
    } else {
        result = link.socket->Send("x", 1);
        if (result == 1) {
            // After a close the first bytes are still taken; the peer answers them with a reset.
            pollfd e{link.socket->m_hSocket, 0, 0};
            ASSERT_EQ(::poll(&e, 1, 2000), 1);
            result = link.socket->Send("x", 1);
        }
    }
    EXPECT_EQ(result, c.expected);
    if (c.expected < 0) {
        const int error = CSocket::GetLastError();
        EXPECT_TRUE(error == ECONNRESET || error == EPIPE) << "errno " << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AfterPeerEnd,
                         ::testing::Values(EndCase{"CloseThenReceive", PeerEnd::close, Call::receive, 0},
                                           EndCase{"ResetThenReceive", PeerEnd::reset, Call::receive, -1},
                                           EndCase{"CloseThenSend", PeerEnd::close, Call::send, -1},
                                           EndCase{"ResetThenSend", PeerEnd::reset, Call::send, -1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Receive, ReturnsWhatHasArrivedUpToTheCountThenZeroAtTheEnd) {
    Link link;
    Open(link);
    Write(link.peer, "abcdef");
    link.peer.reset();
    pollfd p{link.socket->m_hSocket, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    char buf[4];
    ASSERT_EQ(link.socket->Receive(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    ASSERT_EQ(link.socket->Receive(buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(link.socket->Receive(buf, 4), 0);
}

// Each link leaves with a shutdown of its sending side, then reads until the peer closes.
TEST(ShutDown, PeerSeesTheEndAndCanStillAnswer) {
    Link link;
    Open(link);
    ASSERT_TRUE(link.socket->ShutDown(CAsyncSocket::sends));
    int end = 1;
    EXPECT_EQ(ReadToEnd(link.peer, 2000, &end), "");
    EXPECT_EQ(end, 0);
    Write(link.peer, "bye");
    link.peer.reset();
    std::string drained;
    char buf[50];
    for (int n; (n = link.socket->Receive(buf, sizeof buf)) > 0;)
        drained.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(drained, "bye");
}

class Deleting : public ::testing::TestWithParam<bool> {};

// Unread bytes at the close would make the system reset the connection, which may destroy
// what the peer has not read yet.
TEST_P(Deleting, ClosesInOrder) {
    const bool unreadBytes = GetParam();
    Link link;
    Open(link);
    if (unreadBytes) {
        Write(link.peer, "unread");
        pollfd p{link.socket->m_hSocket, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
    }
    ASSERT_EQ(link.socket->Send("last", 4), 4);
    link.socket.reset();
    int end = 1;
    int error = 0;
    EXPECT_EQ(ReadToEnd(link.peer, 2000, &end, &error), "last");
    EXPECT_EQ(end, 0) << "errno " << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, Deleting, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "WithUnreadBytes" : "WithNone"); });

}  // namespace
