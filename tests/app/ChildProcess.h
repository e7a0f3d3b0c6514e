/*
 * Starts a program with its output on a pipe and turns that output into lines a test can wait for.
 * ReadSome is the one place that reads: both waits call it, and it appends whole lines to m_lines
 * until end of file sets m_fd to -1. WaitForLine moves m_scanned forward, so it finds lines in the
 * order they came, while Said searches all lines read so far. m_reaped tells the destructor that
 * the child has been waited for and its pid may belong to another process.
 */
#pragma once
// A child process with its stdout read line by line; every wait has a deadline.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace apptest {

class ChildProcess {
public:
    // withStderr: its standard error is read as lines too.
    ChildProcess(const std::string& path, const std::map<std::string, std::string>& env,
                 bool withStderr = false) {
        // Keyed by name, so a value from env replaces the inherited one instead of standing beside
        // it.
        std::map<std::string, std::string> all;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            // Split at the first sign only: "A=b=c" is the name A with the value "b=c".
            const auto eq = entry.find('=');
            if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [k, v] : env) all[k] = v;
        std::vector<std::string> entries;
        for (const auto& [k, v] : all) entries.push_back(k + "=" + v);
        std::vector<char*> envp;
        // These pointers lead into the strings of entries, which must not change until the spawn
        // is done.
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);

        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        // Both streams share one pipe, so their lines are mixed in the order they were written.
        if (withStderr) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        std::string arg0 = path;
        char* argv[] = {arg0.data(), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The child has its own copy; with this one open, the end of its output would never be
        // seen.
        close(fds[1]);
        m_fd = fds[0];
    }
    ~ChildProcess() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0) close(m_fd);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Reads until a line equal to (or starting with) what arrives; false at the deadline or at EOF.
    bool WaitForLine(const std::string& what, int timeoutMs = 10000) {
        // One deadline for the whole call, so a child that keeps printing other lines cannot
        // prolong it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (std::size_t i = m_scanned; i < m_lines.size(); ++i)
                if (m_lines[i].rfind(what, 0) == 0) {
                    m_scanned = i + 1;
                    return true;
                }
            // Lines passed over are not looked at again, so a test must wait for lines in the
            // order the child prints them.
            m_scanned = m_lines.size();
            if (!ReadSome(deadline)) return false;
        }
    }

    // The exit status, or -1 when the child had not ended by the deadline (it is killed then).
    int WaitForExit(int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Output is drained first, since a child blocked on a full pipe would never exit.
        while (ReadSome(deadline)) {
        }
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_reaped = true;
                if (WIFEXITED(status)) return WEXITSTATUS(status);
                // A signal is reported as a shell does: 9 gives 137.
                return 128 + WTERMSIG(status);
            }
            // Tested after waitpid, so a child that has already ended still yields its real status
            // at the deadline.
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                m_reaped = true;
                return -1;
            }
            poll(nullptr, 0, 10);
        }
    }

    // Waits without a deadline, so the signal must be one that ends the child.
    void Kill(int signal) {
        kill(m_pid, signal);
        waitpid(m_pid, nullptr, 0);
        m_reaped = true;
    }

    const std::vector<std::string>& Lines() const { return m_lines; }
    // Compares whole lines, unlike WaitForLine, and reads nothing new.
    bool Said(const std::string& line) const {
        for (const auto& l : m_lines)
            if (l == line) return true;
        return false;
    }

private:
    // One read, waiting until the deadline; false at EOF or the deadline.
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        if (m_fd < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Also keeps a negative timeout from poll, which would take it as waiting forever.
        if (left.count() <= 0) return false;
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(m_fd, buf, sizeof buf);
        if (n <= 0) {
            close(m_fd);
            m_fd = -1;
            FlushPartial();
            return false;
        }
        m_partial.append(buf, static_cast<std::size_t>(n));
        // One read may bring several lines or part of one: from "ab", a break and "cd", the line
        // "ab" is stored and "cd" waits for the rest.
        for (std::size_t nl; (nl = m_partial.find('\n')) != std::string::npos;) {
            m_lines.push_back(m_partial.substr(0, nl));
            m_partial.erase(0, nl + 1);
        }
        return true;
    }
    // At the end of the output, a last line without a break is kept as well.
    void FlushPartial() {
        if (!m_partial.empty()) m_lines.push_back(m_partial);
        m_partial.clear();
    }

    pid_t m_pid{-1};
    int m_fd{-1};
    bool m_reaped{false};
    std::string m_partial;
    std::vector<std::string> m_lines;
    std::size_t m_scanned{0};
};

}  // namespace apptest
