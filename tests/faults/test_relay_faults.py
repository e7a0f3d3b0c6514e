"""Hostile relays: whatever the relay sends, however slowly, and whenever it vanishes, the client
keeps working, shows exactly the notices of a broken link, and loses nothing it had saved."""

import os
import signal
import subprocess
import sys
import threading
import time
import unittest

from faults_base import ANSWER_LIMIT_MS, DRAIN_BOUND_S, LOG_LIMIT, FaultCase, figure
from hostile import MATCH, MIB, U32, broken_records, login, record, sj
from mirelo_harness import CLOSING, DISCONNECTED, END_QUESTION, JOINED, LEFT, SCALE, SEARCH_DIALOG, deadline, wait_until

MAX_LOG_LINES = 65_536  # line breaks the log keeps besides its character limit

# Records the client must refuse: each ends the link with the two notices of a failed read.
BROKEN = {
    **broken_records(b"x"),
    # Every entry costs 16 bytes of the record's 16 MiB (+ 16): 1 Mi entries leave 16 bytes of body.
    "count_1mi_after_17_body_bytes": b"\x00\x00" + b"\x11" + b"b" * 17 + b"\xff\xff" + U32.pack(1 << 20),
}
PARTIAL = b"\x00\x00\x00\x01\x00\x05ab"  # a record cut inside its one text


def send_batch(c, *lines):
    """Control commands in one write, handled in one pass as a batch of input is; their replies."""
    c.sock.sendall(b"".join(line.encode() + b"\n" for line in lines))
    end = deadline(10)
    return [c.reply(lines, end) for _ in lines]


