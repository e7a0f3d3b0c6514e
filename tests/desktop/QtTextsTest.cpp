// Qt's own texts are Japanese whatever the locale (the tests run under C.UTF-8).
#include <QAction>
#include <QMenu>
#include <QStringList>

#include "framework/ui/QtTranslation.h"
#include "tests/desktop/MainWindowHost.h"

namespace {

class QtTextsTest : public MainWindowHost {
protected:
    // Runs once before the fixture's first window is set up, so the texts are there when the menu
    // is created.
    static void SetUpTestSuite() { ASSERT_TRUE(qttranslation::LoadQtJapaneseTexts()); }
};

TEST_F(QtTextsTest, InputPaneContextMenuUsesQtsJapaneseTexts) {
    ASSERT_NE(Input(), nullptr);
    // Qt hands the new menu to the caller, so the pointer must own it.
    const std::unique_ptr<QMenu> menu(Input()->createStandardContextMenu());
    QStringList shown;
    // Text after a tab is the shortcut, so only the part before it is compared.
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) shown << action->text().section(u'\t', 0, 0);

    QStringList expected;
    for (const char* source : {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}) {
        const QString japanese = QCoreApplication::translate("QLineEdit", source);
        // translate() returns the source when it finds nothing; without this check, English on
        // both sides would pass.
        EXPECT_NE(japanese, QString::fromLatin1(source)) << source << " has a translation";
        expected << japanese;
    }
    EXPECT_EQ(shown, expected);
}

}  // namespace
