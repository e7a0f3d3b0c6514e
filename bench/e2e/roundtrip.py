"""Round trip of one chat line, end to end, beside the bare loopback figures it is built on.

  bare TCP        a 15-byte message to an echo thread on loopback and back (bench_e2e_echo, C++)
  bare relay      a line record from one raw socket through mirelo-peer to its partner's raw socket
  client->partner Enter in one client until the partner client has painted the new line
  bare->partner   the same for two bare Qt clients (bench_e2e_bare_client: a QPlainTextEdit fed by
                  a QTcpSocket), from the command that stands for Enter to the partner's paint
  client->self    Enter until the typing client has painted its own line, back from the relay
  partner, in log Enter until the line is in the partner's log document, not yet painted

The client figures come from monotonic time stamps that the clients' test control records (the
Enter press in the one, the end of the log's first paint after the line arrived in the other), so
the harness's own latency is not in them. The goal: client->partner at most 1000 us over the
median bare TCP round trip, held to the rounds' median with a 5% noise margin (exit status 1 when
missed); and client->partner at most 1.05x the bare clients' median, in the same run (the bare
clients' rounds just before the program's). Run through bench/e2e/run.sh.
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

    def __init__(self, handle, relay):
        self.proc = subprocess.Popen(
            [os.environ["MIRELO_BARE_BIN"], relay, "701", (handle + b": " + sj(JOINED)).hex()],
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


def bare_clients(rounds):
    """Two bare Qt clients paired by the peer; Enter -> the partner's painted line, in us."""
    import threading
    relays = {}
    t = threading.Thread(target=lambda: relays.setdefault("b", matched(b"bareb")))
    t.start()
    relays["a"] = matched(b"barea")
    t.join()
    a, b = BareClient(b"barea", relays["a"]), BareClient(b"bareb", relays["b"])
    try:
        b.stamp("painted")  # a join notice: both are in
        a.send("barea: warm-up.")
        b.stamp("painted", "barea: warm-up.")
        times = []
        for i in range(rounds):
            line = f"barea: ping {i}."
            a.send(line)
            enter = a.stamp("enter")
            times.append((b.stamp("painted", line) - enter) / 1000)
        return times
    finally:
        a.stop()
        b.stop()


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


def clients():
    a, b = Client("bench-a"), Client("bench-b")
    try:
        a.start()
        b.start()
        a.search("alice")
        b.search("bob")
        a.wait_log("bob: " + JOINED)
        b.wait_log("alice: " + JOINED)
        partner, own, shown = [], [], []
        for i in range(ROUNDS):
            before_b = len(b.json("stamps")["painted"])
            before_a = len(a.json("stamps")["painted"])
            a.cmd(f"type ping {i}")
            a.cmd("key Enter")
            wait_until(lambda: len(b.json("stamps")["painted"]) > before_b, 10, "the line painted at the partner")
            wait_until(lambda: len(a.json("stamps")["painted"]) > before_a, 10, "the line painted back home")
            sa, sb = a.json("stamps"), b.json("stamps")
            enter = sa["enter"][-1]
            partner.append((min(s for s in sb["painted"] if s > enter) - enter) / 1000)
            own.append((min(s for s in sa["painted"] if s > enter) - enter) / 1000)
            shown.append((min(s for s in sb["show"] if s > enter) - enter) / 1000)
        rss = (a.rss_kb(), b.rss_kb())
        for c in (a, b):
            c.quit()
            c.wait_exit()
        return partner, own, shown, rss
    finally:
        a.stop()
        b.stop()


def main():
    tcp = summary("bare TCP", bare_tcp())
    peer = Peer().start()
    try:
        relay = summary("bare relay", bare_relay())
        bare = summary("bare->partner", bare_clients(ROUNDS)) if os.environ.get("MIRELO_BARE_BIN") else None
        partner, own, shown, rss = clients()
    finally:
        peer.stop()
    p = summary("client->partner", partner)
    summary("client->self", own)
    summary("partner, in log", shown)  # the line in the partner's document, before its paint
    met = report("client->partner minus bare TCP (median)", [us - tcp for us in partner], "us", 1000)
    if bare is not None:
        met &= report("client->partner / bare->partner (median)", [us / bare for us in partner], "x", 1.05)
    print(f"client->partner minus bare relay: {p - relay:8.1f} us (median)")
    print(f"peak RSS of the two clients: {rss[0]} kB, {rss[1]} kB")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
