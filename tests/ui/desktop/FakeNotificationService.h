/*
 * Answers desktop notification calls on a bus connection of its own. After Start, Qt passes method
 * calls for the object to handleMessage, which replies and appends those it recognises to a list;
 * a test reads that list and hands an id from it to Click, which sends signals back. Stopping and
 * starting again keeps both the list and the id counter.
 */
#pragma once
// The desktop's notification service as a test stands it up on the (private) session bus: it
// records every call, answers Notify with increasing ids, and can send the service's signals.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

class FakeNotificationService : public QDBusVirtualObject {
public:
    struct Call {
        QString method;
        uint replacesId{0};
        QString summary;
        QString body;
        QVariantMap hints;
        uint id{0};  // Notify: the id answered; CloseNotification: the id asked for
    };

    FakeNotificationService()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-service")) {}
    ~FakeNotificationService() override {
        Stop();
        QDBusConnection::disconnectFromBus("fake-service");
    }

    // The object goes up before the name, so a client that sees the name appear finds something to
    // call.
    bool Start() { return m_bus.registerVirtualObject(kPath, this) && m_bus.registerService(kName); }
    void Stop() {
        m_bus.unregisterService(kName);
        m_bus.unregisterObject(kPath);
    }
    // token: sent first as the service's ActivationToken, as a Wayland desktop's service does.
    void Click(uint id, const QString& token = {}) {
        if (!token.isEmpty()) {
            QDBusMessage activation = QDBusMessage::createSignal(kPath, kName, "ActivationToken");
            activation << id << token;
            m_bus.send(activation);
        }
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kName, "ActionInvoked");
        signal << id << QStringLiteral("default");
        m_bus.send(signal);
    }

    std::vector<Call> calls;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList args = message.arguments();
        Call call;
        call.method = message.member();
        QDBusMessage reply;
        if (call.method == "GetCapabilities") {
            reply = message.createReply(QVariant(QStringList{"body", "body-markup", "actions"}));
        } else if (call.method == "Notify" && args.size() == 8) {
            // Notify's arguments are application name, replaced id, icon, summary, body, actions,
            // hints and timeout, hence indexes 1, 3, 4 and 6.
            call.replacesId = args[1].toUInt();
            call.summary = args[3].toString();
            call.body = args[4].toString();
            // Hints arrive as a still marshalled QDBusArgument, which qdbus_cast unpacks.
            call.hints = qdbus_cast<QVariantMap>(args[6]);
            // A replacement keeps its id: Notify with 0 answers 1, then with 1 answers 1 again,
            // then with 0 answers 2. Counting starts at 1 because a replaced id of 0 means a new
            // notification.
            call.id = call.replacesId != 0 ? call.replacesId : ++m_lastId;
            reply = message.createReply(QVariant::fromValue(call.id));
        } else if (call.method == "CloseNotification" && args.size() == 1) {
            call.id = args[0].toUInt();
            reply = message.createReply();
        } else {
            return false;
        }
        // Recorded before the reply goes out, so the call is listed by the time its sender has an
        // answer.
        calls.push_back(call);
        connection.send(reply);
        return true;
    }

    static constexpr const char* kName = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";

private:
    QDBusConnection m_bus;
    uint m_lastId{0};
};
