// Read notifications: when they come, when they stop, and a socket deleted inside its own.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <cerrno>
#include <string>
#include <vector>

#include "net/SocketNotifier.h"
#include "tests/net/Probe.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/LoopWait.h"
#include "tests/support/Loopback.h"

using namespace nettest;

namespace {

class Notifications : public ::testing::Test {
protected:
    void SetUp() override { Open(link); }
    void TearDown() override {
        // Notifiers of sockets deleted inside their own handler go with deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Link link;
};

TEST_F(Notifications, OneFollowsEachReceiveWhileBytesWait) {
    std::string got;
    link.socket->onReceive = [&](Probe& s) {
        char c{};
        if (s.Receive(&c, 1) == 1) got += c;
    };
    Write(link.peer, "abc");
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 3; }));
    EXPECT_EQ(got, "abc");
    EXPECT_EQ(link.socket->receives, 3);
    PumpFor(100);
    EXPECT_EQ(link.socket->receives, 3);
}

// A level-triggered notifier would call a handler that does not read again and again.
TEST_F(Notifications, HandlerThatDoesNotReadIsNotCalledAgainUntilAReceive) {
    Write(link.peer, "ab");
    ASSERT_TRUE(WaitUntil([&] { return link.socket->receives == 1; }));
    const auto fired = SocketNotifier::activationCount();
    PumpFor(300);
    EXPECT_EQ(link.socket->receives, 1);
    EXPECT_EQ(SocketNotifier::activationCount(), fired);

    char c{};
    ASSERT_EQ(link.socket->Receive(&c, 1), 1);
    EXPECT_TRUE(WaitUntil([&] { return link.socket->receives == 2; }));
}

struct EndCase {
    const char* name;
    const char* bytesFirst;  // sent by the peer before it ends
    bool reset;
    int expectedCode;
};
using testsupport::PrintTo;

class PeerEnd : public Notifications, public ::testing::WithParamInterface<EndCase> {};

// The end is reported once; afterwards the notifier is silent, so the idle loop stays idle.
TEST_P(PeerEnd, IsReportedOnceThenNothingFires) {
    const EndCase& c = GetParam();
    std::string got;
    link.socket->onReceive = [&](Probe& s) {
        char buf[64];
        const int n = s.Receive(buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    };
    Write(link.peer, c.bytesFirst);
    if (*c.bytesFirst) {
        ASSERT_TRUE(WaitUntil([&] { return !got.empty(); }));
    }
    if (c.reset)
        Reset(link.peer);
    else
        link.peer.reset();

    ASSERT_TRUE(WaitUntil([&] { return link.socket->closes == 1; }));
    EXPECT_EQ(link.socket->closeCode, c.expectedCode);
    EXPECT_EQ(got, c.bytesFirst);
    const int receives = link.socket->receives;
    const auto fired = SocketNotifier::activationCount();
    PumpFor(300);
    EXPECT_EQ(SocketNotifier::activationCount(), fired);
    EXPECT_EQ(link.socket->closes, 1);
    EXPECT_EQ(link.socket->receives, receives);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeerEnd,
                         ::testing::Values(EndCase{"CloseWithoutData", "", false, 0},
                                           EndCase{"CloseAfterData", "hello", false, 0},
                                           EndCase{"Reset", "", true, ECONNRESET}),
                         [](const auto& p) { return std::string(p.param.name); });

// Between Create and a connect, or after a refused attempt while the retry question is shown, the
// loop runs with an unconnected socket; its notifications must still work once it connects.
class LoopBeforeConnect : public ::testing::TestWithParam<bool> {};

TEST_P(LoopBeforeConnect, NotificationsWorkOnceConnected) {
    const bool refusedFirst = GetParam();
    Listener listener;
    Probe socket;
    ASSERT_TRUE(socket.Create());
    if (refusedFirst) {
        ASSERT_FALSE(socket.Connect("127.0.0.1", ClosedPort()));
    }
    PumpFor(100);
    EXPECT_EQ(socket.closes, 0);
    ASSERT_TRUE(socket.Connect("127.0.0.1", listener.port()));
    Fd peer = listener.accept();
    Write(peer, "hi");
    EXPECT_TRUE(WaitUntil([&] { return socket.receives == 1; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopBeforeConnect, ::testing::Values(false, true), [](const auto& p) {
    return std::string(p.param ? "AfterARefusal" : "AfterCreate");
});

TEST_F(Notifications, SocketDeletedInsideItsOwnNotification) {
    Probe* socket = link.socket.release();
    int calls = 0;
    socket->onReceive = [&](Probe& s) {
        ++calls;
        char buf[8];
        s.Receive(buf, sizeof buf);
        delete &s;
    };
    Write(link.peer, "bye");
    ASSERT_TRUE(WaitUntil([&] { return calls == 1; }));
    Write(link.peer, "more");  // nobody is left to be told
    PumpFor(100);
    EXPECT_EQ(calls, 1);
    int end = 1;
    ReadToEnd(link.peer, 2000, &end);
    EXPECT_EQ(end, 0);
}

// Work a notification left for later runs from the loop, never inside a blocking call's wait
// (where it would nest a second blocking call), and bytes on the socket wait behind it.
TEST_F(Notifications, ContinuationWaitsOutABlockingCallAndGoesBeforeTheNextNotification) {
    std::vector<std::string> order;
    bool blockingWhenRan = true;
    link.socket->onReceive = [&](Probe& s) {
        order.push_back("receive");
        char c{};
        s.Receive(&c, 1);
    };
    Link quiet;
    Open(quiet);
    Write(link.peer, "x");
    RunInHandler([&] {
        link.socket->PostContinuation([&] {
            order.push_back("continuation");
            blockingWhenRan = CSocket::IsBlocking();
        });
        char c{};
        EXPECT_EQ(quiet.socket->ReceiveWithin(&c, 1, 100), SOCKET_ERROR);  // nothing comes: a 100 ms wait
        EXPECT_TRUE(order.empty());
    });
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"continuation", "receive"}));
    EXPECT_FALSE(blockingWhenRan);
}

// A message box opened by a handler runs a full loop, and the links rely on the socket's next
// notification arriving inside it, where it may delete the socket.
TEST_F(Notifications, NextNotificationArrivesInsideALoopOfTheHandlerThatMayDeleteIt) {
    Probe* socket = link.socket.release();
    int depth = 0;
    int innerCalls = 0;
    bool outerReturned = false;
    QEventLoop box;
    socket->onReceive = [&](Probe& s) {
        char c{};
        s.Receive(&c, 1);
        if (depth > 0) {
            ++innerCalls;
            delete &s;
            // The box stays a little longer, so its loop runs the deferred deletes while the
            // outer notification is still on the stack.
            QTimer::singleShot(50, &box, &QEventLoop::quit);
            return;
        }
        ++depth;
        QTimer::singleShot(2000, &box, &QEventLoop::quit);
        box.exec();
        --depth;
        outerReturned = true;  // only locals from here on: the socket is gone
    };
    Write(link.peer, "ab");
    ASSERT_TRUE(WaitUntil([&] { return outerReturned; }, 3000));
    EXPECT_EQ(innerCalls, 1);
}

}  // namespace
