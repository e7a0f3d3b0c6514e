// A blocking call never runs inside another's wait, in release builds as in debug ones: whatever
// reaches code from inside the wait (here a timer) gets a failed call at once, and the outer wait
// goes on as if nothing had happened.
#include <gtest/gtest.h>

#include <QTimer>
#include <cerrno>

#include "net/CSocket.h"
#include "tests/net/Probe.h"
#include "tests/support/LoopWait.h"
#include "tests/support/Loopback.h"

using namespace nettest;

namespace {

TEST(BlockingCalls, ANestedCallFailsAtOnceAndTheOuterOneGoesOn) {
    Link outer;
    Link inner;
    Open(outer);
    Open(inner);
    int nested = 0;
    int nestedError = 0;
    bool stillBlocking = false;
    int received = 0;
    QObject scope;  // takes the late write along when the test ends
    RunInHandler([&] {
        QTimer::singleShot(50, [&] {
            // Were the nested wait to run, these bytes would end it, and the test with it.
            QTimer::singleShot(200, &scope, [&] { Write(inner.peer, "late"); });
            char buf[8];
            nested = inner.socket->Receive(buf, sizeof buf);
            nestedError = CAsyncSocket::GetLastError();
            stillBlocking = CSocket::IsBlocking();
            Write(outer.peer, "data");
        });
        char buf[16];
        received = outer.socket->Receive(buf, sizeof buf);
    });
    EXPECT_EQ(nested, SOCKET_ERROR);
    EXPECT_EQ(nestedError, EDEADLK);
    EXPECT_TRUE(stillBlocking);
    EXPECT_EQ(received, 4);
    EXPECT_FALSE(CSocket::IsBlocking());
}

}  // namespace
