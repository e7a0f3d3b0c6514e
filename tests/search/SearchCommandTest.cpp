/*
 * Plays a scripted server against the partner search dialog and checks what each text in a record
 * makes the dialog do: reply, add a line to its log, show a box, or end the search with an address
 * or a cancel. The server script runs against the dialog while RunModal() keeps the dialog going,
 * so each script has to end the search or the modal run would not finish by itself. Script
 * failures are collected on the server and reported once the dialog has closed.
 */
#include "SearchFixture.h"

namespace {

using Commands = SearchTest;

// Every text is followed by "fnd": the server then sees exactly the expected reply (if any) and
// the "fnd" reply, nothing in between.
TEST_F(Commands, RepliesAndStatusLinesTable) {
    struct Case {
        std::string text;
        std::string reply;    // empty: none
        const char* logLine;  // null: none
    };
    // The first three letters decide, and case and position count: "ser and more" is answered like
    // "ser", while "SER" and " ser" get nothing. The last row gives its length so that the NUL
    // stays inside the text.
    const std::vector<Case> cases = {
        {"ser", "ser", nullptr},
        {"ser and more", "ser", nullptr},
        {"fnd", "fnd", nullptr},
        {"fndabc", "fnd", nullptr},
        {"hdl", "hdlhana", nullptr},
        {"hdl trailing", "hdlhana", nullptr},
        {"dsp", "", ""},
        {"dsp status", "", " status"},
        {"SER", "", nullptr},
        {"Ser", "", nullptr},
        {" ser", "", nullptr},
        {"se", "", nullptr},
        {"", "", nullptr},
        {"xyz", "", nullptr},
        {"HDL", "", nullptr},
        {"DSPx", "", nullptr},
        {"cmD1.2.3.4", "", nullptr},
        {"Msg", "", nullptr},
        {std::string("s\0r", 3), "", nullptr},
    };
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        for (const Case& c : cases) {
            // For "xyz" the first body to arrive must already be "fnd"; a stray reply would stand
            // in its place and fail the check. For the row "fnd" itself, two such replies are due.
            peer.SendLines({c.text, "fnd"});
            if (!c.reply.empty() && !s.ExpectBody(peer, c.reply, ("reply to \"" + c.text + "\"").c_str()))
                return;
            if (!s.ExpectBody(peer, "fnd", ("nothing but the reply to \"" + c.text + "\"").c_str())) return;
        }
        // Ends the search with IDOK, which lets RunModal() return.
        peer.SendLines({"cmd"});
        s.ExpectCloseAndEof(peer, "after cmd");
    });
    const int result = RunModal(dialog, [&] { TypeAndSearch("hana"); });
    ExpectServerOk();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_strRelayAddr, "") << "cmd with nothing after it stores an empty address";
    // The whole log is rebuilt and compared, so a line added by a text that should add none fails
    // too. An empty logLine differs from null: "dsp" alone still adds a blank line.
    std::string log = std::string(kConnecting) + "\r\n";
    for (const Case& c : cases)
        if (c.logLine != nullptr) log += std::string(c.logLine) + "\r\n";
    EXPECT_EQ(Utf8(dialog.m_strSysLog), log);
    EXPECT_EQ(boxes.count(), 0u);
}

