#include "framework/ui/desktop/DesktopNotifier.h"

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

#include "framework/ui/app/AfxApp.h"
#include "framework/ui/desktop/WindowActivation.h"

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
    return runtime != nullptr && QFileInfo(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus")).exists();
}

// C0 and C1 codes and DEL: a partner's bell, escape or backspace is nothing a notification shows.
bool IsControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

DesktopNotifier::WindowActivator g_activator = AfxActivateWindow;
}  // namespace

DesktopNotifier& DesktopNotifier::Instance() {
    static auto* notifier = new DesktopNotifier;
    return *notifier;
}

DesktopNotifier::WindowActivator DesktopNotifier::SetWindowActivator(WindowActivator activator) {
    const WindowActivator previous = g_activator;
    g_activator = activator != nullptr ? activator : AfxActivateWindow;
    return previous;
}

QString DesktopNotifier::ShortBody(const QString& line, bool bMarkup) {
    // Line breaks and tabs become spaces first; other control codes go.
    QString body = line.simplified();
    body.removeIf(IsControl);
    body = body.simplified();
    if (body.size() > kMaxBodyChars) body = body.left(kMaxBodyChars - 1) + QChar(0x2026);
    // A service that reads markup would take a partner's "<b>" as markup.
    return bMarkup ? body.toHtmlEscaped() : body;
}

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
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                SLOT(OnActivationToken(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(OnNotificationClosed(uint, uint)));
    m_bConnected = true;
    return true;
}

void DesktopNotifier::Watch(QWidget* pWindow) {
    if (m_window == pWindow || pWindow == nullptr) return;
    if (m_window != nullptr) m_window->removeEventFilter(this);
    // A burst belongs to its window.
    if (m_bInBurst && !m_bPending) Withdraw();
    m_bBurstSilent = false;
    m_window = pWindow;
    pWindow->installEventFilter(this);
    m_bShownBefore = pWindow->isActiveWindow();
    m_sinceShown.invalidate();
    // Seen first when it is already up: its first line comes as it appears.
    if (pWindow->isVisible()) m_sinceShown.start();
}

bool DesktopNotifier::FirstShowOver() {
    if (m_bShownBefore) return true;
    if (!m_sinceShown.isValid() || m_sinceShown.elapsed() < kFirstShowMs) return false;
    m_bShownBefore = true;
    return true;
}

void DesktopNotifier::LineArrived(QWidget* pWindow, const QString& line) {
    if (pWindow == nullptr || m_bUnavailable) return;
    Watch(pWindow);
    if (!FirstShowOver() || !Connect()) return;
    if (m_bInBurst && m_bBurstSilent) return;
    m_line = line;
    if (!m_bInBurst) {
        m_bInBurst = true;
        m_bWithdrawWhenKnown = false;
    }
    // At most one call out at a time; the newest line waits for its answer, the ones between go.
    if (m_bPending) {
        m_bNewerLine = true;
        return;
    }
    if (m_bCapabilitiesKnown) {
        Send();
    } else {
        AskCapabilities();
    }
}

void DesktopNotifier::AskCapabilities() {
    m_bPending = true;
    m_bNewerLine = false;
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(Call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        m_bPending = false;
        m_bNewerLine = false;
        if (reply.isError()) {
            // No service: the burst stays open, so the rest of its lines ask nothing; the next
            // burst asks again, in case a service has started since.
            m_bBurstSilent = !m_bWithdrawWhenKnown;
            if (m_bWithdrawWhenKnown) m_bInBurst = m_bWithdrawWhenKnown = false;
            return;
        }
        m_bCapabilitiesKnown = true;
        m_bMarkup = reply.value().contains(QStringLiteral("body-markup"));
        if (m_bWithdrawWhenKnown) {
            m_bInBurst = m_bWithdrawWhenKnown = false;
            return;
        }
        Send();
    });
}

void DesktopNotifier::Send() {
    m_bPending = true;
    m_bNewerLine = false;
    QDBusMessage message = Call(QStringLiteral("Notify"));
    QString appName = QString::fromUtf8(AfxGetAppName());
    appName.removeIf(IsControl);
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    // An instant message: the desktop may sound it and group it with the program's entry.
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
    message << appName << m_id << QString::fromLatin1(kDesktopEntry) << appName
            << ShortBody(m_line, m_bMarkup) << QStringList{QStringLiteral("default"), appName} << hints << -1;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        m_bPending = false;
        if (reply.isError()) {
            m_bInBurst = m_bWithdrawWhenKnown = m_bNewerLine = false;
            return;
        }
        if (reply.value() != m_id) m_token.clear();
        m_id = reply.value();
        if (m_bWithdrawWhenKnown) {
            Withdraw();
        } else if (m_bNewerLine) {
            Send();
        }
    });
}

void DesktopNotifier::Withdraw() {
    m_bWithdrawWhenKnown = false;
    m_bNewerLine = false;
    m_bInBurst = false;
    if (m_id == 0) return;
    QDBusMessage message = Call(QStringLiteral("CloseNotification"));
    message << m_id;
    QDBusConnection::sessionBus().asyncCall(message);
}

bool DesktopNotifier::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show && !m_sinceShown.isValid()) m_sinceShown.start();
    if (event->type() == QEvent::WindowActivate) {
        m_bShownBefore = true;
        m_bBurstSilent = false;
        if (m_bInBurst) {
            // The id is not known until the service answers; the answer then withdraws it.
            if (m_bPending) {
                m_bWithdrawWhenKnown = true;
                m_bNewerLine = false;
            } else {
                Withdraw();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesktopNotifier::OnActivationToken(uint id, const QString& token) {
    // Sent just before ActionInvoked: the desktop's permission for the window to take the focus.
    if (id == m_id) m_token = token;
}

void DesktopNotifier::OnActionInvoked(uint id, const QString& action) {
    if (id != m_id || action != QStringLiteral("default") || m_window == nullptr) return;
    ActivationTokens tokens;
    // A token is passed on only as the instance channel passes one: bounded printable ASCII.
    const std::string token = m_token.toStdString();
    if (IsPassableToken(token)) tokens.xdgToken = token;
    m_token.clear();
    if (m_window->isMinimized()) m_window->showNormal();
    m_window->show();
    m_window->raise();
    g_activator(m_window, tokens);
    // Without a token (X11), the platform window is asked as well; with one, a second request
    // would come without it.
    if (!tokens.xdgToken.empty()) return;
    if (QWindow* handle = m_window->windowHandle()) handle->requestActivate();
}

void DesktopNotifier::OnNotificationClosed(uint id, uint /*reason*/) {
    // Dismissed by the user or expired: the next line may notify again, in the same place.
    if (id == m_id && !m_bPending) {
        m_bInBurst = false;
        m_token.clear();
    }
}
