/*
 * Plays logins from the click on search to the end of the dialog, and checks what reaches the
 * server, the log, the message boxes and the handle file. The first three letters of a line from
 * the server choose the dialog's action: "hdl", "ser" and "fnd" are answered, "dsp" adds a log
 * line, "cmd" ends the run with a relay address and "msg" ends it as a cancel. Where the order of
 * the two sides matters, the script and the dialog's lambda wait for each other through the
 * server's signals.
 */
#include "SearchFixture.h"
#include "tests/support/LoopWait.h"

namespace {

using Login = SearchTest;

TEST_F(Login, WholeLoginEndsWithTheRelayAddressAndAClosedLink) {
    // The field is filled with UTF-8, but the wire and the handle file are expected to hold these
    // Shift JIS bytes.
    const std::string handle = SjisBytes("テスト");
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.SendLines({"hdl"});
        if (!s.ExpectBody(peer, "hdl" + handle, "hdl reply")) return;
        // The text after "ser" and "fnd" must have no effect: the replies expected below are the
        // bare three letters.
        peer.SendLines({"dsp" + SjisBytes("お相手を探しています"), "ser and more", "fnd?"});
        if (!s.ExpectBody(peer, "ser", "ser reply") || !s.ExpectBody(peer, "fnd", "fnd reply")) return;
        peer.SendLines({"cmd192.0.2.7"});
        s.ExpectCloseAndEof(peer, "after cmd");
    });
    const int result = RunModal(dialog, [&] { TypeAndSearch("テスト"); });
    ExpectServerOk();

    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strRelayAddr, "192.0.2.7");
    EXPECT_EQ(dialog.m_strHandleName, CString(handle));
    EXPECT_EQ(Utf8(dialog.m_strSysLog), std::string(kConnecting) + "\r\nお相手を探しています\r\n");
    EXPECT_FALSE(dialog.m_bServerOpen);
    EXPECT_EQ(dialog.m_pSocket, nullptr);
    EXPECT_EQ(dialog.m_pFile, nullptr);
    EXPECT_EQ(dialog.m_pArchiveIn, nullptr);
    EXPECT_EQ(dialog.m_pArchiveOut, nullptr);
    EXPECT_EQ(ReadFile("mirelo.ini"), handle + "\r\n");
    EXPECT_EQ(boxes.count(), 0u);
}

// The empty handle has to be caught before the file is written and before a connection is tried,
// so no server script is started here.
TEST_F(Login, EmptyHandleAsksForOneAndConnectsNowhere) {
    int result = 0;
    result = RunModal(dialog, [&] {
        TypeAndSearch("");
        EXPECT_TRUE(dialog.m_btnSearch.IsWindowEnabled());
        // The refusal leaves the dialog open, so the test has to end it itself.
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.at(0).textUtf8, "ハンドル名を入力してください");
    EXPECT_EQ(boxes.at(0).request.type, MB_OK | MB_ICONHAND);
    EXPECT_FALSE(ReadFile("mirelo.ini").has_value());
    EXPECT_EQ(dialog.m_pSocket, nullptr);
    EXPECT_EQ(dialog.m_strSysLog, "");
}

TEST_F(Login, RefusedConnectionAsksAgainUntilNo) {
    // A port that was just free: connections to it are refused.
    unsigned refusedPort = 0;
    {
        FakeServer closed;
        // The number is read before the closing brace destroys the server and gives the port up.
        refusedPort = closed.port();
    }
    dialog.m_nPortBase = refusedPort;
    // Each failed attempt asks once: the first try and the two retries after Yes make three boxes,
    // and No ends the loop.
    boxes.Answer(IDYES).Answer(IDYES).Answer(IDNO);
    RunModal(dialog, [&] {
        TypeAndSearch("a");
        EXPECT_TRUE(dialog.m_btnSearch.IsWindowEnabled());
        dialog.EndDialog(IDCANCEL);
    });
    ASSERT_EQ(boxes.count(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes.at(i).textUtf8, "サーバーの反応がありません\nリトライしますか？");
        EXPECT_EQ(boxes.at(i).request.type, MB_YESNO | MB_ICONEXCLAMATION);
    }
    EXPECT_FALSE(dialog.m_bServerOpen);
    EXPECT_EQ(dialog.m_pSocket, nullptr);
    EXPECT_EQ(ReadFile("mirelo.ini"), "a\r\n") << "the handle is saved before connecting";
}

TEST_F(Login, QuitWhileSearchingSendsTheCloseRecord) {
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.SendLines({"dspwaiting"});
        s.ExpectCloseAndEof(peer, "after quit");
    });
    const int result = RunModal(dialog, [&] {
        TypeAndSearch("a");
        // Search is already disabled when the click returns, so a second search cannot be started
        // over the open link.
        EXPECT_FALSE(dialog.m_btnSearch.IsWindowEnabled());
        // Waiting for the line makes sure that the quit meets a link on which a record has been
        // handled.
        ASSERT_TRUE(WaitUntil([&] { return SysLogHas("waiting"); }));
        QuitButton()->click();
    });
    ExpectServerOk();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(dialog.m_bServerOpen);
    EXPECT_EQ(dialog.m_pSocket, nullptr);
}

