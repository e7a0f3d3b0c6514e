// On a screen with a device pixel ratio of 2 the toolbar and the window use their pictures drawn at
// twice the size, not the small ones scaled up.
#include <QAction>
#include <QIcon>
#include <QImage>
#include <QToolBar>

#include "res/ProgramResources.h"
#include "tests/support/MainWindowHost.h"

namespace {

class HiDpiIconTest : public MainWindowFixture {};

// The ratio is passed in, so the result does not depend on the screen of the test run. Both
// helpers convert to ARGB32 because images of different formats do not compare as equal.
QImage At(const QIcon& icon, QSize size, qreal ratio) {
    return icon.pixmap(size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage Xpm(afx::Xpm xpm, QRect part) {
    return QImage(xpm).copy(part).convertToFormat(QImage::Format_ARGB32);
}

TEST_F(HiDpiIconTest, ToolbarButtonsUseTheirDoubleSizePictures) {
    const afx::ToolBar* resource = res::ProgramResources().findToolBar(IDR_MAINFRAME);
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->bitmap2x, nullptr);
    const QSize size(resource->buttonWidth, resource->buttonHeight);
    // Counts buttons only, since separators have no picture in the strip. For button 2 of width w
    // the part starts at 2w in the normal strip and at 4w in the double one.
    int image = 0;
    for (QAction* action : Window()->findChild<QToolBar*>()->actions()) {
        if (action->isSeparator()) continue;
        SCOPED_TRACE(image);
        EXPECT_EQ(At(action->icon(), size, 1.0),
                  Xpm(resource->bitmap, QRect(QPoint(image * size.width(), 0), size)));
        EXPECT_EQ(At(action->icon(), size, 2.0),
                  Xpm(resource->bitmap2x, QRect(QPoint(image * size.width() * 2, 0), size * 2)));
        ++image;
    }
    // Also keeps the test from passing on a toolbar without buttons, where the loop would compare
    // nothing.
    EXPECT_EQ(image, 5);
}

TEST_F(HiDpiIconTest, WindowIconHasPicturesForTwiceItsSizes) {
    const afx::Icon* icon = res::ProgramResources().findIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    const QIcon windowIcon = Window()->windowIcon();
    for (int size : {32, 48}) {
        SCOPED_TRACE(size);
        QImage expected;
        // Picks the picture by its width: 64 for size 32 and 96 for size 48. If there is none,
        // expected stays null and the assertion below stops the test.
        for (std::size_t i = 0; i < icon->count; ++i)
            if (QImage(icon->images[i]).width() == size * 2) expected = QImage(icon->images[i]);
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(At(windowIcon, QSize(size, size), 2.0), expected.convertToFormat(QImage::Format_ARGB32));
    }
}

}  // namespace
