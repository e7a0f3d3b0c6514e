#include "framework/ui/desktop/InstanceChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/core/Dispatch.h"
#include "framework/ui/desktop/InstanceFolder.h"
#include "framework/ui/desktop/WindowActivation.h"
#include "framework/ui/windows/CWnd.h"

// Plain local sockets and notifiers rather than Qt's network module: this is the only socket the
// program opens at start, and the module would bring its own dependencies into every start-up.
namespace {

constexpr char kRaised[] = "raised\n";
constexpr char kNoWindow[] = "none\n";
constexpr char kRefused[] = "refused\n";
constexpr std::size_t kMaxAnswer = 16;
// A second start sends its line as soon as it is connected; one that has not within this time
// never will, and must not keep the place of one that does.
constexpr int kRequestTimeoutMs = 2000;
// Connections being read at once; more wait in the listen queue until one is done with.
constexpr std::size_t kMaxRequests = 8;

// The folder is private already; this makes sure of the other end as well, in both directions.
bool PeerIsThisUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred &&
           cred.uid == ::getuid();
}

bool ToAddress(const CString& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(path.GetLength()) >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.GetString(), static_cast<std::size_t>(path.GetLength()));
    return true;
}

void SendAll(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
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
    Request(int fd, CString name) : m_fd(fd), m_name(std::move(name)), m_notifier(fd, QSocketNotifier::Read) {
        m_deadline.setSingleShot(true);
        m_deadline.start(kRequestTimeoutMs);
    }
    ~Request() { ::close(m_fd); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // False once the connection is done with.
    bool OnReadable() {
        char buf[kMaxInstanceRequest];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (n == 0) return false;
        m_line.append(buf, static_cast<std::size_t>(n));
        const std::size_t end = m_line.find('\n');
        if (end == std::string::npos) {
            if (m_line.size() < kMaxInstanceRequest) return true;
            SendAll(m_fd, kRefused);
            return false;
        }
        // The line is in: the raise below may open a box, whose loop must not end this request.
        m_deadline.stop();
        // Exactly one line, and nothing after it.
        const std::optional<ActivationTokens> tokens =
            end + 1 == m_line.size() ? ParseRaiseRequest(std::string_view(m_line).substr(0, end))
                                     : std::nullopt;
        if (!tokens) {
            SendAll(m_fd, kRefused);
            return false;
        }
        BOOL raised = FALSE;
        AfxGuardedDispatch([&] { raised = AfxRaiseMarkedWindow(m_name, *tokens); });
        SendAll(m_fd, raised ? kRaised : kNoWindow);
        return false;
    }
    QSocketNotifier& Notifier() { return m_notifier; }
    QTimer& Deadline() { return m_deadline; }

private:
    int m_fd;
    CString m_name;
    std::string m_line;
    QSocketNotifier m_notifier;
    QTimer m_deadline;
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
        while (m_requests.size() < kMaxRequests) {
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) return;
            // Only the same user may ask, whatever the socket's mode and folder let through.
            if (!PeerIsThisUser(client)) {
                ::close(client);
                continue;
            }
            auto request = std::make_unique<Request>(client, m_name);
            Request* raw = request.get();
            QObject::connect(&raw->Notifier(), &QSocketNotifier::activated, this, [this, raw] {
                if (!raw->OnReadable()) Drop(raw);
            });
            QObject::connect(&raw->Deadline(), &QTimer::timeout, this, [this, raw] { Drop(raw); });
            m_requests.push_back(std::move(request));
        }
        // Full: the queue holds the rest until a place is free (the listening socket would
        // otherwise stay readable and wake the loop without end).
        m_notifier.setEnabled(false);
    }
    void Drop(Request* request) {
        for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
            if (it->get() == request) {
                request->Notifier().setEnabled(false);
                request->Deadline().stop();
                // Not inside its own notification: deleted once that has returned.
                Request* done = it->release();
                m_requests.erase(it);
                QMetaObject::invokeMethod(
                    this, [done] { delete done; }, Qt::QueuedConnection);
                m_notifier.setEnabled(true);
                return;
            }
        }
    }

    int m_fd;
    CString m_name;
    QSocketNotifier m_notifier;
    std::vector<std::unique_ptr<Request>> m_requests;
};

}  // namespace

BOOL AfxListenForSecondStarts(const char* lpszName) {
    const CString path = AfxInstancePath(lpszName, ".sock");
    sockaddr_un addr{};
    if (path.IsEmpty() || !ToAddress(path, addr)) return FALSE;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return FALSE;
    // The caller holds the instance lock, so a socket file left behind is a dead instance's.
    ::unlink(path);
    // Made private from the start: no moment in which another user could connect.
    const mode_t old = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (bound != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return FALSE;
    }
    new Listener(fd, CString(lpszName));
    return TRUE;
}

InstanceAnswer AfxAskRunningInstanceToRaise(const char* lpszName, const ActivationTokens& tokens,
                                            int timeoutMs) {
    sockaddr_un addr{};
    const CString path = AfxInstancePath(lpszName, ".sock");
    if (path.IsEmpty() || !ToAddress(path, addr)) return InstanceAnswer::NoAnswer;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return InstanceAnswer::NoAnswer;
    InstanceAnswer answer = InstanceAnswer::NoAnswer;
    // A running instance that is busy with other connections keeps this one in its queue; the
    // connect waits no longer than the answer would.
    const timeval limit{timeoutMs / 1000, static_cast<suseconds_t>(timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // The tokens go to nobody but this user's own instance.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && PeerIsThisUser(fd)) {
        SendAll(fd, FormatRaiseRequest(tokens).c_str());
        std::string line;
        pollfd p{fd, POLLIN, 0};
        while (line.find('\n') == std::string::npos && line.size() < kMaxAnswer) {
            const int ready = ::poll(&p, 1, timeoutMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            char buf[kMaxAnswer];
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

BOOL AfxRaiseMarkedWindow(const char* lpszName, const ActivationTokens& tokens) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        CWnd* wnd = CWnd::FromWidget(widget);
        if (wnd == nullptr || wnd->GetProp(lpszName) == 0) continue;
        // A hidden window (still in its first search) stays hidden; what is over it comes forward.
        if (wnd->IsIconic()) wnd->ShowWindow(SW_RESTORE);
        QWidget* popup = QApplication::activeModalWidget();
        if (popup == nullptr) popup = QApplication::activePopupWidget();
        if (popup == widget) popup = nullptr;
        if (widget->isVisible()) {
            widget->raise();
            // The launch's token is good once: it goes with the window that ends up in front.
            if (popup == nullptr) AfxActivateWindow(widget, tokens);
        }
        if (popup != nullptr) {
            if (popup->isMinimized()) popup->showNormal();
            popup->raise();
            AfxActivateWindow(popup, tokens);
        }
        return TRUE;
    }
    return FALSE;
}
