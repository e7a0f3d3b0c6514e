#pragma once
// The real main window in this process: application, frame, document and relay link as the
// program makes them, with the driver's search answered at once (counted) and a relay on a
// loopback listener that takes the join notice. Link the program's layer.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "app/CMireloApp.h"
#include "app/CMireloDoc.h"
#include "framework/ui/documents/CDocTemplate.h"
#include "res/Resource.h"
#include "search/CPartnerSearchDlg.h"
#include "tests/support/LoopWait.h"
#include "tests/support/Loopback.h"
#include "tests/support/ScriptedBoxes.h"
#include "tests/support/TempDir.h"
#include "ui/CMainFrame.h"
#include "ui/CMireloView.h"

struct MainWindowOptions {
    enum class Start {
        // The template's new document only, then the window is active (no instance lock).
        NewDocument,
        // InitInstance as main runs it, in a private runtime folder for the instance lock; the
        // test runs the program's loop itself.
        Program,
    };
    Start start{Start::NewDocument};
    std::string handle{"abc"};  // code page 932
};

class MainWindowHost {
public:
    using Options = MainWindowOptions;
    using Start = MainWindowOptions::Start;

    explicit MainWindowHost(Options options = {})
        : m_steps(CMireloDoc::DriverSteps{[this](CPartnerSearchDlg& dlg) {
                                              ++m_searches;
                                              dlg.m_strHandleName = m_options.handle.c_str();
                                              dlg.m_strRelayAddr = "127.0.0.1";
                                              return IDOK;
                                          },
                                          {}}),
          m_options(std::move(options)) {}
    ~MainWindowHost() { Close(); }
    MainWindowHost(const MainWindowHost&) = delete;
    MainWindowHost& operator=(const MainWindowHost&) = delete;

    // Starts the program and takes the relay's connection with its join notice.
    ::testing::AssertionResult Open() {
        m_app = std::make_unique<CMireloApp>();
        m_app->m_driverSteps = m_steps;
        // The relay on the listener's port, for the channel (1) the driver opens.
        m_app->m_nPortBase = m_listener.port() - 1;
        if (m_options.start == Start::Program) {
            m_runtime.emplace("mirelo-host");
            m_argv[0] = m_arg0.data();
            m_app->m_argc = 1;
            m_app->m_argv = m_argv;
            if (!m_app->InitInstance()) return ::testing::AssertionFailure() << "InitInstance failed";
        } else {
            m_app->AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CMireloDoc),
                                                         RUNTIME_CLASS(CMainFrame),
                                                         RUNTIME_CLASS(CMireloView)));
            m_app->OnFileNew();
        }
        if (Frame() == nullptr) return ::testing::AssertionFailure() << "no main frame";
        if (::testing::AssertionResult accepted = AcceptRelay(); !accepted) return accepted;
        if (m_options.start == Start::NewDocument && !QTest::qWaitForWindowActive(Window()))
            return ::testing::AssertionFailure() << "the main window did not become active";
        return ::testing::AssertionSuccess();
    }

    // Shuts the program down as its end does; the application's queued clean-up runs while the
    // application still exists. Again: nothing.
    void Close() {
        m_relay.reset();
        if (m_app == nullptr) return;
        m_app->ShutDown();
        QCoreApplication::processEvents();
        m_app->FlushDeletes();
        m_app.reset();
        Drain();
    }

    // The relay's next connection (the driver's link after a search) and the join notice on it.
    ::testing::AssertionResult AcceptRelay() {
        m_relay = m_listener.accept();
        if (m_relay.get() < 0) return ::testing::AssertionFailure() << "the relay got no connection";
        std::string got;
        const std::string join = m_options.handle + ": ";
        bool ended = false;
        WaitUntil(
            [&] {
                if (ended || got.find(join) != std::string::npos) return true;
                pollfd p{m_relay.get(), POLLIN, 0};
                if (::poll(&p, 1, 0) != 1) return false;
                char buf[256];
                const ssize_t n = ::recv(m_relay.get(), buf, sizeof buf, 0);
                if (n > 0) got.append(buf, static_cast<std::size_t>(n));
                ended = n <= 0;
                return ended || got.find(join) != std::string::npos;
            },
            5000);
        if (got.find(join) == std::string::npos) return ::testing::AssertionFailure() << "no join notice";
        return ::testing::AssertionSuccess();
    }

    CSingleDocTemplate* Template() const {
        return m_app != nullptr ? static_cast<CSingleDocTemplate*>(m_app->GetFirstDocTemplate()) : nullptr;
    }
    CMainFrame* Frame() const {
        CSingleDocTemplate* t = Template();
        return t != nullptr ? static_cast<CMainFrame*>(t->GetOnlyFrame()) : nullptr;
    }
    CMireloDoc* Doc() const { return static_cast<CMireloDoc*>(Template()->GetOnlyDocument()); }
    QMainWindow* Window() const { return Frame()->GetMainWindow(); }
    // The input pane's line.
    QLineEdit* Input() const {
        return qobject_cast<QLineEdit*>(Frame()->m_wndSplitter.GetPane(1, 0)->GetWidget());
    }

    ScriptedBoxes m_boxes;
    nettest::Listener m_listener;
    CMireloDoc::DriverSteps m_steps;  // handed to the application Open makes
    nettest::Fd m_relay;
    int m_searches{0};  // runs of the search step
    std::unique_ptr<CMireloApp> m_app;

private:
    Options m_options;
    std::optional<PrivateRuntimeDir> m_runtime;
    std::string m_arg0{"mirelo"};
    char* m_argv[2]{nullptr, nullptr};
};

// A fixture with the main window open for each test.
class MainWindowFixture : public ::testing::Test, public MainWindowHost {
protected:
    explicit MainWindowFixture(Options options = {}) : MainWindowHost(std::move(options)) {}
    void SetUp() override { ASSERT_TRUE(Open()); }
    void TearDown() override { Close(); }
};
