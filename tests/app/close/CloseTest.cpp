// A close request while the program is busy: held during a blocking call, refused under a box,
// and asked about once, from the main loop. Each case ends either with the loop's clean end
// (status 0, the relay got the leave notice) or with the chat still working.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CMireloApp.h"
#include "app/CMireloDoc.h"
#include "chat/CChatSocket.h"
#include "framework/core/Cp932.h"
#include "framework/ui/documents/CDocTemplate.h"
#include "net/CSocket.h"
#include "search/CPartnerSearchDlg.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/ChatFixture.h"
#include "tests/support/LoopWait.h"
#include "tests/support/Loopback.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/ScriptedBoxes.h"
#include "ui/CMainFrame.h"
#include "ui/CMireloView.h"
#include "ui/CSendView.h"

namespace {

const std::string kQuestion = "接続を終了しますか？";
constexpr int kLoopGuardMs = 60000;

// Steps run in turn from the program's own loop: each waits for its condition, then acts.
class Scenario {
public:
    Scenario& Then(std::function<bool()> when, std::function<void()> act = {}) {
        m_steps.push_back({std::move(when), std::move(act)});
        return *this;
    }
    Scenario& Do(std::function<void()> act) {
        return Then([] { return true; }, std::move(act));
    }
    void Start() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_next >= m_steps.size()) return;
            Step& step = m_steps[m_next];
            if (!step.when()) return;
            ++m_next;
            if (step.act) step.act();
        });
        m_timer.start(5);
    }
    std::size_t done() const { return m_next; }
    std::size_t size() const { return m_steps.size(); }

private:
    struct Step {
        std::function<bool()> when;
        std::function<void()> act;
    };
    std::vector<Step> m_steps;
    std::size_t m_next{0};
    QTimer m_timer;
};

struct Answer {
    const char* name;
    int answer;
};
using testsupport::PrintTo;

// The program started with a chat open on a relay at the listener; the test drives it from the
// program's own loop (m_app->Run) with a Scenario.
class ProgramLoop : public MainWindowFixture {
protected:
    ProgramLoop() : MainWindowFixture({MainWindowHost::Start::Program, "abc"}) {}

    // Accelerators reach only the active window, which it becomes some turns after it is shown.
    bool Active() const { return QApplication::activeWindow() == Frame()->GetWidget(); }
    bool LogHas(const char* utf8) const {
        CString text;
        static_cast<CMireloView*>(Frame()->m_wndSplitter.GetPane(0, 0))->GetWindowText(text);
        return cp932::ToUtf8(text.view()).find(utf8) != std::string::npos;
    }

    // Takes what the client has sent so far; true once `done` holds.
    bool Pull(const std::function<bool()>& done) {
        while (!done()) {
            pollfd p{m_relay.get(), POLLIN, 0};
            if (::poll(&p, 1, 0) != 1) return false;
            char buf[4096];
            const ssize_t n = ::recv(m_relay.get(), buf, sizeof buf, 0);
            if (n <= 0) return done();
            m_fromClient.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    bool ReadUntil(const std::function<bool()>& done) {
        return WaitUntil([&] { return Pull(done); }, 5000);
    }
    bool Sent(const std::string& bytes) const { return m_fromClient.find(bytes) != std::string::npos; }

    // The next close question: its answer, and what held while it was open. Yes also lets the
    // relay take the leave notice and close its side while the client drains.
    void Question(int answer, std::function<void()> whileOpen = {}, std::function<bool()> until = {}) {
        m_boxes.AnswerAfter(
            answer,
            [this, answer, whileOpen] {
                m_blockingAtQuestion.push_back(CSocket::IsBlocking());
                if (whileOpen) whileOpen();
                if (answer == IDYES) ArmRelayEnd();
            },
            std::move(until));
    }
    bool Answered(std::size_t n) const { return m_boxes.count() == n && m_boxes.at(n - 1).answer != 0; }
    void ArmRelayEnd() {
        m_relayEnd = std::make_unique<chattest::WhileBlocked>([this] {
            m_fromClient += nettest::ReadToEnd(m_relay, 2000);
            m_relay.reset();
        });
    }

    // After a No: the window takes input again, and the chat carries lines both ways. Then the
    // user leaves with the close box and Yes.
    void ChatStillWorks(Scenario& s) {
        s.Do([&] {
             EXPECT_TRUE(Frame()->IsWindowEnabled());
             EXPECT_EQ(QApplication::focusWidget(), Input()) << "the input pane has the focus again";
             nettest::Write(m_relay, chattest::RelayRecord({"still here"}));
         })
            .Then([&] { return LogHas("still here"); }, [&] { Doc()->SendChatLine("me too"); })
            .Then([&] { return Pull([&] { return Sent("abc: me too"); }); },
                  [&] {
                      Question(IDYES);
                      Frame()->GetWidget()->close();
                  });
    }

    int RunProgram(Scenario& s) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(kLoopGuardMs);
        s.Start();
        return m_app->Run();
    }
    // The loop's clean end after `questions` close questions, none of them asked inside a
    // blocking call; the relay got the leave notice.
    void ExpectEnded(int status, const Scenario& s, std::size_t questions) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(s.done(), s.size()) << "the scenario did not run to its end";
        ASSERT_EQ(m_boxes.count(), questions);
        for (std::size_t i = 0; i < questions; ++i) EXPECT_EQ(m_boxes.at(i).textUtf8, kQuestion);
        EXPECT_EQ(m_blockingAtQuestion, std::vector<bool>(questions, false));
        EXPECT_EQ(m_app->m_pMainWnd, nullptr);
        EXPECT_EQ(Template()->GetOnlyDocument(), nullptr);
        // The leave notice: closing flag, a body of 0x17 bytes that begins with the handle.
        EXPECT_TRUE(Sent(std::string("\x01\x00\x17", 3) + "abc")) << "no leave notice";
    }

