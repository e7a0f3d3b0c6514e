// Outcomes that end the process, and the second start, with the program as a child process.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "app/SingleInstance.h"
#include "framework/ui/desktop/InstanceChannel.h"
#include "framework/ui/desktop/InstanceFolder.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/TempDir.h"

namespace {

using Env = std::map<std::string, std::string>;

class ProcessTest : public ::testing::Test {
protected:
    // Must name the same desktop as the defaults in With: a lock or socket path worked out in this
    // process has to be the one the children use.
    void SetUp() override {
        // For the lock this process may take itself: the children's desktop.
        setenv("DISPLAY", ":77", 1);
        unsetenv("WAYLAND_DISPLAY");
    }

    // Values from the test win over the defaults, because try_emplace leaves an existing key
    // alone: a DISPLAY of "unix:77.1" stays, a missing one becomes ":77". The platform and the
    // sanitizer options are assigned, so they replace whatever was passed.
    Env With(Env extra) const {
        extra["QT_QPA_PLATFORM"] = "offscreen";
        extra.try_emplace("XDG_RUNTIME_DIR", m_runtime.path());
        extra.try_emplace("DISPLAY", ":77");
        extra.try_emplace("WAYLAND_DISPLAY", "");
        extra["LSAN_OPTIONS"] = "suppressions=" MIRELO_LSAN_SUPP;
        return extra;
    }
    static bool SaidPrefix(const apptest::ChildProcess& p, const std::string& prefix) {
        // rfind with position 0 can match only at the start of the line. That a prefix is absent
        // means something only once the child has ended, so the tests check for absence after
        // WaitForExit.
        for (const auto& l : p.Lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

    // The instance socket at path, connected and its receives bounded to five seconds; -1 when
    // it cannot be reached.
    static int ConnectTo(const std::string& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        timeval tv{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
        ::close(fd);
        return -1;
    }
    // Everything the other end sends before it closes (or falls silent for five seconds).
    static std::string ReadToEnd(int fd) {
        std::string answer;
        char buf[64];
        ssize_t n = 0;
        while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
        return answer;
    }
    static std::string Ask(const std::string& path, const std::string& bytes) {
        const int fd = ConnectTo(path);
        if (fd < 0) return "";
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        std::string answer = ReadToEnd(fd);
        ::close(fd);
        return answer;
    }

    // The children's runtime folder, and this process's own.
    PrivateRuntimeDir m_runtime{"mirelo-proc"};
};

struct ExitCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    Env env;
    bool shown;         // the main window was shown at some point
    bool exitInstance;  // the framework's shutdown ran
};
using testsupport::PrintTo;

class ExitTest : public ProcessTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, EndsWithStatusZero) {
    const ExitCase& c = GetParam();
    apptest::ChildProcess probe(MIRELO_APP_PROBE, With(c.env));
    ASSERT_TRUE(probe.Started());
    // Status 0 is common to all the cases, so it cannot tell a cancelled search from a failed
    // start; the lines checked below do that.
    EXPECT_EQ(probe.WaitForExit(20000), 0);
    EXPECT_EQ(probe.Said("main-shown"), c.shown);
    EXPECT_EQ(probe.Said("exit-instance"), c.exitInstance);
    // Exit handlers run on every path.
    EXPECT_TRUE(probe.Said("atexit"));
}

// CancelAtFileChange, traced: the first search pops "ok" and the link "1", so the window is shown;
// "filenew" then runs the File > Change command, the box answers "yes" to the close question, and
// the second search pops "cancel", which ends the process without "exit-instance". In
// NoToAnotherServerAtStart the link pops "0" and the box "no", so InitInstance returns false and
// ExitInstance still runs.
INSTANTIATE_TEST_SUITE_P(
    Driver, ExitTest,
    ::testing::Values(
        // A cancelled search ends the process at once: no window, none of the framework's shutdown.
        ExitCase{"CancelAtStart", {{"PROBE_SEARCH", "cancel"}}, false, false},
        ExitCase{"CancelAtFileChange",
                 {{"PROBE_SEARCH", "ok,cancel"},
                  {"PROBE_LINK", "1"},
                  {"PROBE_SHOWN", "filenew"},
                  {"PROBE_BOXES", "yes"}},
                 true,
                 false},
        // Giving up after a failed relay connection is an ordinary failed start.
        ExitCase{"NoToAnotherServerAtStart",
                 {{"PROBE_SEARCH", "ok"}, {"PROBE_LINK", "0"}, {"PROBE_BOXES", "no"}},
                 false,
                 true}),
    [](const auto& p) { return std::string(p.param.name); });

// Enough script for one successful start. A second start gets it too, although it should never
// reach a search: if the lock failed to stop it, it would open a window and keep running, whereas
// an empty script would cancel the search and end with the same status 0 that the tests expect.
const Env kOpened{{"PROBE_SEARCH", "ok"}, {"PROBE_LINK", "1"}};

TEST_F(ProcessTest, SecondStartRestoresTheMinimisedWindowAndEndsSilently) {
    Env env = kOpened;
    env["PROBE_SHOWN"] = "minimize";
    apptest::ChildProcess first(MIRELO_APP_PROBE, With(env));
    ASSERT_TRUE(first.WaitForLine("main-minimized"));

    apptest::ChildProcess second(MIRELO_APP_PROBE, With(kOpened));
    EXPECT_EQ(second.WaitForExit(), 0);
    // Printed only when InitInstance returns, so it separates the guarded ending from a cancelled
    // search, which also ends with 0.
    EXPECT_TRUE(second.Said("init-false"));
    EXPECT_FALSE(SaidPrefix(second, "search"));
    EXPECT_FALSE(SaidPrefix(second, "box"));
    EXPECT_TRUE(first.WaitForLine("main-restored"));
}

// Connections that never send their line (a hung or hostile process of the same user) fill every
// place the instance reads at once; a real second start made meanwhile still raises the window,
// once the silent ones are closed.
TEST_F(ProcessTest, IdleConnectionsDoNotKeepASecondStartFromRaisingTheWindow) {
    Env env = kOpened;
    env["PROBE_SHOWN"] = "minimize";
    apptest::ChildProcess first(MIRELO_APP_PROBE, With(env));
    ASSERT_TRUE(first.WaitForLine("main-minimized"));
    const std::string path = AfxInstancePath("mirelo", ".sock").str();

    std::vector<int> idle;
    for (int i = 0; i < 8; ++i) {
        idle.push_back(ConnectTo(path));
        ASSERT_GE(idle.back(), 0);
    }
    // One has begun its line and stopped.
    ::send(idle.front(), "rai", 3, MSG_NOSIGNAL);

    // The second start waits three seconds for its answer: a place must come free before that.
    apptest::ChildProcess second(MIRELO_APP_PROBE, With(kOpened));
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_TRUE(first.WaitForLine("main-restored"));
    // Each silent one was closed without an answer (not left to the receive limit).
    for (const int fd : idle) {
        char c = 0;
        EXPECT_EQ(::recv(fd, &c, 1, 0), 0);
        ::close(fd);
    }
}

// With every place taken and the listen queue full as well, asking waits no longer than its limit.
TEST_F(ProcessTest, AskingAFullInstanceWaitsNoLongerThanItsLimit) {
    apptest::ChildProcess first(MIRELO_APP_PROBE, With({{"PROBE_MODE", "lock-only"}}));
    ASSERT_TRUE(first.WaitForLine("listening"));
    const std::string path = AfxInstancePath("mirelo", ".sock").str();
    std::vector<int> idle;
    for (int i = 0; i < 8; ++i) idle.push_back(ConnectTo(path));
    // Then connections nobody takes, until the queue refuses one; again after a pause, in case the
    // instance took some of them in meanwhile for the places of the first.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const auto fill = [&] {
        int added = 0;
        for (;; ++added) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            idle.push_back(fd);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return added;
        }
    };
    for (int round = 0; round < 20 && (fill() > 0 || round == 0); ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(AfxAskRunningInstanceToRaise("mirelo", {}, 100), InstanceAnswer::NoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    for (const int fd : idle) ::close(fd);
}

// The lock-only child answers on the socket but has no main window, so the second start gets an
// answer that nothing was raised. It must still end rather than open a chat of its own.
TEST_F(ProcessTest, SecondStartEndsSilentlyWhenNoWindowCarriesTheMarker) {
    apptest::ChildProcess first(MIRELO_APP_PROBE, With({{"PROBE_MODE", "lock-only"}}));
    ASSERT_TRUE(first.WaitForLine("listening"));

    apptest::ChildProcess second(MIRELO_APP_PROBE, With(kOpened));
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_TRUE(second.Said("init-false"));
    EXPECT_FALSE(SaidPrefix(second, "search"));
    EXPECT_FALSE(SaidPrefix(second, "box"));
}

TEST_F(ProcessTest, SecondStartEndsSilentlyWhenNobodyAnswers) {
    // The lock is held but nothing listens: an instance that is still starting up.
    CSingleInstanceLock lock;
    // The lock is held until the end of the test, so it outlasts the second start.
    ASSERT_EQ(lock.Acquire("mirelo"), CSingleInstanceLock::Result::Acquired);

    apptest::ChildProcess second(MIRELO_APP_PROBE, With(kOpened));
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_TRUE(second.Said("init-false"));
    EXPECT_FALSE(SaidPrefix(second, "search"));
}

TEST_F(ProcessTest, KilledInstanceLeavesNoLockBehind) {
    {
        apptest::ChildProcess first(MIRELO_APP_PROBE, With(kOpened));
        ASSERT_TRUE(first.WaitForLine("main-shown"));
        // SIGKILL cannot be caught, so none of the child's own clean-up runs. Whatever it leaves
        // in the runtime folder must not stop the next start.
        first.Kill(SIGKILL);
    }
    apptest::ChildProcess next(MIRELO_APP_PROBE, With(kOpened));
    EXPECT_TRUE(next.WaitForLine("main-shown"));
    EXPECT_TRUE(next.Said("search channel=0 ok"));
}

// Each desktop of a user has its own instance: a start meets only the instance of its own display.
TEST_F(ProcessTest, OneInstancePerDesktop) {
    struct Case {
        const char* name;
        Env first;
        Env second;
        // True when the second start must find the first and end; false when it must open its own
        // window.
        bool meets;
    };
    // ":77" and "unix:77.1" differ only in how the host is written and in the screen number, so
    // they count as one desktop. The Wayland cases both keep DISPLAY at ":77" from With; the last
    // one shows that the Wayland name decides when there is one, as the shared X display does not
    // bring the two together.
    const Case cases[] = {
        {"same X display", {{"DISPLAY", ":77"}}, {{"DISPLAY", ":77"}}, true},
        {"another screen of it", {{"DISPLAY", ":77"}}, {{"DISPLAY", "unix:77.1"}}, true},
        {"another X display", {{"DISPLAY", ":77"}}, {{"DISPLAY", ":78"}}, false},
        {"same Wayland session",
         {{"WAYLAND_DISPLAY", "wayland-1"}},
         {{"WAYLAND_DISPLAY", "wayland-1"}},
         true},
        {"another Wayland session, one X display",
         {{"WAYLAND_DISPLAY", "wayland-1"}},
         {{"WAYLAND_DISPLAY", "wayland-2"}},
         false},
    };
    for (const Case& c : cases) {
        Env firstEnv = kOpened;
        // insert does not overwrite, which is enough here: kOpened holds only PROBE_ keys, so each
        // display value goes in.
        firstEnv.insert(c.first.begin(), c.first.end());
        // Starting minimised makes the raise visible: only a window that was minimised has a
        // "main-restored" to report.
        firstEnv["PROBE_SHOWN"] = "minimize";
        apptest::ChildProcess first(MIRELO_APP_PROBE, With(firstEnv));
        ASSERT_TRUE(first.WaitForLine("main-minimized")) << c.name;

        Env secondEnv = kOpened;
        secondEnv.insert(c.second.begin(), c.second.end());
        apptest::ChildProcess second(MIRELO_APP_PROBE, With(secondEnv));
        if (c.meets) {
            EXPECT_EQ(second.WaitForExit(), 0) << c.name;
            EXPECT_TRUE(second.Said("init-false")) << c.name;
            EXPECT_TRUE(first.WaitForLine("main-restored")) << c.name;
        } else {
            EXPECT_TRUE(second.WaitForLine("main-shown")) << c.name;
            EXPECT_TRUE(second.Said("search channel=0 ok")) << c.name;
        }
    }
}

TEST_F(ProcessTest, WithoutARuntimeFolderTheLockLivesInAPrivateFolderOfTheTempFolder) {
    const Env env{{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", m_runtime.path()}};
    // For a user id of 1000 the folder ends in "/mirelo-1000".
    const std::string folder = m_runtime.path() + "/mirelo-" + std::to_string(::getuid());
    // The value is 0700, which takes away the owner's bits: a mkdir with mode 0700 alone would
    // give a folder of mode 0. The 0700 expected below therefore has to be set whatever the umask
    // is. The child inherits the mask when it starts, so this process can put its own back
    // straight after.
    const mode_t mask = ::umask(077 ^ 0777);  // a umask that would leave a new folder open to all
    apptest::ChildProcess first(MIRELO_APP_PROBE, With([&] {
                                    Env e = kOpened;
                                    e.insert(env.begin(), env.end());
                                    return e;
                                }()));
    ::umask(mask);
    ASSERT_TRUE(first.WaitForLine("main-shown"));
    struct stat st {};
    // lstat does not follow a link, so S_ISDIR holds only for a real folder of that name.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    Env again = kOpened;
    again.insert(env.begin(), env.end());
    // This start finds the folder already there and has to accept it, or it would miss the lock
    // inside.
    apptest::ChildProcess second(MIRELO_APP_PROBE, With(again));
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_TRUE(second.Said("init-false"));
}

// A folder that is not the user's alone is never the guard's: the start goes on without it and
// says why, instead of ending silently or trusting what another user put there.
TEST_F(ProcessTest, AFolderOthersCanReachIsRefusedAndTheStartGoesOn) {
    const std::string tmp = m_runtime.path() + "/tmp";
    const std::string folder = tmp + "/mirelo-" + std::to_string(::getuid());
    const std::string elsewhere = m_runtime.path() + "/elsewhere";
    struct Case {
        const char* name;
        // Makes the unsuitable folder; runs after tmp has been made anew, since some cases put
        // their folder in it.
        std::function<void()> plant;
        Env env;
        bool rootOnly;
    };
    // Each folder starts as the user's own with mode 0700 and then gets one thing wrong, so a
    // refusal can have only that cause. The open modes are set with chmod because mkdir's mode is
    // cut by the umask: 0777 under 022 would give 0755.
    const Case cases[] = {
        {"runtime folder open to all",
         [&] {
             ::mkdir(elsewhere.c_str(), 0700);
             ::chmod(elsewhere.c_str(), 0777);
         },
         {{"XDG_RUNTIME_DIR", elsewhere}},
         false},
        {"runtime folder of another user",
         [&] {
             ::mkdir(elsewhere.c_str(), 0700);
             static_cast<void>(::chown(elsewhere.c_str(), 65534, 65534));
         },
         {{"XDG_RUNTIME_DIR", elsewhere}},
         true},
        {"temp folder's name open to all",
         [&] {
             ::mkdir(folder.c_str(), 0700);
             ::chmod(folder.c_str(), 0777);
         },
         {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmp}},
         false},
        {"temp folder's name is a link",
         [&] {
             ::mkdir(elsewhere.c_str(), 0700);
             // The target is the user's own folder with mode 0700, so a check that followed the
             // link would find nothing wrong with it.
             static_cast<void>(::symlink(elsewhere.c_str(), folder.c_str()));
         },
         {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmp}},
         false},
        {"temp folder's name taken by another user",
         [&] {
             ::mkdir(folder.c_str(), 0700);
             static_cast<void>(::chown(folder.c_str(), 65534, 65534));
         },
         {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmp}},
         true},
    };
    for (const Case& c : cases) {
        // Giving a folder to another user needs root, so these cases are passed over for anyone
        // else.
        if (c.rootOnly && ::geteuid() != 0) continue;
        std::error_code ignored;
        std::filesystem::remove_all(tmp, ignored);
        // Removed on its own, because remove_all on a link takes away the link and not what it
        // points to.
        std::filesystem::remove_all(elsewhere, ignored);
        ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
        c.plant();
        Env env = kOpened;
        env.insert(c.env.begin(), c.env.end());
        apptest::ChildProcess probe(MIRELO_APP_PROBE, With(env), true);
        EXPECT_TRUE(probe.WaitForLine("main-shown")) << c.name;
        EXPECT_TRUE(SaidPrefix(probe, "mirelo: ")) << c.name << ": no word of the refusal";
        for (const auto& l : probe.Lines()) {
            if (l.rfind("mirelo: ", 0) == 0) {
                EXPECT_NE(l.find("starting without the single-instance guard"), std::string::npos) << l;
            }
        }
        // Nothing was made in the refused folder.
        const std::string used = c.env.at("XDG_RUNTIME_DIR").empty() ? folder : elsewhere;
        // The name belongs to DISPLAY ":77" from With, the colon written as an underscore. It must
        // follow the guard's naming, since access fails for any other name as well.
        EXPECT_NE(::access((used + "/mirelo-x11-_77.lock").c_str(), F_OK), 0) << c.name;
    }
}

// The running instance answers only a well-formed request, and only from this user.
TEST_F(ProcessTest, TheInstanceSocketChecksWhatItIsSent) {
    apptest::ChildProcess first(MIRELO_APP_PROBE, With({{"PROBE_MODE", "lock-only"}}));
    ASSERT_TRUE(first.WaitForLine("listening"));
    const std::string path = AfxInstancePath("mirelo", ".sock").str();
    ASSERT_FALSE(path.empty());

    const auto ask = [&](const std::string& bytes) { return Ask(path, bytes); };
    struct Case {
        std::string bytes;
        const char* answer;
    };
    const Case cases[] = {
        {"raise\n", "none\n"},
        {"raise xdg=token-1 sn=launch_TIME5\n", "none\n"},
        {"raise xdg=\n", "refused\n"},
        {"raise\nraise\n", "refused\n"},
        {"open /etc/passwd\n", "refused\n"},
        {"raise sn=" + std::string(4096, 'x'), "refused\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(ask(c.bytes), c.answer) << c.bytes.substr(0, 40);

    if (::geteuid() == 0) {
        // Another user who reaches the socket all the same (here: its modes opened by hand) is
        // not answered at all.
        const std::string folder = m_runtime.path();
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
        const pid_t child = fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
            _exit(ask("raise\n").empty() ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ::chmod(folder.c_str(), 0700);
    }
}

}  // namespace
