#pragma once
// A document with a log pane and an input pane, linked to a scripted relay on a loopback
// listener (ephemeral port). The relay side uses raw socket calls, not the code under test.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/CMireloDoc.h"
#include "chat/CChatSocket.h"
#include "framework/core/CFile.h"
#include "framework/core/Cp932.h"
#include "framework/core/Exceptions.h"
#include "framework/ui/windows/CCreateContext.h"
#include "net/CSocket.h"
#include "tests/support/Cp932Text.h"
#include "tests/support/Hex.h"
#include "tests/support/HostWnd.h"
#include "tests/support/LoopWait.h"
#include "tests/support/Loopback.h"
#include "tests/support/ScriptedBoxes.h"
#include "ui/CMireloView.h"
#include "ui/CSendView.h"

namespace chattest {

// A record as the relay writes it: close flag, empty body, the texts (each shorter than 255 bytes).
inline std::string RelayRecord(const std::vector<std::string>& texts, bool closing = false) {
    std::string r;
    r += closing ? std::string("\x01\x00", 2) : std::string("\x00\x00", 2);
    r += '\0';
    r += static_cast<char>(texts.size() & 0xFF);
    r += static_cast<char>(texts.size() >> 8);
    for (const std::string& t : texts) {
        r += static_cast<char>(t.size());
        r += t;
    }
    return r;
}

// Runs `action` once, from inside the next blocking socket call (its wait runs timers).
class WhileBlocked {
public:
    explicit WhileBlocked(std::function<void()> action) : m_action(std::move(action)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!CSocket::IsBlocking() || m_done) return;
            m_done = true;
            m_timer.stop();
            m_action();
        });
        m_timer.start(5);
    }
    bool done() const { return m_done; }

private:
    std::function<void()> m_action;
    QTimer m_timer;
    bool m_done{false};
};

// A file whose writes fail, as a broken socket stream's do.
class FailingFile : public CFile {
public:
    UINT Read(void*, UINT) override { return 0; }
    void Write(const void*, UINT) override { AfxThrowFileException(CFileException::generic, EPIPE); }
};

class ChatLinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The relay on the listener's port, for the channel (1) the driver opens.
        m_doc.m_nPortBase = m_listener.port() - 1;
        CCreateContext context;
        context.m_pCurrentDoc = &m_doc;
        ASSERT_TRUE(m_log.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 400, 300}, &m_host, AFX_IDW_PANE_FIRST,
                                 &context));
        ASSERT_TRUE(m_input.Create(WS_CHILD | WS_VISIBLE, CRect{0, 0, 400, 30}, &m_host,
                                   AFX_IDW_PANE_FIRST + 16, &context));
    }
    void TearDown() override {
        m_relay.reset();
        m_doc.CloseChatLink();
    }

    // Opens the link as the driver does and takes the join notice off the relay's side.
    void Open() {
        ASSERT_TRUE(m_doc.OpenChatLink("abc", "127.0.0.1", 1));
        m_relay = m_listener.accept();
        ASSERT_GE(m_relay.get(), 0);
        ASSERT_EQ(Read(kJoin.size()), kJoin);
    }

    // Exactly n bytes the client sent, or fewer if they do not come within the time.
    std::string Read(std::size_t n, int timeoutMs = 2000) {
        std::string got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < n && clock.elapsed() < timeoutMs) {
            pollfd p{m_relay.get(), POLLIN, 0};
            if (::poll(&p, 1, 20) != 1) continue;
            char buf[4096];
            const ssize_t r = ::recv(m_relay.get(), buf, std::min(sizeof buf, n - got.size()), 0);
            if (r <= 0) break;
            got.append(buf, static_cast<std::size_t>(r));
        }
        return got;
    }

    void Send(const std::string& bytes) { nettest::Write(m_relay, bytes); }

    std::string LogUtf8() const {
        CString text;
        m_log.GetWindowText(text);
        return cp932::ToUtf8(text.view());
    }
    bool WaitForLog(const std::string& utf8, int timeoutMs = 3000) {
        return WaitUntil([&] { return LogUtf8() == utf8; }, timeoutMs);
    }

    bool LinkGone() const {
        return m_doc.m_pSocket == nullptr && m_doc.m_pFile == nullptr && m_doc.m_pArchiveIn == nullptr &&
               m_doc.m_pArchiveOut == nullptr;
    }

    // The join notice of handle abc: "abc: さん(♀)が入室しました。".
    const std::string kJoin =
        Hex("00 00 1D 61 62 63 3A 20 82 B3 82 F1 28 81 8A 29 82 AA 93 FC 8E BA 82 B5 82 DC"
            " 82 B5 82 BD 81 42 00 00");

    ScriptedBoxes m_boxes;
    nettest::Listener m_listener;
    nettest::Fd m_relay;
    CMireloDoc m_doc;
    HostWnd m_host;
    CMireloView m_log;
    CSendView m_input;
};

}  // namespace chattest
