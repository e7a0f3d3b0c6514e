/*
 * Starts the application with a real document, frame and view for each test, and takes it down
 * again in a fixed order. SetUp redirects the chat port and the search step, opens a new document,
 * then accepts the resulting connection and waits for the window to be active. Tests reach the
 * window and its input line through the accessors.
 */
#pragma once
// The main window as the program makes it, with the driver's search answered at once and a relay
// on loopback that takes the join notice.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <memory>

#include "app/CMireloApp.h"
#include "app/CMireloDoc.h"
#include "chat/CChatSocket.h"
#include "framework/ui/CDocTemplate.h"
#include "res/Resource.h"
#include "search/CPartnerSearchDlg.h"
#include "tests/net/Loopback.h"
#include "tests/support/ScriptedBoxes.h"
#include "ui/CMainFrame.h"
#include "ui/CMireloView.h"

class MainWindowHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The port base and the search step must be in place before OnFileNew, which sets off the
        // search and the connection.
        CChatSocket::s_nPortBase = m_listener.port() - 1;
        CMireloDoc::Steps().runSearch = [](CPartnerSearchDlg& dlg) {
            dlg.m_strHandleName = "abc";
            dlg.m_strRelayAddr = "127.0.0.1";
            return IDOK;
        };
        m_app = std::make_unique<CMireloApp>();
        m_template = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CMireloDoc),
                                            RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CMireloView));
        m_app->AddDocTemplate(m_template);
        m_app->OnFileNew();
        ASSERT_NE(Frame(), nullptr);
        m_relay = m_listener.accept();
        ASSERT_GE(m_relay.get(), 0);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
    }
    // The relay end closes first, then the application shuts down. Events and deferred deletes are
    // run while the application object still exists.
    void TearDown() override {
        m_relay.reset();
        m_app->ShutDown();
        QCoreApplication::processEvents();
        m_app->FlushDeletes();
        m_app.reset();
        // The steps and the port base are static, so they are put back to keep one test's setup
        // out of the next.
        CMireloDoc::Steps() = {};
        CChatSocket::s_nPortBase = 700;
        QCoreApplication::processEvents();
    }

    CFrameWnd* Frame() const { return m_template->GetOnlyFrame(); }
    // Needs a live frame, since the result of Frame() is used without a null check. SetUp asserts
    // it first.
    QMainWindow* Window() const { return static_cast<CMainFrame*>(Frame())->GetMainWindow(); }
    QLineEdit* Input() const { return Window()->findChild<QLineEdit*>(); }

    ScriptedBoxes m_boxes;
    nettest::Listener m_listener;
    nettest::Fd m_relay;
    std::unique_ptr<CMireloApp> m_app;
    CSingleDocTemplate* m_template{nullptr};
};
