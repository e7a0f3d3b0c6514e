#include "net/SocketNotifier.h"

#include <sys/socket.h>

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "framework/core/Dispatch.h"
#include "net/CAsyncSocket.h"

namespace {
// Window thread only. A handful of sockets at most, so a vector is the cheapest registry.
std::vector<SocketNotifier*> g_live;
int g_holdDepth{0};
std::uint64_t g_activations{0};
}  // namespace

SocketNotifier::SocketNotifier(CAsyncSocket& owner, int fd)
    : m_owner(owner), m_fd(fd), m_alive(std::make_shared<bool>(true)) {
    g_live.push_back(this);
    if (!QAbstractEventDispatcher::instance()) return;
    m_notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { onActivated(); });
    apply();
}

SocketNotifier::~SocketNotifier() {
    *m_alive = false;
    g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
    if (!m_notifier) return;
    m_notifier->setEnabled(false);
    QObject::disconnect(m_notifier, nullptr, nullptr, nullptr);
    // Deleted from inside its own handler, the notifier is still emitting further up the stack.
    if (m_dispatchDepth > 0) {
        m_notifier->deleteLater();
    } else {
        delete m_notifier;
    }
}

void SocketNotifier::connecting() {
    m_connecting = true;
    apply();
}

void SocketNotifier::rearm() {
    if (m_armed) return;
    m_armed = true;
    apply();
}

void SocketNotifier::finish() {
    m_finished = true;
    apply();
}

void SocketNotifier::setEnabled(bool enabled) {
    m_enabled = enabled;
    apply();
    schedule();
}

void SocketNotifier::post(std::function<void()> fn) {
    if (m_continuation) {
        // Only where finishing a box's leftovers hit its bound: the earlier goes first.
        m_continuation = [first = std::move(m_continuation), then = std::move(fn)] {
            first();
            then();
        };
    } else {
        m_continuation = std::move(fn);
    }
    apply();
    schedule();
}

void SocketNotifier::holdAll() {
    if (g_holdDepth++ > 0) return;
    for (SocketNotifier* n : g_live) n->apply();
}

void SocketNotifier::releaseAll() {
    if (--g_holdDepth > 0) return;
    for (SocketNotifier* n : g_live) {
        n->apply();
        n->schedule();
    }
}

std::uint64_t SocketNotifier::activationCount() {
    return g_activations;
}

bool SocketNotifier::held() const {
    return !m_enabled || g_holdDepth > 0;
}

void SocketNotifier::apply() {
    if (!m_notifier) return;
    // While a continuation waits, the bytes behind it wait too: they come after it.
    const bool on = m_connecting && m_armed && !m_finished && !m_continuation && !held();
    if (m_notifier->isEnabled() != on) m_notifier->setEnabled(on);
}

void SocketNotifier::schedule() {
    if (!m_notifier || !m_continuation || m_posted || held()) return;
    m_posted = true;
    // Queued on the notifier object: deleting it drops the call, and so does the alive flag
    // while it waits for its deferred delete.
    QMetaObject::invokeMethod(
        m_notifier,
        [this, alive = m_alive] {
            if (*alive) onContinue();
        },
        Qt::QueuedConnection);
}

void SocketNotifier::onContinue() {
    m_posted = false;
    // Posted events also run inside a blocking call's wait; the release schedules it again.
    if (HasDeferred()) RunDeferred();
}

bool SocketNotifier::HasDeferred() const {
    return m_continuation && !held();
}

void SocketNotifier::RunDeferred() {
    if (!HasDeferred()) return;
    // Run early, the call still queued finds nothing to do.
    const std::function<void()> fn = std::move(m_continuation);
    m_continuation = nullptr;
    apply();

    const std::shared_ptr<bool> alive = m_alive;
    ++m_dispatchDepth;
    AfxGuardedDispatch(fn);
    if (*alive) --m_dispatchDepth;
}

void SocketNotifier::onActivated() {
    ++g_activations;
    // The notifier is level-triggered and fires for data, for the peer's close and for errors
    // alike; a peek tells them apart without taking anything.
    char byte{};
    ssize_t n{};
    do {
        n = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;

    int code = 0;
    const bool closed = n <= 0;
    if (n < 0) code = errno;
    if (closed) {
        m_finished = true;
    } else {
        m_armed = false;  // until the owner receives
    }
    apply();

    // The owner may delete itself, and this, inside the call: after it only locals are touched.
    const std::shared_ptr<bool> alive = m_alive;
    CAsyncSocket* owner = &m_owner;
    ++m_dispatchDepth;
    if (closed) {
        AfxGuardedDispatch([owner, code] { owner->OnClose(code); });
    } else {
        AfxGuardedDispatch([owner] { owner->OnReceive(0); });
    }
    if (*alive) --m_dispatchDepth;
}
