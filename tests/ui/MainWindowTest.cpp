// The main window as the program makes it: menus, accelerators, toolbar, status bar, the command
// routes and the version dialog, with the driver's search replaced and a scripted relay.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/CMireloApp.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "framework/ui/documents/CDocTemplate.h"
#include "res/Resource.h"
#include "search/CPartnerSearchDlg.h"
#include "tests/support/CStringPrinter.h"
#include "tests/support/ChatFixture.h"
#include "tests/support/MainWindowHost.h"
#include "ui/CMainFrame.h"

namespace chattest {
namespace {

// SetUp has already opened the window and taken the relay's connection with its join notice, so a
// test body starts with m_searches at 1 and the relay's end of the link in m_relay. The helpers
// look everything up through Frame() on each call and keep no pointers of their own.
class MainWindowTest : public MainWindowFixture {
protected:
    // Row 0 is the log and row 1 the input line. The cast is unchecked, so a row has to hold a
    // CView.
    CView* Pane(int row) const { return static_cast<CView*>(Frame()->m_wndSplitter.GetPane(row, 0)); }

    // Looks one level deep, at the items directly in each menu bar popup, and matches the command
    // ID kept in the action's data. It does not refresh the item: enabled and checked states are
    // those of the last update.
    QAction* MenuAction(UINT nID) const {
        for (QAction* popup : Window()->menuBar()->actions())
            for (QAction* item : popup->menu()->actions())
                if (!item->isSeparator() && item->data().toUInt() == nID) return item;
        return nullptr;
    }
    // Item positions count separators too, and the same index serves GetItemID and
    // GetButtonAction. Separators have ID 0, so asking for 0 would give the first separator.
    QAction* ToolbarAction(UINT nID) const {
        for (int i = 0; i < Frame()->m_wndToolBar.GetCount(); ++i)
            if (Frame()->m_wndToolBar.GetItemID(i) == nID) return Frame()->m_wndToolBar.GetButtonAction(i);
        return nullptr;
    }
    // Opens the item's popup (which updates its items) and chooses the item, as a click does.
    void ChooseFromMenu(UINT nID) {
        // The ASSERT checks here leave this helper only. The calling test goes on, with the
        // failure recorded, and its later checks then see a command that never ran.
        QAction* item = MenuAction(nID);
        ASSERT_NE(item, nullptr);
        // The popup is not really opened. Emitting aboutToShow runs the update that a real opening
        // would, so the enabled check below sees the present state; trigger() does nothing on a
        // disabled action.
        for (QAction* popup : Window()->menuBar()->actions())
            if (popup->menu()->actions().contains(item)) emit popup->menu()->aboutToShow();
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }
    // The window text is code page 932; converting it lets tests compare with the UTF-8 literals
    // of this source.
    std::string PaneText(int row) const {
        CString text;
        Pane(row)->GetWindowText(text);
        return cp932::ToUtf8(text.view());
    }
    std::string MessagePane() const { return cp932::ToUtf8(Frame()->m_wndStatusBar.GetPaneText(0).view()); }
};

// Closes the next modal dialog with `how` and records its caption.
class DialogCloser {
public:
    enum How { ClickOk, PressEscape, CloseBox };
    // Has to exist before the dialog is opened, because opening blocks the caller. The timer then
    // fires inside the dialog's own event loop, every 10 ms, until a modal widget is active. The
    // lambda takes `how` by value since the parameter is gone by then, and `this` because the
    // results are read from the closer after the dialog has ended.
    explicit DialogCloser(How how) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, how] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr) return;
            // One closer handles one dialog. Stopping first keeps a later tick from acting again,
            // even if ending the dialog runs the event loop.
            m_timer.stop();
            // Caption, icon and texts are copied before the dialog is ended, as its widgets may
            // not outlive that.
            m_caption = dialog->windowTitle().toStdString();
            m_icon = dialog->windowIcon().pixmap(32, 32).toImage();
            // Labels without text, such as one that shows a picture, are left out, so index 0 of
            // texts() is the first label with words in it.
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (!label->text().isEmpty()) m_texts.push_back(label->text().toStdString());
            if (how == ClickOk) {
                // The button text must be exactly "OK". If no button matches, the dialog stays
                // open, since the timer has already stopped.
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (b->text() == QLatin1String("OK")) QTest::mouseClick(b, Qt::LeftButton);
            } else if (how == PressEscape) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                dialog->close();
            }
        });
        m_timer.start(10);
    }
    const std::string& caption() const { return m_caption; }
    const std::vector<std::string>& texts() const { return m_texts; }
    const QImage& icon() const { return m_icon; }

