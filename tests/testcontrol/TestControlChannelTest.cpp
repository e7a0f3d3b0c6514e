// The test control's socket: it never takes over a path it did not make, removes only its own
// socket, and holds no more than one bounded unfinished line per connection.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testcontrol/TestControlChannel.h"
#include "tests/support/LoopWait.h"
#include "tests/support/TempDir.h"

namespace {

// Each test gets a socket path inside a fresh folder and plays the client with raw Unix sockets,
// while the channel under test lives in the same process and is served by Qt's event loop. That
// shapes the helpers: whatever waits for the channel must keep the loop running, or the channel
// never gets to read or answer. The usual path is Listen, Connect, SendAll, then ReadToEnd, which
// also proves that the channel closed the connection.
class ChannelTest : public ::testing::Test {
protected:
    // Returns a connected descriptor that the caller must close, or -1 when nothing answers at the
    // path. The address starts zeroed and one byte less than its size is copied, so the path stays
    // null-terminated.
    int Connect() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, m_path.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static void SendAll(int fd, const std::string& bytes) {
        // A send may take only part of the bytes, so done marks where the next one starts.
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else {
                QCoreApplication::processEvents();  // the channel reads as we write
            }
        }
    }
    // What arrives until the other side closes (or the deadline passes), while the loop runs.
    static std::string ReadToEnd(int fd) {
        std::string got;
        bool ended = false;
        WaitUntil([&] {
            char buf[256];
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            // Only a result of 0 means the other side closed. With MSG_DONTWAIT a quiet connection
            // gives -1, and the wait goes on.
            ended = n == 0;
            return ended;
        });
        EXPECT_TRUE(ended) << "the channel kept the connection open";
        return got;
    }

    // Declared before m_path, whose initializer reads it; the folder is removed when the test
    // object goes.
    TempDir m_dir{"mirelo-ctl"};
    std::string m_path = m_dir.path() + "/ctl";
};

TEST_F(ChannelTest, RefusesAPathThatIsTakenAndLeavesItAlone) {
    const int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, m_path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    // The backlog lets a later connect succeed although the test never calls accept.
    ASSERT_EQ(::listen(other, 1), 0);
    {
        // The inner scope ends the channel before the path is checked, so both the refused Listen
        // and the destructor must leave the foreign socket in place.
        TestControlChannel channel([](int, QByteArray) {});
        QByteArray error;
        EXPECT_FALSE(channel.Listen(QByteArray::fromStdString(m_path), &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // Still the other program's socket, and still answering.
    const int fd = Connect();
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    ::close(other);
}

TEST_F(ChannelTest, RemovesItsOwnSocketButNotOneThatReplacedIt) {
    // First round: the channel's socket is still there and must vanish with it. Second round: a
    // folder has taken its name and must survive.
    for (const bool replaced : {false, true}) {
        {
            TestControlChannel channel([](int, QByteArray) {});
            QByteArray error;
            ASSERT_TRUE(channel.Listen(QByteArray::fromStdString(m_path), &error)) << error.constData();
            if (replaced) {
                ::unlink(m_path.c_str());
                ASSERT_EQ(::mkdir(m_path.c_str(), 0700), 0);
            }
        }
        struct stat st {};
        // The path should exist exactly when it was replaced: false == false in the first round,
        // true == true in the second.
        EXPECT_EQ(::lstat(m_path.c_str(), &st) == 0, replaced);
        ::rmdir(m_path.c_str());
    }
}

TEST_F(ChannelTest, AnOverlongLineEndsItsConnection) {
    // Declared before the channel because its handler writes here by reference.
    std::vector<QByteArray> lines;
    TestControlChannel channel([&](int, QByteArray line) { lines.push_back(std::move(line)); });
    QByteArray error;
    ASSERT_TRUE(channel.Listen(QByteArray::fromStdString(m_path), &error)) << error.constData();
    const std::string longest(static_cast<std::size_t>(TestControlChannel::kMaxLine), 'a');
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t lines;
    };
    // The bound counts the line without its newline: kMaxLine characters pass, one more fails
    // whether or not a newline follows. The leading "ping" shows that a good line before the bad
    // one is still delivered.
    const Case cases[] = {
        {"unfinished", "ping\n" + longest + "b", 1},
        {"finished", "ping\n" + longest + "b\n", 1},
        {"at the bound", "ping\n" + longest + "\n", 2},
    };
    for (const Case& c : cases) {
        lines.clear();
        const int fd = Connect();
        ASSERT_GE(fd, 0);
        SendAll(fd, c.bytes);
        // A line within the bound leaves the connection open, so the test waits for both lines and
        // then closes its sending half; otherwise ReadToEnd would run to its deadline.
        if (c.lines == 2) {
            ASSERT_TRUE(WaitUntil([&] { return lines.size() == 2; })) << c.name;
            EXPECT_EQ(lines[1].size(), TestControlChannel::kMaxLine) << c.name;
            ::shutdown(fd, SHUT_WR);
        }
        const std::string reply = ReadToEnd(fd);
        ::close(fd);
        EXPECT_EQ(reply, c.lines == 2 ? "" : "err line too long\n") << c.name;
        ASSERT_EQ(lines.size(), c.lines) << c.name;
        EXPECT_EQ(lines[0], "ping") << c.name;
    }
}

}  // namespace
