#pragma once
// Attention for a line that arrives in an inactive window where the urgency hint alone does
// nothing (Wayland): a notification of the desktop's notification service on the session bus.
// One per burst (the lines until the window is next active), showing the burst's newest line and
// replacing itself rather than stacking, withdrawn when the window becomes active; a click raises
// the window, with the service's activation token where the desktop asks for one. None while the
// window is being shown for the first time. Without a session bus or a service nothing happens,
// and nothing is reported.
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "framework/ui/desktop/InstanceRequest.h"

class QWidget;

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    static DesktopNotifier& Instance();

    // The window lines will arrive in, from before it is first shown, so that its first show is
    // known; LineArrived watches a window it has not seen from then on.
    void Watch(QWidget* pWindow);
    // The line as the user should read it (plain text), for the inactive window.
    void LineArrived(QWidget* pWindow, const QString& line);

    // Longest body shown, in characters; longer lines are cut and end with an ellipsis.
    static constexpr int kMaxBodyChars = 120;
    // Plain, one line, no control characters (a partner's bell or escape), escaped for a service
    // that reads markup.
    static QString ShortBody(const QString& line, bool bMarkup);
    // A window that has not been active yet is still being shown for this long after it appeared.
    static constexpr int kFirstShowMs = 1500;
    // The desktop entry the notification belongs to (dist/mirelo.desktop).
    static constexpr const char* kDesktopEntry = "mirelo";

    // How a click brings the window forward: AfxActivateWindow unless replaced; returns the
    // previous one.
    using WindowActivator = void (*)(QWidget* window, const ActivationTokens& tokens);
    static WindowActivator SetWindowActivator(WindowActivator activator);

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnActivationToken(uint id, const QString& token);
    void OnNotificationClosed(uint id, uint reason);

private:
    DesktopNotifier() = default;
    bool Connect();
    bool FirstShowOver();
    void AskCapabilities();
    void Send();
    void Withdraw();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> m_window;
    QElapsedTimer m_sinceShown;  // invalid until the window has appeared
    QString m_line;              // the burst's newest line
    QString m_token;             // the service's activation token for m_id
    uint m_id{0};
    bool m_bShownBefore{false};
    bool m_bConnected{false};
    bool m_bUnavailable{false};
    bool m_bMarkup{false};
    bool m_bCapabilitiesKnown{false};
    bool m_bInBurst{false};      // a notification stands (or is on its way) for the current burst
    bool m_bBurstSilent{false};  // no service answered for this burst: its lines ask nothing
    bool m_bPending{false};      // asked for, not yet answered
    bool m_bNewerLine{false};    // a line came while a call was out: it goes when that is answered
    bool m_bWithdrawWhenKnown{false};
};
