"""Real links with real faults: two clients and mirelo-peer, each in a network namespace of its own,
joined through a bridge; delay, jitter, loss and bandwidth from a wirefilter on a host's link,
partitions, resets and a lost SYN from nftables. Each row checks what both users see and what
crossed the wire, and writes its figures (time to notice, lines lost and duplicated, longest
event-loop pass) to the suite's figures file.

Run one row: python3 -m unittest test_net_faults.NetFaults.test_partition_that_heals (as root).
"""

import socket
import statistics
import sys
import threading
import time
import unittest

import netlab
from faults_base import figure
from mirelo_harness import CLOSING, DISCONNECTED, JOINED, LEFT, SCALE, SEARCH_DIALOG, ClientsMixin, Peer, wait_until

MISSING = netlab.missing()
if MISSING:
    # One line a person running the suite sees, and ctest turns into a skip.
    print(f"netfaults skipped: {MISSING}", file=sys.stderr, flush=True)

# The client's limits for a dead link (its socket options): unacknowledged data for 30 s; an idle
# link after 45 s and three probes 15 s apart. Each row allows its limit and some slack.
NOTICE_WITH_DATA_S = 60
NOTICE_IDLE_S = 120


class PassWatch:
    """Pings a client over a control connection of its own, every 20 ms, and keeps the longest
    answer: how long the window left its input waiting (a blocking wait holds it too)."""

    def __init__(self, client):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(client.ctl_path)
        self.longest = 0.0
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        f = self.sock.makefile("rb")
        while not self.stopping.wait(0.02):
            t = time.monotonic()
            try:
                self.sock.sendall(b"ping\n")
                if not f.readline():
                    return
            except OSError:
                return
            self.longest = max(self.longest, time.monotonic() - t)

    def stop(self):
        """The longest answer, in ms."""
        self.stopping.set()
        self.thread.join(timeout=30 * SCALE)
        self.sock.close()
        return round(self.longest * 1000)


def tally(log_lines, sent):
    """Lines of `sent` missing from the log and lines shown more than once; whether those shown
    came in the order sent."""
    shown = [l for l in log_lines if l in set(sent)]
    lost = len(set(sent) - set(shown))
    duplicated = len(shown) - len(set(shown))
    return lost, duplicated, shown == [s for s in sent if s in shown]


