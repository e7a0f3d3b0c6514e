// "msg" notices while the box of one is open: a flood costs the user one box, with real boxes as
// with scripted ones, and the link's other texts are still answered while it shows.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <optional>

#include "SearchFixture.h"

namespace {

constexpr int kFlood = 5000;

// Counts the real boxes that come up and clicks the first button of the one that is open once
// `answerWhen` holds; `opened` runs at the first one.
class RealBoxes : public QObject {
public:
    RealBoxes(std::function<void()> opened, std::function<bool()> answerWhen)
        : m_opened(std::move(opened)), m_answerWhen(std::move(answerWhen)) {
        qApp->installEventFilter(this);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { AnswerIfDue(); });
        m_poll.start(20);
    }
    ~RealBoxes() override { qApp->removeEventFilter(this); }
    int shown() const { return m_shown; }
    int mostOpenAtOnce() const { return m_most; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) != nullptr) {
            if (++m_shown == 1) m_opened();
            m_most = std::max(m_most, OpenBoxes());
        }
        return false;
    }

private:
    static int OpenBoxes() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible()) ++n;
        return n;
    }
    void AnswerIfDue() {
        if (!m_answerWhen()) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box != nullptr && box->isVisible() && !box->buttons().isEmpty())
                box->buttons().front()->click();
        }
    }

    std::function<void()> m_opened;
    std::function<bool()> m_answerWhen;
    QTimer m_poll;
    int m_shown{0};
    int m_most{0};
};

enum class BoxKind { Scripted, Real };

class NoticeFlood : public ::testing::TestWithParam<BoxKind> {};

TEST_P(NoticeFlood, CostsOneBoxWhileTheOtherTextsAreAnswered) {
    TempWorkingDir cwd{"mirelo-search"};
    FakeServer server;
    CPartnerSearchDlg dialog;
    dialog.m_nPortBase = server.port();
    dialog.m_strServerAddr = "127.0.0.1";
    std::atomic<bool> replied{false};
    bool statusShown = false;
    // The box is answered once the server has its reply; the status line before it shows by then.
    const auto answerNow = [&] {
        if (!replied) return false;
        CString text;
        dialog.GetDlgItem(IDC_SYS_LOG)->GetWindowText(text);
        statusShown = Utf8(text).find("after") != std::string::npos;
        return true;
    };

    std::optional<ScriptedBoxes> scripted;
    std::optional<RealBoxes> real;
    if (GetParam() == BoxKind::Scripted) {
        scripted.emplace();
        scripted->AnswerAfter(
            IDOK, [&] { server.Signal(); }, answerNow, 60000);
    } else {
        real.emplace([&] { server.Signal(); }, answerNow);
    }

    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!peer.ReadRaw(kGreeting.size())) return s.Fail("no greeting");
        peer.SendLines({"msgfirst"});
        if (!s.WaitSignal(1, 10000)) return s.Fail("no box");
        // Each notice in a record of its own: each comes in a notification of its own.
        std::string flood;
        for (int i = 0; i < kFlood; ++i) flood += record::Encode({false, "", {"msg" + std::to_string(i)}});
        flood += record::Encode({false, "", {"dspafter", "ser"}});
        peer.Send(flood);
        if (!s.ExpectBody(peer, "ser", "the reply while the box shows")) return;
        replied = true;
        s.ExpectCloseAndEof(peer, "after the box", 30000);
    });
    const int result = RunModal(
        dialog,
        [&] {
            dialog.GetDlgItem(IDC_HANDLE_NAME)->SetWindowText("hana");
            qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK)->GetWidget())->click();
        },
        90000);
    server.Join();
    for (const std::string& f : server.failures()) ADD_FAILURE() << "server: " << f;

    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(statusShown);
    if (scripted) {
        ASSERT_EQ(scripted->count(), 1u);
        EXPECT_EQ(scripted->at(0).textUtf8, "first");
        EXPECT_FALSE(scripted->at(0).timedOut);
    } else {
        EXPECT_EQ(real->shown(), 1);
        EXPECT_EQ(real->mostOpenAtOnce(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, NoticeFlood, ::testing::Values(BoxKind::Scripted, BoxKind::Real),
                         [](const auto& p) { return p.param == BoxKind::Real ? "Real" : "Scripted"; });

}  // namespace
