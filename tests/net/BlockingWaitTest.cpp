// While a blocking call waits: timers and other non-input events run, socket notifications and
// deferred deletes wait until it returns, and the wait comes back to the event loop often.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "net/CSocket.h"
#include "tests/net/Probe.h"
#include "tests/support/LoopWait.h"
#include "tests/support/Loopback.h"

using namespace nettest;

namespace {

// What a timer saw while the call under test waited.
struct DuringWait {
    bool ran{false};
    bool blocking{false};
    int otherNotifications{-1};
};

// A second socket with bytes waiting: its notification must wait for the blocking call.
class Waiting : public ::testing::Test {
protected:
    void SetUp() override { Open(other); }
    // Called by the handler right before its blocking call, so no loop can notify in between.
    void BytesForOther() {
        Write(other.peer, "x");
        pollfd p{other.socket->m_hSocket, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
    }
    void Observe(DuringWait& seen) const {
        seen.ran = true;
        seen.blocking = CSocket::IsBlocking();
        seen.otherNotifications = other.socket->receives;
    }
    Link other;
};

TEST_F(Waiting, ReceiveRunsTimersAndHoldsNotificationsBack) {
    Link link;
    Open(link);
    DuringWait seen;
    int received = 0;
    int notificationsAtReturn = -1;
    RunInHandler([&] {
        QTimer::singleShot(100, [&] {
            Observe(seen);
            Write(link.peer, "data");
        });
        BytesForOther();
        char buf[16];
        received = link.socket->Receive(buf, sizeof buf);
        notificationsAtReturn = other.socket->receives;
    });
    EXPECT_EQ(received, 4);
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(seen.blocking);
    EXPECT_EQ(seen.otherNotifications, 0);
    EXPECT_EQ(notificationsAtReturn, 0);
    EXPECT_FALSE(CSocket::IsBlocking());
    EXPECT_TRUE(WaitUntil([&] { return other.socket->receives == 1; }));
}

// A listener whose accept queue is full drops new connection requests, so the connect waits for
// the client's retransmission after the queue has room again (about a second).
TEST_F(Waiting, ConnectRunsTimersAndHoldsNotificationsBack) {
    Listener listener(0);
    Fd filler = RawConnect(listener.port());
    ASSERT_GE(filler.get(), 0);
    Fd firstAccepted;
    DuringWait seen;
    BOOL connected = FALSE;
    int notificationsAtReturn = -1;
    RunInHandler([&] {
        QTimer::singleShot(100, [&] {
            Observe(seen);
            firstAccepted = listener.accept(0);
        });
        CSocket socket;
        ASSERT_TRUE(socket.Create());
        BytesForOther();
        connected = socket.Connect("127.0.0.1", listener.port());
        notificationsAtReturn = other.socket->receives;
    });
    EXPECT_TRUE(connected);
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(seen.blocking);
    EXPECT_GE(firstAccepted.get(), 0);
    EXPECT_EQ(seen.otherNotifications, 0);
    EXPECT_EQ(notificationsAtReturn, 0);
    EXPECT_TRUE(WaitUntil([&] { return other.socket->receives == 1; }));
}

// An object released with deleteLater by the handler that then blocks stays alive until that
// handler returns: the links delete sockets that way and must not find them gone mid-call.
TEST(BlockingWait, LeavesDeferredDeletesForLater) {
    Link link;
    Open(link);
    bool aliveDuringWait = false;
    bool aliveAfterCall = false;
    auto* object = new QObject;
    QPointer<QObject> watch(object);
    RunInHandler([&] {
        object->deleteLater();
        QTimer::singleShot(100, [&] {
            aliveDuringWait = !watch.isNull();
            Write(link.peer, "z");
        });
        char c{};
        EXPECT_EQ(link.socket->Receive(&c, 1), 1);
        aliveAfterCall = !watch.isNull();
    });
    EXPECT_TRUE(aliveDuringWait);
    EXPECT_TRUE(aliveAfterCall);
    EXPECT_TRUE(WaitUntil([&] { return watch.isNull(); }));
}

// Nothing arrives for over two seconds; a ticking timer shows how long the wait kept the event
// loop away at most.
TEST(BlockingWait, ReturnsToTheEventLoopWellWithinTwoSeconds) {
    Link link;
    Open(link);
    std::vector<qint64> ticks;
    QElapsedTimer clock;
    RunInHandler([&] {
        QTimer ticker;
        ticker.setInterval(50);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(clock.elapsed()); });
        ticker.start();
        QTimer::singleShot(2200, [&] { Write(link.peer, "late"); });
        clock.start();
        ticks.push_back(0);
        char buf[8];
        EXPECT_EQ(link.socket->Receive(buf, sizeof buf), 4);
        ticks.push_back(clock.elapsed());
    });
    ASSERT_GE(ticks.size(), 3u);
    qint64 longest = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i) longest = std::max(longest, ticks[i] - ticks[i - 1]);
    RecordProperty("longest_gap_ms", static_cast<int>(longest));
    EXPECT_GE(ticks.back(), 2000);
    EXPECT_LT(longest, 2000);
    EXPECT_LT(longest, 500) << "the wait should come back every few tens of milliseconds";
}

// More than the socket buffers hold: Send waits for room and hands over every byte, in order,
// while the peer reads from a timer.
TEST(BlockingWait, SendHandsOverEveryByteWhileThePeerReadsSlowly) {
    Link link;
    Open(link);
    std::string data(8u << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131) >> 7);
    std::string got;
    bool waited = false;
    auto readSome = [&] {
        char buf[65536];
        for (int i = 0; i < 4; ++i) {
            const ssize_t n = ::recv(link.peer.get(), buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    };
    int sent = 0;
    RunInHandler([&] {
        QTimer reader;
        reader.setInterval(2);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            waited = waited || CSocket::IsBlocking();
            readSome();
        });
        reader.start();
        sent = link.socket->Send(data.data(), static_cast<int>(data.size()));
    });
    EXPECT_EQ(sent, static_cast<int>(data.size()));
    EXPECT_TRUE(waited);
    link.socket.reset();
    got += ReadToEnd(link.peer, 5000);
    EXPECT_TRUE(got == data) << "received " << got.size() << " of " << data.size()
                             << " bytes, or not in order";
}

}  // namespace
