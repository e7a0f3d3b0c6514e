// The program's start-up, driver and main frame in one process, with the partner search and the
// relay link replaced by scripted steps and the boxes answered from a script. The outcomes that
// end the process are in ProcessTest.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/CMireloApp.h"
#include "app/CMireloDoc.h"
#include "framework/ui/desktop/InstanceChannel.h"
#include "framework/ui/documents/CDocTemplate.h"
#include "search/CPartnerSearchDlg.h"
#include "tests/support/CStringPrinter.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/LoopWait.h"
#include "tests/support/ScriptedBoxes.h"
#include "tests/support/TempDir.h"
#include "ui/CMainFrame.h"
#include "ui/CMireloView.h"
#include "ui/CSendView.h"

using Strings = std::vector<std::string>;

namespace {

// Asked by closing the window and by File > Change alike, and asked even while no link is open.
constexpr const char* kQuestion = "接続を終了しますか？";
// Follows a link that did not open. Yes runs the search again; No gives up, which fails the start
// but leaves an already running window in place.
constexpr const char* kOtherServer = "別のサーバーに接続しますか？";

// What one run of the search dialog saw, and what the scripted user did.
struct SearchRun {
    std::string serverAddr;
    int channel{-1};
    std::string handle;
    UINT portBase{0};
};

// The scripted steps run inside InitInstance or a File > Change command, so a test fills the
// answer queues first and reads the recorded calls afterwards. Each call takes one answer from the
// front of its queue; an empty queue gives IDCANCEL for a search and FALSE for a link.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<CMireloApp>();
        m_app->m_driverSteps.runSearch = [this](CPartnerSearchDlg& dlg) {
            // Recorded before the script writes to the dialog, so a repeated search shows what the
            // previous run left behind: the handle in a second entry is the "abc" set in the
            // first.
            m_runs.push_back({std::string(dlg.m_strServerAddr), dlg.m_nChannelNo,
                              std::string(dlg.m_strHandleName), dlg.m_nPortBase});
            m_hiddenFrameDuringSearch.push_back(HiddenMarkedFrameExists());
            // An unscripted search cancels and leaves the dialog's fields untouched.
            if (m_searchAnswers.empty()) return IDCANCEL;
            const int answer = m_searchAnswers.front();
            m_searchAnswers.erase(m_searchAnswers.begin());
            dlg.m_strHandleName = "abc";
            dlg.m_strRelayAddr = "127.0.0.1";
            return answer;
        };
        m_app->m_driverSteps.openLink = [this](CMireloDoc& doc, const char* handle, const char* addr,
                                               int channel) {
            m_links.push_back(std::string(handle) + "@" + addr + ":" + std::to_string(channel));
            // Read from the document rather than from an argument, which shows that the port base
            // was set there before the link opens.
            m_linkPortBases.push_back(doc.m_nPortBase);
            if (m_linkAnswers.empty()) return FALSE;
            const BOOL answer = m_linkAnswers.front();
            m_linkAnswers.erase(m_linkAnswers.begin());
            return answer;
        };
        char arg0[] = "mirelo";
        m_argv[0] = arg0;
        m_app->m_argc = 1;
        m_app->m_argv = m_argv;
    }
    void TearDown() override {
        // Must go before the local script below is built, because the end of the old one brings
        // back the real boxes.
        m_boxes.reset();
        if (m_app != nullptr) {
            // Nothing that is still open may show a real box.
            ScriptedBoxes boxes;
            m_app->ShutDown();
            m_app.reset();
        }
        Drain();
    }

    // Looks for a main window that exists but is not shown and carries the application's name as a
    // property with value 1. A main window without a CWnd behind it is passed over.
    static bool HiddenMarkedFrameExists() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(w) != nullptr && !w->isVisible()) {
                CWnd* wnd = CWnd::FromWidget(w);
                if (wnd != nullptr && wnd->GetProp(AfxGetAppName()) == 1) return true;
            }
        return false;
    }

    // The old script goes first: its end restores the real boxes.
    void Boxes(std::deque<int> answers) {
        // Assignment alone would build the new script before destroying the old one, whose end
        // would then undo the new one.
        m_boxes.reset();
        m_boxes = std::make_unique<ScriptedBoxes>();
        // Answers are used in the order given. Counts and texts belong to the script object, so
        // they start from zero after each call here.
        for (int answer : answers) m_boxes->Answer(answer);
    }
    CSingleDocTemplate* Template() const {
        return static_cast<CSingleDocTemplate*>(m_app->GetFirstDocTemplate());
    }
    // Null until a start has made the frame, and null again after a failed start, so the helpers
    // below that go through it need an open window.
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(Template()->GetOnlyFrame()); }
    CMireloDoc* Doc() const { return static_cast<CMireloDoc*>(Template()->GetOnlyDocument()); }
    // Row 0 of the splitter is the log and row 1 the input line. The casts are unchecked, so a
    // change in the pane order must be made here too.
    CMireloView* Log() const { return static_cast<CMireloView*>(Frame()->m_wndSplitter.GetPane(0, 0)); }
    CSendView* Input() const { return static_cast<CSendView*>(Frame()->m_wndSplitter.GetPane(1, 0)); }
    CString LogText() const {
        CString text;
        Log()->GetWindowText(text);
        return text;
    }

    // Starts as the first instance with the chat opened at once.
    void StartOpened() {
        m_searchAnswers = {IDOK};
        m_linkAnswers = {TRUE};
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_NE(Frame(), nullptr);
        // Forgets the start's own search and link, so that a later count covers just what the test
        // does next. The hidden-frame record is kept, since a test reads it after the start.
        m_runs.clear();
        m_links.clear();
        m_linkPortBases.clear();
    }

    // As a fixture member it is in place before SetUp creates the application and outlasts the
    // shutdown in TearDown.
    PrivateRuntimeDir m_runtime{"mirelo-app"};
    char* m_argv[2]{nullptr, nullptr};
    std::unique_ptr<CMireloApp> m_app;
    std::unique_ptr<ScriptedBoxes> m_boxes;
    std::vector<int> m_searchAnswers;
    std::vector<BOOL> m_linkAnswers;
    std::vector<SearchRun> m_runs;
    std::vector<bool> m_hiddenFrameDuringSearch;
    std::vector<std::string> m_links;
    std::vector<UINT> m_linkPortBases;
};