@unittest.skipIf(MISSING, MISSING or "")
class NetFaults(ClientsMixin, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.lab = netlab.Lab("srv", "a", "b")
        self.addCleanup(self.lab.stop)
        self.lab.start()
        srv = self.lab["srv"].addr
        self.peer = Peer("--match-addr", srv, "--match-ports", "700", "--relay-addr", srv, "--relay-name", srv,
                         prefix=self.lab["srv"].prefix())
        self.peer.start()
        self.addCleanup(self.peer.stop)
        self.watches = []

    def tearDown(self):
        for w in self.watches:
            w.stop()
        super().tearDown()

    def watch(self, c):
        w = PassWatch(c)
        self.watches.append(w)
        return w

    # -- getting there -------------------------------------------------------------------------
    def start(self, host, handle):
        c = self.client(host, prefix=self.lab[host].prefix())
        c.cmd(f"field 1002 {self.lab['srv'].addr}")
        c.search(handle)
        return c

    def chat(self):
        """alice on host a and hanako on host b, in a chat with each other."""
        a = self.start("a", "alice")
        b = self.start("b", "hanako")
        for c in (a, b):
            c.wait_window("CMainFrame", timeout=30)
        a.wait_log("hanako: " + JOINED, timeout=30)
        b.wait_log("alice: " + JOINED, timeout=30)
        return a, b

    def assert_talks(self, a, b, tag):
        """A line each way still arrives: the link stands."""
        a.say(f"{tag} from alice")
        b.say(f"{tag} from hanako")
        for c in (a, b):
            c.wait_log(f"alice: {tag} from alice", timeout=30)
            c.wait_log(f"hanako: {tag} from hanako", timeout=30)

    def assert_dead_link_noticed(self, a, b, limit, typed):
        """alice's link goes silent for good; her client ends it within limit seconds with the
        two notices, and hanako, whose link stands, sees nothing of it."""
        b_before = b.log_lines()
        a_before = a.log_lines()
        self.lab["a"].partition()
        t0 = time.monotonic()
        if typed:
            a.say("into the silence")
        watch = self.watch(a)
        lines = wait_until(lambda: (l := a.log_lines()) and l[-1] == CLOSING and l, limit,
                           "alice's client to notice the dead link")
        noticed = time.monotonic() - t0
        self.assertEqual(lines, a_before + [DISCONNECTED, CLOSING])
        self.assertEqual(self.lab["a"].connections(701), [], "the dead link is let go")
        dropped = self.lab["a"].counters()
        self.assertGreater(dropped["dropped_out"], 0, "the client tried the silent link")
        a.say("after the end")
        self.assertEqual(a.log_lines()[-1], CLOSING)
        self.assertEqual(b.log_lines(), b_before, "the partner's side heard nothing")
        return noticed, watch.stop(), dropped

    # -- rows ----------------------------------------------------------------------------------
    def test_delay_jitter_and_loss_for_a_whole_chat(self):
        """200 +- 50 ms and 2 % loss each way on alice's link, which every line crosses once on
        its way to the partner."""
        a, b = self.chat()
        self.lab["a"].wire(delay_ms=200, jitter_ms=50, loss_pct=2)
        wa, wb = self.watch(a), self.watch(b)
        turns = []
        latencies = []
        for i in range(20):
            speaker, partner, who = (a, b, "alice") if i % 2 == 0 else (b, a, "hanako")
            text = f"turn {i:02d}"
            speaker.say(text)
            partner.wait_log(f"{who}: {text}", timeout=30)
            entered = speaker.json("stamps")["enter"][-1]
            shown = partner.json("stamps")["show"][-1]
            latencies.append((shown - entered) / 1e6)
            turns.append(f"{who}: {text}")
        burst_a = [f"alice: burst {i:02d}" for i in range(30)]
        burst_b = [f"hanako: burst {i:02d}" for i in range(30)]
        for i in range(30):
            a.say(f"burst {i:02d}")
            b.say(f"burst {i:02d}")
        for c in (a, b):
            wait_until(lambda c=c: all(l in c.log_lines() for l in burst_a + burst_b), 60,
                       f"{c.name}: both bursts")
        worst = {"lost": 0, "duplicated": 0}
        for c in (a, b):
            log = c.log_lines()
            for sent in (turns, burst_a, burst_b):
                lost, duplicated, in_order = tally(log, sent)
                self.assertEqual((lost, duplicated, in_order), (0, 0, True), f"{c.name}: {sent[0]}...")
                worst["lost"] = max(worst["lost"], lost)
                worst["duplicated"] = max(worst["duplicated"], duplicated)
            self.assertNotIn(DISCONNECTED, log)
        median = statistics.median(latencies)
        figure("net_delay_200j50_loss2", enter_to_partner_median_ms=round(median),
               enter_to_partner_max_ms=round(max(latencies)), lines_lost=worst["lost"],
               lines_duplicated=worst["duplicated"], longest_pass_ms=max(wa.stop(), wb.stop()))
        self.assertLess(median, 200 + 100, latencies)

    def test_partition_that_heals(self):
        """20 s of silence on alice's link, both typing meanwhile: every line arrives once, in
        order, once it heals; neither side sees a notice."""
        a, b = self.chat()
        wa = self.watch(a)
        self.lab["a"].partition()
        t0 = time.monotonic()
        sent_a = [f"alice: silent {i}" for i in range(5)]
        sent_b = [f"hanako: silent {i}" for i in range(5)]
        for i in range(5):
            a.say(f"silent {i}")
            b.say(f"silent {i}")
        b.wait_log(sent_b[-1])  # the partner's own line comes back over its standing link
        time.sleep(max(0.0, 20 - (time.monotonic() - t0)))
        self.assertTrue(all(l not in a.log_lines() for l in sent_b), "nothing crossed the partition")
        dropped = self.lab["a"].counters()
        self.lab["a"].heal()
        healed = time.monotonic()
        for c in (a, b):
            wait_until(lambda c=c: all(l in c.log_lines() for l in sent_a + sent_b), 45,
                       f"{c.name}: the lines of the partition")
        caught_up = time.monotonic() - healed
        for c in (a, b):
            for sent in (sent_a, sent_b):
                self.assertEqual(tally(c.log_lines(), sent), (0, 0, True), c.name)
            self.assertNotIn(DISCONNECTED, c.log())
        self.assertGreater(dropped["dropped_out"] + dropped["dropped_in"], 0)
        self.assert_talks(a, b, "healed")
        figure("net_partition_20s_heals", caught_up_s=f"{caught_up:.2f}", lines_lost=0, lines_duplicated=0,
               packets_dropped=dropped["dropped_in"] + dropped["dropped_out"], longest_pass_ms=wa.stop())

    def test_partition_that_never_heals_with_a_line_waiting(self):
        a, b = self.chat()
        noticed, longest, dropped = self.assert_dead_link_noticed(a, b, NOTICE_WITH_DATA_S, typed=True)
        figure("net_partition_never_heals_typed", noticed_s=f"{noticed:.1f}", lines_lost=0, lines_duplicated=0,
               packets_dropped=dropped["dropped_out"], longest_pass_ms=longest)

    def test_partition_that_never_heals_idle(self):
        a, b = self.chat()
        noticed, longest, dropped = self.assert_dead_link_noticed(a, b, NOTICE_IDLE_S, typed=False)
        figure("net_partition_never_heals_idle", noticed_s=f"{noticed:.1f}", lines_lost=0, lines_duplicated=0,
               packets_dropped=dropped["dropped_out"], longest_pass_ms=longest)

    def test_partition_during_a_search(self):
        """A silent server while alice waits for a partner: the link ends as after a failed read,
        without a word; the dialog stays for her to quit."""
        a = self.start("a", "alice")
        self.peer.wait_log(r"#\d+ match0 login alice")
        wait_until(lambda: self.lab["a"].connections(700), 10, "the search link")
        watch = self.watch(a)
        self.lab["a"].partition()
        t0 = time.monotonic()
        wait_until(lambda: not self.lab["a"].connections(700), NOTICE_IDLE_S, "alice's client to drop the link")
        noticed = time.monotonic() - t0
        self.assertTrue(a.has_window(SEARCH_DIALOG))
        self.assertEqual(a.boxes(), [])
        self.assertFalse(a.control(1)["enabled"], "search button while the link is dropped")
        dropped = self.lab["a"].counters()
        self.assertGreater(dropped["dropped_out"], 0, "the client probed the silent link")
        figure("net_partition_during_search", noticed_s=f"{noticed:.1f}", packets_dropped=dropped["dropped_out"],
               longest_pass_ms=watch.stop())
        self.lab["a"].heal()
        a.cmd("click 2")
        self.assertEqual(a.wait_exit(), 0)

    def test_reset_in_the_middle_of_a_record(self):
        """hanako's line reaches alice as a first segment, then a reset: alice sees the two
        notices at once, and hanako the leave notice once the relay meets the reset."""
        # alice's SYN to the relay announces a small MSS, so that a line spans several segments.
        self.lab["a"].rules(outbound=["tcp dport 701 tcp flags syn tcp option maxseg size set 48"])
        a, b = self.chat()
        before = a.log_lines()
        data = f"ip saddr {self.lab['srv'].addr} tcp sport 701 meta length > 60"
        # One data segment of the relay's passes, the rest are lost; alice's next packet to the
        # relay is answered by a reset in the relay's name.
        self.lab["a"].rules(
            inbound=[f"{data} ip saddr @passed counter name held drop",
                     f"{data} add @passed {{ ip saddr }} counter name passed accept"],
            outbound=["tcp dport 701 counter name resets reject with tcp reset"],
            sets=["passed { type ipv4_addr; flags dynamic; }"])
        line = "x" * 90
        t0 = time.monotonic()
        b.say(line)
        lines = wait_until(lambda: (l := a.log_lines()) and l[-1] == CLOSING and l, 15, "the notices")
        noticed = time.monotonic() - t0
        self.assertEqual(lines, before + [DISCONNECTED, CLOSING])
        counts = self.lab["a"].counters()
        self.assertEqual(counts["passed"], 1, "one segment of the record")
        self.assertGreater(counts["held"], 0, "the record was cut")
        self.assertGreater(counts["resets"], 0, "the reset came")
        self.lab["a"].heal()
        b.wait_log("alice" + LEFT, timeout=60)
        self.assertEqual(b.log_lines()[-2:], ["hanako: " + line, "alice" + LEFT])
        self.assertTrue(a.alive() and b.alive())
        figure("net_reset_mid_record", noticed_s=f"{noticed:.2f}", segments_held=counts["held"])

    def test_slow_link_carries_a_burst_of_1000_lines(self):
        """hanako types 1,000 lines at once; alice's link carries 64 kbit/s each way: every line
        is shown once, in order, and alice's window answers throughout."""
        a, b = self.chat()
        self.lab["a"].wire(bandwidth_bps=64_000)
        wa, wb = self.watch(a), self.watch(b)
        sent = [f"hanako: line {i:04d} of the burst" for i in range(1000)]
        t0 = time.monotonic()
        for i in range(1000):
            b.say(f"line {i:04d} of the burst")
        typed = time.monotonic() - t0
        a.say("while it comes")
        wait_until(lambda: sent[-1] in a.log(), 120, "alice: the whole burst")
        took = time.monotonic() - t0
        b.wait_log("alice: while it comes", timeout=60)
        for c in (a, b):
            lost, duplicated, in_order = tally(c.log_lines(), sent)
            self.assertEqual((lost, duplicated, in_order), (0, 0, True), c.name)
        longest_a, longest_b = wa.stop(), wb.stop()
        figure("net_64kbit_burst_1000", typed_s=f"{typed:.1f}", shown_s=f"{took:.1f}", lines_lost=0,
               lines_duplicated=0, longest_pass_ms=longest_a, longest_pass_typist_ms=longest_b)
        self.assertLess(longest_a, 2000 * SCALE, "alice's window kept answering")

    def test_dropped_syn_is_recovered_within_the_connect_limit(self):
        """alice's first SYN to the server and to the relay is lost; the kernel's retransmission
        a second later gets through, well within the client's 15 s connect limit."""
        self.lab["a"].drop_first_syn(700, 701)
        t0 = time.monotonic()
        a = self.start("a", "alice")
        self.peer.wait_log(r"#\d+ match0 login alice", timeout=20)
        logged_in = time.monotonic() - t0
        b = self.start("b", "hanako")
        a.wait_log("hanako: " + JOINED, timeout=30)
        b.wait_log("alice: " + JOINED, timeout=30)
        counts = self.lab["a"].counters()
        self.assertEqual((counts["syn_dropped_700"], counts["syn_dropped_701"]), (1, 1))
        self.assertEqual(a.boxes(), [], "no box: the connect never failed")
        self.assert_talks(a, b, "after the lost SYNs")
        figure("net_dropped_syn", login_s=f"{logged_in:.2f}", syns_dropped=2)


if __name__ == "__main__":
    unittest.main()
