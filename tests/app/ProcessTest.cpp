// Outcomes that end the process, and the second start, with the program as a child process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>

#include "ChildProcess.h"
#include "app/SingleInstance.h"

namespace {

using Env = std::map<std::string, std::string>;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/mirelo-proc-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        setenv("XDG_RUNTIME_DIR", dir, 1);  // for the lock this process may take itself
    }
    void TearDown() override { std::system(("rm -rf " + m_dir).c_str()); }

    Env With(Env extra) const {
        extra["QT_QPA_PLATFORM"] = "offscreen";
        extra["XDG_RUNTIME_DIR"] = m_dir;
        extra["LSAN_OPTIONS"] = "suppressions=" MIRELO_LSAN_SUPP;
        return extra;
    }
    static bool SaidPrefix(const apptest::ChildProcess& p, const std::string& prefix) {
        for (const auto& l : p.Lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

    std::string m_dir;
};

struct ExitCase {
    const char* name;
    Env env;
    bool shown;         // the main window was shown at some point
    bool exitInstance;  // the framework's shutdown ran
};
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class ExitTest : public ProcessTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, EndsWithStatusZero) {
    const ExitCase& c = GetParam();
    apptest::ChildProcess probe(MIRELO_APP_PROBE, With(c.env));
    ASSERT_TRUE(probe.Started());
    EXPECT_EQ(probe.WaitForExit(20000), 0);
    EXPECT_EQ(probe.Said("main-shown"), c.shown);
    EXPECT_EQ(probe.Said("exit-instance"), c.exitInstance);
    // Exit handlers run on every path.
    EXPECT_TRUE(probe.Said("atexit"));
}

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

const Env kOpened{{"PROBE_SEARCH", "ok"}, {"PROBE_LINK", "1"}};

TEST_F(ProcessTest, SecondStartRestoresTheMinimisedWindowAndEndsSilently) {
    Env env = kOpened;
    env["PROBE_SHOWN"] = "minimize";
    apptest::ChildProcess first(MIRELO_APP_PROBE, With(env));
    ASSERT_TRUE(first.WaitForLine("main-minimized"));

    apptest::ChildProcess second(MIRELO_APP_PROBE, With(kOpened));
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_TRUE(second.Said("init-false"));
    EXPECT_FALSE(SaidPrefix(second, "search"));
    EXPECT_FALSE(SaidPrefix(second, "box"));
    EXPECT_TRUE(first.WaitForLine("main-restored"));
}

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
        first.Kill(SIGKILL);
    }
    apptest::ChildProcess next(MIRELO_APP_PROBE, With(kOpened));
    EXPECT_TRUE(next.WaitForLine("main-shown"));
    EXPECT_TRUE(next.Said("search channel=0 ok"));
}

}  // namespace
