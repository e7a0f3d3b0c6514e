// Starts programs under an X server, side by side and interleaved, and measures for each run the
// time from exec to its main window being mapped (seen on the root window, the same way for every
// program) and the peak resident set (VmHWM) once the program has settled after that.
//   startup_bench RUNS SETTLE_MS NAME[=WINDOW] COMMAND [NAME[=WINDOW] COMMAND ...]
// The first program is held to the goal against the one named baseline-ja (a bare window in the
// same Japanese font): medians of time and peak memory at most 1.0x, with a 5% noise margin; the
// exit status is 1 when a goal is missed.
// COMMAND is split on blanks. WINDOW, when given, is the main window's exact title or class: a
// program whose first window is some other box is timed at the window a user came for.
// Programs that print "mirelo-shown <ns>" on stderr also get their own exposure time reported.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/PassMark.h"

extern char** environ;

namespace {

long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// A field of /proc/<pid>/status in KiB, -1 if absent.
long StatusKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
    return -1;
}

struct Sample {
    double mappedMs{-1};
    double exposedMs{-1};  // the program's own report, if any
    double peakMiB{-1};    // VmHWM: everything resident, shared libraries and fonts included
    double anonMiB{-1};    // RssAnon: the process's own memory
};

struct Program {
    std::string name;
    std::string window;  // empty: the first top-level window
    std::vector<std::string> argv;
    std::vector<Sample> samples;
};

// Whether a mapped window is the one sought: its title or its class is the pattern.
bool IsWanted(Display* display, Window w, const std::string& pattern) {
    if (pattern.empty()) return true;
    bool found = false;
    char* name = nullptr;
    if (XFetchName(display, w, &name) != 0 && name != nullptr) {
        found = pattern == name;
        XFree(name);
    }
    XClassHint hint{};
    if (!found && XGetClassHint(display, w, &hint) != 0)
        found = hint.res_class != nullptr && pattern == hint.res_class;
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return found;
}

// One run: exec, wait for the main window to be mapped, settle, read the peak, kill.
Sample RunOnce(Display* display, const Program& program, int settleMs) {
    Sample sample;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);  // drop what earlier runs left

    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0) return sample;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, STDOUT_FILENO);
    std::vector<char*> argv;
    std::vector<std::string> args = program.argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const long long start = NowNs();
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(errPipe[1]);
    close(devnull);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(rc));
        close(errPipe[0]);
        return sample;
    }

    std::string err;
    const long long deadline = start + 20'000'000'000LL;
    long long settleUntil = -1;
    for (;;) {
        const long long now = NowNs();
        if (now > deadline || (settleUntil > 0 && now >= settleUntil)) break;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect &&
                sample.mappedMs < 0 && IsWanted(display, event.xmap.window, program.window)) {
                sample.mappedMs = static_cast<double>(NowNs() - start) / 1e6;
                settleUntil = NowNs() + static_cast<long long>(settleMs) * 1'000'000LL;
            }
        }
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        const long long until = settleUntil > 0 ? std::min(settleUntil, deadline) : deadline;
        const int waitMs = static_cast<int>(std::max(1LL, (until - NowNs()) / 1'000'000LL));
        poll(fds, errPipe[0] >= 0 ? 2 : 1, std::min(waitMs, 50));
        if (errPipe[0] >= 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buf[4096];
            const ssize_t n = read(errPipe[0], buf, sizeof buf);
            if (n > 0) {
                err.append(buf, static_cast<std::size_t>(n));
            } else {
                close(errPipe[0]);
                errPipe[0] = -1;
            }
        }
    }
    const long hwm = StatusKiB(pid, "VmHWM:");
    if (hwm > 0) sample.peakMiB = static_cast<double>(hwm) / 1024.0;
    const long anon = StatusKiB(pid, "RssAnon:");
    if (anon > 0) sample.anonMiB = static_cast<double>(anon) / 1024.0;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (errPipe[0] >= 0) close(errPipe[0]);
    if (const auto at = err.find("mirelo-shown "); at != std::string::npos)
        sample.exposedMs = static_cast<double>(std::atoll(err.c_str() + at + 13) - start) / 1e6;
    return sample;
}

