#include "framework/ui/app/SessionSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "framework/core/BlockingCall.h"

namespace sessionsignals {
namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// Written by the handler, read by the loop; never closed (the process ends with them).
int g_pipe[2]{-1, -1};
// The signals given our handler; one ignored by whoever started us (nohup) stays ignored.
std::array<bool, kSignals.size()> g_watched{};

void RestoreDefaults() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (g_watched[i]) sigaction(kSignals[i], &action, nullptr);
}

// Async-signal-safe calls only: sigaction and write.
void OnSignal(int sig) {
    const int saved = errno;
    RestoreDefaults();
    const auto byte = static_cast<unsigned char>(sig);
    // A full pipe already carries a byte: the loop learns of the signal either way.
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

SignalEnd g_onSignal{nullptr};

// A blocking call's wait lets posted calls and this notification through: the end waits for the
// call to return, as a held close does, and then runs from the loop, never inside the
// dispatcher's own hook.
void Arrive() {
    if (!AfxBlockingCallActive()) {
        if (g_onSignal != nullptr) g_onSignal();
        return;
    }
    auto* hook = new QObject(QCoreApplication::instance());
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, hook,
                     [hook] {
                         if (AfxBlockingCallActive()) return;
                         hook->deleteLater();
                         QObject::disconnect(QAbstractEventDispatcher::instance(), nullptr, hook, nullptr);
                         QMetaObject::invokeMethod(
                             QCoreApplication::instance(), [] { Arrive(); }, Qt::QueuedConnection);
                     });
}

}  // namespace

bool Watch(SignalEnd onSignal) {
    if (g_pipe[0] != -1) return false;
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    // Parented to the application: it lives as long as there are loops to run it.
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    g_onSignal = onSignal;
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        // The end may run loops of its own (a drain); it must not start twice.
        notifier->setEnabled(false);
        Arrive();
    });

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (const int sig : kSignals) sigaddset(&action.sa_mask, sig);
    // Interrupted calls resume: the program's reads and waits need not know of the signal.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction old {};
        if (sigaction(kSignals[i], nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        g_watched[i] = true;
        sigaction(kSignals[i], &action, nullptr);
    }
    return true;
}

}  // namespace sessionsignals
