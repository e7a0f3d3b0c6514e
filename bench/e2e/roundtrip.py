"""Round trip of one chat line, end to end, beside the bare loopback figures it is built on.

  bare TCP        a 15-byte message to an echo thread on loopback and back (bench_e2e_echo, C++)
  bare relay      a line record from one raw socket through mirelo-peer to its partner's raw socket
  client->partner Enter in one client until the partner client has painted the new line
  bare->partner   the same for two bare Qt clients (bench_e2e_bare_client: a QPlainTextEdit fed by
                  a QTcpSocket), from the command that stands for Enter to the partner's paint
  client->self    Enter until the typing client has painted its own line, back from the relay
  partner, in log Enter until the line is in the partner's log document, not yet painted

The client figures come from monotonic time stamps taken inside the clients: the Enter press (the
command, for the bare client) in the one, and in the other the end of the window update that first
painted the line, flushed to the window. The harness asks the program's clients for their next
paint before Enter and waits for the answer, so that nothing is asked of them while the line
travels. Both pairs run at once, each program round right after a bare one, and the bare clients'
windows are the size of the program's log pane, measured first. The first rounds are left out,
until both logs scroll with every line.

The goal: client->partner at most 1000 us over the median bare TCP round trip, held to the rounds'
median with a 5% noise margin (exit status 1 when missed); and client->partner at most 1.05x the
bare clients', the median of the round-by-round ratios. Run through bench/e2e/run.sh.
"""

import os
import socket
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "faults"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from hostile import Conn, record, sj  # noqa: E402
from mirelo_harness import JOINED, Client, Peer, wait_until  # noqa: E402
from passmark import report  # noqa: E402

ROUNDS = int(os.environ.get("ROUNDS", "300"))
# Rounds left out of the figures at first: once both logs hold more than a screenful, every line
# scrolls them, as in any chat past its first minute.
WARMUP = 60
def summary(name, us):
    us = sorted(us)
    print(f"{name:<16} n={len(us):<5} min={us[0]:8.1f} us  median={statistics.median(us):8.1f} us"
          f"  p90={us[int(len(us) * 0.9)]:8.1f} us  max={us[-1]:8.1f} us")
    return statistics.median(us)


def bare_tcp():
    out = subprocess.run([os.environ["MIRELO_ECHO_BIN"], str(ROUNDS * 3)], check=True, capture_output=True,
                         text=True).stdout
    return [float(line) for line in out.split()]


def matched(handle):
    """A raw socket through login and search; returns the relay's address once paired."""
    m = Conn(socket.create_connection(("127.0.0.1", 700)))
    m.send(record(body=b"verf01"))
    while True:
        _, _, lines = m.recv_record()
        for line in lines:
            if line == b"hdl":
                m.send(record(body=b"hdl" + handle))
            elif line.startswith(b"cmd"):
                m.send(record(closing=True))
                m.close()
                return line[3:].decode()


def joined(handle):
    """A raw socket through login and join, ready to chat."""
    r = Conn(socket.create_connection((matched(handle), 701)))
    r.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    r.send(record(body=handle + b": " + sj(JOINED)))
    return r