private:
    QTimer m_timer;
    std::string m_caption;
    QImage m_icon;
    std::vector<std::string> m_texts;
};

// The expected table holds popups in menu bar order, each with its items in order; an entry with
// ID 0 stands for a separator. The text after the tab is the shortcut shown at the right of the
// item.
TEST_F(MainWindowTest, MenuHasItsItemsTextsAndCommands) {
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, UINT>>>> expected = {
        {"ﾌｧｲﾙ(&F)", {{"ﾁｪﾝｼﾞ(&N)\tCtrl+N", ID_FILE_NEW}, {"", 0}, {"ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)", ID_APP_EXIT}}},
        {"編集(&E)",
         {{"元に戻す(&U)\tCtrl+Z", ID_EDIT_UNDO},
          {"", 0},
          {"切り取り(&T)\tCtrl+X", ID_EDIT_CUT},
          {"ｺﾋﾟｰ(&C)\tCtrl+C", ID_EDIT_COPY},
          {"貼り付け(&P)\tCtrl+V", ID_EDIT_PASTE}}},
        {"表示(&V)", {{"ﾂｰﾙ ﾊﾞｰ(&T)", ID_VIEW_TOOLBAR}, {"ｽﾃｰﾀｽ ﾊﾞｰ(&S)", ID_VIEW_STATUS_BAR}}},
        {"ﾍﾙﾌﾟ(&H)", {{"ﾊﾞｰｼﾞｮﾝ情報(mirelo) (&A)...", ID_APP_ABOUT}}},
    };
    const QList<QAction*> popups = Window()->menuBar()->actions();
    // The loops below run over the expected table and index the real lists, so the sizes must
    // agree first or the indexing would run past the end.
    ASSERT_EQ(static_cast<std::size_t>(popups.size()), expected.size());
    for (std::size_t p = 0; p < expected.size(); ++p) {
        QAction* popup = popups[static_cast<qsizetype>(p)];
        EXPECT_EQ(popup->text().toStdString(), expected[p].first);
        const QList<QAction*> items = popup->menu()->actions();
        ASSERT_EQ(static_cast<std::size_t>(items.size()), expected[p].second.size()) << expected[p].first;
        for (std::size_t i = 0; i < expected[p].second.size(); ++i) {
            const auto& [text, nID] = expected[p].second[i];
            QAction* item = items[static_cast<qsizetype>(i)];
            // Checks both directions: a separator where a command belongs fails, and so does a
            // command where a separator belongs.
            EXPECT_EQ(item->isSeparator(), nID == 0);
            if (nID == 0) continue;
            EXPECT_EQ(item->text().toStdString(), text);
            EXPECT_EQ(item->data().toUInt(), nID);
        }
    }
    EXPECT_EQ(Window()->windowTitle().toStdString(), "Untitled - mirelo");
    EXPECT_FALSE(Window()->windowIcon().isNull());
}

