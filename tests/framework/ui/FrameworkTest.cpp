// The framework's order of calls on the document, frame and panes, the command route, and the
// pieces around them (splitter, command line), with recording fakes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "FrameworkFakes.h"
#include "framework/core/StringTable.h"
#include "framework/ui/app/CCommandLineInfo.h"
#include "framework/ui/documents/CDocTemplate.h"
#include "framework/ui/windows/CControlBar.h"
#include "framework/ui/windows/CCreateContext.h"
#include "tests/support/CStringPrinter.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/LoopWait.h"
#include "tests/support/ScriptedBoxes.h"

using fakes::Log;
using fakes::RecDoc;
using fakes::RecFrame;
using fakes::RecView;
using Strings = std::vector<std::string>;

namespace {

constexpr UINT kResource = 128;  // the program's resource set: menu, accelerators, title "mirelo"

// Gives each test an empty log and a fresh application with one document template that makes the
// recording classes. Frame() and Doc() ask the template on every call, so they turn null once the
// objects are gone, which the tests use to see what survived.
class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakes::Reset();
        m_app = std::make_unique<fakes::RecApp>();
        // The template is handed to the application, which owns it from then on; m_template is
        // only a borrowed pointer for lookups.
        m_template = new CSingleDocTemplate(kResource, RUNTIME_CLASS(RecDoc), RUNTIME_CLASS(RecFrame),
                                            RUNTIME_CLASS(RecView));
        m_app->AddDocTemplate(m_template);
    }
    void TearDown() override {
        m_app->ShutDown();
        m_app.reset();
        Drain();
    }

    // The first document as the start makes it; the log starts empty afterwards.
    fakes::RecFrame* StartShown() {
        m_app->OnFileNew();
        auto* frame = Frame();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(frame, nullptr);
        Log().clear();
        return frame;
    }
    fakes::RecFrame* Frame() const { return static_cast<fakes::RecFrame*>(m_template->GetOnlyFrame()); }
    CDocument* Doc() const { return m_template->GetOnlyDocument(); }
    // Needs an open frame. Row 0 is the upper pane, row 1 the lower one.
    CView* Pane(int row) const { return static_cast<CView*>(Frame()->m_wndSplitter.GetPane(row, 0)); }

    std::unique_ptr<fakes::RecApp> m_app;
    CSingleDocTemplate* m_template{nullptr};
};