    std::string m_fromClient;
    std::unique_ptr<chattest::WhileBlocked> m_relayEnd;
    std::vector<bool> m_blockingAtQuestion;
};

class CloseWhileBusy : public ProgramLoop, public ::testing::WithParamInterface<Answer> {
protected:
    int answer() const { return GetParam().answer; }
    // One question for the case, then, after a No, the chat goes on and the user leaves.
    void Conclude(Scenario& s) {
        s.Then([&] { return Answered(1); });
        if (answer() == IDNO) ChatStillWorks(s);
    }
    std::size_t Questions() const { return answer() == IDYES ? 1 : 2; }
};

// Held-back input comes in one batch: the close box, then Ctrl+N. The close is asked about; the
// command behind it opens no second question.
TEST_P(CloseWhileBusy, CloseAndCtrlNInOneBatch) {
    Question(answer());
    Scenario s;
    s.Then([&] { return Active(); },
           [&] {
               Frame()->GetWidget()->close();
               QTest::keyClick(Input(), Qt::Key_N, Qt::ControlModifier);
           });
    Conclude(s);
    ExpectEnded(RunProgram(s), s, Questions());
}

// A close that arrives while a receive waits for the last 3 bytes of a record is held: the record
// is read and shown first, and the question comes from the main loop.
TEST_P(CloseWhileBusy, CloseDuringABlockingReceive) {
    const std::string record = chattest::RelayRecord({"late line"});
    bool shownBeforeQuestion = false;
    Question(answer(), [&] { shownBeforeQuestion = LogHas("late line") && Doc()->m_pArchiveIn != nullptr; });
    std::unique_ptr<chattest::WhileBlocked> closer;
    Scenario s;
    s.Do([&] {
        closer = std::make_unique<chattest::WhileBlocked>([&] {
            Frame()->GetWidget()->close();
            QTimer::singleShot(200, [&] { nettest::Write(m_relay, record.substr(record.size() - 3)); });
        });
        nettest::Write(m_relay, record.substr(0, record.size() - 3));
    });
    Conclude(s);
    ExpectEnded(RunProgram(s), s, Questions());
    EXPECT_TRUE(shownBeforeQuestion);
}

// A close while the close question is open is refused: the window is disabled under the box.
TEST_P(CloseWhileBusy, CloseWhileTheQuestionIsOpen) {
    bool disabledUnderBox = false;
    int turns = 0;
    Question(
        answer(),
        [&] {
            disabledUnderBox = !Frame()->IsWindowEnabled();
            Frame()->GetWidget()->close();
            QTest::keyClick(Input(), Qt::Key_N, Qt::ControlModifier);
        },
        [&] { return ++turns > 10; });
    Scenario s;
    s.Do([&] { Frame()->GetWidget()->close(); });
    Conclude(s);
    ExpectEnded(RunProgram(s), s, Questions());
    EXPECT_TRUE(disabledUnderBox);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseWhileBusy, ::testing::Values(Answer{"Yes", IDYES}, Answer{"No", IDNO}),
                         [](const auto& p) { return std::string(p.param.name); });

// The same key alone does ask: the cases above are not passed by a key that never arrives.
TEST_F(ProgramLoop, CtrlNAloneAsksTheQuestion) {
    Question(IDNO);
    Scenario s;
    s.Then([&] { return Active(); }, [&] { QTest::keyClick(Input(), Qt::Key_N, Qt::ControlModifier); })
        .Then([&] { return Answered(1); });
    ChatStillWorks(s);
    ExpectEnded(RunProgram(s), s, 2);
}

}  // namespace