// Seven counts positions, not buttons: five buttons and two separators, which have ID 0 and no
// tip.
TEST_F(MainWindowTest, ToolbarHasSevenItemsWithImagesAndTips) {
    const CToolBar& bar = Frame()->m_wndToolBar;
    const std::vector<std::pair<UINT, std::string>> expected = {
        {ID_FILE_NEW, "退室"},       {0, ""}, {ID_EDIT_CUT, "切り取り"},    {ID_EDIT_COPY, "ｺﾋﾟｰ"},
        {ID_EDIT_PASTE, "貼り付け"}, {0, ""}, {ID_APP_ABOUT, "ﾊﾞｰｼﾞｮﾝ情報"}};
    ASSERT_EQ(bar.GetCount(), 7);
    for (int i = 0; i < 7; ++i) {
        const auto& [nID, tip] = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(bar.GetItemID(i), nID);
        QAction* action = bar.GetButtonAction(i);
        ASSERT_NE(action, nullptr);
        if (nID == 0) {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_EQ(action->toolTip().toStdString(), tip);
        // QIcon::pixmap may return less than the requested size but does not scale up, and a
        // missing icon gives an empty pixmap. An exact 16 by 15 therefore shows that the button
        // has an image of at least that size.
        EXPECT_EQ(action->icon().pixmap(16, 15).size(), QSize(16, 15));
    }
    EXPECT_TRUE(bar.GetBarStyle() & CBRS_TOOLTIPS);
    EXPECT_TRUE(bar.GetBarStyle() & CBRS_FLYBY);
}

TEST_F(MainWindowTest, ButtonsAndMenuItemsFollowTheActivePane) {
    Pane(1)->SetFocus();
    // The clipboard is shared by the tests of one process; text left in it by another test would
    // enable Paste.
    QGuiApplication::clipboard()->clear();
    // Called directly, so the states can be read at once without waiting for the loop to become
    // idle.
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_FALSE(ToolbarAction(ID_EDIT_CUT)->isEnabled());
    EXPECT_FALSE(ToolbarAction(ID_EDIT_COPY)->isEnabled());
    EXPECT_FALSE(ToolbarAction(ID_EDIT_PASTE)->isEnabled());
    EXPECT_TRUE(ToolbarAction(ID_FILE_NEW)->isEnabled());
    EXPECT_TRUE(ToolbarAction(ID_APP_ABOUT)->isEnabled());

    // setText also clears the line edit's undo history, which is why Undo is still expected to be
    // disabled below although the line now has text.
    Input()->setText(QStringLiteral("abc"));
    Input()->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_TRUE(ToolbarAction(ID_EDIT_CUT)->isEnabled());
    EXPECT_TRUE(ToolbarAction(ID_EDIT_COPY)->isEnabled());
    EXPECT_TRUE(ToolbarAction(ID_EDIT_PASTE)->isEnabled());
    QAction* undo = MenuAction(ID_EDIT_UNDO);
    // The item's parent is its popup; announcing that popup brings the Undo item up to date before
    // it is read.
    emit qobject_cast<QMenu*>(undo->parent())->aboutToShow();
    EXPECT_FALSE(undo->isEnabled()) << "nothing typed yet";
    EXPECT_FALSE(undo->isCheckable());
}

// The message pane has three sources here: the idle text, the prompt of the button under the
// pointer and the prompt of the highlighted menu item. Leaving the button has to bring the idle
// text back.
TEST_F(MainWindowTest, MessagePaneShowsPromptsAndOtherwiseTheIdleText) {
    EXPECT_EQ(MessagePane(), "接続中");
    // Pointer over the first toolbar button.
    auto* bar = qobject_cast<QToolBar*>(Frame()->m_wndToolBar.GetWidget());
    // The toolbar makes a widget for each action, and enter and leave events must go to that
    // widget, not to the bar.
    QWidget* button = bar->widgetForAction(ToolbarAction(ID_FILE_NEW));
    ASSERT_NE(button, nullptr);
    QEvent enter(QEvent::Enter);
    // sendEvent delivers before it returns, so the pane can be read on the next statement.
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(MessagePane(), "相手を変更するため退室します。");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(MessagePane(), "接続中");
    // A highlighted menu item.
    MenuAction(ID_APP_ABOUT)->hover();
    // hover() emits the action's hovered signal, as highlighting the item does, without opening
    // the menu.
    EXPECT_EQ(MessagePane(), "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示");
}

TEST_F(MainWindowTest, IndicatorsShowTheirTextsWhileTheirKeysAreOn) {
    CStatusBar& bar = Frame()->m_wndStatusBar;
    ASSERT_EQ(bar.GetCount(), 5);
    const std::vector<UINT> ids = {ID_SEPARATOR, ID_INDICATOR_KANA, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                   ID_INDICATOR_SCRL};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bar.GetItemID(i), ids[static_cast<std::size_t>(i)]);

    std::vector<UINT> on = {ID_INDICATOR_CAPS, ID_INDICATOR_KANA};
    // The probe stands in for the keyboard and reads `on` by reference, so assigning a new list
    // below switches the keys without installing another probe. With CAPS and KANA on, panes 1 and
    // 2 have text and 3 and 4 are empty; with NUM and SCRL it is the reverse.
    bar.SetKeyStateProbe([&](UINT nID) { return std::find(on.begin(), on.end(), nID) != on.end(); });
    Frame()->OnIdleUpdateCmdUI();
    auto pane = [&](int i) { return cp932::ToUtf8(bar.GetPaneText(i).view()); };
    EXPECT_EQ(pane(1), "ｶﾅ");
    EXPECT_EQ(pane(2), "CAP");
    EXPECT_EQ(pane(3), "");
    EXPECT_EQ(pane(4), "");
    on = {ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    Frame()->OnIdleUpdateCmdUI();
    EXPECT_EQ(pane(1), "");
    EXPECT_EQ(pane(2), "");
    EXPECT_EQ(pane(3), "NUM");
    EXPECT_EQ(pane(4), "SCRL");
}

TEST_F(MainWindowTest, IdleUpdateRunsAfterAnEventAndNeverOnItsOwn) {
    int updates = 0;  // the indicators are asked once per update
    Frame()->m_wndStatusBar.SetKeyStateProbe([&](UINT nID) {
        // One update asks about several indicators. Counting a single one of them makes the number
        // equal to the number of updates.
        if (nID == ID_INDICATOR_CAPS) ++updates;
        return false;
    });
    // The main loop itself, blocking between events (the caret blinks meanwhile).
    auto runLoop = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // The first run lets events left from opening the window settle; their updates are discarded
    // by zeroing the counter. The 1200 ms after that must then bring none.
    runLoop(300);
    updates = 0;
    runLoop(1200);
    EXPECT_EQ(updates, 0) << "nothing happened, so nothing was updated";
    QTest::keyClick(Input(), Qt::Key_A);
    runLoop(300);
    EXPECT_GE(updates, 1) << "a key press is followed by an update";
    // keyClick is a press and a release, so a second update is allowed; more would mean that
    // updates set off further updates.
    EXPECT_LE(updates, 2);
}

enum class Via { Menu, Keys, Toolbar };

// One way to one command. `keys` matters for Via::Keys only, and `name` becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
struct RouteCase {
    const char* name;
    UINT nID;
    Via via;
    QKeyCombination keys{};
};

// MainWindowTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class CommandRouteTest : public MainWindowTest, public ::testing::WithParamInterface<RouteCase> {};

// All routes start from one prepared state and are judged by command ID alone, not by the way
// taken. A shortcut or button that did something else than its menu item would fail the shared
// check.
TEST_P(CommandRouteTest, EveryWayToACommandRunsTheSameHandler) {
    const RouteCase& c = GetParam();
    // The input line is active, holds a typed text with "hello" selected; the clipboard holds "clip".
    Input()->setFocus();
    // Typed key by key rather than set, so that the line edit has something to undo.
    QTest::keyClicks(Input(), "hello world");
    Pane(1)->SetFocus();
    // Selects the first five characters, "hello". Cutting then leaves " world", and pasting over
    // the selection gives "clip world".
    static_cast<CEditView*>(Pane(1))->SetSel(0, 5);
    // Differs from the selected text, so that Copy and Cut visibly change the clipboard and Paste
    // has something to insert.
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    // Cut, Copy and Paste take their enabled state from the selection and clipboard just prepared;
    // the toolbar route asserts that state before triggering.
    Frame()->OnIdleUpdateCmdUI();
    m_boxes.Answer(IDNO);
    std::unique_ptr<DialogCloser> closer;
    // The version dialog blocks until it is closed, so the closer has to be waiting before the
    // command runs.
    if (c.nID == ID_APP_ABOUT) closer = std::make_unique<DialogCloser>(DialogCloser::ClickOk);

    switch (c.via) {
        case Via::Menu:
            ChooseFromMenu(c.nID);
            break;
        case Via::Keys:
            QTest::keyClick(Input(), c.keys.key(), c.keys.keyboardModifiers());
            break;
        case Via::Toolbar: {
            QAction* action = ToolbarAction(c.nID);
            ASSERT_NE(action, nullptr);
            ASSERT_TRUE(action->isEnabled());
            action->trigger();
            break;
        }
    }
    QCoreApplication::processEvents();

    switch (c.nID) {
        case ID_FILE_NEW:
        case ID_APP_EXIT:
            // The close question, answered No: the chat goes on in the same window.
            ASSERT_EQ(m_boxes.count(), 1u);
            EXPECT_EQ(m_boxes.at(0).textUtf8, "接続を終了しますか？");
            EXPECT_EQ(m_boxes.at(0).request.type, MB_YESNO | MB_ICONQUESTION);
            EXPECT_NE(Doc()->m_pSocket, nullptr);
            // Still the one search made when the window was opened: No must not lead to a new one.
            EXPECT_EQ(m_searches, 1);
            EXPECT_TRUE(Window()->isVisible());
            break;
        case ID_EDIT_COPY:
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
            break;
        case ID_EDIT_CUT:
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
            EXPECT_EQ(PaneText(1), " world");
            break;
        case ID_EDIT_PASTE:
            EXPECT_EQ(PaneText(1), "clip world");
            break;
        case ID_EDIT_UNDO:
            // How much one undo takes back depends on how the line edit groups typed keys, so only
            // a change is required.
            EXPECT_NE(PaneText(1), "hello world");
            break;
        // With two panes, next and previous both lead from the input line to the log.
        case ID_NEXT_PANE:
        case ID_PREV_PANE:
            EXPECT_EQ(Frame()->GetActiveView(), Pane(0));
            break;
        case ID_VIEW_TOOLBAR:
            EXPECT_TRUE(Frame()->m_wndToolBar.GetWidget()->isHidden());
            break;
        case ID_VIEW_STATUS_BAR:
            EXPECT_TRUE(Frame()->m_wndStatusBar.GetWidget()->isHidden());
            break;
        case ID_APP_ABOUT:
            EXPECT_EQ(closer->caption(), "ﾊﾞｰｼﾞｮﾝ情報");
            break;
        default:
            // A route added for a new command fails here until it gets a check of its own.
            FAIL() << "no check for " << c.nID;
    }
    // The scripted No stays unused for the other commands: none of them may ask anything.
    if (c.nID != ID_FILE_NEW && c.nID != ID_APP_EXIT) {
        EXPECT_EQ(m_boxes.count(), 0u);
    }
}

constexpr QKeyCombination Key(Qt::KeyboardModifiers m, Qt::Key k) {
    return QKeyCombination(m, k);
}

// Commands with more than one shortcut have a row for each, for example Ctrl+X and Shift+Delete
// for Cut. The last argument names each test after its row instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Routes, CommandRouteTest,
    ::testing::Values(
        RouteCase{"MenuChange", ID_FILE_NEW, Via::Menu}, RouteCase{"MenuExit", ID_APP_EXIT, Via::Menu},
        RouteCase{"MenuUndo", ID_EDIT_UNDO, Via::Menu}, RouteCase{"MenuCut", ID_EDIT_CUT, Via::Menu},
        RouteCase{"MenuCopy", ID_EDIT_COPY, Via::Menu}, RouteCase{"MenuPaste", ID_EDIT_PASTE, Via::Menu},
        RouteCase{"MenuToolbar", ID_VIEW_TOOLBAR, Via::Menu},
        RouteCase{"MenuStatusBar", ID_VIEW_STATUS_BAR, Via::Menu},
        RouteCase{"MenuAbout", ID_APP_ABOUT, Via::Menu},
        RouteCase{"CtrlN", ID_FILE_NEW, Via::Keys, Key(Qt::ControlModifier, Qt::Key_N)},
        RouteCase{"CtrlZ", ID_EDIT_UNDO, Via::Keys, Key(Qt::ControlModifier, Qt::Key_Z)},
        RouteCase{"AltBackspace", ID_EDIT_UNDO, Via::Keys, Key(Qt::AltModifier, Qt::Key_Backspace)},
        RouteCase{"CtrlX", ID_EDIT_CUT, Via::Keys, Key(Qt::ControlModifier, Qt::Key_X)},
        RouteCase{"ShiftDelete", ID_EDIT_CUT, Via::Keys, Key(Qt::ShiftModifier, Qt::Key_Delete)},
        RouteCase{"CtrlC", ID_EDIT_COPY, Via::Keys, Key(Qt::ControlModifier, Qt::Key_C)},
        RouteCase{"CtrlInsert", ID_EDIT_COPY, Via::Keys, Key(Qt::ControlModifier, Qt::Key_Insert)},
        RouteCase{"CtrlV", ID_EDIT_PASTE, Via::Keys, Key(Qt::ControlModifier, Qt::Key_V)},
        RouteCase{"ShiftInsert", ID_EDIT_PASTE, Via::Keys, Key(Qt::ShiftModifier, Qt::Key_Insert)},
        RouteCase{"F6", ID_NEXT_PANE, Via::Keys, Key(Qt::NoModifier, Qt::Key_F6)},
        RouteCase{"ShiftF6", ID_PREV_PANE, Via::Keys, Key(Qt::ShiftModifier, Qt::Key_F6)},
        RouteCase{"ButtonChange", ID_FILE_NEW, Via::Toolbar},
        RouteCase{"ButtonCut", ID_EDIT_CUT, Via::Toolbar},
        RouteCase{"ButtonCopy", ID_EDIT_COPY, Via::Toolbar},
        RouteCase{"ButtonPaste", ID_EDIT_PASTE, Via::Toolbar},
        RouteCase{"ButtonAbout", ID_APP_ABOUT, Via::Toolbar}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MainWindowTest, ChangeAnsweredYesLeavesAndSearchesAgainInTheSameWindow) {
    Pane(0)->SetWindowText("old chat");
    // Kept to show afterwards that the same frame object is still in use, not a new one that looks
    // alike.
    CMainFrame* frame = Frame();
    m_boxes.Answer(IDYES);
    std::string atLeave;
    // The relay's part is set up before the key press, because keyClick returns only after the
    // command has been handled. It collects what arrives until the connection ends or 2000 ms
    // pass, then closes its own end.
    WhileBlocked relay([&] {
        atLeave = nettest::ReadToEnd(m_relay, 2000);
        m_relay.reset();
    });
    QTest::keyClick(Input(), Qt::Key_N, Qt::ControlModifier);
    // Only the first three bytes are compared, so bytes after them do not matter. If nothing
    // arrived, substr gives an empty string and the check fails without throwing.
    EXPECT_EQ(atLeave.substr(0, 3), Hex("01 00 17")) << "the leave notice";
    // One search from opening the window and one from this change.
    EXPECT_EQ(m_searches, 2);
    EXPECT_EQ(Frame(), frame);
    EXPECT_EQ(PaneText(0), "");
    // The new link was made while the key press was handled and waits in the listener's queue
    // until it is accepted here. This also checks the join notice on it.
    ASSERT_TRUE(AcceptRelay());
    EXPECT_NE(Doc()->m_pArchiveOut, nullptr);
}

TEST_F(MainWindowTest, ANewChatStartsWithTheInputLineFocusedWhicheverPaneHadIt) {
    // Starting from the log makes the final check meaningful: the active pane has to move to the
    // input line.
    Pane(0)->SetFocus();
    ASSERT_EQ(Frame()->GetActiveView(), Pane(0));
    m_boxes.Answer(IDYES);
    WhileBlocked relay([&] {
        (void)nettest::ReadToEnd(m_relay, 2000);
        m_relay.reset();
    });
    ChooseFromMenu(ID_FILE_NEW);
    ASSERT_EQ(m_searches, 2);
    ASSERT_TRUE(AcceptRelay());
    // The frame's active view and Qt's focus widget are separate states, so both are checked; keys
    // go to the second.
    EXPECT_EQ(Frame()->GetActiveView(), Pane(1));
    EXPECT_EQ(QApplication::focusWidget(), Input());
}

TEST_F(MainWindowTest, ViewItemsTickWhileTheirBarIsShown) {
    for (UINT nID : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        QAction* item = MenuAction(nID);
        QWidget* bar =
            nID == ID_VIEW_TOOLBAR ? Frame()->m_wndToolBar.GetWidget() : Frame()->m_wndStatusBar.GetWidget();
        ChooseFromMenu(nID);
        EXPECT_TRUE(bar->isHidden());
        // ChooseFromMenu updates the items before it triggers the command, so the tick still shows
        // the state from before. The popup has to be announced again to see the new one.
        emit qobject_cast<QMenu*>(item->parent())->aboutToShow();
        EXPECT_FALSE(item->isChecked());
        // The second choice shows the bar again, which tests the way back and leaves the window as
        // it was found.
        ChooseFromMenu(nID);
        EXPECT_FALSE(bar->isHidden());
        emit qobject_cast<QMenu*>(item->parent())->aboutToShow();
        EXPECT_TRUE(item->isCheckable());
        EXPECT_TRUE(item->isChecked());
    }
}

TEST_F(MainWindowTest, AToolbarTornOffTheFrameLeavesTheKeysToTheInputLine) {
    Input()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), Input());
    auto* bar = qobject_cast<QToolBar*>(Frame()->m_wndToolBar.GetWidget());
    ASSERT_NE(bar, nullptr);
    // Dragged by its handle, as a user tears it off, and dropped outside the frame.
    QStyleOptionToolBar option;
    // The style option is filled in by hand because the toolbar's own way of doing it is
    // protected. Without the Movable feature the style reports no handle area, and the press would
    // not start a drag.
    option.initFrom(bar);
    option.features = QStyleOptionToolBar::Movable;
    option.state |= QStyle::State_Horizontal;
    const QPoint handle = bar->style()->subElementRect(QStyle::SE_ToolBarHandle, &option, bar).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, handle);
    // Far enough below the bar to be outside the window whatever its height. For a height of 400
    // the distance is 600, in ten steps of 60 pixels. Even the smallest step is 20 or more, above
    // Qt's default drag distance of 10.
    const QPoint away = handle + QPoint(0, Window()->height() + 200);
    for (int step = 1; step <= 10; ++step) {
        // The move carries no changed button but the left one as held; without that it would be no
        // drag. The global position is worked out anew at each step, since the bar may have moved
        // by then.
        QMouseEvent move(QEvent::MouseMove, handle + (away - handle) * step / 10,
                         bar->mapToGlobal(handle + (away - handle) * step / 10), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(bar, &move);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, away);
    // These two confirm that the drag worked. With the bar still docked, the focus checks below
    // would pass without testing anything.
    ASSERT_TRUE(bar->isFloating());
    ASSERT_TRUE(bar->isWindow());
    // The window system activates the new window (the offscreen platform does not on its own).
    bar->activateWindow();
    QCoreApplication::processEvents();
    // Activation may come back to the main window only after further events, so this waits for it
    // instead of checking once.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == Window(); }, 2000));
    EXPECT_EQ(QApplication::focusWidget(), Input());
    // The key goes to whichever widget has the focus, not to Input() directly, so the text shows
    // where a user's typing would land.
    QTest::keyClicks(QApplication::focusWidget(), "x");
    EXPECT_EQ(Input()->text().toStdString(), "x");
}