class BareClient:
    """bench_e2e_bare_client after a search: "send" lines in, "enter"/"painted" stamps out."""

    def __init__(self, handle, relay, size):
        self.proc = subprocess.Popen(
            [os.environ["MIRELO_BARE_BIN"], relay, "701", (handle + b": " + sj(JOINED)).hex(), *size],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
            env=dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen")))

    def send(self, text):
        self.proc.stdin.write(f"send {text}\n")
        self.proc.stdin.flush()

    def stamp(self, kind, last=None):
        """The next stamp of that kind (for "painted": whose last line holds that text), in ns."""
        while True:
            words = self.proc.stdout.readline().split(" ", 2)
            if not words[0]:
                raise RuntimeError("the bare client ended")
            if words[0] == kind and (last is None or last in words[2]):
                return int(words[1])

    def stop(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def bare_relay():
    """Two raw sockets paired by the peer; returns one-way times A -> relay -> B."""
    import threading
    out = {}
    t = threading.Thread(target=lambda: out.setdefault("b", joined(b"rawb")))
    t.start()
    a = joined(b"rawa")
    t.join()
    b = out["b"]
    # Both join notices reach both; skip them.
    for conn in (a, b):
        seen = 0
        while seen < 2:
            seen += len(conn.recv_record()[2])
    times = []
    for i in range(ROUNDS):
        body = b"rawa: ping %d" % i
        t0 = time.monotonic_ns()
        a.send(record(body=body))
        while body not in b.recv_record()[2]:
            pass
        times.append((time.monotonic_ns() - t0) / 1000)
        a.recv_record()  # the relay's copy for the sender
    for conn in (a, b):
        conn.send(record(closing=True, body=b"bye"))
        conn.close()
    return times


class BarePair:
    """Two bare Qt clients paired by the peer, their logs the size of the program's; a round is
    Enter -> the partner's painted line, in us."""

    def __init__(self, size):
        import threading
        relays = {}
        t = threading.Thread(target=lambda: relays.setdefault("b", matched(b"bareb")))
        t.start()
        relays["a"] = matched(b"barea")
        t.join()
        self.a, self.b = BareClient(b"barea", relays["a"], size), BareClient(b"bareb", relays["b"], size)
        self.b.stamp("painted")  # a join notice: both are in
        self.a.send("barea: warm-up.")
        self.a.stamp("enter")  # each round then reads its own
        self.b.stamp("painted", "barea: warm-up.")

    def round(self, i):
        line = f"barea: ping {i}."
        self.a.send(line)
        enter = self.a.stamp("enter")
        return (self.b.stamp("painted", line) - enter) / 1000

    def stop(self):
        self.a.stop()
        self.b.stop()


class ClientPair:
    """The program twice, chatting. A round gives Enter -> the partner's painted line, Enter -> the
    typist's own painted line and Enter -> the line in the partner's document, in us. Both clients
    are told before Enter to report their next log paint, so nothing is asked of them while the
    line travels."""

    def __init__(self):
        self.a, self.b = Client("bench-a"), Client("bench-b")
        try:
            self.a.start()
            self.b.start()
            self.a.search("alice")
            self.b.search("bob")
            self.a.wait_log("bob: " + JOINED)
            self.b.wait_log("alice: " + JOINED)
        except BaseException:
            self.stop()
            raise

    def round(self, i):
        a, b = self.a, self.b
        b.cmd("await-paint")
        a.cmd("await-paint")
        a.cmd(f"type ping {i}")
        a.cmd("key Enter")
        painted_b = int(b.reply("the partner's paint", time.monotonic() + 10))
        painted_a = int(a.reply("the typist's paint", time.monotonic() + 10))
        enter = a.json("stamps")["enter"][-1]
        shown = min(s for s in b.json("stamps")["show"] if s > enter)
        return (painted_b - enter) / 1000, (painted_a - enter) / 1000, (shown - enter) / 1000

    def finish(self):
        rss = (self.a.rss_kb(), self.b.rss_kb())
        for c in (self.a, self.b):
            c.quit()
            c.wait_exit()
        return rss

    def stop(self):
        self.a.stop()
        self.b.stop()


def main():
    tcp = summary("bare TCP", bare_tcp())
    peer = Peer().start()
    bare_pair = None
    try:
        relay = summary("bare relay", bare_relay())
        pair = ClientPair()
        try:
            if os.environ.get("MIRELO_BARE_BIN"):
                bare_pair = BarePair(pair.b.cmd("logsize").split())
            bare, partner, own, shown = [], [], [], []
            # Interleaved: each program round right after a bare one, under the same load.
            for i in range(-WARMUP, ROUNDS):
                b = bare_pair.round(i) if bare_pair is not None else None
                p, o, s = pair.round(i)
                if i < 0:
                    continue
                if b is not None:
                    bare.append(b)
                partner.append(p)
                own.append(o)
                shown.append(s)
            rss = pair.finish()
        finally:
            pair.stop()
    finally:
        if bare_pair is not None:
            bare_pair.stop()
        peer.stop()
    if bare:
        summary("bare->partner", bare)
    p = summary("client->partner", partner)
    summary("client->self", own)
    summary("partner, in log", shown)  # the line in the partner's document, before its paint
    met = report("client->partner minus bare TCP (median)", [us - tcp for us in partner], "us", 1000)
    if bare:
        met &= report("client->partner / bare->partner, round by round", [us / b for us, b in zip(partner, bare)],
                      "x", 1.05)
        print(f"client->partner / bare->partner, medians: "
              f"{statistics.median(partner) / statistics.median(bare):.3f} x")
    print(f"client->partner minus bare relay: {p - relay:8.1f} us (median)")
    print(f"peak RSS of the two clients: {rss[0]} kB, {rss[1]} kB")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
