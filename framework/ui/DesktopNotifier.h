#pragma once
// Attention for a line that arrives in an inactive window where the urgency hint alone does
// nothing (Wayland): a notification of the desktop's notification service on the session bus.
// One per burst (the lines until the window is next active), replacing the previous one rather
// than stacking, withdrawn when the window becomes active; a click raises the window. Without a
// session bus or a service nothing happens, and nothing is reported.
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    static DesktopNotifier& Instance();

    // The line as the user should read it (plain text), for the inactive window.
    void LineArrived(QWidget* pWindow, const QString& line);

    // Longest body shown, in characters; longer lines are cut and end with an ellipsis.
    static constexpr int kMaxBodyChars = 120;
    static QString ShortBody(const QString& line, bool bMarkup);

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnNotificationClosed(uint id, uint reason);

private:
    DesktopNotifier() = default;
    bool Connect();
    void Send();
    void Withdraw();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> m_window;
    QString m_pendingLine;
    uint m_id{0};
    bool m_bConnected{false};
    bool m_bUnavailable{false};
    bool m_bMarkup{false};
    bool m_bCapabilitiesKnown{false};
    bool m_bInBurst{false};  // a notification stands (or is on its way) for the current burst
    bool m_bPending{false};  // asked for, not yet answered
    bool m_bWithdrawWhenKnown{false};
};
