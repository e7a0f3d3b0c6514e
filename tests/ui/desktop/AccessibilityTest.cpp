// What a screen reader finds in the search dialog and the main window: every object that can
// take the focus has a name and a role, and fields are named by their labels.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <string>
#include <vector>
#ifdef MIRELO_HAVE_QPA_ACCESSIBILITY
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

#include "tests/support/ChatFixture.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/ModalRun.h"

namespace {

// What is compared for one object. The default equality covers all three fields, so comparing two
// vectors checks the names, the roles, the descriptions and their order at once.
struct Entry {
    std::string name;
    QAccessible::Role role;
    std::string description;
    bool operator==(const Entry&) const = default;
};

// Prints the role in hex and then sets the stream back to decimal, since later output uses the
// same stream.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{\"" << e.name << "\", role 0x" << std::hex << e.role << std::dec << ", \"" << e.description
        << "\"}";
}

// Depth first, in the order the tree gives its children.
void Walk(QAccessibleInterface* node, std::vector<Entry>& focusable) {
    if (node == nullptr || !node->isValid()) return;
    const QAccessible::State state = node->state();
    // A node that is hidden or cannot take the focus is left out of the list, but the walk still
    // goes on to its children.
    if (state.focusable && !state.invisible)
        focusable.push_back({node->text(QAccessible::Name).toStdString(), node->role(),
                             node->text(QAccessible::Description).toStdString()});
    for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), focusable);
}

std::vector<Entry> FocusableOf(QWidget* window) {
    std::vector<Entry> focusable;
    Walk(QAccessible::queryAccessibleInterface(window), focusable);
    return focusable;
}

TEST(Accessibility, SearchDialogNamesEveryControlAndLinksFieldsToLabels) {
    ScriptedBoxes boxes;
    CPartnerSearchDlg dialog;
    std::vector<Entry> focusable;
    bool handleIsBuddyOfItsLabel = false;
    // The dialog's controls are examined while it is open. The callback stores its findings in the
    // variables outside and must end the dialog itself so that the modal run can return; the
    // comparisons follow afterwards.
    RunModal(dialog, [&] {
        QWidget* window = dialog.GetWidget();
        focusable = FocusableOf(window);
        // The flag starts as false, so a missing label fails the test just as a wrong buddy does.
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("ハンドル"))
                handleIsBuddyOfItsLabel = label->buddy() == dialog.GetDlgItem(IDC_HANDLE_NAME)->GetWidget();
        dialog.EndDialog(IDCANCEL);
    });
    const std::vector<Entry> expected = {
        {"ハンドル", QAccessible::EditableText, "チャットで名乗る名前"},
        {"探す", QAccessible::Button, ""},
        {"終了", QAccessible::Button, ""},
        {"システムメッセージ", QAccessible::EditableText, "サーバーからのお知らせ"},
    };
    EXPECT_EQ(focusable, expected);
    EXPECT_TRUE(handleIsBuddyOfItsLabel);
}

class MainWindowAccessibility : public MainWindowFixture {};

TEST_F(MainWindowAccessibility, PanesHaveJapaneseNamesAndDescriptions) {
    // The complete list in tree order: a further object that can take the focus, such as a toolbar
    // button, would make the comparison fail.
    const std::vector<Entry> expected = {
        {"発言", QAccessible::EditableText, "入力して Enter で送信します"},
        {"会話ログ", QAccessible::EditableText, "相手とのやりとりが表示されます"},
    };
    EXPECT_EQ(FocusableOf(Window()), expected);
}

// A screen reader reads a live log from its text events: a partner's lines arriving while the
// user types in the input pane are announced as inserted into the log, each with its own text.
std::vector<std::pair<QObject*, std::string>>* g_pInserted = nullptr;

void RecordInsertions(QAccessibleEvent* event) {
    if (g_pInserted == nullptr || event->type() != QAccessible::TextInserted) return;
    const auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
    g_pInserted->emplace_back(event->object(), insert->textInserted().toStdString());
}

#ifdef MIRELO_HAVE_QPA_ACCESSIBILITY
// As a screen reader's start turns Qt's accessibility on: through the platform's side of it.
void SetAccessibilityActive(bool active) {
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_NE(platform, nullptr);
    platform->setActive(active);
}

TEST_F(MainWindowAccessibility, APartnersLinesAreAnnouncedAsInsertedIntoTheLog) {
    std::vector<std::pair<QObject*, std::string>> inserted;
    g_pInserted = &inserted;
    QAccessible::installUpdateHandler(RecordInsertions);
    SetAccessibilityActive(true);
    ASSERT_TRUE(QAccessible::isActive());
    Input()->setFocus();
    QWidget* log = Frame()->m_wndSplitter.GetPane(0, 0)->GetWidget();
    nettest::Write(m_relay, chattest::RelayRecord({"de: hi", "de: how are you"}));
    const bool shown = WaitUntil([&] { return inserted.size() >= 2; }, 3000);
    QAccessible::installUpdateHandler(nullptr);
    SetAccessibilityActive(false);
    g_pInserted = nullptr;
    ASSERT_TRUE(shown) << inserted.size();
    std::vector<std::string> toLog;
    for (const auto& [object, text] : inserted)
        if (object == log) toLog.push_back(text);
    // The log holds its final break back until the next line; what is heard is each line's text.
    ASSERT_EQ(toLog.size(), 2u);
    EXPECT_NE(toLog[0].find("de: hi"), std::string::npos);
    EXPECT_NE(toLog[1].find("de: how are you"), std::string::npos);
    EXPECT_EQ(QApplication::focusWidget(), Input());
}
#endif

// Menu items keep their texts on screen; what a screen reader hears has no shortcut column.
TEST_F(MainWindowAccessibility, MenuItemNamesCarryNoShortcutColumn) {
    std::vector<std::pair<std::string, std::string>> items;  // name, key binding
    for (QAction* popup : Window()->menuBar()->actions()) {
        // The interface is asked for directly, so no menu has to be opened on screen.
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(popup->menu());
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < menu->childCount(); ++i) {
            QAccessibleInterface* node = menu->child(i);
            ASSERT_NE(node, nullptr);
            // A separator has neither a name nor a key binding and would only add empty pairs.
            if (node->role() == QAccessible::Separator) continue;
            EXPECT_EQ(node->role(), QAccessible::MenuItem);
            items.emplace_back(node->text(QAccessible::Name).toStdString(),
                               node->text(QAccessible::Accelerator).toStdString());
        }
    }
    // The items of all the menus run together in one list, in menu bar order. The key binding is
    // expected from the accelerator text, apart from the name.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ﾁｪﾝｼﾞ(N)", "Ctrl+N"},    {"ｱﾌﾟﾘｹｰｼｮﾝの終了(X)", "Alt+X"}, {"元に戻す(U)", "Ctrl+Z"},
        {"切り取り(T)", "Ctrl+X"}, {"ｺﾋﾟｰ(C)", "Ctrl+C"},           {"貼り付け(P)", "Ctrl+V"},
        {"ﾂｰﾙ ﾊﾞｰ(T)", "Alt+T"},   {"ｽﾃｰﾀｽ ﾊﾞｰ(S)", "Alt+S"},       {"ﾊﾞｰｼﾞｮﾝ情報(mirelo) (A)...", "Alt+A"},
    };
    EXPECT_EQ(items, expected);
}

}  // namespace
