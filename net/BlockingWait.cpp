#include "net/BlockingWait.h"

#include <poll.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <cerrno>
#include <cstdio>

#include "framework/core/BlockingCall.h"
#include "net/SocketNotifier.h"

namespace {
// Short enough that a repaint waits at most this long; the wait never sleeps longer than this
// without returning to the event loop, far inside the 2000 ms that the links rely on.
constexpr int kSliceMs = 20;

void HandleNonInputEvents() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) return;
    // Deferred deletes are not run by processEvents, so an object deleted with deleteLater in
    // the handler that started the wait stays alive until that handler returns.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

// Nothing that runs inside the wait may start another blocking call: input and socket
// notifications, the only ways into program code, are held back. Should something else get in
// anyway (a timer, a posted call), the nested call fails like a broken socket rather than run a
// wait inside the wait, in every build.
class Scope {
public:
    Scope() {
        if (m_call.Refused()) {
            std::fputs("mirelo: a blocking socket call inside another was refused\n", stderr);
            return;
        }
        SocketNotifier::holdAll();
    }
    ~Scope() {
        if (!m_call.Refused()) SocketNotifier::releaseAll();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool Nested() const { return m_call.Refused(); }

private:
    BlockingCallScope m_call;
};
}  // namespace

int BlockingWaitFor(int fd, short events) {
    Scope scope;
    if (scope.Nested()) {
        errno = EDEADLK;
        return -1;
    }
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, kSliceMs);
        if (r > 0) return p.revents;
        if (r < 0 && errno != EINTR) return -1;
        HandleNonInputEvents();
    }
}

int BlockingWaitFor(int fd, short events, int timeoutMs) {
    Scope scope;
    if (scope.Nested()) {
        errno = EDEADLK;
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) return 0;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left < kSliceMs ? left : kSliceMs));
        if (r > 0) return p.revents;
        if (r < 0 && errno != EINTR) return -1;
        HandleNonInputEvents();
    }
}
