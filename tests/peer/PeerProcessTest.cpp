// The real mirelo-peer binary: command line, printed ports, a login, and SIGTERM ending it with 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "tests/peer/PeerClient.h"

namespace peertest {
namespace {

// Owns the child and the read end of its stdout pipe, so a test that fails halfway leaves no
// process behind.
class PeerProcess {
public:
    // If pipe() fails, pid_ stays -1, which the destructor takes as nothing to kill.
    explicit PeerProcess(std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            // The pointers refer to bin and to the child's own copy of args, both alive until
            // execv() replaces the process. The list must end in a null pointer.
            std::vector<char*> argv;
            std::string bin = MIRELO_PEER_BIN;
            argv.push_back(bin.data());
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(bin.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // With the parent's write end closed, the child's exit ends the pipe, and Lines() stops
        // instead of waiting out its deadline.
        out_ = out[0];
    }
    ~PeerProcess() {
        // A reaped pid may already belong to another process, so it must not be signalled.
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    // Reads stdout up to n lines, with a deadline.
    std::vector<std::string> Lines(std::size_t n) {
        std::vector<std::string> lines;
        std::string pending;
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (lines.size() < n && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            // Waits in slices of 100 ms so that the deadline is checked again even when the child
            // prints nothing.
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            ssize_t got = ::read(out_, buf, sizeof buf);
            if (got <= 0) break;
            pending.append(buf, static_cast<std::size_t>(got));
            // One read may hold several lines or part of one. After "match 0 40" the text stays in
            // pending until the rest and its newline arrive. Every complete line of a read is
            // kept, so the result can exceed n.
            for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
                lines.push_back(pending.substr(0, nl));
        }
        return lines;
    }

    // Exit status, or -1 when it did not end within the wait.
    int WaitExit() {
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                reaped_ = true;
                // Death by a signal maps to 128 plus its number: an unhandled SIGTERM (15) gives
                // 143, which the test cannot mistake for a clean 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // No child-exit event to wait on without a handler; a short poll step, bounded above.
            ::poll(nullptr, 0, 10);
        }
        return -1;
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_{-1};
    int out_{-1};
    bool reaped_{false};
};

// Port 0 lets the kernel choose, so the printed lines are how the test learns where to connect.
// Two match ports and one relay port make the three lines expected.
TEST(PeerProcessTest, ServesOnPrintedPortsAndEndsCleanlyOnSigterm) {
    PeerProcess p{{"--match-addr", "127.0.0.1", "--match-ports", "0,0", "--relay-addr", "127.0.0.1",
                   "--relay-port", "0", "--print-ports"}};
    ASSERT_GT(p.Pid(), 0);
    std::vector<std::string> lines = p.Lines(3);
    ASSERT_EQ(lines.size(), 3u);
    unsigned ch = 0, port = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "match %u %u", &ch, &port), 2) << lines[0];
    EXPECT_EQ(ch, 0u);
    EXPECT_EQ(lines[2].rfind("relay ", 0), 0u) << lines[2];

    PeerClient c{static_cast<std::uint16_t>(port)};
    ASSERT_TRUE(c.SendText("verf01"));
    auto r = c.Next();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->lines.size(), 2u);
    EXPECT_EQ(r->lines[1], "hdl");

    ASSERT_EQ(::kill(p.Pid(), SIGTERM), 0);
    EXPECT_EQ(p.WaitExit(), 0);
    // Checked after the exit, when the server's end of the connection is closed, so nothing but
    // the end of the stream may follow the greeting reply.
    EXPECT_TRUE(c.WaitEof());
}

struct ExitCase {
    std::vector<std::string> args;
    int status;
};

// A binary that cannot be executed exits with 127, which matches none of the rows. The relay
// address in the last row comes from a block reserved for documentation, which a host does not
// normally own, so binding to it fails.
TEST(PeerProcessTest, ExitStatusTellsUsageAndBindFailures) {
    // Port 1 of 127.0.0.1 twice: the second listener cannot bind what the first holds.
    const std::vector<ExitCase> cases{
        {{"--help"}, 0},
        {{"--no-such-option"}, 2},
        {{"--match-addr", "127.0.0.1", "--match-ports", "0", "--relay-addr", "203.0.113.1", "--relay-port",
          "0"},
         1},
    };
    for (const ExitCase& c : cases) {
        PeerProcess p{c.args};
        EXPECT_EQ(p.WaitExit(), c.status) << c.args[0];
    }
}

}  // namespace
}  // namespace peertest
