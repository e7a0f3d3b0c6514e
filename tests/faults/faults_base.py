"""What every fault case shares: the hostile listeners, the client, and the checks that hold after
any case (alive or ended as it should, no sanitizer report, peak RSS under the limit, the handle
file as last saved)."""

import os
import socket
import sys
import threading
import unittest

from hostile import MATCH, RELAY, Listener, login, record
from mirelo_harness import JOINED, SANITIZED, ClientsMixin, wait_until

RSS_LIMIT_KB = 200 * 1024
if SANITIZED:
    # AddressSanitizer roughly doubles the heap (redzones, shadow) and keeps freed memory in
    # quarantine (64 MB for the client, set by the harness); the exact bound is the plain build's.
    RSS_LIMIT_KB = 2 * RSS_LIMIT_KB + 256 * 1024
LOG_LIMIT = 1_048_575  # characters a log pane holds
DRAIN_BOUND_S = 5.0
TCP_WMEM = "/proc/sys/net/ipv4/tcp_wmem"
ANSWER_LIMIT_MS = 15000
# For a row about what the answer limit does rather than how long it is; one row per limit waits
# out the real one.
SHORT_ANSWER_LIMIT_MS = 5000


def figure(case, **values):
    """A measured figure, for the suite's report (never asserted as a timing)."""
    line = f"figure {case}: " + " ".join(f"{k}={v}" for k, v in values.items())
    print(line, file=sys.stderr, flush=True)
    path = os.environ.get("MIRELO_FIGURES")
    if path:
        with open(path, "a", encoding="utf-8") as f:
            f.write(line + "\n")


def only_loopback():
    """True in a network namespace of the tests' own, whose only interface is lo."""
    with open("/proc/net/dev") as f:
        return [l.split(":")[0].strip() for l in f.readlines()[2:]] == ["lo"]


def set_sysctl(path, value):
    """Writes value and returns what was there before."""
    with open(path) as f:
        before = f.read()
    with open(path, "w") as f:
        f.write(value)
    return before


def relay_script(misbehave, go):
    """A relay that takes the join notice, echoes it as a relay does, and once the test sets go
    (the client shows the chat) runs misbehave(conn)."""
    def script(conn):
        _, body, _ = conn.recv_record()
        conn.join = body
        conn.send(record([body]))
        if not go.wait(60):
            raise TimeoutError("the test never let the relay go on")
        misbehave(conn)
    return script


class FaultCase(ClientsMixin, unittest.TestCase):
    HANDLE = "tester"

    def setUp(self):
        super().setUp()
        self.listeners = []
        self.answer_limit_ms = ANSWER_LIMIT_MS

    def tearDown(self):
        reports = self.stop_clients()
        errors = []
        for l in self.listeners:
            l.stop()
            errors += l.errors
        self.assert_no_sanitizer_report(reports)
        self.assertEqual(errors, [], "hostile peer script failed")

    def serve(self, addr, script):
        l = Listener(addr, script)
        self.listeners.append(l)
        return l

    def client(self, **kw):
        """A started client named after the case."""
        if self.answer_limit_ms != ANSWER_LIMIT_MS:
            kw.setdefault("answer_limit_ms", self.answer_limit_ms)
        return super().client(self.id().split(".")[-1], **kw)

    def short_answer_limit(self):
        """The clients this case starts from now on wait SHORT_ANSWER_LIMIT_MS for an answer."""
        self.answer_limit_ms = SHORT_ANSWER_LIMIT_MS

    # -- the checks of every case -------------------------------------------------------------
    def assert_sound(self, c):
        """Alive, answering, and within the memory bound; returns the peak RSS in kB."""
        self.assertTrue(c.alive(), f"client ended ({c.proc.poll()}):\n{c.stderr()[-3000:]}")
        rss = c.rss_kb()
        self.assertLess(rss, RSS_LIMIT_KB, "peak RSS")
        return rss

    def assert_repaints(self, c, busy):
        """The windows keep repainting while busy() holds (the peer stalls the client)."""
        self.assertTrue(busy(), "the stall ended before it could be watched")
        start = c.paints_file()
        wait_until(lambda: c.paints_file() >= start + 3, 5, "paint events during the stall")
        self.assertTrue(busy(), "the stall ended while it was watched")

    def assert_ends(self, c, status=0, timeout=15):
        self.assertEqual(c.wait_exit(timeout), status, c.stderr()[-3000:])

    def assert_handle_file(self, c, expected):
        self.assertEqual(c.handle_file(), expected)

    def small_send_buffers(self):
        """Send buffers of 64 kB at most in this namespace, for this case only, so that a peer
        that never reads stalls the client after kilobytes rather than megabytes."""
        if not only_loopback():
            self.skipTest("needs a network namespace of its own to size its send buffers")
        try:
            saved = set_sysctl(TCP_WMEM, "4096 16384 65536")
        except OSError as e:
            self.skipTest(f"cannot size this namespace's send buffers: {e}")
        self.addCleanup(set_sysctl, TCP_WMEM, saved)

    # -- getting to a chat ------------------------------------------------------------------
    def chat(self, misbehave, relay_rcvbuf=None):
        """A client in a chat with a relay that runs misbehave after the join (its receive buffer
        relay_rcvbuf bytes when given)."""
        self.serve(MATCH, login)
        go = threading.Event()
        relay = self.serve(RELAY, relay_script(misbehave, go))
        if relay_rcvbuf is not None:
            relay.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, relay_rcvbuf)
        c = self.client()
        c.search(self.HANDLE)
        c.wait_window("CMainFrame")
        c.wait_log(f"{self.HANDLE}: {JOINED}")
        wait_until(lambda: relay.conns, 10, "relay connection")
        go.set()
        return c, relay.conns[0]

    def quit_chat(self, c):
        c.quit()
        self.assert_ends(c)
        self.assert_handle_file(c, self.HANDLE.encode("cp932") + b"\r\n")