TEST_F(ProgramTest, OpenedAtStartShowsTheMainWindowWithTheInputLineFocused) {
    Boxes({});
    StartOpened();

    // One entry means one search, and true means that the marked frame already existed, still
    // hidden, while the search ran.
    EXPECT_EQ(m_hiddenFrameDuringSearch, std::vector<bool>{true});
    EXPECT_EQ(m_app->m_pMainWnd, Frame());
    EXPECT_TRUE(Frame()->GetWidget()->isVisible());
    CString caption;
    Frame()->GetWindowText(caption);
    EXPECT_EQ(caption, CString("Untitled - mirelo"));
    EXPECT_EQ(Frame()->GetProp("mirelo"), 1);
    EXPECT_EQ(Frame()->GetActiveView(), Input());
    // Focus arrives through the event loop after the window is shown, so it is waited for.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Input()->GetWidget(); }));
    EXPECT_EQ(m_boxes->count(), 0u);
}

TEST_F(ProgramTest, SearchGetsTheDefaultServerAndChannelZeroThenTheLinkChannelOne) {
    Boxes({});
    m_searchAnswers = {IDOK};
    m_linkAnswers = {TRUE};
    ASSERT_TRUE(m_app->InitInstance());
    ASSERT_EQ(m_runs.size(), 1u);
    EXPECT_EQ(m_runs[0].serverAddr, MIRELO_SERVER_ADDR);
    EXPECT_EQ(m_runs[0].channel, 0);
    EXPECT_EQ(m_links, Strings{"abc@127.0.0.1:1"});
    // The protocol's ports, 700 + channel, for the server and the relay alike.
    EXPECT_EQ(m_runs[0].portBase, 700u);
    EXPECT_EQ(m_linkPortBases, std::vector<UINT>{700u});
}

