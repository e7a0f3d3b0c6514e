// The bare Qt client that bench/e2e/roundtrip.py runs beside the program: a QPlainTextEdit fed by
// a QTcpSocket, with nothing of ours in it. It joins the relay, sends a line record for every
// "send TEXT" on stdin (printing "enter NS" as it takes the command) and appends every received
// entry; after the first paint that follows new lines it prints "painted NS LAST-LINE".
// NS is CLOCK_MONOTONIC in nanoseconds, the clock the program's test control stamps with, taken
// at the same points: the command as it is taken, and the end of the window update whose paint
// showed the line (flushed to the window). What it prints comes after its stamp.
//   bench_e2e_bare_client RELAY-HOST PORT JOIN-BODY-HEX WIDTH HEIGHT
// WIDTH x HEIGHT: the program's log pane, measured by the harness, since a window update costs more
// the more there is to flush once the log scrolls.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long long NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

QByteArray Length(qsizetype n) {
    QByteArray out;
    auto put = [&](std::uint32_t v, int width) {
        for (int i = 0; i < width; ++i) out += static_cast<char>(v >> (8 * i));
    };
    const auto v = static_cast<std::uint32_t>(n);
    if (v < 0xFF) {
        put(v, 1);
    } else if (v <= 0xFFFD) {
        put(0xFF, 1);
        put(v, 2);
    } else {
        put(0xFF, 1);
        put(0xFFFF, 2);
        put(v, 4);
    }
    return out;
}

QByteArray LineRecord(const QByteArray& body) {
    return QByteArray(2, '\0') + Length(body.size()) + body + QByteArray(2, '\0');
}

// Reads complete records from the front of buf; returns false when one is not all there yet.
class Reader {
public:
    bool Next(QByteArray& buf, QList<QByteArray>& lines) {
        qsizetype at = 2;
        QByteArray body;
        if (buf.size() < 2 || !Text(buf, at, body) || !Has(buf, at, 2)) return false;
        std::uint32_t n = Word(buf, at);
        at += 2;
        if (n == 0xFFFF) {
            if (!Has(buf, at, 4)) return false;
            n = Word(buf, at) | Word(buf, at + 2) << 16;
            at += 4;
        }
        QList<QByteArray> got;
        for (std::uint32_t i = 0; i < n; ++i) {
            QByteArray text;
            if (!Text(buf, at, text)) return false;
            got.push_back(text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0')));
        }
        buf.remove(0, at);
        lines += got;
        return true;
    }

private:
    static bool Has(const QByteArray& b, qsizetype at, qsizetype n) { return b.size() - at >= n; }
    static std::uint32_t Word(const QByteArray& b, qsizetype at) {
        return static_cast<std::uint8_t>(b[at]) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
    }
    // Plain texts only: the relay passes on what the clients send, and these send no wide text.
    static bool Text(const QByteArray& b, qsizetype& at, QByteArray& out) {
        if (!Has(b, at, 1)) return false;
        std::uint32_t len = static_cast<std::uint8_t>(b[at]);
        qsizetype p = at + 1;
        if (len == 0xFF) {
            if (!Has(b, p, 2)) return false;
            len = Word(b, p);
            p += 2;
            if (len == 0xFFFF) {
                if (!Has(b, p, 4)) return false;
                len = Word(b, p) | Word(b, p + 2) << 16;
                p += 4;
            }
        }
        if (!Has(b, p, len)) return false;
        out = b.mid(p, len);
        at = p + len;
        return true;
    }
};

class Log : public QPlainTextEdit {
public:
    bool pending{false};

protected:
    // The line is on screen once the window's update that painted it has been flushed.
    bool event(QEvent* e) override {
        const bool handled = QPlainTextEdit::event(e);
        if (e->type() == QEvent::UpdateRequest && m_painted) {
            m_painted = false;
            const long long ns = NowNs();
            std::printf("painted %lld %s\n", ns, document()->lastBlock().text().toUtf8().constData());
            std::fflush(stdout);
        }
        return handled;
    }
    void paintEvent(QPaintEvent* e) override {
        QPlainTextEdit::paintEvent(e);
        if (pending) m_painted = true;
        pending = false;
    }

private:
    bool m_painted{false};
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s RELAY-HOST PORT JOIN-BODY-HEX WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    Log log;
    log.setReadOnly(true);
    log.resize(std::atoi(argv[4]), std::atoi(argv[5]));
    log.show();

    QTcpSocket socket;
    QByteArray pendingBytes;
    Reader reader;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        pendingBytes += socket.readAll();
        QList<QByteArray> lines;
        while (reader.Next(pendingBytes, lines)) {
        }
        // The bytes are ASCII in this benchmark; Latin-1 is the cheapest honest reading of them.
        for (const QByteArray& line : lines) log.appendPlainText(QString::fromLatin1(line));
        if (!lines.isEmpty()) log.pending = true;
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &app, &QApplication::quit);
    socket.connectToHost(QString::fromLatin1(argv[1]), static_cast<quint16>(std::atoi(argv[2])));
    if (!socket.waitForConnected(15000)) return 1;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.write(LineRecord(QByteArray::fromHex(argv[3])));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string command;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            socket.write(QByteArray("\1\0\0\0\0", 5));
            // socket.flush();
            app.quit();
            return;
        }
        command.append(buf, static_cast<std::size_t>(n));
        for (std::size_t end; (end = command.find('\n')) != std::string::npos; command.erase(0, end + 1)) {
            const std::string line = command.substr(0, end);
            if (line.rfind("send ", 0) != 0) continue;
            const long long enter = NowNs();
            // Written out now, as the program sends at Enter, not on the socket's next turn.
            socket.write(LineRecord(QByteArray::fromStdString(line.substr(5))));
            // socket.flush();
            std::printf("enter %lld\n", enter);
            std::fflush(stdout);
        }
    });
    return app.exec();
}
