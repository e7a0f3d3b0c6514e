#pragma once
// Read readiness of one socket, delivered on the window thread as OnReceive or OnClose of its owner.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/core/DeferredWork.h"

class CAsyncSocket;
class QSocketNotifier;

class SocketNotifier : public DeferredWork {
public:
    // Without an event loop on this thread there are no notifications; blocking use still works.
    SocketNotifier(CAsyncSocket& owner, int fd);
    ~SocketNotifier() override;
    SocketNotifier(const SocketNotifier&) = delete;
    SocketNotifier& operator=(const SocketNotifier&) = delete;

    // Silent until a connection is under way: an unconnected socket reports a hang-up, which
    // would otherwise end its notifications before they began.
    void connecting();
    // A receive happened: if bytes are still waiting, another OnReceive follows.
    void rearm();
    // A receive met the peer's end or a failure: silent for good.
    void finish();
    void setEnabled(bool enabled);
    // Calls fn once from the event loop when notifications may run; silent until then.
    void post(std::function<void()> fn);
    // The posted call, when it may run now; a modal end or a teardown runs it at once.
    bool HasDeferred() const override;
    void RunDeferred() override;

    // While any blocking call waits, every live notifier is silent; nestable.
    static void holdAll();
    static void releaseAll();

    // How often any notifier has fired; lets tests tell an idle socket from a busy loop.
    static std::uint64_t activationCount();

private:
    void onActivated();
    void onContinue();
    void apply();
    void schedule();
    bool held() const;

    CAsyncSocket& m_owner;
    int m_fd;
    QSocketNotifier* m_notifier{nullptr};  // deleted with deleteLater when its signal is running
    std::shared_ptr<bool> m_alive;
    int m_dispatchDepth{0};
    bool m_connecting{false};
    bool m_armed{true};
    bool m_enabled{true};
    bool m_finished{false};  // the peer closed or the connection failed: silent for good
    std::function<void()> m_continuation;
    bool m_posted{false};
};