class RelayFaults(FaultCase):
    def assert_link_broken(self, c, conn):
        """The log ends with exactly the two notices, and the client has let the link go."""
        lines = wait_until(lambda: (l := c.log_lines()) and l[-1] == CLOSING and l, 15, "the closing notice")
        self.assertEqual(lines, [f"{self.HANDLE}: {JOINED}", DISCONNECTED, CLOSING])
        self.assertIsNotNone(conn.wait_eof(10), "client kept the broken link")
        # No leave notice on a link the relay broke: only the join notice ever arrived.
        self.assertEqual(len(conn.received), 1)

    def broken_case(name, data):
        def test(self):
            c, conn = self.chat(lambda conn: conn.send(data))
            self.assert_link_broken(c, conn)
            rss = self.assert_sound(c)
            # Typed lines now go nowhere and add nothing.
            c.say("into the void")
            self.assertEqual(c.log_lines()[-1], CLOSING)
            figure(name, rss_kb=rss)
            self.quit_chat(c)
        test.__name__ = f"test_{name}"
        return test

    for _name, _data in BROKEN.items():
        locals()[f"test_{_name}"] = broken_case(_name, _data)
    del _name, _data, broken_case

    def test_peer_closes_inside_a_record(self):
        def misbehave(conn):
            conn.send(PARTIAL)
            conn.half_close()
        c, conn = self.chat(misbehave)
        self.assert_link_broken(c, conn)
        self.assert_sound(c)
        self.quit_chat(c)

    def test_peer_resets_inside_a_record(self):
        c, conn = self.chat(lambda conn: (conn.send(PARTIAL), time.sleep(0.2), conn.reset()))
        lines = wait_until(lambda: (l := c.log_lines()) and l[-1] == CLOSING and l, 15, "the closing notice")
        self.assertEqual(lines, [f"{self.HANDLE}: {JOINED}", DISCONNECTED, CLOSING])
        self.assert_sound(c)
        self.quit_chat(c)

    def test_length_of_exactly_16mib_is_read_whole(self):
        """The bound itself is allowed: the link stays and keeps working. (Short lines, so that
        showing the text costs what any long log costs.)"""
        sent = {}
        def misbehave(conn):
            conn.send(record([(b"x" * 63 + b"\n") * (16 * MIB // 64)]))
            sent["done"] = True
            conn.finish(60 * SCALE)
        c, conn = self.chat(misbehave)
        wait_until(lambda: sent.get("done"), 60, "the 16 MiB record to be sent")
        c.cmd("ping", timeout=60)
        c.say("after")
        wait_until(lambda: any(b == sj(f"{self.HANDLE}: after") for _, b, _ in conn.received), 60,
                   "the next line at the relay")
        rss = self.assert_sound(c)
        log = c.log()
        self.assertLessEqual(len(log), LOG_LIMIT)
        self.assertIn("x" * 63 + "\n", log)
        figure("length_exactly_16mib", rss_kb=rss)
        self.quit_chat(c)

    def test_odd_texts_are_shown_and_the_link_stays(self):
        texts = [b"bad \x81\x20\xff\x80\xa0 cp932", b"nul\x00after", b"ctl\x01\x07\x08\x1b[31m\x7f end"]
        def misbehave(conn):
            for t in texts:
                conn.send(record([t]))
            conn.finish(60 * SCALE)
        c, conn = self.chat(misbehave)
        c.wait_log(" end")
        c.say("after")
        wait_until(lambda: any(b == sj(f"{self.HANDLE}: after") for _, b, _ in conn.received), 30,
                   "the next line at the relay")
        lines = c.log_lines()
        self.assertEqual(len(lines), 4, lines)
        self.assertTrue(lines[1].startswith("bad ") and lines[1].endswith(" cp932"), lines[1])
        self.assertEqual(lines[2], "nul", "an entry ends at its first zero byte")
        self.assertTrue(lines[3].startswith("ctl") and lines[3].endswith(" end"), lines[3])
        figure("odd_texts_relay", rss_kb=self.assert_sound(c))
        self.quit_chat(c)

    # A line without a break opportunity must not cost word wrap quadratic time.
    def test_one_mib_without_a_line_break(self):
        def misbehave(conn):
            conn.send(record([b"y" * MIB]))
            conn.finish(600)
        c, conn = self.chat(misbehave)
        c.cmd("ping", timeout=20)
        self.assertLessEqual(len(c.log()), LOG_LIMIT)
        c.say("after")
        wait_until(lambda: any(b == sj(f"{self.HANDLE}: after") for _, b, _ in conn.received), 30,
                   "the next line at the relay")
        figure("one_mib_line_relay", rss_kb=self.assert_sound(c))
        self.quit_chat(c)

    def test_record_one_byte_per_second(self):
        state = {"busy": False, "sent": 0}
        def misbehave(conn):
            state["busy"] = True
            conn.trickle(record([b"slow"]), 1.0, state)
            state["busy"] = False
            conn.finish(30)
        c, conn = self.chat(misbehave)
        # From the second byte on, the client waits inside the record.
        wait_until(lambda: state["sent"] >= 2, 10, "the trickle to start")
        self.assert_repaints(c, lambda: state["busy"])
        wait_until(lambda: not state["busy"], 30, "the trickle to end")
        c.wait_log("slow")
        self.assertEqual(c.log_lines(), [f"{self.HANDLE}: {JOINED}", "slow"])
        self.assert_sound(c)
        self.quit_chat(c)

    def test_relay_never_closes_after_the_leave_notice(self):
        def misbehave(conn):
            conn.wait_eof(120)  # the leave notice, then the client's half-close; we never close
            time.sleep(30)
        c, conn = self.chat(misbehave)
        c.quit()
        wait_until(lambda: conn.eof_at, 10, "the client's half-close")
        status = c.wait_exit(DRAIN_BOUND_S + 10)
        drain = time.monotonic() - conn.eof_at
        self.assertEqual(status, 0)
        self.assertLess(drain, DRAIN_BOUND_S + 2 * SCALE, "drain beyond its bound")
        closing, body, _ = conn.received[-1]
        self.assertTrue(closing)
        self.assertEqual(body, sj(self.HANDLE + LEFT))
        figure("relay_never_closes", drain_s=f"{drain:.2f}")

    def burst_case(name, payload):
        def test(self):
            sent = {}
            def misbehave(conn):
                # A closing record last: the client lets the link go once it has handled them all.
                data = payload() + record(closing=True)
                sent["t"] = time.monotonic()
                conn.send(data)
                conn.wait_eof(300)
            c, conn = self.chat(misbehave)
            wait_until(lambda: conn.eof_at, 120, "the client to handle the burst")
            took = conn.eof_at - sent["t"]
            log = c.log()
            self.assertLessEqual(len(log), LOG_LIMIT)
            # Past the limit the oldest lines went, whole; the newest is there.
            self.assertTrue(log.startswith(f"{self.HANDLE}: {JOINED}\nline 000000\n") or
                            log.startswith("line "), log[:100])
            self.assertTrue(log.endswith("line 099999\n"), log[-100:])
            self.assertNotIn(DISCONNECTED, log)
            rss = self.assert_sound(c)
            figure(name, rss_kb=rss, seconds=f"{took:.2f}", log_chars=len(log))
            self.quit_chat(c)
        test.__name__ = f"test_{name}"
        return test

    test_burst_of_100000_records = burst_case(
        "burst_100000_records", lambda: b"".join(record([b"line %06d" % i]) for i in range(100_000)))
    test_burst_of_100000_lines_in_one_record = burst_case(
        "burst_100000_lines_one_record", lambda: record([b"line %06d" % i for i in range(100_000)]))
    del burst_case

    def flood_case(name, payload):
        """Memory follows what the log shows, not how many lines arrive: the log keeps its
        newest lines within its bounds, and the link goes on."""
        def test(self):
            sent = {}
            def misbehave(conn):
                for chunk in payload():
                    conn.send(chunk)
                conn.send(record([b"after the flood"]))
                sent["done"] = True
                conn.finish(300 * SCALE)
            c, conn = self.chat(misbehave)
            start = time.monotonic()
            wait_until(lambda: sent.get("done"), 300, "the flood to be sent")
            # One record's entries are shown in slices; the control channel answers between them.
            wait_until(lambda: "after the flood" in (c.json("log", 120) or ""), 300, "the line after the flood")
            took = time.monotonic() - start
            log = c.log()
            self.assertLessEqual(len(log), LOG_LIMIT)
            self.assertLessEqual(log.count("\n"), MAX_LOG_LINES)
            self.assertTrue(log.endswith("after the flood\n"), log[-100:])
            c.say("after")
            wait_until(lambda: any(b == sj(f"{self.HANDLE}: after") for _, b, _ in conn.received), 60,
                       "the next line at the relay")
            figure(name, rss_kb=self.assert_sound(c), seconds=f"{took:.2f}")
            self.quit_chat(c)
        test.__name__ = f"test_{name}"
        return test

    test_million_empty_entries_in_one_record = flood_case(
        "million_empty_entries_one_record", lambda: [record([b""] * 1_048_576)])
    test_flood_of_one_character_records = flood_case(
        "flood_one_character_records",
        lambda: (b"".join(record([b"x"]) for _ in range(100_000)) for _ in range(10)))
    del flood_case
    def never_reads_case(name, then):
        """A relay that takes the join and then nothing: typed lines fill the buffers until a send
        makes no progress for the send limit; sending then breaks once, reading goes on."""
        def test(self):
            self.small_send_buffers()
            if then != "close":
                self.short_answer_limit()
            reset = threading.Event()
            def misbehave(conn):
                if reset.wait(120 * SCALE):
                    conn.reset()
                else:
                    conn.close()
            # A small window from the start, so that a few hundred lines fill what lies between.
            c, conn = self.chat(misbehave, relay_rcvbuf=2048)
            state = {"pending_since": None, "typed": 0, "error": None, "longest": 0.0}
            def type_lines():
                # Alone on the control channel until it ends; a command waits while a send is stuck.
                try:
                    while state["typed"] < 20000:
                        state["pending_since"] = time.monotonic()
                        c.cmd("type " + "x" * 30, timeout=60)
                        c.cmd("key Enter", timeout=60)
                        state["typed"] += 1
                        done = state["typed"] % 50 == 0 and DISCONNECTED in (c.json("log", 60) or "")
                        state["longest"] = max(state["longest"], time.monotonic() - state["pending_since"])
                        state["pending_since"] = None
                        if done:
                            return
                except Exception as e:  # reported by the test below
                    state["error"] = e
            typist = threading.Thread(target=type_lines, daemon=True)
            typist.start()
            stuck = lambda: (t := state["pending_since"]) is not None and time.monotonic() - t > 1
            wait_until(lambda: stuck() or not typist.is_alive(), 60, "a send that makes no progress")
            self.assertTrue(typist.is_alive(), f"typing ended first: {state}")
            self.assert_repaints(c, stuck)
            if then == "reset":
                reset.set()
            typist.join(60 * SCALE)
            self.assertFalse(typist.is_alive(), "typing never ended")
            self.assertIsNone(state["error"])
            if self.answer_limit_ms < ANSWER_LIMIT_MS:
                self.assertLess(state["longest"], ANSWER_LIMIT_MS / 1000, "the send waited the real limit")
            lines = c.log_lines()
            expected = [f"{self.HANDLE}: {JOINED}", DISCONNECTED]
            if then == "reset":
                expected += [DISCONNECTED, CLOSING]
                lines = wait_until(lambda: (l := c.log_lines()) and l[-1] == CLOSING and l, 15, "the read failure")
            self.assertEqual(lines, expected)
            c.say("dropped")
            self.assertEqual(c.log_lines(), expected, "later lines are dropped silently")
            rss = self.assert_sound(c)
            figure(name, rss_kb=rss, lines_typed=state["typed"], stall_s=f"{state['longest']:.2f}")
            if then == "change":
                c.cmd("answer yes")
                c.cmd("key Ctrl+N")
                c.wait_window(SEARCH_DIALOG, timeout=DRAIN_BOUND_S + 15)
                self.assertEqual(c.log(), "")
                c.cmd("click 2")
                self.assert_ends(c, timeout=DRAIN_BOUND_S + 15)
            else:
                c.quit()
                self.assert_ends(c, timeout=DRAIN_BOUND_S + 15)
            reset.set()
        test.__name__ = f"test_{name}"
        return test

    test_relay_never_reads_then_change = never_reads_case("relay_never_reads_then_change", "change")
    test_relay_never_reads_then_close = never_reads_case("relay_never_reads_then_close", "close")
    test_relay_never_reads_then_resets = never_reads_case("relay_never_reads_then_resets", "reset")
    del never_reads_case
    def close_batch_case(name, answer):
        def test(self):
            c, conn = self.chat(lambda conn: conn.finish(60))
            c.cmd(f"answer {answer}")
            # Input held back during a blocking call arrives in one batch: the close box, then Ctrl+N.
            self.assertEqual(send_batch(c, "close", "key Ctrl+N"), ["ok", "ok"])
            if answer == "no":
                wait_until(lambda: c.boxes() and c.boxes()[0]["answer"], 10, "the answer to the question")
                conn.send(record([b"still here"]))
                c.wait_log("still here")
                c.say("me too")
                wait_until(lambda: any(b == sj(f"{self.HANDLE}: me too") for _, b, _ in conn.received), 10,
                           "the line at the relay")
                self.assert_sound(c)
                c.quit()
            self.assert_ends(c)
            # One question at a time: the close's, and after a No the one of the final close.
            self.assertEqual([b["text"] for b in c.boxes()], [END_QUESTION] * (2 if answer == "no" else 1))
            wait_until(lambda: conn.eof_at, 10, "the client's end of the link")
            self.assertEqual(conn.received[-1][:2], (True, sj(self.HANDLE + LEFT)))
        test.__name__ = f"test_{name}"
        return test

    test_close_and_ctrl_n_in_one_batch_yes = close_batch_case("close_and_ctrl_n_in_one_batch_yes", "yes")
    test_close_and_ctrl_n_in_one_batch_no = close_batch_case("close_and_ctrl_n_in_one_batch_no", "no")
    del close_batch_case

    def test_relay_killed_while_the_user_types(self):
        self.serve(MATCH, login)
        relay = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "hostile.py"),
                                  "hold-relay"], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(relay.stdout.readline().strip(), "listening")
            c = self.client()
            c.search(self.HANDLE)
            self.assertEqual(relay.stdout.readline().strip(), "joined")
            c.wait_log(f"{self.HANDLE}: {JOINED}")
            c.cmd("type half a li")
            relay.send_signal(signal.SIGKILL)
            relay.wait(10)
            c.cmd("type ne")
            c.cmd("key Enter")
            for n in range(3):
                c.say(f"line {n}")
            wait_until(lambda: DISCONNECTED in c.log(), 10, "the send failure notice")
            c.cmd("ping")
            lines = c.log_lines()
            self.assertEqual(lines.count(DISCONNECTED), 1, lines)
            self.assertEqual(lines[0], f"{self.HANDLE}: {JOINED}")
            self.assert_sound(c)
            self.quit_chat(c)
        finally:
            if relay.poll() is None:
                relay.kill()
                relay.wait()
            relay.stdout.close()


if __name__ == "__main__":
    unittest.main()
