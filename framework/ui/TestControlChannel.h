#pragma once
// The test control's local socket: one line per command, one line per reply. Plain AF_UNIX with
// Qt's socket notifier, so the client needs no network library for it.
#include <QByteArray>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QSocketNotifier;

class TestControlChannel {
public:
    // Called for every complete line (without its line break) of connection `id`.
    using LineHandler = std::function<void(int id, QByteArray line)>;

    explicit TestControlChannel(LineHandler onLine);
    ~TestControlChannel();
    TestControlChannel(const TestControlChannel&) = delete;
    TestControlChannel& operator=(const TestControlChannel&) = delete;

    // A socket left at path by an earlier run is replaced; anything else there is left alone.
    bool Listen(const QByteArray& path, QByteArray* error);
    // Sends text and a line break to connection id; nothing if it has gone.
    void Reply(int id, const QByteArray& text);

private:
    struct Connection {
        int fd{-1};
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray input;
    };
    void Accept();
    void Read(int id);
    void Close(int id);

    LineHandler m_onLine;
    int m_listenFd{-1};
    std::unique_ptr<QSocketNotifier> m_acceptNotifier;
    std::map<int, Connection> m_connections;
    int m_nextId{1};
};
