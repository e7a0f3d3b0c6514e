"""A peer that drips a record, or takes the client's lines a little at a time, holds the user for
the answer limit in all (15 s), not for as long as it keeps going: the link then fails like a
broken one, and whatever the user pressed meanwhile is handled."""

import threading
import time
import unittest

from faults_base import FaultCase, figure
from hostile import record
from mirelo_harness import CLOSING, DISCONNECTED, JOINED, SCALE, deadline, wait_until
import test_server_faults

ANSWER_LIMIT_S = 15.0
SLACK_S = 4.0 * SCALE
DRIP_GAP_S = 2.0
DRIPPED = record([b"d" * 200])  # 200 s at a byte every 2 s


def drip(conn, state):
    """Sends DRIPPED a byte at a time until the client ends the link; state["first"] is when the
    client began to wait inside the record (its first byte is out)."""
    for i in range(len(DRIPPED)):
        try:
            conn.sock.sendall(DRIPPED[i:i + 1])
        except OSError:
            break
        if i == 0:
            state["first"] = time.monotonic()
        time.sleep(DRIP_GAP_S)
    state["ended"] = time.monotonic()


def commands(c, *lines):
    """Control commands in one write; they wait, like all input, while the client is blocked."""
    c.sock.sendall(b"".join(line.encode() + b"\n" for line in lines))


def replies(c, n, timeout):
    end = deadline(timeout)
    return [c.reply("held commands", end) for _ in range(n)]


class RecordLimits(FaultCase):
    searching = test_server_faults.ServerFaults.searching

    def dripping_relay(self):
        state = {}
        c, conn = self.chat(lambda conn: drip(conn, state))
        wait_until(lambda: "first" in state, 10, "the drip to start")
        time.sleep(1.0)  # the user acts a second into the drip
        return c, conn, state

    def assert_within_limit(self, held, what):
        self.assertLess(held, ANSWER_LIMIT_S + SLACK_S, f"{what} held {held:.1f} s")

    def test_a_line_typed_into_a_dripping_relay(self):
        c, conn, state = self.dripping_relay()
        pressed = time.monotonic()
        commands(c, "type hello", "key Enter")
        replies(c, 2, ANSWER_LIMIT_S + 30)
        held = time.monotonic() - pressed
        self.assert_within_limit(time.monotonic() - state["first"], "the line")
        lines = wait_until(lambda: (l := c.log_lines()) and l[-1] == CLOSING and l, 10, "the notices")
        self.assertEqual(lines, [f"{self.HANDLE}: {JOINED}", DISCONNECTED, CLOSING])
        # The link was gone when the line was handled: nothing but the join notice reached the relay.
        self.assertIsNotNone(conn.wait_eof(10))
        self.assertEqual(len(conn.received), 1)
        figure("drip_relay_typed_line", held_s=f"{held:.1f}")
        self.quit_chat(c)

    def test_a_close_pressed_during_a_dripping_relay(self):
        c, conn, state = self.dripping_relay()
        pressed = time.monotonic()
        commands(c, "answer yes", "close")
        replies(c, 2, ANSWER_LIMIT_S + 30)
        self.assert_ends(c, 0, ANSWER_LIMIT_S + 30)
        held = time.monotonic() - pressed
        self.assert_within_limit(time.monotonic() - state["first"], "the close")
        self.assertEqual(len(conn.received), 1, "no leave notice on a link that failed")
        figure("drip_relay_close", held_s=f"{held:.1f}")

    def test_quit_pressed_during_a_dripping_server(self):
        state = {}
        c, conn = self.searching(lambda conn: drip(conn, state))
        wait_until(lambda: "first" in state, 10, "the drip to start")
        time.sleep(1.0)
        pressed = time.monotonic()
        commands(c, "click 2")
        replies(c, 1, ANSWER_LIMIT_S + 30)
        self.assert_ends(c, 0, ANSWER_LIMIT_S + 30)
        held = time.monotonic() - pressed
        self.assert_within_limit(time.monotonic() - state["first"], "the quit")
        # Released as for a failed read: no closing record after the greeting.
        self.assertIsNotNone(conn.wait_eof(10), "the client's end of the link")
        self.assertEqual([b for _, b, _ in conn.received], [b"verf01"])
        figure("drip_server_quit", held_s=f"{held:.1f}")

    def test_a_relay_that_reads_4_kib_every_8_s(self):
        """Progress every 8 s does not stretch the send limit: the line being sent gives up 15 s
        after it began, sending breaks once, and the user is answered again."""
        self.small_send_buffers()
        stop = threading.Event()
        def misbehave(conn):
            while not stop.wait(8.0):
                try:
                    conn.sock.recv(4096)
                except OSError:
                    return
        c, conn = self.chat(misbehave, relay_rcvbuf=4096)
        state = {"since": None, "longest": 0.0}
        def type_lines():
            while not stop.is_set() and DISCONNECTED not in c.log():
                for _ in range(20):
                    state["since"] = time.monotonic()
                    c.cmd("type " + "y" * 200, timeout=60)
                    c.cmd("key Enter", timeout=60)
                    state["longest"] = max(state["longest"], time.monotonic() - state["since"])
        try:
            type_lines()
        finally:
            stop.set()
        held = state["longest"]
        self.assert_within_limit(held, "a line")
        self.assertEqual(c.log_lines().count(DISCONNECTED), 1)
        figure("relay_reads_4k_every_8s", longest_held_s=f"{held:.1f}")
        self.quit_chat(c)


if __name__ == "__main__":
    unittest.main()
