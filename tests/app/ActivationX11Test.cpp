// A second start on an X11 desktop, under a private Xvfb: its launch id reaches the running
// instance, which asks for the focus with the launch's time, marks its window with the id and
// ends the launch's startup notification, all seen from another client of the same display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

// The number after _TIME is the launch's time, which the test expects back as 4242 in the
// activation request.
constexpr char kLaunchId[] = "launcher-7-host-mirelo-0_TIME4242";

// Xvfb on a display number it picks itself, so that parallel runs never meet.
class PrivateXvfb {
public:
    // Starts the server and reads the display number it reports on descriptor 3. If any step
    // fails, m_display stays empty and the test is skipped.
    PrivateXvfb() {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
        // Above 3, so that putting the write end at 3 in the child never closes either end.
        const int fds[2] = {fcntl(pipeFds[0], F_DUPFD_CLOEXEC, 10), fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 10)};
        close(pipeFds[0]);
        close(pipeFds[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy at 3 is made without close-on-exec, so it is the one pipe end the server
        // inherits.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        // posix_spawn wants writable argument strings, so they are held here and must outlive the
        // call.
        std::string args[] = {MIRELO_XVFB, "-displayfd", "3", "-nolisten",
                              "tcp",       "-screen",    "0", "640x480x24"};
        char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                        args[5].data(), args[6].data(), args[7].data(), nullptr};
        if (posix_spawn(&m_pid, MIRELO_XVFB, &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end still open, a server that died early would never show as end
        // of file below.
        close(fds[1]);
        // The number comes byte by byte up to the line break, with at most 10 s of waiting for
        // each byte; "99" and a break give display ":99".
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (m_pid > 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) m_display = ":" + number;
    }
    ~PrivateXvfb() {
        // Needed before kill: a pid of -1 would signal every process this user may signal.
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid{-1};
    std::string m_display;
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // The 0 asks the server to create the atom if no client has used the name yet, so the test may
    // ask before any program has started.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::string StringProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    // The length counts 32-bit units, so up to 4096 bytes are read. A property that is not set
    // gives an empty string.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string value;
    if (reply != nullptr)
        value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

TEST(ActivationX11, TheSecondStartsLaunchIdIsUsedAndItsNotificationEnded) {
    PrivateXvfb xvfb;
    if (xvfb.Display().empty()) GTEST_SKIP() << "Xvfb did not start";
    xcb_connection_t* c = xcb_connect(xvfb.Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The messages go to the root window, and the server passes them on only to clients that
    // selected a mask they were sent with: startup messages use property change, activation
    // requests the substructure masks.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t active = Atom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t begin = Atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(c, "_NET_STARTUP_INFO");
    xcb_flush(c);

    struct Case {
        const char* name;
        const char* mode;   // PROBE_MODE of the running instance
        const char* ready;  // its line once it is up
        bool raised;        // it has a window to raise, and so ends the notification itself
    };
    const Case cases[] = {
        {"a window to raise", "", "main-shown", true},
        {"nothing to raise: the second start ends it", "lock-only", "listening", false},
    };
    for (const Case& k : cases) {
        // Declared before both processes, so it outlives them; a new one for each case keeps the
        // instances of two cases apart.
        const TempDir dir("mirelo-x11");
        std::map<std::string, std::string> env{{"QT_QPA_PLATFORM", "xcb"},
                                               {"DISPLAY", xvfb.Display()},
                                               {"WAYLAND_DISPLAY", ""},
                                               {"XDG_RUNTIME_DIR", dir.path()},
                                               {"LSAN_OPTIONS", "suppressions=" MIRELO_LSAN_SUPP},
                                               {"PROBE_SEARCH", "ok"},
                                               {"PROBE_LINK", "1"},
                                               {"PROBE_MODE", k.mode}};
        // The keyboard library of Qt's X11 plugin hands strndup a string without a NUL within its
        // bound, which strict string checking reports although nothing is read past the bound.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Added at the end because a later option overrides an earlier one, while whatever the
        // caller has set stays in force.
        env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":strict_string_checks=0";
        apptest::ChildProcess first(MIRELO_APP_PROBE, env);
        // The second start must not come before this line, or it might find no running instance.
        ASSERT_TRUE(first.WaitForLine(k.ready, 20000)) << k.name;

        env["PROBE_MODE"] = "";
        // Set after the first process was started, so that only the second one is given the launch
        // id here.
        env["DESKTOP_STARTUP_ID"] = kLaunchId;
        apptest::ChildProcess second(MIRELO_APP_PROBE, env);
        // WaitForExit reads the output to its end, so Said below looks at everything the process
        // printed.
        EXPECT_EQ(second.WaitForExit(20000), 0) << k.name;
        EXPECT_TRUE(second.Said("init-false")) << k.name;

        std::optional<xcb_window_t> activated;
        std::string startupText;
        bool startupDone = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // With a window to raise, the two messages may come in either order and both are waited
        // for; otherwise the finished text ends the loop.
        while ((!startupDone || (k.raised && !activated)) && std::chrono::steady_clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(c);
            if (event == nullptr) {
                // The poll does not block, so the short sleep keeps the loop from spinning while
                // the deadline is still checked.
                usleep(10000);
                continue;
            }
            // The top bit marks an event sent by another client: a client message then arrives as
            // 161, and masking gives its type 33.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // The first word is 1 when an ordinary application asks, the second is the time it
                // gives for the request.
                if (m->type == active && m->data.data32[0] == 1 && m->data.data32[1] == 4242)
                    activated = m->window;
                // A client message carries 20 bytes, so a longer text comes in pieces: the first
                // has the begin type, the others the plain one. Pieces without a beginning are
                // ignored.
                if ((m->type == begin && startupText.empty()) || (m->type == more && !startupText.empty())) {
                    const auto* bytes = reinterpret_cast<const char*>(m->data.data8);
                    const std::size_t n = strnlen(bytes, 20);
                    startupText.append(bytes, n);
                    // A NUL within the piece ends the text. The expected one has 11 + 33 = 44
                    // bytes, so it comes as 20, 20 and 4; a text of exactly 40 would end with an
                    // empty third piece.
                    startupDone = n < 20;
                }
            }
            // xcb hands over each event as allocated memory that the caller must free.
            std::free(event);
        }
        EXPECT_TRUE(startupDone) << k.name;
        EXPECT_EQ(startupText, std::string("remove: ID=") + kLaunchId) << k.name;
        EXPECT_EQ(activated.has_value(), k.raised) << k.name << ": activation with the launch's time";
        if (activated) {
            // The first process still runs here, so its window can be asked; it is killed at the
            // end of the loop body.
            EXPECT_EQ(StringProperty(c, *activated, Atom(c, "_NET_STARTUP_ID")), kLaunchId);
        }
    }

    xcb_disconnect(c);
}

}  // namespace
