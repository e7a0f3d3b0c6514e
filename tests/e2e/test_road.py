"""The whole road with the real programs: search, meet, chat, change partner, quit."""

import re
import time
import unittest

from mirelo_harness import (CLOSING, DISCONNECTED, JOINED, LEFT, NO_RESPONSE, SEARCH_DIALOG, ClientsMixin, Peer)

MB_YESNO_EXCLAMATION = 0x4 | 0x30
MB_YESNO_QUESTION = 0x4 | 0x20


class Road(ClientsMixin, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.peer = Peer().start()

    def tearDown(self):
        try:
            super().tearDown()
        finally:
            self.peer.stop()

    def conn_id(self, pattern):
        m = self.peer.wait_log(pattern)
        return m.group(1)

    def test_meet_chat_change_partner_and_quit(self):
        a = self.client("a")
        b = self.client("b")
        a.search("alice")
        a.wait_syslog("サーバーに接続しています。")
        b.search("はなこ")
        for c in (a, b):
            c.wait_window("CMainFrame")

        # Each sees the other's join notice; the log shows only what the relay sends.
        a.wait_log("はなこ: " + JOINED)
        b.wait_log("alice: " + JOINED)

        # Japanese typed into the input pane through the framework, as an input method commits it.
        a.say("こんにちは、世界。元気？")
        b.wait_log("alice: こんにちは、世界。元気？")
        a.wait_log("alice: こんにちは、世界。元気？")
        b.say("はい、元気です")
        a.wait_log("はなこ: はい、元気です")

        # Change partner: Ctrl+N, Yes. The partner sees the leave notice; a searches again in the
        # same main window, whose log has been cleared.
        a.cmd("answer yes")
        a.cmd("key Ctrl+N")
        b.wait_log("alice" + LEFT)
        a.wait_window(SEARCH_DIALOG)
        self.assertEqual(a.log(), "")
        question = a.wait_box("接続を終了しますか？")
        self.assertEqual(question["type"], MB_YESNO_QUESTION)
        self.assertEqual(question["caption"], "mirelo")
        self.assertEqual(a.control(1000)["text"], "alice")
        self.conn_id(r"#(\d+) relay leave \(alice\)")

        c = self.client("c")
        a.cmd("click 1")
        c.search("carol")
        a.wait_log("carol: " + JOINED)
        c.wait_log("alice: " + JOINED)
        self.assertEqual([w["class"] for w in a.windows()], ["CMainFrame"])
        c.say("second chat")
        a.wait_log("carol: second chat")

        # b's link was ended by the relay with the leave notice; nothing more reaches it.
        self.assertNotIn(DISCONNECTED, b.log())
        self.assertNotIn(CLOSING, b.log())

        # Quit by closing the window: a leaves with its notice, the relay ends carol's side.
        a.quit()
        self.assertEqual(a.wait_exit(), 0)
        c.wait_log("alice" + LEFT)
        alice = self.peer.log()
        ids = re.findall(r"#(\d+) relay leave \(alice\)", alice)
        self.assertEqual(len(ids), 2, alice)
        for conn in ids:
            self.peer.wait_log(rf"#{conn} relay closed")
        carol = self.conn_id(r"#(\d+) relay join carol")
        self.peer.wait_log(rf"#{carol} relay end \(partner left\)")
        self.peer.wait_log(rf"#{carol} relay closed")

        for late in (c, b):
            late.quit()
            self.assertEqual(late.wait_exit(), 0)

    def test_a_line_is_stamped_from_enter_to_the_partners_flushed_paint(self):
        # What the round-trip benchmark reads: the answer to await-paint comes once the line is
        # painted, and the stamps run Enter < in the partner's log < painted there.
        a = self.client("a")
        b = self.client("b")
        a.search("alice")
        b.search("bob")
        a.wait_log("bob: " + JOINED)
        b.wait_log("alice: " + JOINED)
        for i in range(3):
            self.assertEqual(b.cmd("await-paint"), "ok")
            a.say(f"ping {i}")
            painted = int(b.reply("the partner's paint", time.monotonic() + 10))
            self.assertEqual(b.log_lines()[-1], f"alice: ping {i}")
            enter = a.json("stamps")["enter"][-1]
            stamps = b.json("stamps")
            shown = min(s for s in stamps["show"] if s > enter)
            self.assertLess(enter, shown)
            self.assertLess(shown, painted)
            self.assertEqual(stamps["painted"][-1], painted)
        w, h = (int(v) for v in b.cmd("logsize").split())
        self.assertGreater(w, 0)
        self.assertGreater(h, 0)


class NoPeer(ClientsMixin, unittest.TestCase):
    def test_absent_server_asks_to_retry_and_no_keeps_the_dialog(self):
        c = self.client("solo")
        c.cmd("answer no")
        c.search("alice")
        box = c.wait_box(NO_RESPONSE)
        self.assertEqual(box["type"], MB_YESNO_EXCLAMATION)
        self.assertEqual(box["caption"], "mirelo")
        self.assertEqual(box["answer"], 7)
        # The dialog stays, ready for another search; nothing else was shown.
        self.assertTrue(c.has_window(SEARCH_DIALOG))
        self.assertTrue(c.control(1)["enabled"])
        self.assertEqual(len(c.boxes()), 1)
        self.assertIn("サーバーに接続しています。", c.syslog())
        self.assertEqual(c.handle_file(), b"alice\r\n")
        c.cmd("click 2")
        self.assertEqual(c.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
