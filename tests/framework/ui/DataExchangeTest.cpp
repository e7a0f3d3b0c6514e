/*
 * Drives a probe dialog to check how its fields are copied into members and how the handle field
 * limits typing. Each table row opens a fresh dialog, works on its controls while it is open,
 * closes it and then checks what is left. The first test calls UpdateData with good and bad texts
 * and looks at the message box, the focus and the members. The second enters text by keys or
 * through an input method and reads back what the field accepted.
 */
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QTest>

#include "ProbeDialog.h"
#include "tests/support/CStringPrinter.h"
#include "tests/support/Cp932Text.h"
#include "tests/support/ModalRun.h"
#include "tests/support/ScriptedBoxes.h"

namespace {

// A failed check shows its box, focuses the control, leaves the member of the failing field with
// the new value (an integer that did not parse leaves it alone) and exchanges nothing after it.
TEST(FieldExchange, ValidationTable) {
    // One byte over the limit of 50; a row below uses exactly 50 and passes.
    const std::string longHandle(51, 'h');
    struct Case {
        const char* channel;
        std::string handle;
        BOOL ok;
        const char* box;  // UTF-8, null: none
        // A 3 here means the member kept the value set before the dialog opened.
        int channelAfter;
        const char* failingControl;  // "channel", "handle" or null
    };
    // Spaces around a number are accepted, other characters are not. 4294967297 is 2^32 + 1 and
    // would wrap to 1, a valid channel, so overflow has to count as not a number. 100 parses and
    // is stored before the range check refuses it.
    const Case cases[] = {
        {"7", "abc", TRUE, nullptr, 7, nullptr},
        {" 12 ", "abc", TRUE, nullptr, 12, nullptr},
        {"99", std::string(50, 'h'), TRUE, nullptr, 99, nullptr},
        {"x7", "abc", FALSE, "整数を入力してください。", 3, "channel"},
        {"", "abc", FALSE, "整数を入力してください。", 3, "channel"},
        {"7x", "abc", FALSE, "整数を入力してください。", 3, "channel"},
        {"4294967297", "abc", FALSE, "整数を入力してください。", 3, "channel"},
        {"100", "abc", FALSE, "0 から 99 迄の整数を入力してください。", 100, "channel"},
        {"-1", "abc", FALSE, "0 から 99 迄の整数を入力してください。", -1, "channel"},
        {"5", longHandle, FALSE, "50 文字以内で入力してください。", 5, "handle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("channel \"") + c.channel + "\" handle of " +
                     std::to_string(c.handle.size()));
        ScriptedBoxes boxes;
        ProbeDialog dialog;
        // The starting values differ from what is entered below, so an untouched member can be
        // told from an exchanged one.
        dialog.m_nChannelNo = 3;
        dialog.m_strHandleName = "old";
        dialog.m_strServerAddr = "before";
        BOOL ok = TRUE;
        QWidget* focused = nullptr;
        RunModal(dialog, [&] {
            dialog.Handle()->setValidator(nullptr);  // so that an over-long text can be put in
            dialog.Channel()->setText(QString::fromUtf8(c.channel));
            dialog.Handle()->setText(QString::fromStdString(c.handle));
            dialog.Server()->setText(QStringLiteral("after"));
            // TRUE copies from the controls to the members. Channel goes first, then handle, then
            // server, and a failed check ends the copying.
            ok = dialog.UpdateData(TRUE);
            focused = dialog.GetWidget()->focusWidget();
            // (The channel field is hidden and cannot take the focus.)
            if (c.failingControl != nullptr && std::string(c.failingControl) == "handle") {
                EXPECT_EQ(focused, dialog.Handle());
                // The whole text is selected, so typing replaces the refused entry.
                EXPECT_EQ(dialog.Handle()->selectedText(), QString::fromStdString(c.handle));
            }
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(dialog.m_nChannelNo, c.channelAfter);
        if (c.box == nullptr) {
            EXPECT_EQ(boxes.count(), 0u);
            EXPECT_EQ(dialog.m_strHandleName, CString(c.handle));
            EXPECT_EQ(dialog.m_strServerAddr, "after");
        } else {
            // The checks below read the first box, so the test must stop if there is none.
            ASSERT_EQ(boxes.count(), 1u);
            EXPECT_EQ(boxes.at(0).textUtf8, c.box);
            EXPECT_EQ(boxes.at(0).request.type, MB_OK | MB_ICONEXCLAMATION);
            // The handle is stored before its length is checked, so its own failure leaves the new
            // text. A channel failure stops earlier and leaves "old".
            const bool handleFailed = std::string(c.failingControl) == "handle";
            EXPECT_EQ(dialog.m_strHandleName, handleFailed ? CString(c.handle) : CString("old"));
            EXPECT_EQ(dialog.m_strServerAddr, "before") << "a field after the failing one was exchanged";
        }
    }
}

// The handle field takes at most 50 code page 932 bytes, whether typed or committed by an input
// method; a character that would not fit whole is left out.
TEST(FieldExchange, HandleFieldCountsBytesWhileTyping) {
    struct Case {
        const char* name;
        QString before;
        QString typed;
        bool viaInputMethod;
        QString after;
    };
    // 49 bytes leave room for one more, which is too little for a double-byte character.
    const QString a49(49, u'a');
    // In the third row 48 + 2 bytes fill the field with あ, and い is dropped. An emoji encodes to a
    // single '?', so 49 + 1 reaches 50 and the x after it no longer fits.
    const Case cases[] = {
        {"keys past the limit", QString(), QString(60, u'a'), false, QString(50, u'a')},
        {"double-byte character that would split", a49, QStringLiteral("あ"), true, a49},
        {"commit cut at a whole character", QString(48, u'a'), QStringLiteral("あい"), true,
         QString(48, u'a') + QStringLiteral("あ")},
        {"half-width katakana are one byte", QString(), QString(60, QChar(0xFF71)), true,
         QString(50, QChar(0xFF71))},
        {"emoji has no code page form and counts one", a49, QStringLiteral("😀x"), true,
         a49 + QStringLiteral("😀")},
    };
    for (const Case& c : cases) {
        ProbeDialog dialog;
        // Set before the dialog opens, so the field starts with this text.
        dialog.m_strHandleName = Sjis(c.before.toUtf8().constData());
        QString result;
        RunModal(dialog, [&] {
            QLineEdit* handle = dialog.Handle();
            // Puts the new text after the existing text, wherever the cursor stood on opening.
            handle->setCursorPosition(static_cast<int>(handle->text().size()));
            if (c.viaInputMethod) {
                // A commit delivers the whole string in one event, so the limit has to cut inside
                // it and not just refuse a key.
                QInputMethodEvent commit;
                commit.setCommitString(c.typed);
                QCoreApplication::sendEvent(handle, &commit);
            } else {
                QTest::keyClicks(handle, c.typed);
            }
            // Read while the dialog is still open; the check after the run uses this copy.
            result = handle->text();
            dialog.EndDialog(IDCANCEL);
        });
        EXPECT_EQ(result, c.after) << c.name;
    }
}

}  // namespace