// What the window list and the task bar show: the frame's chat bubble, whichever window it is.
TEST_F(MainWindowTest, EveryWindowShowsTheProgramsIcon) {
    // Taken at the same 32 by 32 size as in DialogCloser, so that the images can be compared pixel
    // by pixel.
    const QImage frameIcon = Window()->windowIcon().pixmap(32, 32).toImage();
    // Two null images compare equal, so without this check a missing icon everywhere would pass.
    ASSERT_FALSE(frameIcon.isNull());
    std::vector<std::pair<const char*, std::function<void()>>> windows = {
        {"version dialog", [&] { ChooseFromMenu(ID_APP_ABOUT); }},
        {"search dialog",
         [] {
             // Opens the dialog itself, past the search step that the fixture answers without
             // showing one.
             CPartnerSearchDlg dialog;
             dialog.DoModal();
         }},
        {"message box",
         [] {
             AfxSetMessageBoxPresenter({});  // the real box, not the fixture's script
             AfxMessageBox("x", MB_OK | MB_ICONEXCLAMATION);
         }},
    };
    // The message box entry has to stay last: it removes the scripted presenter, and the boxes of
    // the rest of this test would be real ones.
    for (const auto& [name, open] : windows) {
        SCOPED_TRACE(name);
        // Each closer handles a single dialog, so every window needs a fresh one, ready before
        // open() blocks.
        DialogCloser closer(DialogCloser::PressEscape);
        open();
        EXPECT_EQ(closer.icon(), frameIcon);
    }
}

