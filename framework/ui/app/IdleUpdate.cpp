#include "framework/ui/app/IdleUpdate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// What the user or the outside world did: input, the window system's state changes, socket
// notifications. Everything else (repaints, layout, the toolkit's timers and animations, queued
// calls and object bookkeeping) follows from one of these or from the update itself.
bool CountsAsActivity(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::WindowStateChange:
        case QEvent::Close:
        case QEvent::SockAct:
        case QEvent::SockClose:
        case QEvent::Clipboard:
            return true;
        default:
            return false;
    }
}

// Bumped by every real event and by NoteActivity; a trigger is due when it has not seen the latest.
unsigned g_nActivity = 0;

class IdleTrigger : public QObject {
public:
    IdleTrigger(QWidget* pWindow, std::function<void()> run) : QObject(pWindow), m_run(std::move(run)) {
        m_sinceLast.invalidate();
        // The gap's rest: armed only by a real event, so it fires once and is not armed again by
        // its own update.
        m_gap.setSingleShot(true);
        QObject::connect(&m_gap, &QTimer::timeout, this, [this] {
            if (Pending()) Run();
        });
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                         [this] { OnQueueEmpty(); });
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (!m_bRunning && CountsAsActivity(event->type())) ++g_nActivity;
        return false;
    }

private:
    void OnQueueEmpty() {
        if (!Pending() || m_bRunning) return;
        if (m_sinceLast.isValid() && m_sinceLast.elapsed() < idleupdate::kMinGapMs) {
            if (!m_gap.isActive())
                m_gap.start(static_cast<int>(idleupdate::kMinGapMs - m_sinceLast.elapsed()));
            return;
        }
        Run();
    }

    bool Pending() const { return m_nSeen != g_nActivity; }

    void Run() {
        m_gap.stop();
        m_nSeen = g_nActivity;
        m_bRunning = true;
        m_run();
        m_bRunning = false;
        m_sinceLast.start();
    }

    std::function<void()> m_run;
    QTimer m_gap;
    QElapsedTimer m_sinceLast;
    unsigned m_nSeen{g_nActivity - 1};  // the first time the queue runs dry counts
    bool m_bRunning{false};
};

}  // namespace

namespace idleupdate {

void NoteActivity() {
    ++g_nActivity;
}

void Install(QWidget* pWindow, std::function<void()> run) {
    if (pWindow != nullptr) new IdleTrigger(pWindow, std::move(run));
}

}  // namespace idleupdate
