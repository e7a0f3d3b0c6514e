// While a blocking call waits, a window repaints, but a key pressed meanwhile reaches it only
// after the call has returned.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <csignal>

#ifdef MIRELO_HAVE_QPA_INPUT
#include <qpa/qwindowsysteminterface.h>
#endif

#include "tests/net/Probe.h"
#include "tests/support/LoopWait.h"
#include "tests/support/Loopback.h"

using namespace nettest;

namespace {

class Pane : public QWidget {
public:
    int paints{0};
    int keys{0};

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Input comes from the window system's queue, as a real key press does; an event posted with
// postEvent would not be input to Qt and would be delivered at once.
void PressKey(Pane& pane) {
#ifdef MIRELO_HAVE_QPA_INPUT
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        pane.windowHandle(), QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
#else
    (void)pane;
#endif
}

TEST(WaitingWindow, RepaintsDuringABlockingReceiveAndTakesKeysOnlyAfterIt) {
    Pane pane;
    pane.resize(200, 100);
    pane.show();
    ASSERT_TRUE(WaitUntil([&] { return pane.paints > 0; }));
    Link link;
    Open(link);

    int paintsDuring = -1;
    int keysDuring = -1;
    int keysAtReturn = -1;
    RunInHandler([&] {
        const int paintsBefore = pane.paints;
        QTimer::singleShot(50, [&] {
            pane.update();
            PressKey(pane);
        });
        QTimer::singleShot(300, [&] {
            paintsDuring = pane.paints - paintsBefore;
            keysDuring = pane.keys;
            Write(link.peer, "k");
        });
        char c{};
        EXPECT_EQ(link.socket->Receive(&c, 1), 1);
        keysAtReturn = pane.keys;
    });
    EXPECT_GT(paintsDuring, 0);
    EXPECT_EQ(keysDuring, 0);
    EXPECT_EQ(keysAtReturn, 0);
#ifdef MIRELO_HAVE_QPA_INPUT
    EXPECT_TRUE(WaitUntil([&] { return pane.keys == 1; }));
#else
    GTEST_SKIP() << "built without Qt's window-system interface: key half not checked";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_DFL);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
