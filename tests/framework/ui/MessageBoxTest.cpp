#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "framework/ui/dialogs/AfxMessageBox.h"
#include "tests/support/Cp932Text.h"
#include "tests/support/ScriptedBoxes.h"

namespace {

TEST(MessageBoxType, IconIsAddedOnlyToBoxesWithoutOneAndWithCommonButtons) {
    struct Case {
        UINT requested;
        UINT effective;
    };
    // The exclamation icon is added to the OK and Yes/No families only when no icon was asked for;
    // the abort and retry sets stay as they are. Other flags survive: MB_OK with the information
    // icon (0x40) and MB_SYSTEMMODAL (0x1000) stays 0x1040.
    const Case cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONEXCLAMATION},
        {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONEXCLAMATION},
        {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
        {MB_OK | MB_ICONHAND, MB_OK | MB_ICONHAND},
        {MB_YESNO | MB_ICONQUESTION, MB_YESNO | MB_ICONQUESTION},
        {MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL, 0x1040},
        {MB_YESNO | MB_DEFBUTTON2, MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfxMessageBoxEffectiveType(c.requested), c.effective)
            << "requested 0x" << std::hex << c.requested;
}

TEST(MessageBoxRequest, CarriesTitleBytesAndEffectiveTypeAndReturnsTheAnswer) {
    ScriptedBoxes boxes;
    // The answer has to be queued before the call that consumes it, as AfxMessageBox returns it
    // directly.
    boxes.Answer(IDNO);
    const CString text = Sjis("接続を終了しますか？");
    EXPECT_EQ(AfxMessageBox(text, MB_YESNO), IDNO);
    // Nothing is queued for this second box and its result is not checked; only the text looked up
    // from the id matters.
    AfxMessageBox(32102U);  // by string id
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.at(0).request.text, text);
    EXPECT_EQ(boxes.at(0).captionUtf8, "mirelo");
    EXPECT_EQ(boxes.at(0).request.type, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes.at(1).textUtf8, "ネットワークに接続出来ません。");
}

// A box lays its text out whole before it appears: it shows a bounded leading part.
TEST(MessageBoxRequest, ShowsABoundedLeadingPartOfAHugeText) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::string ellipsis = Sjis("…").str();
    std::string lines;
    // 100 lines come to just 490 bytes, far below the byte bound, so it is the line limit that
    // cuts this text.
    for (int i = 0; i < 100; ++i) lines += "l" + std::to_string(i) + "\r\n";
    std::string forty;
    // The expected part is lines l0 to l39 with no break after the last, so the ellipsis follows
    // "l39" directly.
    for (int i = 0; i < 40; ++i) forty += "l" + std::to_string(i) + (i < 39 ? "\r\n" : "");
    const std::string kana = Sjis("あ").str();
    const Case cases[] = {
        {"short text as given", Sjis("お知らせ\r\n二行目").str(), Sjis("お知らせ\r\n二行目").str()},
        {"exactly the byte bound", std::string(4096, 'm'), std::string(4096, 'm')},
        {"megabytes", std::string(16 << 20, 'm'), std::string(4096, 'm') + ellipsis},
        {"no half of a double-byte character",
         "m" +
             [&] {
                 std::string s;
                 // The single-byte "m" in front shifts every two-byte character to an odd offset,
                 // so the 4096-byte bound falls in the middle of one.
                 for (int i = 0; i < 3000; ++i) s += kana;
                 return s;
             }(),
         "m" +
             [&] {
                 std::string s;
                 // 1 + 2047 * 2 = 4095 bytes fit; another character would reach 4097, so the cut
                 // comes one byte before the bound.
                 for (int i = 0; i < 2047; ++i) s += kana;
                 return s;
             }() +
             ellipsis},
        {"many short lines", lines, forty + ellipsis},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case keeps the count at one and the box at index 0.
        ScriptedBoxes boxes;
        AfxMessageBox(CString(c.text), MB_OK);
        ASSERT_EQ(boxes.count(), 1u) << c.name;
        EXPECT_EQ(boxes.at(0).request.text.str(), c.shown) << c.name;
    }
}

