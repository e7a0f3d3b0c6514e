"""Hostile matchmaking servers: the search dialog stays sound whatever the server sends, drops a
link that breaks the record bounds without a word, and reports a record cut by the server's close
with the framework's end-of-file box."""

import os
import random
import shutil
import socket
import struct
import tempfile
import threading
import time
import unittest
from unittest import mock

from faults_base import DRAIN_BOUND_S, FaultCase, figure, only_loopback
from hostile import MATCH, MIB, RELAY, broken_records, login, record
from mirelo_harness import (NO_RESPONSE, OTHER_SERVER, SCALE, SEARCH_DIALOG, TITLE_EOF, wait_until)

CONNECTING = "サーバーに接続しています。\n"
MB_ICONSTOP = 0x10
MB_OK_INFO_SYSTEMMODAL = 0x1040

BROKEN = broken_records(b"d")
PARTIAL = b"\x00\x00\x00\x01\x00\x08dsp"  # a "dsp" record cut inside its text


class ServerFaults(FaultCase):
    def searching(self, misbehave, answers=()):
        """A client whose server, after the greeting, runs misbehave(conn) once the test says go;
        answers are queued for the boxes to come."""
        go = threading.Event()
        def script(conn):
            closing, body, _ = conn.recv_record()
            assert body == b"verf01" and not closing, body
            if not go.wait(60):
                raise TimeoutError("the test never let the server go on")
            misbehave(conn)
        server = self.serve(MATCH, script)
        c = self.client()
        for a in answers:
            c.cmd(f"answer {a}")
        c.search(self.HANDLE)
        wait_until(lambda: server.conns and server.conns[0].received, 10, "the greeting")
        go.set()
        return c, server.conns[0]

    def assert_link_stays(self, c, conn):
        """The server's probe is still answered."""
        conn.send(record([b"ser"]))
        wait_until(lambda: any(b == b"ser" for _, b, _ in conn.received), 15, "the reply to ser")

    def quit_search(self, c, conn=None):
        """The quit button: the process ends with status 0; a standing link gets its closing record."""
        c.cmd("click 2")
        self.assert_ends(c)
        self.assert_handle_file(c, self.HANDLE.encode() + b"\r\n")
        if conn is not None:
            wait_until(lambda: conn.eof_at, 10, "the client's end of the link")

    def broken_case(name, data):
        def test(self):
            c, conn = self.searching(lambda conn: (conn.send(data), conn.wait_eof(30), conn.close()))
            # Dropped without a word: the client's side ends, without a closing record.
            wait_until(lambda: conn.eof_at, 15, "the client to drop the link")
            self.assertEqual(len(conn.received), 1)
            self.assertEqual(c.boxes(), [])
            self.assertEqual(c.syslog(), CONNECTING)
            self.assertFalse(c.control(1)["enabled"], "search button while the link is dropped")
            figure(f"server_{name}", rss_kb=self.assert_sound(c))
            self.quit_search(c)
        test.__name__ = f"test_{name}"
        return test

    for _name, _data in BROKEN.items():
        locals()[f"test_{_name}"] = broken_case(_name, _data)
    del _name, _data, broken_case

    def test_odd_texts_are_shown_and_the_link_stays(self):
        texts = [b"dspbad \x81\x20\xff\x80\xa0 cp932", b"dspnul\x00after", b"dspctl\x01\x07\x08\x1b[31m\x7f end"]
        c, conn = self.searching(lambda conn: (conn.send(b"".join(record([t]) for t in texts)),
                                               conn.wait_eof(60)))
        c.wait_syslog(" end")
        self.assert_link_stays(c, conn)
        lines = c.syslog().split("\n")
        self.assertEqual(lines[0] + "\n", CONNECTING)
        self.assertTrue(lines[1].startswith("bad ") and lines[1].endswith(" cp932"), lines[1])
        self.assertEqual(lines[2], "nul", "a text ends at its first zero byte")
        self.assertTrue(lines[3].startswith("ctl") and lines[3].endswith(" end"), lines[3])
        self.assertEqual(c.boxes(), [])
        figure("odd_texts_server", rss_kb=self.assert_sound(c))
        self.quit_search(c, conn)

    # A line without a break opportunity must not cost word wrap quadratic time.
    def test_one_mib_without_a_line_break(self):
        c, conn = self.searching(lambda conn: (conn.send(record([b"dsp" + b"y" * MIB])), conn.wait_eof(600)))
        c.cmd("ping", timeout=20)
        self.assert_link_stays(c, conn)
        figure("one_mib_line_server", rss_kb=self.assert_sound(c))
        self.quit_search(c, conn)

    def test_record_one_byte_per_second(self):
        state = {"busy": False, "sent": 0}
        def misbehave(conn):
            state["busy"] = True
            conn.trickle(record([b"dspslow"]), 1.0, state)
            state["busy"] = False
            conn.wait_eof(60)
        c, conn = self.searching(misbehave)
        wait_until(lambda: state["sent"] >= 2, 10, "the trickle to start")
        self.assert_repaints(c, lambda: state["busy"])
        wait_until(lambda: not state["busy"], 30, "the trickle to end")
        c.wait_syslog("slow")
        self.assertEqual(c.syslog(), CONNECTING + "slow\n")
        self.assert_link_stays(c, conn)
        self.assert_sound(c)
        self.quit_search(c, conn)

    def test_peer_closes_inside_a_record(self):
        c, conn = self.searching(lambda conn: (conn.send(PARTIAL), conn.half_close(), conn.wait_eof(60)))
        box = c.wait_box(TITLE_EOF)
        self.assertEqual(box["text"], TITLE_EOF)
        self.assertEqual(box["type"], MB_ICONSTOP)
        c.cmd("answer ok")
        wait_until(lambda: c.boxes()[0]["answer"] == 1, 10, "the box to close")
        self.assertTrue(c.has_window(SEARCH_DIALOG))
        self.assert_sound(c)
        self.assertEqual(len(c.boxes()), 1)
        # The link stayed as it was: quitting still sends the closing record.
        self.quit_search(c, conn)
        self.assertEqual(conn.received[-1], (True, b"", []))

    def test_peer_resets_inside_a_record(self):
        c, conn = self.searching(lambda conn: (conn.send(PARTIAL), time.sleep(0.2), conn.reset()))
        # A failed read drops the link without a word; the dialog waits for the user.
        wait_until(lambda: not c.control(1)["enabled"] and c.cmd("ping"), 10, "the dialog")
        time.sleep(0.5)  # a box, if one came, would come at once; there is no event to await
        self.assertEqual(c.boxes(), [])
        self.assert_sound(c)
        self.quit_search(c)

    def test_server_never_closes_after_the_closing_record(self):
        c, conn = self.searching(lambda conn: (conn.wait_eof(120), time.sleep(30)))
        c.cmd("click 2")
        wait_until(lambda: conn.eof_at, 10, "the client's half-close")
        status = c.wait_exit(DRAIN_BOUND_S + 10)
        drain = time.monotonic() - conn.eof_at
        self.assertEqual(status, 0)
        self.assertLess(drain, DRAIN_BOUND_S + 2 * SCALE, "drain beyond its bound")
        self.assertEqual(conn.received[-1], (True, b"", []))
        figure("server_never_closes", drain_s=f"{drain:.2f}")

    def test_server_never_closes_after_cmd(self):
        """The drain after "cmd" ends within its bound; the chat opens."""
        relay = self.serve(RELAY, lambda conn: (conn.send(record([conn.recv_record()[1]])), conn.finish(60)))
        c, conn = self.searching(lambda conn: (conn.send(record([b"cmd127.0.0.2"])), conn.wait_eof(120),
                                               time.sleep(30)))
        wait_until(lambda: conn.eof_at, 10, "the client's half-close")
        wait_until(lambda: relay.conns, DRAIN_BOUND_S + 5, "the relay connection")
        drain = time.monotonic() - conn.eof_at
        self.assertLess(drain, DRAIN_BOUND_S + 2 * SCALE)
        c.wait_log(f"{self.HANDLE}: ")
        self.assertEqual(conn.received[-1], (True, b"", []))
        figure("server_never_closes_after_cmd", drain_s=f"{drain:.2f}")
        c.quit()
        self.assert_ends(c)

    def msg_case(name, text):
        def test(self):
            c, conn = self.searching(lambda conn: (conn.send(record([b"dspbefore", b"msg" + text.encode()])),
                                                   conn.wait_eof(60)))
            box = c.wait_box(text[:20])
            shown = text if len(text) <= 4096 else text[:4096] + "…"
            self.assertEqual(box["text"], shown, "shown as given (its leading part), never as markup")
            self.assertEqual(box["type"], MB_OK_INFO_SYSTEMMODAL)
            self.assertEqual(box["caption"], "mirelo")
            self.assert_sound(c)
            c.cmd("answer ok")
            self.assert_ends(c)
            # The dialog ended with Cancel; the end of its window closed the link politely.
            wait_until(lambda: conn.eof_at, 10, "the client's end of the link")
            self.assertEqual(conn.received[-1], (True, b"", []))
            self.assert_handle_file(c, self.HANDLE.encode() + b"\r\n")
        test.__name__ = f"test_{name}"
        return test

    test_msg_with_markup = msg_case(
        "msg_with_markup",
        '<b>bold</b> <a href="http://example.invalid/">link</a> <img src=x> &amp; <script>x()</script>')
    test_msg_with_64kib_text = msg_case("msg_with_64kib_text", "m" * 65536)
    del msg_case

    def test_msg_of_16mib_shows_its_leading_part(self):
        """A box lays its text out whole: it shows the first few thousand characters and "…",
        and appears at once."""
        c, conn = self.searching(lambda conn: (conn.send(record([b"msg" + b"m" * (16 * MIB - 16)])),
                                               conn.wait_eof(120)))
        box = c.wait_box("mmmm", timeout=60)
        self.assertEqual(box["text"], "m" * 4096 + "…")
        rss = self.assert_sound(c)
        c.cmd("answer ok")
        self.assert_ends(c)
        figure("msg_16mib", rss_kb=rss)

    def test_dsp_flood_of_80000_lines(self):
        """The system-message box keeps its newest lines, and a line costs the same however many
        came before it."""
        line = b"dsp" + b"d" * 197
        start = {}
        def misbehave(conn):
            start["t"] = time.monotonic()
            for _ in range(80):
                conn.send(b"".join(record([line] * 100) for _ in range(10)))
            conn.send(record([b"dspdone"]))
            conn.wait_eof(300)
        c, conn = self.searching(misbehave)
        c.wait_syslog("done", timeout=300)
        took = time.monotonic() - start["t"]
        text = c.syslog()
        self.assertTrue(text.endswith("d" * 197 + "\ndone\n"), text[-300:])
        self.assertLess(len(text), 80_000 * 200 // 100, "the box holds its newest lines only")
        self.assert_link_stays(c, conn)
        figure("dsp_flood_80000_lines", rss_kb=self.assert_sound(c), seconds=f"{took:.2f}")
        self.quit_search(c, conn)
    def test_msg_flood(self):
        """Thousands of "msg" records while the first one's box shows cost the user that one box;
        the link's other texts are still answered meanwhile."""
        flood, shown = 5000, threading.Event()
        def misbehave(conn):
            conn.send(record([b"msgfirst"]))
            if not shown.wait(30):
                raise TimeoutError("the first box never showed")
            conn.send(b"".join(record([b"msg%d" % i]) for i in range(flood)) + record([b"ser"]))
            conn.wait_eof(120)
        c, conn = self.searching(misbehave)
        c.wait_box("first")
        shown.set()
        wait_until(lambda: any(b == b"ser" for _, b, _ in conn.received), 60, "the reply to ser under the box")
        self.assertEqual(len(c.boxes()), 1)
        figure("msg_flood", rss_kb=self.assert_sound(c))
        c.cmd("answer ok")
        self.assert_ends(c)
        self.assertEqual([b["text"] for b in c.boxes()], ["first"])
        wait_until(lambda: conn.eof_at, 10, "the client's end of the link")
        self.assertEqual(conn.received[-1], (True, b"", []))

    def cmd_case(name, address, answers, boxes):
        def test(self):
            c, conn = self.searching(lambda conn: (conn.send(record([b"cmd" + address])), conn.finish(30)),
                                     answers)
            # No to "another server?" at start: the start fails and the process ends.
            self.assert_ends(c, timeout=30)
            self.assertEqual([(b["text"], b["answer"]) for b in c.boxes()], boxes)
            self.assertEqual(conn.received[-1], (True, b"", []))
            self.assert_handle_file(c, self.HANDLE.encode() + b"\r\n")
        test.__name__ = f"test_{name}"
        return test

    NO, YES = 7, 6
    test_cmd_with_an_address_that_does_not_resolve = cmd_case(
        "cmd_unresolvable", b"no-such-relay.invalid", ["no", "no"], [(NO_RESPONSE, NO), (OTHER_SERVER, NO)])
    test_cmd_with_10kib_of_garbage = cmd_case(
        "cmd_garbage", bytes(random.Random(7).randrange(1, 256) for _ in range(10240)), ["no", "no"],
        [(NO_RESPONSE, NO), (OTHER_SERVER, NO)])
    test_cmd_with_an_address_that_refuses = cmd_case(
        "cmd_refused", b"127.0.0.3", ["yes", "no", "no"],
        [(NO_RESPONSE, YES), (NO_RESPONSE, NO), (OTHER_SERVER, NO)])
    del cmd_case, NO, YES


    def test_server_never_reads(self):
        """Replies that make no progress for the send limit: the storing archive goes, later
        replies are skipped, what the server sends is still shown, and quit still ends."""
        self.small_send_buffers()
        # The relay's never-reads row waits out the real send limit.
        self.short_answer_limit()
        sent = {}
        stop = threading.Event()
        def misbehave(conn):
            # Each "hdl" asks for a reply; together they are far more than the buffers hold.
            conn.send(record([b"hdl"] * 40000))
            sent["t"] = time.monotonic()
            conn.send(record([b"dspstill here"]))
            stop.wait(120 * SCALE)
            conn.close()
        c, conn = self.searching(misbehave)
        self.addCleanup(stop.set)
        wait_until(lambda: sent.get("t"), 30, "the requests to be sent")
        stalled = self.answer_limit_ms / 1000 - 1
        self.assert_repaints(c, lambda: time.monotonic() < sent["t"] + stalled)
        c.cmd("ping", timeout=60)  # answered once the stalled send has given up
        c.wait_syslog("still here")
        self.assertEqual(c.boxes(), [])
        figure("server_never_reads", rss_kb=self.assert_sound(c))
        c.cmd("click 2")
        self.assert_ends(c, timeout=DRAIN_BOUND_S + 15)

    def dns_case(name, mode):
        """The matchmaking server's address as a host name, looked up through a name server of
        the test's own (the client's /etc/resolv.conf is replaced in a mount namespace of its own)."""
        def test(self):
            if not only_loopback():
                self.skipTest("needs a network namespace of its own for a name server on port 53")
            dns = NameServer(mode)
            self.addCleanup(dns.stop)
            folder = tempfile.mkdtemp(prefix="mirelo-dns-")
            self.addCleanup(shutil.rmtree, folder, True)
            resolv = os.path.join(folder, "resolv.conf")
            with open(resolv, "w") as f:
                # One query, and a resolver willing to wait longer than the client does.
                f.write(f"nameserver 127.0.0.1\noptions timeout:{RESOLVER_WAIT_S} attempts:1\n")
            wrap = os.path.join(folder, "wrap.sh")
            with open(wrap, "w") as f:
                f.write(f'#!/bin/sh\nmount --bind {resolv} /etc/resolv.conf || exit 97\nexec "$@"\n')
            os.chmod(wrap, 0o755)
            if mode == "answer":
                self.serve(MATCH, login)
                relay = self.serve(RELAY, lambda conn: (conn.send(record([conn.recv_record()[1]])),
                                                        conn.finish(60)))
            wrapped = f"unshare -m {wrap} " + os.environ.get("MIRELO_TEST_WRAP", "")
            with mock.patch.dict(os.environ, {"MIRELO_TEST_WRAP": wrapped}):
                c = self.client()
            c.cmd("field 1002 " + NAME)
            if mode != "answer":
                c.cmd("answer no")
            c.search(self.HANDLE)
            wait_until(lambda: dns.queries, 15, "the client's name query")
            if mode == "answer":
                c.wait_log(f"{self.HANDLE}: ", timeout=20)
                self.assertEqual(len(relay.conns), 1)
                figure(f"dns_{name}", rss_kb=self.assert_sound(c))
                c.quit()
                self.assert_ends(c)
                return
            if mode == "silent":
                self.assert_repaints(c, lambda: time.monotonic() < dns.queries[0] + 10)
            c.cmd("ping", timeout=RESOLVER_WAIT_S + 10)  # answered once the lookup is over
            gave_up = time.monotonic() - dns.queries[0]
            self.assertLess(gave_up, RESOLVER_WAIT_S, "the client waited as long as the resolver")
            shown = wait_until(lambda: (b := c.boxes()) and b[-1].get("answer") and b, 10, "the retry question")
            self.assertEqual([(b["text"], b["answer"]) for b in shown], [(NO_RESPONSE, 7)])
            self.assertTrue(c.control(1)["enabled"], "search button after No")
            figure(f"dns_{name}", rss_kb=self.assert_sound(c), gave_up_s=f"{gave_up:.2f}")
            self.quit_search(c)
        test.__name__ = f"test_{name}"
        return test

    test_name_server_that_never_answers = dns_case("name_server_never_answers", "silent")
    test_name_that_does_not_exist = dns_case("name_does_not_exist", "nxdomain")
    test_name_that_resolves = dns_case("name_resolves", "answer")
    del dns_case


NAME = "match.mirelo.test"
RESOLVER_WAIT_S = 40


class NameServer:
    """A name server on 127.0.0.1:53 (UDP): "silent" never answers, "nxdomain" says that no name
    exists, "answer" gives 127.0.0.1 for an address query. queries: when each query came."""

    def __init__(self, mode):
        self.mode = mode
        self.queries = []
        self.stopping = False
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 53))
        self.sock.settimeout(0.1)
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while not self.stopping:
            try:
                query, peer = self.sock.recvfrom(512)
            except socket.timeout:
                continue
            except OSError:
                return
            self.queries.append(time.monotonic())
            if self.mode != "silent":
                self.sock.sendto(self.reply(query), peer)

    def reply(self, query):
        end = 12
        while query[end]:
            end += query[end] + 1
        qtype = struct.unpack(">H", query[end + 1:end + 3])[0]
        question = query[12:end + 5]
        if self.mode == "nxdomain":
            return query[:2] + b"\x81\x83" + struct.pack(">HHHH", 1, 0, 0, 0) + question
        if qtype != 1:
            return query[:2] + b"\x81\x80" + struct.pack(">HHHH", 1, 0, 0, 0) + question
        answer = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + bytes([127, 0, 0, 1])
        return query[:2] + b"\x81\x80" + struct.pack(">HHHH", 1, 1, 0, 0) + question + answer

    def stop(self):
        self.stopping = True
        self.thread.join(5)
        self.sock.close()

if __name__ == "__main__":
    unittest.main()
