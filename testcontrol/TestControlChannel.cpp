/*
 * Serves a line protocol on a Unix stream socket, driven by Qt's event loop. Listen creates the
 * socket, and its notifier runs Accept, which gives every client an id and a notifier of its own.
 * That notifier runs Read, which gathers bytes and lets TakeLines cut them into lines for the
 * handler; the handler answers through Reply with the same id. A connection can end while one of
 * its lines is being handled, so ids are passed around and looked up again.
 */
#include "testcontrol/TestControlChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

namespace {

// A notifier may be the one whose signal is being handled: it goes at the next loop pass.
void Retire(std::unique_ptr<QSocketNotifier>& notifier) {
    if (!notifier) return;
    // Off at once, because Close shuts the descriptor right afterwards while the notifier object
    // lives on for a while.
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

}  // namespace

TestControlChannel::TestControlChannel(LineHandler onLine) : m_onLine(std::move(onLine)) {}

TestControlChannel::~TestControlChannel() {
    for (auto& [id, c] : m_connections) {
        // Deleted directly, not through Retire, so the channel must not be destroyed from inside
        // one of its own notifiers' signals.
        c.notifier.reset();
        ::close(c.fd);
    }
    m_acceptNotifier.reset();
    if (m_listenFd < 0) return;
    ::close(m_listenFd);
    // lstat looks at the name itself, so a symbolic link put there meanwhile is compared as a link
    // and left alone.
    struct stat st {};
    if (::lstat(m_path.constData(), &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino)
        ::unlink(m_path.constData());
}

bool TestControlChannel::Listen(const QByteArray& path, QByteArray* error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The last byte is kept for the NUL that the zeroed address supplies: with Linux's 108 bytes,
    // a path of 107 fits and one of 108 is refused.
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        *error = "path empty or too long";
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        *error = "something is at the path already";
        return false;
    }

    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // Only this user may steer the program.
    const mode_t old = ::umask(077);
    // bind creates the file with the umask applied, 0777 becoming 0700. The umask belongs to the
    // whole process, so it is put back straight afterwards.
    const int bound = ::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(old);
    if (bound != 0 || ::listen(m_listenFd, 8) != 0 || ::lstat(path.constData(), &st) != 0) {
        *error = std::strerror(errno);
        ::close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_path = path;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_acceptNotifier = std::make_unique<QSocketNotifier>(m_listenFd, QSocketNotifier::Read);
    QObject::connect(m_acceptNotifier.get(), &QSocketNotifier::activated, [this] { Accept(); });
    return true;
}

void TestControlChannel::Accept() {
    // One activation may stand for several waiting clients; the non-blocking socket ends the loop
    // once none is left.
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        // Ids count up instead of following descriptors, which the system reuses, so a late Reply
        // cannot reach a newer client.
        const int id = m_nextId++;
        Connection& c = m_connections[id];
        c.fd = fd;
        c.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(c.notifier.get(), &QSocketNotifier::activated, [this, id] { Read(id); });
    }
}

void TestControlChannel::Read(int id) {
    auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(it->second.fd, buffer, sizeof buffer);
        if (n > 0) {
            it->second.input.append(buffer, static_cast<qsizetype>(n));
            // Lines are taken as they come, so only an unfinished one is ever held.
            if (!TakeLines(id)) return;
            it = m_connections.find(id);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // End of stream or failure; complete lines were handled already.
        if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) Close(id);
        return;
    }
}

bool TestControlChannel::TakeLines(int id) {
    for (;;) {
        auto it = m_connections.find(id);
        if (it == m_connections.end()) return false;
        QByteArray& input = it->second.input;
        const qsizetype end = input.indexOf('\n');
        if (end < 0) {
            // This bounds what is held for a client that never sends a break: 65536 bytes may
            // wait, one more ends the connection.
            if (input.size() <= kMaxLine) return true;
            Reply(id, "err line too long");
            Close(id);
            return false;
        }
        // A single read can bring both the excess and the break: 65000 bytes held plus 4096 new
        // ones may hold a break at 65600.
        if (end > kMaxLine) {
            Reply(id, "err line too long");
            Close(id);
            return false;
        }
        QByteArray line = input.left(end);
        // Taken out before the handler runs: it may run an event loop that enters Read again for
        // this connection, which must then find only what follows.
        input.remove(0, end + 1);
        while (line.endsWith('\r')) line.chop(1);
        m_onLine(id, std::move(line));
    }
}

void TestControlChannel::Reply(int id, const QByteArray& text) {
    auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    const QByteArray bytes = text + '\n';
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, a client that has hung up would end the whole program with
        // SIGPIPE.
        const ssize_t n = ::send(it->second.fd, bytes.constData() + sent,
                                 static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The second is counted anew for each stall, not for the whole reply.
            pollfd p{it->second.fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) break;  // a test that stopped reading loses its reply
        } else {
            // Close erases the entry, so the iterator must not be used after it.
            Close(id);
            return;
        }
    }
}

void TestControlChannel::Close(int id) {
    auto it = m_connections.find(id);
    if (it == m_connections.end()) return;
    Retire(it->second.notifier);
    ::close(it->second.fd);
    m_connections.erase(it);
}
