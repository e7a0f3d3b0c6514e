"""A session that ends by a signal (a logout, a closed terminal, Ctrl+C) ends as the desktop
session's end does: a chat leaves with its notice, a search with its closing record, and the
process ends with status 0. Nothing is asked; a signal that comes during a blocking call waits for
it; a second signal ends the process at once."""

import signal
import time
import unittest

from faults_base import FaultCase
from hostile import login, record, sj
from mirelo_harness import END_QUESTION, LEFT, SCALE, wait_until

SIGNALS = {"sigterm": signal.SIGTERM, "sighup": signal.SIGHUP, "sigint": signal.SIGINT}
PARTIAL = b"\x00\x00\x00\x01\x00\x0dpartner: " + b"ab"  # a record whose one text is cut after 11 of 13 bytes


class SessionSignals(FaultCase):
    def leave_notice(self):
        return (True, sj(self.HANDLE) + sj(LEFT), [])

    def assert_left(self, c, conn, relay):
        """Exit status 0, the leave notice last on the link, then the client's side shut down."""
        self.assert_ends(c)
        wait_until(lambda: relay.done.is_set(), 10, "the relay to see the client's end")
        self.assertEqual(conn.received[-1], self.leave_notice())
        self.assertIsNotNone(conn.eof_at)
        self.assertFalse(any(END_QUESTION in b["text"] for b in c.boxes()), "nothing is asked")

    def chat_until_end(self, before_end=None):
        """A chat whose relay runs before_end(conn) and then reads until the client ends its side."""
        def misbehave(conn):
            if before_end is not None:
                before_end(conn)
            conn.finish()
        c, conn = self.chat(misbehave)
        return c, conn, self.listeners[-1]

    def signal_case(name, sig):
        def in_a_chat(self):
            c, conn, relay = self.chat_until_end()
            c.proc.send_signal(sig)
            self.assert_left(c, conn, relay)

        def in_a_search(self):
            def script(conn):
                login(conn, cmd=False)
                conn.finish()
            server = self.serve(("127.0.0.1", 700), script)
            c = self.client()
            c.search(self.HANDLE)
            wait_until(lambda: server.conns and server.conns[0].handle is not None, 10, "the handle reply")
            c.proc.send_signal(sig)
            self.assert_ends(c)
            wait_until(lambda: server.done.is_set(), 10, "the server to see the client's end")
            self.assertEqual(server.conns[0].received[-1], (True, b"", []), "the closing record")

        in_a_chat.__name__ = f"test_{name}_in_a_chat_sends_the_leave_notice"
        in_a_search.__name__ = f"test_{name}_in_a_search_sends_the_closing_record"
        return in_a_chat, in_a_search

    for _name, _sig in SIGNALS.items():
        for _test in signal_case(_name, _sig):
            locals()[_test.__name__] = _test
    del _name, _sig, _test, signal_case

    def test_with_the_close_question_open_nothing_waits_for_its_answer(self):
        c, conn, relay = self.chat_until_end()
        c.cmd("close")
        c.wait_box(END_QUESTION)
        c.proc.send_signal(signal.SIGTERM)
        self.assert_ends(c)
        wait_until(lambda: relay.done.is_set(), 10, "the relay to see the client's end")
        self.assertEqual(conn.received[-1], self.leave_notice())

    def test_during_a_blocking_receive_the_end_waits_for_the_record(self):
        rest = {}
        def cut_record(conn):
            conn.send(PARTIAL)
            rest["conn"] = conn
            wait_until(lambda: rest.get("go"), 20, "the test to send the rest")
            conn.send(b"!!")
        c, conn, relay = self.chat_until_end(cut_record)
        wait_until(lambda: "conn" in rest, 10, "the cut record")
        time.sleep(0.3 * SCALE)  # the client is inside its wait for the rest
        c.proc.send_signal(signal.SIGTERM)
        time.sleep(0.5 * SCALE)
        self.assertTrue(c.alive(), "the end waits for the blocking receive")
        self.assertEqual(len(conn.received), 1, "only the join notice so far")
        rest["go"] = True
        self.assert_left(c, conn, relay)

    def test_a_second_signal_ends_the_process_at_once(self):
        """The first signal's end waits in its drain for a relay that never closes its side."""
        held = {}
        def never_close(conn):
            held["leave"] = conn.recv_record()
            conn.wait_eof(30 * SCALE)  # the client's side goes only with the process
        c, conn = self.chat(never_close)
        c.proc.send_signal(signal.SIGTERM)
        wait_until(lambda: "leave" in held, 10, "the leave notice")
        self.assertEqual(held["leave"], self.leave_notice())
        self.assertTrue(c.alive(), "the first end drains the link")
        start = time.monotonic()
        c.proc.send_signal(signal.SIGTERM)
        self.assertEqual(c.wait_exit(5), -signal.SIGTERM)
        self.assertLess(time.monotonic() - start, 2 * SCALE)


if __name__ == "__main__":
    unittest.main()
