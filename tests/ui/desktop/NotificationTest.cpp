// Desktop notifications for lines that arrive in an inactive window, against a fake notification
// service on a private session bus (the test runs under dbus-run-session).
#include <QDBusArgument>
#include <QPlainTextEdit>

#include "framework/core/Cp932.h"
#include "framework/ui/DesktopNotifier.h"
#include "tests/support/LoopWait.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/ModalRun.h"
#include "tests/ui/desktop/FakeNotificationService.h"

namespace {

// Adds the fake service and a second window to the main window fixture. The second window is there
// to take the activation away, as notifications depend on the main window being inactive.
class NotificationTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_service.Start());
        m_other.resize(100, 100);
        m_other.show();
    }

    CMireloView* Log() const {
        // The cast holds as long as the first QPlainTextEdit found in the window is the log.
        return static_cast<CMireloView*>(CWnd::FromWidget(Window()->findChild<QPlainTextEdit*>()));
    }
    void Deactivate() {
        m_other.activateWindow();
        // Activation is asynchronous; a line added before it has changed would be judged by the
        // old state.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_other));
    }
    void Activate() {
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    }
    void Line(const char* utf8) { Log()->AppendLine(cp932::FromUtf8(utf8).c_str()); }
    // Leaves out GetCapabilities, so the counts in the tests do not depend on whether or when the
    // capabilities are asked for.
    std::vector<QString> Methods() const {
        std::vector<QString> methods;
        for (const auto& c : m_service.calls)
            if (c.method != "GetCapabilities") methods.push_back(c.method);
        return methods;
    }
    // Lets the bus deliver what is on its way.
    static void Settle() { PumpFor(300); }

    FakeNotificationService m_service;
    QWidget m_other;
};

TEST_F(NotificationTest, ABurstNotifiesOnceAndActivationWithdrawsIt) {
    Line("before: seen while active");
    Settle();
    EXPECT_EQ(Methods(), std::vector<QString>{}) << "nothing while the window is active";

    Deactivate();
    Line("partner: こんにちは");
    Line("partner: second");
    Line("partner: third");
    ASSERT_TRUE(WaitUntil([&] { return Methods().size() == 1; }, 5000));
    // The wait above ends at the first Notify. This gives a second one time to arrive, so that the
    // check for one per burst means something.
    Settle();
    ASSERT_EQ(Methods(), std::vector<QString>{"Notify"}) << "one per burst";
    const FakeNotificationService::Call notify = m_service.calls.back();
    // The first line of the burst is the one shown; the later two do not replace it.
    EXPECT_EQ(notify.body, QStringLiteral("partner: こんにちは"));
    // Urgency 1 is the normal level.
    EXPECT_EQ(notify.hints.value("urgency").toInt(), 1);

    Activate();
    ASSERT_TRUE(WaitUntil([&] { return Methods().size() == 2; }, 5000));
    EXPECT_EQ(m_service.calls.back().method, "CloseNotification");
    // The withdrawal must name the id that the service gave in its answer to Notify.
    EXPECT_EQ(m_service.calls.back().id, notify.id);

    // The next burst replaces the withdrawn notification instead of stacking a new one.
    Deactivate();
    Line("partner: again");
    ASSERT_TRUE(WaitUntil([&] { return Methods().size() == 3; }, 5000));
    EXPECT_EQ(m_service.calls.back().replacesId, notify.id);
    Activate();
    ASSERT_TRUE(WaitUntil([&] { return Methods().size() == 4; }, 5000));
}

TEST_F(NotificationTest, ClickingTheNotificationRaisesTheWindow) {
    Deactivate();
    Line("partner: click me");
    ASSERT_TRUE(WaitUntil([&] { return Methods().size() == 1; }, 5000));
    // The last recorded call is the Notify just waited for, so its id is the one to click.
    m_service.Click(m_service.calls.back().id);
    EXPECT_TRUE(WaitUntil([&] { return Window()->isActiveWindow(); }, 5000));
}

TEST_F(NotificationTest, WithoutAServiceNothingHappensAndNothingIsReported) {
    m_service.Stop();
    // A message handler is a plain function pointer, so its lambda cannot capture and needs a
    // static counter. It is set to 0 separately because a static keeps its value if the test runs
    // again in the same process.
    static int s_messages = 0;
    s_messages = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { ++s_messages; });
    Deactivate();
    // Many lines, so that even a message given only now and then would be counted.
    for (int i = 0; i < 20; ++i) Line("partner: nobody listens");
    Settle();
    Activate();
    Settle();
    // Put back before the check, so later messages are handled as usual again.
    qInstallMessageHandler(previous);
    EXPECT_EQ(s_messages, 0);

    // A service that starts later is used from the next burst on.
    ASSERT_TRUE(m_service.Start());
    Deactivate();
    Line("partner: now someone does");
    EXPECT_TRUE(WaitUntil([&] { return Methods().size() == 1; }, 5000));
    Activate();
    EXPECT_TRUE(WaitUntil([&] { return Methods().size() == 2; }, 5000));
}

// A line, whether the service reads markup, and the body expected for it.
struct BodyCase {
    const char* name;
    QString line;
    bool markup;
    QString body;
};

class ShortBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(ShortBodyTest, IsPlainAndShort) {
    EXPECT_EQ(DesktopNotifier::ShortBody(GetParam().line, GetParam().markup), GetParam().body);
}

// Only a service that reads markup gets escaped text. "\r\n" becomes one space, not two. The
// ellipsis counts towards the limit: 200 characters become kMaxBodyChars - 1 of them plus the
// ellipsis, which is kMaxBodyChars in all.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ShortBodyTest,
    ::testing::Values(BodyCase{"MarkupIsEscapedForAServiceThatReadsIt", "a <b>x</b> & y", true,
                               "a &lt;b&gt;x&lt;/b&gt; &amp; y"},
                      BodyCase{"TextStaysAsItIsOtherwise", "a <b>x</b>", false, "a <b>x</b>"},
                      BodyCase{"LineBreaksBecomeSpaces", "one\r\ntwo", false, "one two"},
                      BodyCase{"LongLineEndsInAnEllipsis", QString(200, u'あ'), false,
                               QString(DesktopNotifier::kMaxBodyChars - 1, u'あ') + QChar(0x2026)}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
