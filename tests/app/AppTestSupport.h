#pragma once
// Waiting on the event loop with a deadline, and message boxes answered from a script.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "framework/core/Cp932.h"
#include "framework/ui/AfxMessageBox.h"

namespace apptest {

// Runs the event loop until cond holds or timeoutMs passes; the result is cond's last answer.
inline bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets queued calls run (a close, a deferred delete) without waiting for anything in particular.
inline void Drain()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Records every box and answers from the front of the script (IDOK / IDYES when it runs out, so a
// missing answer shows up as an unexpected box in the record rather than as a hang).
class ScriptedAnswers {
public:
    explicit ScriptedAnswers(std::deque<int> answers = {}) : m_answers(std::move(answers))
    {
        AfxSetMessageBoxPresenter([this](const MessageBoxRequest& request) {
            m_shown.push_back(request);
            QCoreApplication::processEvents();
            if (m_answers.empty()) return (request.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    ~ScriptedAnswers() { AfxSetMessageBoxPresenter(nullptr); }
    ScriptedAnswers(const ScriptedAnswers&) = delete;
    ScriptedAnswers& operator=(const ScriptedAnswers&) = delete;

    void Push(int answer) { m_answers.push_back(answer); }
    const std::vector<MessageBoxRequest>& Shown() const { return m_shown; }
    // The texts shown, as UTF-8.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& r : m_shown) texts.push_back(cp932::ToUtf8(r.text.view()));
        return texts;
    }

private:
    std::deque<int> m_answers;
    std::vector<MessageBoxRequest> m_shown;
};

}  // namespace apptest
