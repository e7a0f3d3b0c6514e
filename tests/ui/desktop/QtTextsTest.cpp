// Qt's own texts are Japanese whatever the locale (the tests run under C.UTF-8).
#include <QAction>
#include <QMenu>
#include <QStringList>
#include <cstdlib>

#include "framework/ui/app/QtTranslation.h"
#include "tests/support/MainWindowHost.h"

namespace {

class QtTextsTest : public MainWindowFixture {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(qttranslation::LoadQtJapaneseTexts()); }
};

TEST_F(QtTextsTest, InputPaneContextMenuUsesQtsJapaneseTexts) {
    ASSERT_NE(Input(), nullptr);
    const std::unique_ptr<QMenu> menu(Input()->createStandardContextMenu());
    QStringList shown;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) shown << action->text().section(u'\t', 0, 0);

    QStringList expected;
    for (const char* source : {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}) {
        const QString japanese = QCoreApplication::translate("QLineEdit", source);
        EXPECT_NE(japanese, QString::fromLatin1(source)) << source << " has a translation";
        expected << japanese;
    }
    EXPECT_EQ(shown, expected);
}

// Not a test: a picture of the menu for the documentation, written where MIRELO_PICTURE names.
//   desktop_tests --gtest_also_run_disabled_tests --gtest_filter='*Picture*'
TEST_F(QtTextsTest, DISABLED_ContextMenuPicture) {
    const char* path = std::getenv("MIRELO_PICTURE");
    ASSERT_NE(path, nullptr);
    Input()->setText(QStringLiteral("こんにちは"));
    Input()->selectAll();
    const std::unique_ptr<QMenu> menu(Input()->createStandardContextMenu());
    menu->popup(Input()->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    EXPECT_TRUE(menu->grab().save(QString::fromLocal8Bit(path)));
}

}  // namespace