// The real box, driven by keys the way a user answers it.
struct KeyCase {
    const char* name;
    UINT type;
    std::vector<int> keys;  // sent one after another; Qt::Key_unknown stands for the close box
    int expected;
};

class RealMessageBox : public ::testing::TestWithParam<KeyCase> {};

TEST_P(RealMessageBox, AnswersKeysAsThePlatformDoes) {
    const KeyCase& c = GetParam();
    bool stayedOpen = true;
    // Must be queued before AfxMessageBox, which does not return until the box has been answered.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            // Looks before every key except the first whether an earlier one already closed the
            // box. For Escape, close box, N this proves that the first two were ignored, which the
            // final IDNO alone would not.
            if (i > 0 && !box->isVisible()) stayedOpen = false;
            if (c.keys[i] == Qt::Key_unknown)
                box->close();
            else
                QTest::keyClick(box, static_cast<Qt::Key>(c.keys[i]));
        }
    });
    EXPECT_EQ(AfxMessageBox("text", c.type), c.expected);
    EXPECT_TRUE(stayedOpen) << "a key before the last one closed the box";
}

// Escape and the close box answer Cancel where that button exists and OK where it is the only one;
// a plain Yes/No box ignores both. The name of each case becomes part of the test name, so it must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Keys, RealMessageBox,
    ::testing::Values(
        KeyCase{"YesByLetter", MB_YESNO, {Qt::Key_Y}, IDYES},
        KeyCase{"NoByLetter", MB_YESNO, {Qt::Key_N}, IDNO},
        KeyCase{"YesNoIgnoresEscAndCloseBox", MB_YESNO, {Qt::Key_Escape, Qt::Key_unknown, Qt::Key_N}, IDNO},
        KeyCase{"EnterTakesDefault", MB_YESNO, {Qt::Key_Return}, IDYES},
        KeyCase{"EnterTakesSecondDefault", MB_YESNO | MB_DEFBUTTON2, {Qt::Key_Return}, IDNO},
        KeyCase{"OkOnlyEsc", MB_OK, {Qt::Key_Escape}, IDOK},
        KeyCase{"OkOnlyCloseBox", MB_OK, {Qt::Key_unknown}, IDOK},
        KeyCase{"OkCancelEsc", MB_OKCANCEL, {Qt::Key_Escape}, IDCANCEL},
        KeyCase{"YesNoCancelEsc", MB_YESNOCANCEL, {Qt::Key_Escape}, IDCANCEL}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

// The box's properties are copied into locals while it is open, because it can no longer be
// inspected once AfxMessageBox has returned.
TEST(RealMessageBoxLook, PlainTextJapaneseButtonsCaptionAndIcon) {
    QString text, caption;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onTop = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        format = box->textFormat();
        icon = box->icon();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        // Answers the box so that the blocked call below can return; the copies must be taken
        // before this.
        QTest::keyClick(box, Qt::Key_N);
    });
    AfxMessageBox("<b>bold</b>\r\nline two", MB_YESNOCANCEL | MB_SYSTEMMODAL);
    // The tags come through literally and the CR LF pair becomes a single line feed.
    EXPECT_EQ(text, QStringLiteral("<b>bold</b>\nline two"));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(caption, QStringLiteral("mirelo"));
    // No icon was requested, so this is the exclamation icon added by default.
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(buttons.contains(QStringLiteral("はい(&Y)")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("いいえ(&N)")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("キャンセル")));
}

// The window a box came up over is destroyed while the box is open (the session ends under it):
// the box goes with it, and the call returns as a box closed without an answer does.
TEST(RealMessageBoxLife, OwnerDestroyedWhileTheBoxIsOpen) {
    auto* owner = new QWidget;
    owner->show();
    owner->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
    bool ownedByIt = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        ownedByIt = box->parentWidget() == owner;
        delete owner;
    });
    EXPECT_EQ(AfxMessageBox("text", MB_YESNO), IDYES);
    EXPECT_TRUE(ownedByIt);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