TEST_F(FrameworkTest, FirstDocumentIsMadeHiddenTitledThenShownAsMainWindow) {
    ScriptedBoxes boxes;
    m_app->OnFileNew();

    ASSERT_NE(Frame(), nullptr);
    // The panes are made inside OnCreateClient, but their OnInitialUpdate, one entry for each
    // pane, comes only after the document has its title and empty contents.
    EXPECT_EQ(Log(), (Strings{"OnCreateClient", "OnNewDocument Untitled", "DeleteContents",
                              "view OnInitialUpdate", "view OnInitialUpdate"}));
    EXPECT_EQ(m_app->m_pMainWnd, Frame());
    EXPECT_TRUE(Frame()->GetWidget()->isVisible());
    CString caption;
    Frame()->GetWindowText(caption);
    EXPECT_EQ(caption, CString("Untitled - mirelo"));
    // The lower pane is the active one and has the keyboard.
    EXPECT_EQ(Frame()->GetActiveView(), Pane(1));
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Pane(1)->GetWidget(); }));
    // Both panes joined the document in the order they were made.
    POSITION pos = Doc()->GetFirstViewPosition();
    // GetNextView moves pos on with each call. That it is null after the second one shows that the
    // document knows exactly two views.
    EXPECT_EQ(Doc()->GetNextView(pos), Pane(0));
    EXPECT_EQ(Doc()->GetNextView(pos), Pane(1));
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(FrameworkTest, FirstDocumentRefusedDestroysFrameThenContentsThenDocument) {
    ScriptedBoxes boxes;
    fakes::Scripted().newDocument = {FALSE};
    CCommandLineInfo cmdInfo;
    EXPECT_FALSE(m_app->ProcessShellCommand(cmdInfo));

    // DeleteContents appears twice: first as part of OnNewDocument, which refuses only afterwards,
    // and again when the document is taken down after the frame and its panes.
    EXPECT_EQ(Log(), (Strings{"OnCreateClient", "OnNewDocument Untitled", "DeleteContents", "frame OnDestroy",
                              "view OnDestroy", "view OnDestroy", "DeleteContents", "~doc"}));
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_EQ(Frame(), nullptr);
    // A refusal by the document ends the start silently, unlike the frame that cannot be made in
    // the next test.
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(FrameworkTest, FrameThatCannotBeMadeIsReportedAndTheDocumentGoes) {
    ScriptedBoxes boxes;
    // OnCreateClient then fails before a pane exists, so the log has no view entries. The document
    // goes without having been asked for new contents.
    fakes::Scripted().failCreateClient = true;
    CCommandLineInfo cmdInfo;
    EXPECT_FALSE(m_app->ProcessShellCommand(cmdInfo));

    // A window whose creation failed is still destroyed, as the platform does.
    EXPECT_EQ(Log(), (Strings{"OnCreateClient", "frame OnDestroy", "~doc"}));
    ASSERT_EQ(boxes.texts(), Strings{"空のﾄﾞｷｭﾒﾝﾄの作成に失敗しました。"});
    EXPECT_EQ(boxes.at(0).request.type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

struct AgainCase {
    const char* name;
    BOOL save;
    BOOL renew;
    Strings log;
};
using testsupport::PrintTo;

class FileNewAgainTest : public FrameworkTest, public ::testing::WithParamInterface<AgainCase> {};

// File > New with the document open reuses the document and the frame whatever the answers.
TEST_P(FileNewAgainTest, ReusesDocumentAndFrame) {
    const AgainCase& c = GetParam();
    auto* frame = StartShown();
    CDocument* doc = Doc();
    fakes::Scripted().saveModified = {c.save};
    fakes::Scripted().newDocument = {c.renew};

    frame->ExecuteCommand(ID_FILE_NEW);

    EXPECT_EQ(Log(), c.log);
    // The pointers were taken before the command, so a document or frame that had been replaced
    // would be noticed here.
    EXPECT_EQ(Frame(), frame);
    EXPECT_EQ(Doc(), doc);
    EXPECT_EQ(m_app->m_pMainWnd, frame);
    EXPECT_TRUE(frame->GetWidget()->isVisible());
}

// A refused save stops at once, and the answer queued for OnNewDocument is never used. A refused
// renewal has already emptied the document, but the views get no OnInitialUpdate.
INSTANTIATE_TEST_SUITE_P(
    Answers, FileNewAgainTest,
    ::testing::Values(
        AgainCase{"SaveRefused", FALSE, TRUE, {"SaveModified"}},
        AgainCase{"NewRefused", TRUE, FALSE, {"SaveModified", "OnNewDocument Untitled", "DeleteContents"}},
        AgainCase{"Renewed",
                  TRUE,
                  TRUE,
                  {"SaveModified", "OnNewDocument Untitled", "DeleteContents", "view OnInitialUpdate",
                   "view OnInitialUpdate"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Runs each test once with the close box (true) and once with the exit command (false); both ways
// must leave the same log.
class CloseTest : public FrameworkTest, public ::testing::WithParamInterface<bool> {
protected:
    // The close box, or the File menu's exit command.
    void RequestClose(fakes::RecFrame* frame) {
        if (GetParam()) {
            frame->GetWidget()->close();
        } else {
            frame->ExecuteCommand(ID_APP_EXIT);
        }
    }
};

TEST_P(CloseTest, RefusedQuestionKeepsEverything) {
    auto* frame = StartShown();
    fakes::Scripted().saveModified = {FALSE};
    RequestClose(frame);
    Drain();

    EXPECT_EQ(Log(), Strings{"SaveModified"});
    EXPECT_EQ(Frame(), frame);
    EXPECT_TRUE(frame->GetWidget()->isVisible());
    EXPECT_NE(Doc(), nullptr);
}

TEST_P(CloseTest, AgreedCloseHidesDestroysDeletesThenEndsTheLoop) {
    auto* frame = StartShown();
    // A QPointer becomes null by itself when the widget is deleted, so it can be checked after the
    // window is gone.
    QPointer<QWidget> window = frame->GetWidget();
    // The real loop, so that its end is seen; a guard ends it if the close never does.
    QTimer::singleShot(0, [&] { RequestClose(frame); });
    // The code 99 differs from the 0 expected below, so a close that never ends the loop fails the
    // test instead of hanging it.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    const int result = m_app->Run();

    EXPECT_EQ(result, 0);
    // The frame's entry lacks the "(visible)" mark, so the window was hidden before it was
    // destroyed. ExitInstance comes last, when the document is already deleted.
    EXPECT_EQ(Log(), (Strings{"SaveModified", "frame OnDestroy", "view OnDestroy", "view OnDestroy",
                              "DeleteContents", "~doc", "ExitInstance"}));
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
    EXPECT_EQ(Doc(), nullptr);
    EXPECT_EQ(Frame(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(From, CloseTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "CloseBox" : "AppExit"; });

struct RouteCase {
    const char* name;
    fakes::Handlers handlers;
    const char* handledBy;  // null: nobody, and the item is disabled
};

class CommandRouteTest : public FrameworkTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(CommandRouteTest, ActivePaneThenDocumentThenFrameThenApplication) {
    constexpr UINT kCmd = 33000;
    auto* frame = StartShown();
    fakes::Handling() = GetParam().handlers;

    CCmdUI state(kCmd);
    // The state query comes before the execution and must log nothing. TRUE asks for the item to
    // be disabled when nobody handles it.
    frame->UpdateCommandUI(state, TRUE);
    frame->ExecuteCommand(kCmd);

    if (GetParam().handledBy == nullptr) {
        EXPECT_FALSE(state.m_bEnabled);
        EXPECT_TRUE(Log().empty());
    } else {
        EXPECT_TRUE(state.m_bEnabled);
        EXPECT_EQ(Log(), Strings{std::string(GetParam().handledBy) + " " + std::to_string(kCmd)});
    }
}

const std::set<UINT> kIds{33000};
// The sets stand in the order pane, otherPane, doc, frame, app. From case to case the foremost
// handler drops out and the next in line has to take over. In DocumentBeforeFrame, for example,
// doc, frame and app all know 33000, and the log must hold just "doc 33000".
INSTANTIATE_TEST_SUITE_P(
    Route, CommandRouteTest,
    ::testing::Values(RouteCase{"PaneFirst", {kIds, {}, kIds, kIds, kIds}, "pane"},
                      RouteCase{"DocumentBeforeFrame", {{}, {}, kIds, kIds, kIds}, "doc"},
                      RouteCase{"FrameBeforeApplication", {{}, {}, {}, kIds, kIds}, "frame"},
                      RouteCase{"ApplicationLast", {{}, {}, {}, {}, kIds}, "app"},
                      RouteCase{"InactivePaneIsNotAsked", {{}, kIds, {}, {}, {}}, nullptr},
                      RouteCase{"Nobody", {}, nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FrameworkTest, ExceptionFromACommandIsReportedAndTheLoopGoesOn) {
    auto* frame = StartShown();
    ScriptedBoxes boxes;
    frame->ExecuteCommand(fakes::kThrowUserCmd);  // the user was told already: dropped
    EXPECT_EQ(boxes.count(), 0u);

    frame->ExecuteCommand(fakes::kThrowFileCmd);
    ASSERT_EQ(boxes.count(), 1u);
    // The mask leaves only the icon bits, so the buttons of the box play no part in the
    // comparison.
    EXPECT_EQ(boxes.at(0).request.type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_FALSE(boxes.at(0).request.text.IsEmpty());

    // Still routing.
    fakes::Handling().app = {33001};
    // The log must hold this one entry alone, as the throwing commands before it wrote nothing.
    frame->ExecuteCommand(33001);
    EXPECT_EQ(Log(), Strings{"app 33001"});
}

TEST_F(FrameworkTest, SplitterGivesTheTopRowItsHeightAndTheLastRowTheRest) {
    auto* frame = StartShown();
    auto* splitter = static_cast<QSplitter*>(frame->m_wndSplitter.GetWidget());
    // The layout settles through the event loop. Until the splitter is higher than the top row's
    // 120, the row cannot have its full height and the sizes would say nothing.
    ASSERT_TRUE(WaitUntil([&] { return splitter->height() > fakes::RecFrame::kTopHeight; }));
    Drain();
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(sizes[0], fakes::RecFrame::kTopHeight);
    // The two rows and the handle fill the splitter exactly: at a height of 400 with a handle of
    // 5, the last row would get 400 - 120 - 5 = 275.
    EXPECT_EQ(sizes[0] + sizes[1] + splitter->handleWidth(), splitter->height());

    // Growing the window grows the last row only.
    frame->GetWidget()->resize(frame->GetWidget()->width(), frame->GetWidget()->height() + 100);
    Drain();
    // The top row still has its 120, so the added height went to the last row.
    EXPECT_EQ(splitter->sizes()[0], fakes::RecFrame::kTopHeight);
}

TEST_F(FrameworkTest, NextAndPreviousPaneSwitchTheActiveView) {
    auto* frame = StartShown();
    // With two panes, next and previous both lead to the other one. Running each command twice
    // comes back to the lower pane, which the next round expects as its start.
    for (UINT cmd : {ID_NEXT_PANE, ID_PREV_PANE}) {
        ASSERT_EQ(frame->GetActiveView(), Pane(1));
        frame->ExecuteCommand(cmd);
        EXPECT_EQ(frame->GetActiveView(), Pane(0));
        EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == Pane(0)->GetWidget(); }));
        frame->ExecuteCommand(cmd);
        EXPECT_EQ(frame->GetActiveView(), Pane(1));
    }
    // A click (focus) into a pane makes it the active one too.
    Pane(0)->GetWidget()->setFocus();
    EXPECT_TRUE(WaitUntil([&] { return frame->GetActiveView() == Pane(0); }));
}

TEST_F(FrameworkTest, CommandLineFileIsOpenedWithoutANewDocument) {
    // mkstemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/mirelo-doc-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The contents do not matter, since RecDoc::Serialize only logs that it was called.
    ASSERT_EQ(write(fd, "anything", 8), 8);
    close(fd);
    // Cuts off the five characters of "/tmp/", leaving the bare file name that the document takes
    // as its title.
    const std::string name = std::string(path).substr(5);

    CDocument* doc = m_app->OpenDocumentFile(path);
    // Removed before the first check on the result, so that a failing assertion does not leave the
    // file behind.
    unlink(path);
    ASSERT_NE(doc, nullptr);
    // An opened file goes through DeleteContents and Serialize, with no OnNewDocument in between.
    EXPECT_EQ(Log(), (Strings{"OnCreateClient", "DeleteContents", "Serialize load", "view OnInitialUpdate",
                              "view OnInitialUpdate"}));
    EXPECT_EQ(doc->GetTitle(), CString(name.c_str()));
    EXPECT_TRUE(Frame()->GetWidget()->isVisible());
}

TEST_F(FrameworkTest, CommandLineFileThatCannotBeOpenedEndsTheStart) {
    ScriptedBoxes boxes;
    CDocument* doc = m_app->OpenDocumentFile("/nonexistent/mirelo.doc");
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(boxes.texts(), Strings{"ﾄﾞｷｭﾒﾝﾄを開けませんでした。"});
    // The frame and its panes are made before the file is opened, so the failure has to take them
    // down again. DeleteContents appears once, from that teardown: opening failed before the old
    // contents were cleared.
    EXPECT_EQ(Log(), (Strings{"OnCreateClient", "frame OnDestroy", "view OnDestroy", "view OnDestroy",
                              "DeleteContents", "~doc"}));
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

TEST_F(FrameworkTest, FrameDeletedWhileOpenTakesItsPanesAndLeavesTheDocumentConsistent) {
    // This document stands on the stack, outside the template, and outlives the frame. It can
    // therefore be asked afterwards whether the destroyed panes have left its list of views.
    RecDoc doc;
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    context.m_pNewViewClass = RUNTIME_CLASS(RecView);
    auto frame = std::make_unique<RecFrame>();
    context.m_pCurrentFrame = frame.get();
    ASSERT_TRUE(frame->LoadFrame(kResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context));
    ASSERT_NE(doc.GetFirstViewPosition(), nullptr);
    QPointer<QWidget> window = frame->GetWidget();

    // Deletes the frame object directly, without closing the window first.
    frame.reset();
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(doc.GetFirstViewPosition(), nullptr);
}

// A bar that counts the frame's idle updates.
class CountingBar : public CControlBar {
public:
    void Create(CFrameWnd* frame) {
        auto* bar = new QToolBar(frame->GetWidget());
        Attach(bar, frame);
        m_nID = 40100;
        frame->AddControlBar(this, bar);
    }
    void OnUpdateCmdUI(CFrameWnd* /*pTarget*/, BOOL /*bDisableIfNoHndler*/) override { ++updates; }
    int updates{0};
};

TEST_F(FrameworkTest, BarsAreUpdatedWhenTheQueueRunsDryButNotOnAClock) {
    auto* frame = StartShown();
    CountingBar bar;
    bar.Create(frame);
    // A real loop, which blocks when it has nothing to do.
    const auto runLoop = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // Gives the updates left over from the start time to run, so that the count taken afterwards
    // begins from a quiet state.
    runLoop(300);
    EXPECT_GT(bar.updates, 0);

    // A quiet second: at most the one update a skipped turn owed, no steady ticking.
    const int before = bar.updates;
    runLoop(1000);
    // The bound leaves room for an owed update and for the timer that wakes the loop to end it. A
    // bar updated every 100 ms would reach about 10 in this second.
    EXPECT_LE(bar.updates - before, 2);
    // The bar is a local while the frame lives until TearDown, so its window is destroyed before
    // the bar goes out of scope.
    bar.DestroyWindow();
}

// args leaves out the program name, which the test puts in front.
struct ArgsCase {
    std::vector<const char*> args;
    int command;
    const char* file;
};
void PrintTo(const ArgsCase& c, std::ostream* os) {
    for (const char* a : c.args) *os << a << ' ';
}

class CommandLineTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLineTest, FirstNonOptionNamesTheFile) {
    fakes::RecApp app;
    // Entry 0 is the program name, which must not be taken for a file. m_argv points into this
    // vector, so the vector has to stay alive and unchanged while the line is parsed.
    std::vector<char*> argv{const_cast<char*>("mirelo")};
    for (const char* a : GetParam().args) argv.push_back(const_cast<char*>(a));
    app.m_argc = static_cast<int>(argv.size());
    app.m_argv = argv.data();
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_nShellCommand, GetParam().command);
    EXPECT_EQ(info.m_strFileName, CString(GetParam().file));
}

// In the third case "-x" is skipped as an option, "/abs/a" becomes the file, and the later "b"
// changes nothing. A lone "-" does not count as an option and is taken as a file name.
INSTANTIATE_TEST_SUITE_P(Args, CommandLineTest,
                         ::testing::Values(ArgsCase{{}, CCommandLineInfo::FileNew, ""},
                                           ArgsCase{{"chat.doc"}, CCommandLineInfo::FileOpen, "chat.doc"},
                                           ArgsCase{
                                               {"-x", "/abs/a", "b"}, CCommandLineInfo::FileOpen, "/abs/a"},
                                           ArgsCase{{"-flag"}, CCommandLineInfo::FileNew, ""},
                                           ArgsCase{{"-"}, CCommandLineInfo::FileOpen, "-"}));

}  // namespace
