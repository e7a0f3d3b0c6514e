#include "testcontrol/TestControlProbe.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <utility>

namespace {

constexpr int kRefreshMs = 200;
constexpr std::size_t kMaxStamps = 4096;
// Set on the widget itself, so that a second Polish event does not connect it again and stamp each
// change twice.
constexpr const char* kWatchedProperty = "mirelo.testWatched";

bool IsInDialog(const QWidget* widget) {
    return qobject_cast<const QDialog*>(widget->window()) != nullptr;
}

}  // namespace

TestControlProbe::TestControlProbe(QObject* parent, const QByteArray& paintsPath) : QObject(parent) {
    if (!paintsPath.isEmpty()) {
        m_paintsFd =
            ::open(paintsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A failure is only reported: m_paintsFd stays negative and the count goes on in memory.
        if (m_paintsFd < 0) std::perror("test control: paints file");
    }
    qApp->installEventFilter(this);
    m_refresh = new QTimer(this);
    QObject::connect(m_refresh, &QTimer::timeout, this, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // update only asks for a paint; the count grows when the paint event is really
            // delivered.
            if (w->isVisible()) w->update();
        }
    });
    m_refresh->start(kRefreshMs);
}

TestControlProbe::~TestControlProbe() {
    // As a child of the application this goes while the application is being destroyed, when
    // there is no instance any more (and no filter list to leave).
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    if (m_paintsFd >= 0) ::close(m_paintsFd);
}

std::int64_t TestControlProbe::NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // 2 s and 5 ns become 2'000'000'005.
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void TestControlProbe::Keep(std::deque<std::int64_t>& stamps, std::int64_t ns) {
    stamps.push_back(ns);
    if (stamps.size() > kMaxStamps) stamps.pop_front();
}

void TestControlProbe::StampEnter() {
    Keep(m_enter, NowNs());
}

// The lists need not be equally long: two changes before one paint give two entries in show and
// one in painted.
QByteArray TestControlProbe::StampsJson() const {
    auto list = [](const std::deque<std::int64_t>& stamps) {
        QJsonArray a;
        for (const std::int64_t ns : stamps) a.append(static_cast<qint64>(ns));
        return a;
    };
    QJsonObject o;
    o["enter"] = list(m_enter);
    o["show"] = list(m_show);
    o["painted"] = list(m_painted);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void TestControlProbe::KeepPainted(std::int64_t ns) {
    Keep(m_painted, ns);
    for (auto& done : std::exchange(m_paintWaiters, {})) done(ns);
}

void TestControlProbe::AwaitPaint(std::function<void(std::int64_t)> done) {
    m_paintWaiters.push_back(std::move(done));
}

void TestControlProbe::CountPaint() {
    ++m_paints;
    if (m_paintsFd < 0) return;
    // Fixed width, written in place: a reader never sees a shorter, stale tail.
    char buf[24];
    // Twenty digits hold the largest 64-bit count; with the break and the NUL that makes 22 of the
    // 24 bytes. A count of 7 is written as 19 spaces and the digit.
    const int n = std::snprintf(buf, sizeof buf, "%20llu\n", static_cast<unsigned long long>(m_paints));
    if (n > 0 && ::pwrite(m_paintsFd, buf, static_cast<std::size_t>(n), 0) < 0) {
        ::close(m_paintsFd);
        m_paintsFd = -1;
    }
}

void TestControlProbe::WatchLog(QObject* object) {
    auto* edit = qobject_cast<QPlainTextEdit*>(object);
    if (edit == nullptr || edit->property(kWatchedProperty).toBool()) return;
    edit->setProperty(kWatchedProperty, true);
    QObject::connect(edit->document(), &QTextDocument::contentsChange, this,
                     [this, edit](int, int, int added) {
                         // Read-only is asked at each change, not when the widget is found, so an
                         // edit made read-only later counts from then on. Pure removals are left
                         // out.
                         if (added > 0 && edit->isReadOnly() && !IsInDialog(edit)) {
                             Keep(m_show, NowNs());
                             // A scroll area's contents are painted on its viewport, so the paint
                             // event arrives there and not at the edit.
                             m_pLogToPaint = edit->viewport();
                         }
                     });
}

bool TestControlProbe::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::UpdateRequest:
            // A window update paints and then flushes to the screen; the log's line is shown once
            // the update that painted it is through, so that update is delivered here, inside.
            if (m_pLogToPaint != nullptr && watched == m_pLogToPaint->window() && !m_inUpdate) {
                m_inUpdate = true;
                watched->event(event);
                m_inUpdate = false;
                if (m_pLogToPaint == nullptr) KeepPainted(NowNs());
                return true;
            }
            break;
        case QEvent::Paint:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) CountPaint();
            if (watched == m_pLogToPaint) {
                m_pLogToPaint = nullptr;
                // A paint outside a window update (a direct repaint) is stamped as it starts.
                if (!m_inUpdate) KeepPainted(NowNs());
            }
            break;
        case QEvent::Polish:
            WatchLog(watched);
            break;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A key event that is not taken travels up to the parents; count it where it starts.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                watched == QApplication::focusWidget() && !IsInDialog(static_cast<QWidget*>(watched)))
                StampEnter();
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}
