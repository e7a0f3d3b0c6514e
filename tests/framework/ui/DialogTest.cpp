/*
 * Runs real dialogs modally and checks the result code, the order of handler calls, the widgets
 * built from the template and the focus order. Each test hands RunModal a script that acts on the
 * dialog while its loop runs and ends it by a key, a click, a close or EndDialog. Window state is
 * read inside the script, because the widget is gone once the run is over. Results and recorded
 * calls are compared afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QTest>

#include "ProbeDialog.h"
#include "framework/core/Exceptions.h"
#include "framework/ui/app/ExceptionHandler.h"
#include "framework/ui/dialogs/DialogUnits.h"
#include "tests/support/Cp932Text.h"
#include "tests/support/ModalRun.h"
#include "tests/support/ScriptedBoxes.h"

namespace {

using Calls = std::vector<std::string>;

// Every way into OK and Cancel ends in the dialog's own handlers, and the window is destroyed
// (OnDestroy, window still there) before DoModal returns.
TEST(DialogRouting, ButtonsKeysAndCloseBoxReachTheHandlers) {
    // The action takes the dialog as a parameter because the table is built before any dialog
    // exists; the loop below makes one per case.
    struct Case {
        const char* name;
        std::function<void(ProbeDialog&)> act;
        int result;
        Calls calls;
    };
    // Enter is tried in the multi-line box as well as in the one-line field, since a multi-line
    // editor could keep the key for itself. Both must reach OnOK.
    const Case cases[] = {
        {"search button",
         [](ProbeDialog& d) { QTest::mouseClick(d.Button(IDOK), Qt::LeftButton); },
         IDOK,
         {"OnOK", "OnDestroy(window alive)"}},
        {"Enter in the handle field",
         [](ProbeDialog& d) { QTest::keyClick(d.Handle(), Qt::Key_Return); },
         IDOK,
         {"OnOK", "OnDestroy(window alive)"}},
        {"Enter in the system messages",
         [](ProbeDialog& d) { QTest::keyClick(d.SysLog(), Qt::Key_Return); },
         IDOK,
         {"OnOK", "OnDestroy(window alive)"}},
        {"quit button",
         [](ProbeDialog& d) { QTest::mouseClick(d.Button(IDCANCEL), Qt::LeftButton); },
         IDCANCEL,
         {"OnCancel", "OnDestroy(window alive)"}},
        {"Esc",
         [](ProbeDialog& d) { QTest::keyClick(d.Handle(), Qt::Key_Escape); },
         IDCANCEL,
         {"OnCancel", "OnDestroy(window alive)"}},
        {"close box",
         [](ProbeDialog& d) { d.GetWidget()->close(); },
         IDCANCEL,
         {"OnCancel", "OnDestroy(window alive)"}},
    };
    for (const Case& c : cases) {
        // A new dialog per case keeps one case's recorded calls out of the next one's comparison.
        ProbeDialog dialog;
        const int result = RunModal(dialog, [&] { c.act(dialog); });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(dialog.calls, c.calls) << c.name;
        EXPECT_EQ(dialog.GetWidget(), nullptr) << c.name;
    }
}

TEST(DialogRouting, NothingBypassesOnCancelAndTheLastResultWins) {
    ProbeDialog dialog;
    // With cancelEnds off, OnCancel records its call but leaves the dialog open, so Esc and the
    // close box can both be tried in one run. Each must add one "OnCancel" entry.
    dialog.cancelEnds = false;
    const int result = RunModal(dialog, [&] {
        QTest::keyClick(dialog.Handle(), Qt::Key_Escape);
        dialog.GetWidget()->close();
        EXPECT_TRUE(dialog.GetWidget()->isVisible())
            << "Esc or the close box ended the dialog behind OnCancel";
        // EndDialog does not leave the script, so the second call is still reached and its 7
        // replaces IDOK. Neither call goes through OnOK or OnCancel, so the list below gains no
        // entry from them.
        dialog.EndDialog(IDOK);
        dialog.EndDialog(7);
    });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(dialog.calls, (Calls{"OnCancel", "OnCancel", "OnDestroy(window alive)"}));
}

TEST(DialogRouting, EnterDoesNothingWhileTheDefaultButtonIsDisabled) {
    ProbeDialog dialog;
    const int result = RunModal(dialog, [&] {
        dialog.m_btnSearch.EnableWindow(FALSE);
        QTest::keyClick(dialog.Handle(), Qt::Key_Return);
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The result alone proves little here: had Enter run OnOK, the later EndDialog(IDCANCEL) would
    // still have replaced its result. The absence of "OnOK" in the list is what shows the key did
    // nothing.
    EXPECT_EQ(dialog.calls, (Calls{"OnDestroy(window alive)"}));
}

// The loop ends only once the notification that called EndDialog is over, even when that
// notification sits in a message box.
TEST(DialogRouting, EndDialogInsideANestedBoxEndsTheLoopAfterTheBox) {
    ScriptedBoxes boxes;
    ProbeDialog dialog;
    bool afterBox = false;
    // The dialog is ended while the message box is still open. The script that opened the box must
    // then run on to set afterBox before the loop may end.
    boxes.AnswerAfter(IDOK, [&] { dialog.EndDialog(IDOK); }, {});
    const int result = RunModal(dialog, [&] {
        AfxMessageBox("box");
        afterBox = true;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(afterBox);
}

TEST(DialogRouting, AnExceptionInAHandlerIsReportedAndTheDialogGoesOn) {
    AfxInstallUiExceptionHandler();
    ScriptedBoxes boxes;
    ProbeDialog dialog;
    dialog.onOK = [] { AfxThrowFileException(CFileException::generic, 0); };
    const int result = RunModal(dialog, [&] {
        QTest::mouseClick(dialog.Button(IDOK), Qt::LeftButton);
        EXPECT_TRUE(dialog.GetWidget()->isVisible());
        // With the throwing hook removed, the second click takes the ordinary OnOK path and ends
        // the dialog, which shows that routing still works after the report.
        dialog.onOK = nullptr;
        QTest::mouseClick(dialog.Button(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.at(0).request.type, MB_ICONSTOP);
}

// Each run makes a fresh window from the template and shows the members again.
TEST(DialogTemplate130, EveryRunBuildsTheWindowAfresh) {
    ProbeDialog dialog;
    // The member holds the name as code page 932 bytes while the widget holds Unicode, hence Sjis
    // here and QStringLiteral in the comparison below.
    dialog.m_strHandleName = Sjis("はなこ");
    RunModal(dialog, [&] {
        dialog.m_btnSearch.EnableWindow(FALSE);
        // This changes the widget but not the member, so a second run that showed this name would
        // mean the first had kept its window or copied the text back.
        dialog.Handle()->setText(QStringLiteral("たろう"));
        dialog.EndDialog(IDCANCEL);
    });
    bool enabled = false;
    QString shown;
    RunModal(dialog, [&] {
        enabled = dialog.m_btnSearch.IsWindowEnabled() != FALSE;
        shown = dialog.Handle()->text();
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_TRUE(enabled);
    EXPECT_EQ(shown, QStringLiteral("はなこ")) << "a cancelled run exchanges nothing back";
}

TEST(DialogTemplate130, LayoutControlsAndFocus) {
    ProbeDialog dialog;
    RunModal(dialog, [&] {
        QWidget* window = dialog.GetWidget();
        EXPECT_EQ(window->windowTitle(), QStringLiteral("お相手を探します"));
        EXPECT_TRUE(window->font().families().contains(QStringLiteral("ＭＳ Ｐゴシック")));
        // Expected rectangles are computed from the font the window really got, so they hold
        // whichever font the system supplies. A dialog unit is a quarter of the base width and an
        // eighth of the base height: with a base of 8 by 16 pixels, 193 by 141 units give 386 by
        // 282 pixels.
        const DialogBaseUnits units = BaseUnitsOf(window->font());
        // A base of zero would make the expected rectangles empty and the size checks below
        // meaningless.
        EXPECT_GT(units.x, 0);
        EXPECT_GT(units.y, 0);
        EXPECT_EQ(window->size(), MapDialogRect(units, 0, 0, 193, 141).size());
        EXPECT_EQ(dialog.Handle()->geometry(), MapDialogRect(units, 48, 7, 80, 13));
        EXPECT_EQ(dialog.SysLog()->geometry(), MapDialogRect(units, 7, 46, 177, 86));

        EXPECT_TRUE(dialog.Server()->isHidden());
        EXPECT_TRUE(dialog.Channel()->isHidden());
        EXPECT_TRUE(dialog.Server()->isReadOnly());
        EXPECT_TRUE(dialog.Channel()->isReadOnly());
        EXPECT_FALSE(dialog.Handle()->isReadOnly());
        EXPECT_TRUE(dialog.SysLog()->isReadOnly());
        EXPECT_EQ(dialog.SysLog()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(dialog.SysLog()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(dialog.Button(IDOK)->isDefault());
        EXPECT_EQ(dialog.Button(IDOK)->text(), QStringLiteral("探す"));
        EXPECT_EQ(dialog.Button(IDCANCEL)->text(), QStringLiteral("終了"));

        QStringList labels;
        // Hidden labels are left out, and the comparison below depends on order as well as text,
        // so an extra visible label fails it too.
        for (QLabel* label : window->findChildren<QLabel*>())
            if (!label->isHidden()) labels << label->text();
        EXPECT_EQ(labels, (QStringList{QStringLiteral("ハンドル"), QStringLiteral("システムメッセージ")}));

        // Focus starts on the handle field; Tab walks the visible tab stops in template order.
        EXPECT_EQ(window->focusWidget(), dialog.Handle());
        std::vector<QWidget*> order;
        QWidget* w = dialog.Handle();
        for (int i = 0; i < 4; ++i) {
            order.push_back(w);
            do w = w->nextInFocusChain();
            // The focus chain is a ring through all of the window's widgets, including hidden ones
            // and the inner parts of the multi-line box. The parent test drops those inner parts
            // and the visibility test drops the server and channel fields. Being a ring, it comes
            // back to the handle field at the latest, so the search ends.
            while (
                !(w->isVisibleTo(window) && w->focusPolicy() & Qt::TabFocus && w->parentWidget() == window));
        }
        EXPECT_EQ(order, (std::vector<QWidget*>{dialog.Handle(), dialog.Button(IDOK), dialog.Button(IDCANCEL),
                                                dialog.SysLog()}));
        dialog.EndDialog(IDCANCEL);
    });
}

// Template 100 needs nothing of its own: OK, Esc and the close box end it through the base.
TEST(DialogTemplate100, VersionDialogShowsItsIconAndEndsOnOkEscAndCloseBox) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
        int result;
    };
    const Case cases[] = {
        {"OK", [](QWidget* w) { QTest::keyClick(w->focusWidget(), Qt::Key_Return); }, IDOK},
        {"Esc", [](QWidget* w) { QTest::keyClick(w->focusWidget(), Qt::Key_Escape); }, IDCANCEL},
        {"close box", [](QWidget* w) { w->close(); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        CDialog dialog(IDD_ABOUTBOX);
        bool iconShown = false;
        // The caption and the icon flag are copied out during the run, because the window cannot
        // be asked once RunModal has returned.
        QString caption;
        const int result = RunModal(dialog, [&] {
            QWidget* window = dialog.GetWidget();
            caption = window->windowTitle();
            for (QLabel* label : window->findChildren<QLabel*>())
                if (!label->pixmap().isNull()) iconShown = true;
            // The OK and Esc cases send their key to the focus widget, so one must exist before
            // the action runs.
            ASSERT_NE(window->focusWidget(), nullptr);
            c.act(window);
        });
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_TRUE(iconShown) << c.name;
        EXPECT_EQ(caption, QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報")) << c.name;
    }
}

}  // namespace
