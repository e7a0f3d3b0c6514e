/*
 * Runs a partner search from both ends: a script plays the server while a lambda given to the
 * modal run types a handle and clicks. Start the script before the dialog connects, and call
 * ExpectServerOk after the run, because problems in the script are collected in the server and
 * become test failures there. Controls are looked up by id at each call, so the dialog's window
 * must exist by then.
 */
#pragma once
// One partner search per test: a fresh working directory (the handle file lives there), scripted
// message boxes, a scripted server, and the dialog pointed at it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "framework/core/Cp932.h"
#include "search/CPartnerSearchDlg.h"
#include "tests/support/CStringPrinter.h"
#include "tests/support/Cp932Text.h"
#include "tests/support/FakeServer.h"
#include "tests/support/LoopWait.h"
#include "tests/support/ModalRun.h"
#include "tests/support/ScriptedBoxes.h"
#include "tests/support/TempDir.h"

// The length is given because the text holds zero bytes: 3 + 6 + 2 = 11. Without it the string
// would end at the first zero and be empty.
inline const std::string kGreeting("\x00\x00\x06verf01\x00\x00", 11);
inline const char* const kConnecting = "サーバーに接続しています。";

inline void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// A file that cannot be opened gives nullopt, an empty one an empty string, so a test can tell the
// two apart.
inline std::optional<std::string> ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SearchTest : public ::testing::Test {
protected:
    SearchTest() {
        dialog.m_nPortBase = server.port();
        dialog.m_strServerAddr = "127.0.0.1";
    }

    template <class W>
    W* Control(int id) const {
        CWnd* item = dialog.GetDlgItem(id);
        return item != nullptr ? qobject_cast<W*>(item->GetWidget()) : nullptr;
    }
    QLineEdit* HandleField() const { return Control<QLineEdit>(IDC_HANDLE_NAME); }
    QPushButton* SearchButton() const { return Control<QPushButton>(IDOK); }
    QPushButton* QuitButton() const { return Control<QPushButton>(IDCANCEL); }

    // The system-message box as the program reads it (CR LF line breaks), in UTF-8.
    std::string SysLog() const {
        CWnd* item = dialog.GetDlgItem(IDC_SYS_LOG);
        if (item == nullptr) return {};
        CString text;
        item->GetWindowText(text);
        return Utf8(text);
    }
    bool SysLogHas(const std::string& utf8) const { return SysLog().find(utf8) != std::string::npos; }

    void TypeAndSearch(const char* handleUtf8) {
        HandleField()->setText(QString::fromUtf8(handleUtf8));
        SearchButton()->click();
    }

    // The server side of a greeting: checks the exact bytes.
    static bool Greeted(FakePeer& peer, FakeServer& s) {
        const std::optional<std::string> raw = peer.ReadRaw(kGreeting.size());
        // An empty optional never equals the greeting, so a read that yields nothing fails here
        // too.
        if (raw == kGreeting) return true;
        s.Fail("no greeting");
        return false;
    }

    void ExpectServerOk() {
        server.Join();
        EXPECT_TRUE(server.done());
        for (const std::string& f : server.failures()) ADD_FAILURE() << "server: " << f;
    }

    // Declared first, so it is set up before the dialog and goes away after it.
    TempWorkingDir cwd{"mirelo-search"};
    FakeServer server;
    ScriptedBoxes boxes;
    CPartnerSearchDlg dialog;
};