// The member follows the field at every exchange; the file keeps what was saved at search time.
TEST_F(Login, HandleFollowsTheFieldAtEachExchange) {
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.SendLines({"hdl"});
        if (!s.ExpectBody(peer, "hdlfirst", "first hdl")) return;
        s.Signal();
        // Both sides raise the same count. The script's own signal above makes it 1 and the
        // lambda's makes it 2; waiting for 1 would return at once, and the second "hdl" could be
        // answered with the old text.
        if (!s.WaitSignal(2)) return s.Fail("the field was not changed");
        peer.SendLines({"dspx", "hdl"});
        if (!s.ExpectBody(peer, "hdlsecond", "second hdl")) return;
        peer.SendLines({"cmdrelay"});
        s.ExpectCloseAndEof(peer, "after cmd");
    });
    const int result = RunModal(dialog, [&] {
        TypeAndSearch("first");
        ASSERT_TRUE(WaitUntil([&] { return server.signalCount() >= 1; }));
        // The text is changed before the signal, which lets the script ask for the handle again.
        HandleField()->setText(QStringLiteral("second"));
        server.Signal();
    });
    ExpectServerOk();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strHandleName, "second");
    EXPECT_EQ(ReadFile("mirelo.ini"), "first\r\n");
}

TEST_F(Login, ASecondRunShowsThePreviousValuesAndAppendsAfterTheOldText) {
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.SendLines({"dspone", "cmdrelay"});
        s.ExpectCloseAndEof(peer, "first run");
    });
    ASSERT_EQ(RunModal(dialog, [&] { TypeAndSearch("hana"); }), IDOK);
    ExpectServerOk();
    const std::string firstLog = std::string(kConnecting) + "\r\none\r\n";
    ASSERT_EQ(Utf8(dialog.m_strSysLog), firstLog);

    // The fixture's server has played its script, so the second run gets its own. ExpectServerOk
    // looks at the fixture's server only, which is why this one is joined and its failures are
    // reported by hand below.
    FakeServer second;
    dialog.m_nPortBase = second.port();
    second.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.SendLines({"dsptwo", "msgbye"});
        s.ExpectCloseAndEof(peer, "second run");
    });
    std::string shownLog;
    QString shownHandle;
    bool searchEnabled = false;
    const int result = RunModal(dialog, [&] {
        // These values are taken before the click, which adds a new connecting line to the log.
        shownLog = SysLog();
        shownHandle = HandleField()->text();
        searchEnabled = dialog.m_btnSearch.IsWindowEnabled() != FALSE;
        // Nothing is typed: the search runs with the handle kept from the first run.
        SearchButton()->click();
    });
    second.Join();
    for (const std::string& f : second.failures()) ADD_FAILURE() << "server: " << f;
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shownLog, firstLog);
    EXPECT_EQ(shownHandle, QStringLiteral("hana"));
    EXPECT_TRUE(searchEnabled);
    // "msg" ends the run without an exchange: the member holds the text of the last one, which
    // the "dsp" line made just before appending.
    EXPECT_EQ(Utf8(dialog.m_strSysLog), firstLog + kConnecting + "\r\n");
}

}  // namespace
