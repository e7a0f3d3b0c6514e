#pragma once
// Waiting on the event loop with a deadline, and what the scripted boxes showed.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ScriptedBoxes.h"

namespace apptest {

// Runs the event loop until cond holds or timeoutMs passes; the result is cond's last answer.
inline bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets queued calls run (a close, a deferred delete) without waiting for anything in particular.
inline void Drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The texts of the boxes shown so far, as UTF-8.
inline std::vector<std::string> Texts(const ScriptedBoxes& boxes) {
    std::vector<std::string> texts;
    for (const auto& shown : boxes.shown()) texts.push_back(shown.textUtf8);
    return texts;
}

}  // namespace apptest
