#pragma once
// The test control's local socket: one line per command, one line per reply. Plain AF_UNIX with
// Qt's socket notifier, so the client needs no network library for it.
#include <sys/types.h>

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

    // Refused when anything is at path already: it is not ours to replace. The socket made here
    // is removed again when the channel goes, unless something else has taken its name meanwhile.
    bool Listen(const QByteArray& path, QByteArray* error);
    // Sends text and a line break to connection id; nothing if it has gone.
    void Reply(int id, const QByteArray& text);

    // A longer line (without its break) is answered with an error and ends its connection.
    static constexpr qsizetype kMaxLine = qsizetype{64} * 1024;

private:
    struct Connection {
        int fd{-1};
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray input;
    };
    void Accept();
    void Read(int id);
    void Close(int id);
    // False when the connection has gone.
    bool TakeLines(int id);

    LineHandler m_onLine;
    int m_listenFd{-1};
    QByteArray m_path;
    dev_t m_dev{};
    ino_t m_ino{};
    std::unique_ptr<QSocketNotifier> m_acceptNotifier;
    std::map<int, Connection> m_connections;
    int m_nextId{1};
};