// How a record of texts ends the search; the link is closed either way (close record, then the
// client's end of stream).
TEST(CommandEndings, Table) {
    struct Case {
        const char* name;
        record::Record record;
        std::vector<std::string> replies;  // before the close record
        int result;
        const char* relay;
        std::vector<std::string> boxTexts;  // UTF-8
        const char* logLine;
    };
    // The result and the address are separate: in "cmd then msg" the search is cancelled, yet the
    // address from cmd stays stored. In "msg, cmd, msg" the first text shows the box, cmd stores
    // its address, and the last msg turns the result back to IDCANCEL without a second box. The
    // row with "<b>" and "%n" makes sure that server text is neither rendered as markup nor used
    // as a format.
    const std::vector<Case> cases = {
        {"cmd with an address", {false, "", {"cmd10.0.0.7"}}, {}, IDOK, "10.0.0.7", {}, nullptr},
        {"msg", {false, "", {"msg"}}, {}, IDCANCEL, "", {""}, nullptr},
        {"msg is shown as given",
         {false, "", {SjisBytes("msg<b>ようこそ</b> %s %n")}},
         {},
         IDCANCEL,
         "",
         {"<b>ようこそ</b> %s %n"},
         nullptr},
        {"hdl, dsp, cmd in order",
         {false, "", {"hdl", "dspline", "cmd1.2.3.4"}},
         {"hdlhana"},
         IDOK,
         "1.2.3.4",
         {},
         "line"},
        {"closing record with cmd", {true, "", {"cmd5.6.7.8"}}, {}, IDOK, "5.6.7.8", {}, nullptr},
        {"cmd then msg: the later decides",
         {false, "", {"cmd9.9.9.9", "msgbye"}},
         {},
         IDCANCEL,
         "9.9.9.9",
         {"bye"},
         nullptr},
        {"replies after cmd send nothing",
         {false, "", {"cmd1.1.1.1", "hdl", "ser"}},
         {},
         IDOK,
         "1.1.1.1",
         {},
         nullptr},
        {"msg after an answered msg shows no box",
         {false, "", {"msgone", "msgtwo"}},
         {},
         IDCANCEL,
         "",
         {"one"},
         nullptr},
        {"msg then cmd: the later decides",
         {false, "", {"msgbye", "cmd7.7.7.7"}},
         {},
         IDOK,
         "7.7.7.7",
         {"bye"},
         nullptr},
        {"msg, cmd, msg: one box, the last decides",
         {false, "", {"msga", "cmd7.7.7.7", "msgb"}},
         {},
         IDCANCEL,
         "7.7.7.7",
         {"a"},
         nullptr},
    };
    // The first dialog of a process under memcheck on a busy machine takes long to come up.
    constexpr int kSlowStartMs = 60000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory, server, boxes and dialog are new for each row, so no saved handle,
        // address or unanswered box carries over.
        TempWorkingDir cwd{"mirelo-search"};
        FakeServer server;
        ScriptedBoxes boxes;
        CPartnerSearchDlg dialog;
        dialog.m_nPortBase = server.port();
        dialog.m_strServerAddr = "127.0.0.1";
        bool linkOpenDuringBox = false;
        // One answer is queued for each expected box. The callback runs while the box is up and
        // notes whether the dialog still has its socket.
        for (std::size_t i = 0; i < c.boxTexts.size(); ++i)
            boxes.AnswerAfter(IDOK, [&] { linkOpenDuringBox = dialog.m_pSocket != nullptr; }, {});
        server.Start(
            [&](FakePeer& peer, FakeServer& s) {
                // The greeting is consumed first, so that the bodies checked later start at a
                // record boundary.
                if (!peer.ReadRaw(kGreeting.size())) return s.Fail("no greeting");
                peer.Send(c.record);
                for (const std::string& reply : c.replies)
                    if (!s.ExpectBody(peer, reply, "reply")) return;
                s.ExpectCloseAndEof(peer, "end");
            },
            kSlowStartMs);
        const int result = RunModal(
            dialog,
            [&] {
                // This handle is what the "hdlhana" reply in the table echoes.
                dialog.GetDlgItem(IDC_HANDLE_NAME)->SetWindowText("hana");
                qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK)->GetWidget())->click();
            },
            2 * kSlowStartMs);
        // Joined before the failures are read, so that the script has finished adding to them.
        server.Join();
        for (const std::string& f : server.failures()) ADD_FAILURE() << "server: " << f;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dialog.m_strRelayAddr, c.relay);
        // Has to stop the test on a mismatch, because the loop below indexes the boxes by the
        // expected count.
        ASSERT_EQ(boxes.count(), c.boxTexts.size());
        for (std::size_t i = 0; i < c.boxTexts.size(); ++i) {
            EXPECT_EQ(boxes.at(i).textUtf8, c.boxTexts[i]);
            EXPECT_EQ(boxes.at(i).request.type, 0x1040u);
        }
        // Matched by the start of the row's name, so renaming that row changes which check runs.
        // "msg then cmd" does not match and is still checked.
        const bool msgAfterCmd = std::string(c.name).find("cmd then msg") == 0;
        if (!c.boxTexts.empty() && !msgAfterCmd) {
            EXPECT_TRUE(linkOpenDuringBox) << "msg closes the link only when the window goes";
        }
        if (c.logLine != nullptr) {
            // Only a substring is looked for, since the log holds other lines as well.
            EXPECT_NE(Utf8(dialog.m_strSysLog).find(c.logLine), std::string::npos);
        }
        // Holds for every row, whether the search ended with IDOK or IDCANCEL.
        EXPECT_EQ(dialog.m_pSocket, nullptr);
        EXPECT_FALSE(dialog.m_bServerOpen);
    }
}

// The box of "msg" runs a full loop: a record that arrives meanwhile is handled inside it.
TEST_F(Commands, ARecordArrivingWhileTheMsgBoxIsOpenIsHandledInsideIt) {
    // The first callback tells the server that the box is up; the second holds back the answer
    // until "inside" is in the log. If the record were handled only after the box, that condition
    // could not come true and the box would time out.
    boxes.AnswerAfter(
        IDOK, [&] { server.Signal(); }, [&] { return SysLogHas("inside"); });
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.SendLines({"msgwait"});
        // Without this wait the next record could arrive before the box opens, and the test would
        // no longer show anything about the nested loop.
        if (!s.WaitSignal()) return s.Fail("no box");
        // "dsp" shows that the record is read inside the box, and the answer to "ser" that the
        // link can still send there.
        peer.SendLines({"dspinside", "ser"});
        if (!s.ExpectBody(peer, "ser", "reply from inside the box")) return;
        s.ExpectCloseAndEof(peer, "after the box");
    });
    const int result = RunModal(dialog, [&] { TypeAndSearch("a"); });
    ExpectServerOk();
    // The texts handled inside the box do not alter the outcome: the msg still cancels the search.
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_FALSE(boxes.at(0).timedOut) << "the record was not handled while the box was open";
}

}  // namespace