// The parameter is the way the dialog is ended; the expected outcome is the same for each.
class VersionDialogTest : public MainWindowTest, public ::testing::WithParamInterface<DialogCloser::How> {};

TEST_P(VersionDialogTest, ShowsProgramAndVersionAndEndsWithNothingElseHappening) {
    DialogCloser closer(GetParam());
    ChooseFromMenu(ID_APP_ABOUT);
    EXPECT_EQ(closer.caption(), "ﾊﾞｰｼﾞｮﾝ情報");
    // Guards the two index accesses below, which would be out of range if the dialog had fewer
    // texts or had never been seen.
    ASSERT_GE(closer.texts().size(), 2u);
    // With a start position of 0, rfind tries that position only, which makes this a test for the
    // prefix.
    EXPECT_EQ(closer.texts()[0].rfind("MIRELO ", 0), 0u);
    EXPECT_NE(closer.texts()[0].find(" Version 1.0"), std::string::npos);
    EXPECT_EQ(closer.texts()[1], "Copyright (C) 2026 mirelo developers");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(m_boxes.count(), 0u);
    // Closing the version dialog must not touch the chat: no box was shown and the connection is
    // still there.
    EXPECT_NE(Doc()->m_pSocket, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ends, VersionDialogTest,
                         ::testing::Values(DialogCloser::ClickOk, DialogCloser::PressEscape,
                                           DialogCloser::CloseBox));

}  // namespace
}  // namespace chattest
