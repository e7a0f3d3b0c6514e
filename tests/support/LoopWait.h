#pragma once
// Waiting on the event loop: a nested loop runs as the program's main loop would (timers, socket
// notifiers, deferred deletes), always with a deadline so that a broken test fails instead of hanging.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// Runs an event loop for ms milliseconds.
inline void PumpFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until cond holds or timeoutMs passes; the result is cond's last answer.
inline bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired()) return cond();
        PumpFor(5);
    }
    return true;
}

// Lets queued calls run (a close, a deferred delete) without waiting for anything in particular.
inline void Drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs `body` as a handler called from a running event loop, where the program's blocking calls
// run; returns once it has.
inline void RunInHandler(const std::function<void()>& body) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        body();
        loop.quit();
    });
    loop.exec();
}
