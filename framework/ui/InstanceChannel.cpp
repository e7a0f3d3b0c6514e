/*
 * Lets a second start ask the running instance over a local stream socket to come forward. Both
 * sides build the same path with AfxInstancePath. The running side listens through a Listener,
 * which hands each accepted connection to a Request; the second start sends one line and polls for
 * one line back. The listening side is driven by Qt socket notifiers, so it needs a running event
 * loop, while the asking side uses a blocking socket and needs none.
 */
#include "framework/ui/InstanceChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/Dispatch.h"
#include "framework/ui/CWnd.h"

// Plain local sockets and notifiers rather than Qt's network module: this is the only socket the
// program opens at start, and the module would bring its own dependencies into every start-up.
namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kRaised[] = "raised\n";
constexpr char kNoWindow[] = "none\n";
// A request is one short line; anything longer is not ours.
constexpr std::size_t kMaxRequest = 64;

// The variable's directory counts only if its path is absolute, it belongs to this user and group
// and others have no rights on it (mode 0700 passes, 0750 does not).
CString RuntimeDir() {
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && dir[0] == '/') {
        struct stat st {};
        if (::stat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
            return CString(dir);
    }
    return CString(QDir::tempPath().toLocal8Bit().toStdString());
}

bool ToAddress(const CString& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    // Refusing a path that fills sun_path keeps at least one zero byte from the clearing above as
    // its end: with 108 bytes on Linux, 107 is the longest length accepted.
    if (static_cast<std::size_t>(path.GetLength()) >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.GetString(), static_cast<std::size_t>(path.GetLength()));
    return true;
}

void SendAll(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        // Without MSG_NOSIGNAL a peer that has already closed would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t n = ::send(fd, text, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

// One second start's connection: read its line, answer, close.
class Request {
public:
    // Takes ownership of fd, which the destructor closes.
    Request(int fd, CString name)
        : m_fd(fd), m_name(std::move(name)), m_notifier(fd, QSocketNotifier::Read) {}
    ~Request() { ::close(m_fd); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // False once the connection is done with.
    bool OnReadable() {
        char buf[kMaxRequest];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
        // Nothing to read yet, or an interrupted call, keeps the connection; other errors end it.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (n == 0) return false;
        m_line.append(buf, static_cast<std::size_t>(n));
        // A line may arrive in pieces: "rai" and then "se\n" join to match kRequest. Without a
        // line break the connection is given up once 64 bytes have gathered.
        if (m_line.find('\n') == std::string::npos) return m_line.size() < kMaxRequest;
        BOOL raised = FALSE;
        // The whole text must match, so "raise\nx" raises nothing and is answered with kNoWindow.
        if (m_line == kRequest) AfxGuardedDispatch([&] { raised = AfxRaiseMarkedWindow(m_name); });
        SendAll(m_fd, raised ? kRaised : kNoWindow);
        return false;
    }
    QSocketNotifier& Notifier() { return m_notifier; }

private:
    int m_fd;
    CString m_name;
    std::string m_line;
    QSocketNotifier m_notifier;
};

// The listening socket; lives as long as the Qt application.
class Listener : public QObject {
public:
    Listener(int fd, CString name)
        : QObject(qApp), m_fd(fd), m_name(std::move(name)), m_notifier(fd, QSocketNotifier::Read) {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, this, [this] { Accept(); });
    }
    ~Listener() override { ::close(m_fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    void Accept() {
        // Takes all waiting connections in one go. The loop ends when accept4 fails, which relies
        // on the listening socket being non-blocking: on a blocking one the last call would hold
        // up the event loop.
        for (;;) {
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) return;
            // Only the same user may ask; the socket's mode says so too.
            ucred cred{};
            socklen_t len = sizeof cred;
            // At most eight requests are open at once. A ninth is closed without a reply, so its
            // sender ends with NoAnswer.
            if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid() ||
                m_requests.size() >= 8) {
                ::close(client);
                continue;
            }
            auto request = std::make_unique<Request>(client, m_name);
            Request* raw = request.get();
            // The bare pointer stays valid because the notifier is a member of the Request it
            // points to, and Drop switches that notifier off before the deletion.
            QObject::connect(&raw->Notifier(), &QSocketNotifier::activated, this, [this, raw] {
                if (!raw->OnReadable()) Drop(raw);
            });
            m_requests.push_back(std::move(request));
        }
    }
    void Drop(Request* request) {
        for (auto it = m_requests.begin(); it != m_requests.end(); ++it)
            if (it->get() == request) {
                // The request lives on until the queued deletion runs; left enabled, its notifier
                // could call OnReadable and Drop again in between.
                request->Notifier().setEnabled(false);
                // Not inside its own notification: deleted once that has returned.
                Request* done = it->release();
                m_requests.erase(it);
                QMetaObject::invokeMethod(
                    this, [done] { delete done; }, Qt::QueuedConnection);
                return;
            }
    }

    int m_fd;
    CString m_name;
    QSocketNotifier m_notifier;
    std::vector<std::unique_ptr<Request>> m_requests;
};

}  // namespace

