#pragma once
// Message boxes for widget tests: every request is recorded and answered from a script. A
// scripted box pumps the event loop while it is "open", as a real one does, so that a notification
// arriving meanwhile is handled inside it. Header-only; link framework_ui.
#include <QCoreApplication>
#include <QEventLoop>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/Cp932.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "tests/support/LoopWait.h"

class ScriptedBoxes {
public:
    struct Shown {
        MessageBoxRequest request;
        std::string textUtf8;
        std::string captionUtf8;
        int answer{0};
        bool timedOut{false};  // the awaited condition did not come true in time
    };

    ScriptedBoxes() {
        AfxSetMessageBoxPresenter([this](const MessageBoxRequest& r) { return Present(r); });
    }
    ~ScriptedBoxes() { AfxSetMessageBoxPresenter({}); }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

    // The next box answers `result` after one turn of the event loop.
    ScriptedBoxes& Answer(int result) { return AnswerAfter(result, {}, {}); }

    // The next box runs whileOpen, then pumps events until `until` holds (at most timeoutMs), then
    // answers. Without a condition it pumps once.
    ScriptedBoxes& AnswerAfter(int result, std::function<void()> whileOpen, std::function<bool()> until,
                               int timeoutMs = 5000) {
        m_script.push_back({result, std::move(whileOpen), std::move(until), timeoutMs});
        return *this;
    }

    const std::vector<Shown>& shown() const { return m_shown; }
    std::size_t count() const { return m_shown.size(); }
    // The texts of the boxes shown so far, as UTF-8.
    std::vector<std::string> texts() const {
        std::vector<std::string> texts;
        for (const Shown& shown : m_shown) texts.push_back(shown.textUtf8);
        return texts;
    }
    const Shown& at(std::size_t i) const { return m_shown.at(i); }
    bool scriptUsedUp() const { return m_script.empty(); }

    // Answer when the script has run out: what Esc (or the safe button) would give.
    static int Fallback(UINT type) {
        switch (type & MB_TYPEMASK) {
            case MB_OKCANCEL:
            case MB_YESNOCANCEL:
            case MB_RETRYCANCEL:
                return IDCANCEL;
            case MB_YESNO:
                return IDNO;
            case MB_ABORTRETRYIGNORE:
                return IDABORT;
            default:
                return IDOK;
        }
    }

private:
    struct Step {
        int result;
        std::function<void()> whileOpen;
        std::function<bool()> until;
        int timeoutMs;
    };

    int Present(const MessageBoxRequest& request) {
        const std::size_t index = m_shown.size();
        m_shown.push_back(
            {request, cp932::ToUtf8(request.text.view()), cp932::ToUtf8(request.caption.view())});
        Step step{Fallback(request.type), {}, {}, 0};
        if (!m_script.empty()) {
            step = std::move(m_script.front());
            m_script.pop_front();
        }
        if (step.whileOpen) step.whileOpen();
        bool timedOut = false;
        if (step.until) {
            timedOut = !WaitUntil(step.until, step.timeoutMs);
        } else {
            QCoreApplication::processEvents();
        }
        // Nested boxes may have added records meanwhile: address this one by index.
        m_shown[index].answer = step.result;
        m_shown[index].timedOut = timedOut;
        return step.result;
    }

    std::deque<Step> m_script;
    std::vector<Shown> m_shown;
};