using passmark::Spread;

// Over the runs that produced the figure (a negative value is a run without it); all -1 if none did.
Spread SpreadOf(std::vector<double> values) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
    if (values.empty()) return {-1, -1, -1};
    return passmark::SpreadOf(std::move(values));
}

std::string Cell(const Spread& s) {
    if (s.median < 0) return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f / %.1f / %.1f", s.min, s.median, s.max);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || (argc - 3) % 2 != 0) {
        std::fprintf(stderr, "usage: %s RUNS SETTLE_MS NAME COMMAND [NAME COMMAND ...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int settleMs = std::atoi(argv[2]);
    std::vector<Program> programs;
    for (int i = 3; i + 1 < argc; i += 2) {
        Program p;
        p.name = argv[i];
        if (const auto eq = p.name.find('='); eq != std::string::npos) {
            p.window = p.name.substr(eq + 1);
            p.name.resize(eq);
        }
        std::istringstream words(argv[i + 1]);
        for (std::string w; words >> w;) p.argv.push_back(w);
        programs.push_back(p);
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    // One warm-up run each (font and shader caches), not counted; then the programs take turns.
    for (auto& p : programs) RunOnce(display, p, settleMs);
    for (int r = 0; r < runs; ++r)
        for (auto& p : programs) p.samples.push_back(RunOnce(display, p, settleMs));

    std::printf("%-12s %5s  %-24s %-24s %-24s %-24s\n", "program", "runs", "mapped ms", "exposed ms",
                "peak RSS MiB", "anon MiB");
    std::vector<double> times;
    std::vector<double> peaks;
    for (const auto& p : programs) {
        std::vector<double> mapped, exposed, peak, anon;
        std::size_t missed = 0;
        for (const auto& s : p.samples) {
            mapped.push_back(s.mappedMs);
            exposed.push_back(s.exposedMs);
            peak.push_back(s.peakMiB);
            anon.push_back(s.anonMiB);
            if (s.mappedMs < 0) ++missed;
        }
        const Spread m = SpreadOf(mapped), pk = SpreadOf(peak);
        times.push_back(m.median);
        peaks.push_back(pk.median);
        std::printf("%-12s %5zu  %-24s %-24s %-24s %-24s\n", p.name.c_str(), p.samples.size() - missed,
                    Cell(m).c_str(), Cell(SpreadOf(exposed)).c_str(), Cell(pk).c_str(),
                    Cell(SpreadOf(anon)).c_str());
        if (missed > 0)
            std::printf("%-12s %zu runs never mapped %s\n", "", missed,
                        p.window.empty() ? "a window" : ("\"" + p.window + "\"").c_str());
    }
    std::printf(
        "(min / median / max over interleaved runs; mapped = the main window mapped, seen on the root "
        "window)\n");
    bool met = true;
    constexpr passmark::Goal kGoal{1.0, passmark::Better::Lower, 0.05};
    for (std::size_t i = 1; i < programs.size(); ++i) {
        if (times[0] <= 0 || times[i] <= 0 || peaks[0] <= 0 || peaks[i] <= 0) continue;
        const double time = times[0] / times[i];
        const double peak = peaks[0] / peaks[i];
        std::printf("%s / %s (medians): time %.2fx, peak RSS %.2fx", programs[0].name.c_str(),
                    programs[i].name.c_str(), time, peak);
        if (programs[i].name == "baseline-ja") {
            const bool ok = kGoal.MetBy(time) && kGoal.MetBy(peak);
            std::printf(" (goal <= 1.0x each, noise margin 5%%): %s", ok ? "met" : "missed");
            met &= ok;
        }
        std::printf("\n");
    }
    XCloseDisplay(display);
    return met ? 0 : 1;
}