TEST_F(ProgramTest, TheApplicationsPortBaseReachesTheSearchAndTheLink) {
    Boxes({});
    // Has to be set before InitInstance, since both the search and the link run within that call.
    m_app->m_nPortBase = 7000;
    m_searchAnswers = {IDOK};
    m_linkAnswers = {TRUE};
    ASSERT_TRUE(m_app->InitInstance());
    ASSERT_EQ(m_runs.size(), 1u);
    EXPECT_EQ(m_runs[0].portBase, 7000u);
    EXPECT_EQ(m_linkPortBases, std::vector<UINT>{7000u});
}

TEST_F(ProgramTest, NoToAnotherServerAtStartDestroysTheHiddenFrameAndFailsTheStart) {
    Boxes({IDNO});
    m_searchAnswers = {IDOK};
    m_linkAnswers = {FALSE};
    EXPECT_FALSE(m_app->InitInstance());

    ASSERT_EQ(m_boxes->texts(), Strings{kOtherServer});
    EXPECT_EQ(m_boxes->at(0).request.type, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    EXPECT_EQ(Template()->GetOnlyDocument(), nullptr);
    EXPECT_EQ(Template()->GetOnlyFrame(), nullptr);
    // The top-level list includes hidden windows, so this proves that the frame was destroyed and
    // not merely left unshown.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<QMainWindow*>(w), nullptr);
}

TEST_F(ProgramTest, YesToAnotherServerShowsTheSameDialogAgainOnChannelOne) {
    Boxes({IDYES});
    m_searchAnswers = {IDOK, IDOK};
    // The first link fails and raises the question, Yes leads to the second search, and the second
    // link opens.
    m_linkAnswers = {FALSE, TRUE};
    ASSERT_TRUE(m_app->InitInstance());

    ASSERT_EQ(m_runs.size(), 2u);
    // The same object: the handle typed the first time is still in it, and the channel is 1.
    EXPECT_EQ(m_runs[1].handle, "abc");
    EXPECT_EQ(m_runs[1].channel, 1);
    EXPECT_EQ(m_links, (Strings{"abc@127.0.0.1:1", "abc@127.0.0.1:1"}));
    EXPECT_TRUE(Frame()->GetWidget()->isVisible());
}

struct ChangeCase {
    const char* name;
    std::deque<int> boxes;  // the close question first
    // Empty where the close question is refused, because no search follows.
    std::vector<int> search;
    std::vector<BOOL> link;
    // Searches expected after the start, whose own search is not counted.
    std::size_t searches;
    // True just for a refused close question. Once it is answered Yes the log is emptied, even if
    // no new link opens.
    bool logKept;
};
using testsupport::PrintTo;

class FileChangeTest : public ProgramTest, public ::testing::WithParamInterface<ChangeCase> {};

// File > Change keeps the window and the document whatever happens; only what the log holds and
// whether a search ran differ.
TEST_P(FileChangeTest, SameWindowAndDocument) {
    const ChangeCase& c = GetParam();
    Boxes({});
    StartOpened();
    CMainFrame* frame = Frame();
    CMireloDoc* doc = Doc();
    // Gives the log some content, so that a cleared log differs from an untouched one.
    doc->ShowLine("hello");
    // A fresh script, so index 0 below is the close question.
    Boxes(c.boxes);
    m_searchAnswers = c.search;
    m_linkAnswers = c.link;

    frame->ExecuteCommand(ID_FILE_NEW);

    ASSERT_GT(m_boxes->count(), 0u);
    EXPECT_EQ(m_boxes->texts()[0], kQuestion);
    EXPECT_EQ(m_boxes->at(0).request.type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(m_runs.size(), c.searches);
    EXPECT_EQ(Frame(), frame);
    EXPECT_EQ(Doc(), doc);
    EXPECT_TRUE(frame->GetWidget()->isVisible());
    EXPECT_EQ(LogText(), c.logKept ? CString("hello\r\n") : CString(""));
    EXPECT_EQ(doc->m_pSocket, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FileChangeTest,
                         ::testing::Values(ChangeCase{"QuestionAnsweredNo", {IDNO}, {}, {}, 0, true},
                                           ChangeCase{
                                               "NoToAnotherServer", {IDYES, IDNO}, {IDOK}, {FALSE}, 1, false},
                                           ChangeCase{"Opened", {IDYES}, {IDOK}, {TRUE}, 1, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProgramTest, CloseQuestionIsAskedWithoutALinkAndNoKeepsTheWindow) {
    Boxes({});
    StartOpened();
    ASSERT_EQ(Doc()->m_pSocket, nullptr);  // the scripted link opened nothing
    Boxes({IDNO});
    Frame()->GetWidget()->close();
    Drain();
    EXPECT_EQ(m_boxes->texts(), Strings{kQuestion});
    EXPECT_TRUE(Frame()->GetWidget()->isVisible());

    Boxes({IDYES});
    // Becomes null when the widget is deleted, so the wait below sees real destruction and not
    // just hiding.
    QPointer<QWidget> window = Frame()->GetWidget();
    window->close();
    EXPECT_TRUE(WaitUntil([&] { return window == nullptr; }));
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

// The running instance's side of a second start.
TEST_F(ProgramTest, RaiseRestoresAMinimisedMainWindow) {
    Boxes({});
    StartOpened();
    QWidget* window = Frame()->GetWidget();
    window->showMinimized();
    // The minimised state may be reported some loop turns later; raising before that would test
    // nothing.
    ASSERT_TRUE(WaitUntil([&] { return window->isMinimized(); }));

    EXPECT_TRUE(AfxRaiseMarkedWindow("mirelo"));
    EXPECT_TRUE(WaitUntil([&] { return !window->isMinimized() && window->isVisible(); }));
}

TEST_F(ProgramTest, RaiseDuringTheFirstSearchKeepsTheMainWindowHiddenAndBringsTheDialog) {
    Boxes({});
    bool found = false;
    bool mainVisible = true;
    QWidget* activeAfter = nullptr;
    QWidget* dialog = nullptr;
    // Replaces the step from SetUp, so the search queue is not used here and a real modal dialog
    // runs instead.
    m_app->m_driverSteps.runSearch = [&](CPartnerSearchDlg& dlg) {
        // Inside the modal search: another window has the focus when the second start comes.
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Polls until the dialog is up. After 5 seconds it goes on regardless, with a null
            // dialog that the assertion at the end reports.
            if (QApplication::activeModalWidget() == nullptr && waited.elapsed() < 5000) return;
            // Stopped first, because the waits below run the event loop and would let this handler
            // start again inside itself.
            poll.stop();
            dialog = QApplication::activeModalWidget();
            auto* other = new QWidget;
            other->setAttribute(Qt::WA_DeleteOnClose);
            other->show();
            other->activateWindow();
            WaitUntil([&] { return QApplication::activeWindow() == other; }, 2000);
            found = AfxRaiseMarkedWindow("mirelo");
            WaitUntil([&] { return QApplication::activeWindow() == dialog; }, 2000);
            activeAfter = QApplication::activeWindow();
            // Taken after the raise: a marked frame that is still hidden means the main window was
            // not shown.
            mainVisible = HiddenMarkedFrameExists() ? false : true;
            other->close();
            dlg.EndDialog(IDCANCEL);
        });
        // Started before DoModal, which blocks; the dialog's own loop then fires the timer.
        poll.start(10);
        const int result = dlg.DoModal();
        EXPECT_EQ(result, IDCANCEL);
        dlg.m_strHandleName = "abc";
        dlg.m_strRelayAddr = "127.0.0.1";
        // Reports success although the dialog was cancelled, so that the start goes on to the
        // scripted link.
        return IDOK;
    };
    m_linkAnswers = {TRUE};
    ASSERT_TRUE(m_app->InitInstance());

    EXPECT_TRUE(found);
    EXPECT_FALSE(mainVisible);
    // Needed before the comparison, since two null pointers would also be equal. The pointer is
    // compared but not followed, as the dialog has already ended.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(activeAfter, dialog);
}

TEST_F(ProgramTest, RaiseFindsNothingWithoutTheMarker) {
    // InitInstance is not called here, so this plain window, which has no marker property, is the
    // one main window the raise could find.
    QMainWindow unmarked;
    unmarked.show();
    EXPECT_FALSE(AfxRaiseMarkedWindow("mirelo"));
}

}  // namespace
