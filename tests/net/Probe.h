#pragma once
// A blocking socket that counts its notifications; what it does on OnReceive is up to the test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "net/CSocket.h"
#include "tests/support/Loopback.h"

namespace nettest {

class Probe : public CSocket {
public:
    std::function<void(Probe&)> onReceive;
    int receives{0};
    int closes{0};
    int closeCode{-1};

    void OnReceive(int) override {
        ++receives;
        // A copy: the handler may delete this object, and with it the member.
        if (auto handler = onReceive) handler(*this);
    }
    void OnClose(int nErrorCode) override {
        ++closes;
        closeCode = nErrorCode;
    }
};

// A Probe connected to a loopback listener, and the accepted far end.
struct Link {
    Listener listener;
    std::unique_ptr<Probe> socket{std::make_unique<Probe>()};
    Fd peer;
};

inline void Open(Link& link) {
    ASSERT_TRUE(link.socket->Create());
    ASSERT_TRUE(link.socket->Connect("127.0.0.1", link.listener.port()));
    link.peer = link.listener.accept();
    ASSERT_GE(link.peer.get(), 0);
}

}  // namespace nettest