// For the name "a/b", user id 1000 and the suffix ".sock" the file is "a_b-1000.sock" in the
// runtime directory. A null name counts as empty.
CString AfxInstancePath(const char* lpszName, const char* lpszSuffix) {
    std::string name = lpszName != nullptr ? lpszName : "";
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    return RuntimeDir() + "/" + CString(name) + "-" + CString(std::to_string(::getuid())) + lpszSuffix;
}

BOOL AfxListenForSecondStarts(const char* lpszName) {
    const CString path = AfxInstancePath(lpszName, ".sock");
    sockaddr_un addr{};
    if (!ToAddress(path, addr)) return FALSE;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return FALSE;
    // The caller holds the instance lock, so a socket file left behind is a dead instance's.
    ::unlink(path);
    // Made private from the start: no moment in which another user could connect.
    const mode_t old = ::umask(077);
    // bind creates the socket file under the current umask. That mask belongs to the whole
    // process, so it is put back before the result is looked at.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (bound != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return FALSE;
    }
    // No pointer is kept: the listener makes itself a child of qApp, which deletes it and so
    // closes fd. The QApplication must therefore exist before this call.
    new Listener(fd, CString(lpszName));
    return TRUE;
}

InstanceAnswer AfxAskRunningInstanceToRaise(const char* lpszName, int timeoutMs) {
    sockaddr_un addr{};
    if (!ToAddress(AfxInstancePath(lpszName, ".sock"), addr)) return InstanceAnswer::NoAnswer;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return InstanceAnswer::NoAnswer;
    InstanceAnswer answer = InstanceAnswer::NoAnswer;
    // A missing socket file, or one that nobody listens on, makes connect fail and leaves
    // NoAnswer.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
        SendAll(fd, kRequest);
        std::string line;
        pollfd p{fd, POLLIN, 0};
        // Ends at a line break, at 64 bytes or more, on a timeout, on an error or when the peer
        // closes. A partial line equals neither reply and so counts as NoAnswer.
        while (line.find('\n') == std::string::npos && line.size() < kMaxRequest) {
            const int ready = ::poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char buf[kMaxRequest];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        if (line == kRaised) {
            answer = InstanceAnswer::Raised;
        } else if (line == kNoWindow) {
            answer = InstanceAnswer::NoWindow;
        }
    }
    ::close(fd);
    return answer;
}

BOOL AfxRaiseMarkedWindow(const char* lpszName) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        CWnd* wnd = CWnd::FromWidget(widget);
        if (wnd == nullptr || wnd->GetProp(lpszName) == 0) continue;
        // A hidden window (still in its first search) stays hidden; what is over it comes forward.
        if (wnd->IsIconic()) wnd->ShowWindow(SW_RESTORE);
        if (widget->isVisible()) wnd->SetForegroundWindow();
        // Comes after the main window is raised, so that the box over it ends up in front. A modal
        // widget is preferred to a popup such as an open menu.
        QWidget* popup = QApplication::activeModalWidget();
        if (popup == nullptr) popup = QApplication::activePopupWidget();
        if (popup != nullptr && popup != widget) {
            if (popup->isMinimized()) popup->showNormal();
            popup->raise();
            popup->activateWindow();
        }
        return TRUE;
    }
    return FALSE;
}
