/*
 * Shows at most one desktop notification at a time over D-Bus, with the service's answers handled
 * in watchers rather than waited for. A line enters at LineArrived, which asks for the service's
 * capabilities until it has had them once, and goes on to Send. m_bInBurst then holds back later
 * lines until the window's activation, a close signal or a failed Notify ends the burst. While
 * m_bPending is set, m_id is not yet the current notification's, so an activation in that time is
 * noted in m_bWithdrawWhenKnown and left to the answer.
 */
#include "framework/ui/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QFileInfo>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

#include "framework/ui/AfxApp.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// Only a session bus that is there: without one, the bus library would try to start one.
bool HasSessionBus() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // With no address in the environment, a socket named "bus" in the runtime directory counts as
    // a session bus, for example /run/user/1000/bus.
    return runtime != nullptr && QFileInfo(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus")).exists();
}
}  // namespace

DesktopNotifier& DesktopNotifier::Instance() {
    static auto* notifier = new DesktopNotifier;
    return *notifier;
}

QString DesktopNotifier::ShortBody(const QString& line, bool bMarkup) {
    QString body = line.simplified();
    // With the limit of 120, a line of 200 keeps its first 119 and gets the ellipsis as the 120th.
    // Escaping comes after the cut, so no entity is split, and the escaped text may be longer than
    // the limit.
    if (body.size() > kMaxBodyChars) body = body.left(kMaxBodyChars - 1) + QChar(0x2026);
    // A service that reads markup would take a partner's "<b>" as markup.
    return bMarkup ? body.toHtmlEscaped() : body;
}

// Both outcomes stick: after a success the signals are not connected again, which would run each
// slot twice, and after a failure LineArrived returns before it gets here.
bool DesktopNotifier::Connect() {
    if (m_bConnected) return true;
    if (m_bUnavailable || !HasSessionBus()) {
        m_bUnavailable = true;
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_bUnavailable = true;
        return false;
    }
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(OnNotificationClosed(uint, uint)));
    m_bConnected = true;
    return true;
}

void DesktopNotifier::LineArrived(QWidget* pWindow, const QString& line) {
    if (pWindow == nullptr || m_bUnavailable || m_bInBurst) return;
    if (!Connect()) return;
    if (m_window != pWindow) {
        if (m_window != nullptr) m_window->removeEventFilter(this);
        m_window = pWindow;
        pWindow->installEventFilter(this);
    }
    // Set before any answer has come, so that lines arriving meanwhile return at the top; the
    // notification shows the first line of its burst.
    m_bInBurst = true;
    m_bPending = true;
    m_bWithdrawWhenKnown = false;
    m_pendingLine = line;
    if (m_bCapabilitiesKnown) {
        Send();
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(Call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        m_bPending = false;
        if (reply.isError()) {
            // No service: the burst stays open, so the rest of its lines ask nothing; the next
            // burst asks again, in case a service has started since.
            m_bWithdrawWhenKnown = false;
            return;
        }
        m_bCapabilitiesKnown = true;
        m_bMarkup = reply.value().contains(QStringLiteral("body-markup"));
        // The window became active before a Notify was sent, so there is nothing to close and the
        // burst just ends.
        if (m_bWithdrawWhenKnown) {
            m_bInBurst = m_bWithdrawWhenKnown = false;
            return;
        }
        m_bPending = true;
        Send();
    });
}

void DesktopNotifier::Send() {
    QDBusMessage message = Call(QStringLiteral("Notify"));
    const QString appName = QString::fromUtf8(AfxGetAppName());
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("mirelo"));
    // The service reads these by position and D-Bus type, hence the uint id and the uchar urgency.
    // m_id names the notification to replace, 0 for a new one; the actions are pairs of key and
    // label, and OnActionInvoked looks for the key "default"; -1 leaves the expiry to the service.
    message << appName << m_id << QStringLiteral("mirelo") << appName << ShortBody(m_pendingLine, m_bMarkup)
            << QStringList{QStringLiteral("default"), appName} << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        m_bPending = false;
        if (reply.isError()) {
            // Unlike a failed capabilities query this closes the burst, so the very next line
            // tries again.
            m_bInBurst = m_bWithdrawWhenKnown = false;
            return;
        }
        m_id = reply.value();
        if (m_bWithdrawWhenKnown) Withdraw();
    });
}

void DesktopNotifier::Withdraw() {
    m_bWithdrawWhenKnown = false;
    m_bInBurst = false;
    // 0 means that no Notify has succeeded yet. The id is kept after the close, so the next Send
    // passes it on as the one to replace.
    if (m_id == 0) return;
    QDBusMessage message = Call(QStringLiteral("CloseNotification"));
    message << m_id;
    QDBusConnection::sessionBus().asyncCall(message);
}

bool DesktopNotifier::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate && watched == m_window && m_bInBurst) {
        // The id is not known until the service answers; the answer then withdraws it.
        if (m_bPending) {
            m_bWithdrawWhenKnown = true;
        } else {
            Withdraw();
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    if (id != m_id || action != QStringLiteral("default") || m_window == nullptr) return;
    // show() alone would leave a minimized window minimized. Once the window does become active,
    // eventFilter sees it and ends the burst.
    if (m_window->isMinimized()) m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (QWindow* handle = m_window->windowHandle()) handle->requestActivate();
}

// While a replacement is pending, m_id is still the old id, so a close signal for it must not end
// the new burst.
void DesktopNotifier::OnNotificationClosed(uint id, uint /*reason*/) {
    // Dismissed by the user or expired: the next line may notify again, in the same place.
    if (id == m_id && !m_bPending) m_bInBurst = false;
}
