// Desktop notifications for lines that arrive in an inactive window, against a fake notification
// service on a private session bus (the test runs under dbus-run-session).
#include <QDBusArgument>
#include <QPlainTextEdit>

#include "framework/core/Cp932.h"
#include "framework/ui/desktop/DesktopNotifier.h"
#include "tests/support/ChatFixture.h"
#include "tests/support/LoopWait.h"
#include "tests/support/MainWindowHost.h"
#include "tests/support/ModalRun.h"
#include "tests/ui/desktop/FakeNotificationService.h"

namespace {

class NotificationTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_service.Start());
        m_other.resize(100, 100);
        m_other.show();
    }

    CMireloView* Log() const {
        return static_cast<CMireloView*>(CWnd::FromWidget(Window()->findChild<QPlainTextEdit*>()));
    }
    void Deactivate() {
        m_other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_other));
    }
    void Activate() {
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    }
    void Line(const char* utf8) { Log()->AppendLine(cp932::FromUtf8(utf8).c_str()); }
    std::vector<FakeNotificationService::Call> Notes() const {
        std::vector<FakeNotificationService::Call> notes;
        for (const auto& c : m_service.calls)
            if (c.method == "Notify") notes.push_back(c);
        return notes;
    }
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

TEST_F(NotificationTest, ABurstShowsItsNewestLineAndActivationWithdrawsIt) {
    Line("before: seen while active");
    Settle();
    EXPECT_EQ(Methods(), std::vector<QString>{}) << "nothing while the window is active";

    Deactivate();
    Line("partner: こんにちは");
    Line("partner: second");
    Line("partner: third");
    ASSERT_TRUE(WaitUntil([&] { return !Notes().empty() && Notes().back().body == "partner: third"; }, 5000));
    Settle();
    const std::vector<FakeNotificationService::Call> notes = Notes();
    // One notification, replaced in place; the lines between the first and the newest may go.
    ASSERT_LE(notes.size(), 3U);
    for (std::size_t i = 1; i < notes.size(); ++i) EXPECT_EQ(notes[i].replacesId, notes[0].id);
    const FakeNotificationService::Call notify = notes.back();
    EXPECT_EQ(notify.summary, "mirelo");
    EXPECT_EQ(notify.hints.value("urgency").toInt(), 1);
    EXPECT_EQ(notify.hints.value("category").toString(), "im.received");
    EXPECT_EQ(notify.hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_EQ(notify.hints.value("desktop-entry").toString(), "mirelo");

    Activate();
    ASSERT_TRUE(WaitUntil([&] { return m_service.calls.back().method == "CloseNotification"; }, 5000));
    EXPECT_EQ(m_service.calls.back().id, notify.id);

    // The next burst replaces the withdrawn notification instead of stacking a new one.
    const std::size_t before = Methods().size();
    Deactivate();
    Line("partner: again");
    ASSERT_TRUE(WaitUntil([&] { return Methods().size() == before + 1; }, 5000));
    EXPECT_EQ(m_service.calls.back().replacesId, notify.id);
    Activate();
    ASSERT_TRUE(WaitUntil([&] { return Methods().size() == before + 2; }, 5000));
}

TEST_F(NotificationTest, TheUsersOwnLinesComingBackNotifyNothing) {
    // The relay echoes the join notice and a typed line to their sender, then the partner speaks.
    Deactivate();
    Doc()->SendChatLine(CString(cp932::FromUtf8("typed by me").c_str()));
    nettest::Write(m_relay, chattest::RelayRecord({cp932::FromUtf8("abc: さん(♀)が入室しました。"),
                                                   cp932::FromUtf8("abc: typed by me")}));
    ASSERT_TRUE(WaitUntil(
        [&] { return Log()->GetWidget()->property("plainText").toString().contains("typed by me"); }, 5000));
    Settle();
    EXPECT_EQ(Methods(), std::vector<QString>{}) << "the user's own lines";

    nettest::Write(m_relay, chattest::RelayRecord({cp932::FromUtf8("bob: さん(♀)が入室しました。")}));
    ASSERT_TRUE(WaitUntil([&] { return Notes().size() == 1; }, 5000));
    EXPECT_EQ(Notes().back().body, QStringLiteral("bob: さん(♀)が入室しました。"));
}

TEST_F(NotificationTest, NothingWhileAWindowIsShownForTheFirstTime) {
    DesktopNotifier& notifier = DesktopNotifier::Instance();
    QWidget hidden;
    notifier.Watch(&hidden);
    notifier.LineArrived(&hidden, "partner: before the window is up");

    // A window first met with a line as it appears (the platform here activates a new window at
    // once, so it is left inactive before its first line).
    QWidget fresh;
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    Deactivate();
    notifier.LineArrived(&fresh, "partner: as it appears");
    Settle();
    EXPECT_EQ(Methods(), std::vector<QString>{});

    PumpFor(DesktopNotifier::kFirstShowMs);
    notifier.LineArrived(&fresh, "partner: later");
    ASSERT_TRUE(WaitUntil([&] { return Notes().size() == 1; }, 5000));
    Settle();
    ASSERT_EQ(Notes().size(), 1U);
    EXPECT_EQ(Notes().back().body, QStringLiteral("partner: later"));
}

TEST_F(NotificationTest, ControlCodesOfALineReachNeitherTitleNorBody) {
    Deactivate();
    // Bell, escape, backspace, DEL, other C0 codes, and C1 codes as a line from code page 932 may
    // carry them; line breaks and tabs become spaces.
    Line("partner:\a \x1b[31mred\x1b[0m\b\x7f\x01\x1f\tend");
    ASSERT_TRUE(WaitUntil([&] { return Notes().size() == 1; }, 5000));
    EXPECT_EQ(Notes().back().body, QStringLiteral("partner: [31mred[0m end"));
    EXPECT_EQ(Notes().back().summary, QStringLiteral("mirelo"));
    // C1 codes have no code page 932 form, so they are met only in the text given to the notifier.
    EXPECT_EQ(DesktopNotifier::ShortBody(QString::fromUtf16(u"a\u0085b\u009bc\u0080\u0090d"), false),
              "a bcd");
}

TEST_F(NotificationTest, AClickHandsTheServicesTokenToTheWindowActivation) {
    static std::vector<ActivationTokens> s_handed;
    s_handed.clear();
    const DesktopNotifier::WindowActivator previous = DesktopNotifier::SetWindowActivator(
        [](QWidget* /*window*/, const ActivationTokens& tokens) { s_handed.push_back(tokens); });
    Deactivate();
    Line("partner: click me");
    ASSERT_TRUE(WaitUntil([&] { return Notes().size() == 1; }, 5000));
    m_service.Click(Notes().back().id, "token-from-the-desktop_42");
    const bool handed = WaitUntil([&] { return !s_handed.empty(); }, 5000);
    DesktopNotifier::SetWindowActivator(previous);
    ASSERT_TRUE(handed);
    EXPECT_EQ(s_handed.front().xdgToken, "token-from-the-desktop_42");
    EXPECT_EQ(s_handed.front().startupId, "");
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
