"""A small network of the tests' own: hosts in network namespaces, joined through a bridge in a hub
namespace, each host's link passing through a vde2 wirefilter (delay, jitter, loss, bandwidth:
this kernel has no netem) and its own nftables table (partitions, resets, a dropped SYN).

    host ns  eth0 ──veth── hub ns: s<i> bridge ── tap ta<i> ── vde_switch ── wirefilter ──
             tap tb<i> ── br0 bridge (every host's tb<i>)

Names carry the creating process's id, so that rows run in parallel and a run that was killed is
swept by the next one. The switches and filters read their console from a pipe that only this
process holds: they end with it, whatever ends it.
"""

import atexit
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PREFIX = "mnf"
SUBNET = "198.18.0"  # the range set aside for network tests; it exists only inside these namespaces
TOOLS = ("ip", "nft", "vde_switch", "wirefilter")
STEP_S = 10  # every command that shapes the network ends within this


def missing():
    """Why this machine cannot build a lab, or None."""
    if os.geteuid() != 0:
        return "needs root to make network namespaces, taps and nftables rules"
    absent = [t for t in TOOLS if shutil.which(t) is None]
    if absent:
        return f"needs {', '.join(absent)} (scripts/install-deps.sh test installs vde-switch, vde-wirefilter and nftables)"
    return None


def sh(*argv, check=True, input=None):
    r = subprocess.run(argv, input=input, capture_output=True, timeout=STEP_S)
    if check and r.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)}: {r.stderr.decode(errors='replace').strip()}")
    return r.stdout.decode(errors="replace")


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def sweep_stale():
    """Removes the namespaces of runs whose process is gone, ending what still runs in them."""
    for name in sh("ip", "netns", "list").split():
        m = re.fullmatch(rf"{PREFIX}(\d+)-\w+", name)
        if not m or _alive(int(m.group(1))):
            continue
        for pid in sh("ip", "netns", "pids", name, check=False).split():
            try:
                os.kill(int(pid), signal.SIGKILL)
            except (ProcessLookupError, ValueError):
                pass
        sh("ip", "netns", "del", name, check=False)


class Host:
    def __init__(self, lab, name, index):
        self.lab = lab
        self.name = name
        self.index = index
        self.ns = f"{PREFIX}{os.getpid()}-{name}"
        self.addr = f"{SUBNET}.{index + 1}"
        self.filter = None

    def prefix(self):
        """What runs a command in this host's namespace."""
        return ["ip", "netns", "exec", self.ns]

    def run(self, *argv, check=True):
        return sh(*self.prefix(), *argv, check=check)

    # -- the wire: wirefilter console commands, both directions --------------------------------
    def wire(self, delay_ms=0, jitter_ms=0, loss_pct=0.0, bandwidth_bps=0):
        """bandwidth_bps: bits per second (0: unlimited)."""
        delay = f"{delay_ms}+{jitter_ms}U" if jitter_ms else f"{delay_ms}"
        for line in (f"delay {delay}", f"loss {loss_pct}", f"bandwidth {bandwidth_bps // 8}"):
            self.console(line)

    def console(self, line):
        """One command to the filter's console, once its answer is back: the console takes one
        read at a time, so a second line written with the first would be lost."""
        answers = self.lab.answers(self)
        self.filter.stdin.write(line.encode() + b"\n")
        self.filter.stdin.flush()
        self.lab._wait(lambda: self.lab.answers(self) > answers, f"{self.name}'s filter to take {line!r}")
        if not self.lab.last_answer(self).startswith("1000"):
            raise RuntimeError(f"{self.name}'s filter refused {line!r}: {self.lab.last_answer(self)}")

    # -- the rules: one nftables table per host ----------------------------------------------
    def nft(self, script):
        sh(*self.prefix(), "nft", "-f", "-", input=script.encode())

    def rules(self, inbound=(), outbound=(), sets=()):
        """Replaces the host's fault rules: nft statements for packets in and out of eth0;
        sets: declarations of named sets the statements use."""
        named = sorted(set(re.findall(r"counter name (\w+)", " ".join([*inbound, *outbound]))))
        body = "\n".join(
            ["table inet fault {", *[f"  counter {n} {{ }}" for n in named], *[f"  set {d}" for d in sets],
             "  chain in { type filter hook input priority 0;",
             '    iifname "lo" accept', *[f"    {r}" for r in inbound], "  }",
             "  chain out { type filter hook output priority 0;", '    oifname "lo" accept',
             *[f"    {r}" for r in outbound], "  }", "}"])
        self.nft(f"table inet fault\ndelete table inet fault\n{body}\n")

    def partition(self):
        """Nothing crosses the host's link, either way; what was dropped is counted."""
        self.rules(inbound=["counter name dropped_in drop"], outbound=["counter name dropped_out drop"])

    def heal(self):
        self.rules()

    def drop_first_syn(self, *ports):
        """The first SYN of each connection to one of the ports is lost (counted per port as
        syn_dropped_<port>); its retransmission passes."""
        syn = [f"tcp dport {p} tcp flags & (syn|ack) == syn" for p in ports]
        self.rules(outbound=[f"{s} ip daddr . tcp sport @tried accept" for s in syn]
                   + [f"{s} add @tried {{ ip daddr . tcp sport }} counter name syn_dropped_{p} drop"
                      for s, p in zip(syn, ports)],
                   sets=["tried { type ipv4_addr . inet_service; flags dynamic; }"])

    def counters(self):
        """{name: packets} of the host's named counters."""
        out = sh(*self.prefix(), "nft", "list", "counters", "table", "inet", "fault", check=False)
        return {m.group(1): int(m.group(2))
                for m in re.finditer(r"counter (\w+) \{\s*packets (\d+)", out)}

    def connections(self, port):
        """Established TCP connections of this host to or from the port."""
        out = self.run("ss", "-Htn", "state", "established", f"( dport = :{port} or sport = :{port} )")
        return [l for l in out.splitlines() if l.strip()]


class Lab:
    """Hosts by name; lab.start() builds the network, lab.stop() removes it (also at exit)."""

    def __init__(self, *names):
        self.pid = os.getpid()
        self.hub = f"{PREFIX}{self.pid}-hub"
        self.hosts = {n: Host(self, n, i) for i, n in enumerate(names)}
        self.dir = tempfile.mkdtemp(prefix="mirelo-netlab-")
        self.procs = []
        self.made = []

    def __getitem__(self, name):
        return self.hosts[name]

    def _filter_log(self, host):
        with open(os.path.join(self.dir, f"filter-{host.name}.log"), errors="replace") as f:
            return re.findall(r"(?:^|\$ )(\d{4} [^\n]*)", f.read(), re.M)

    def answers(self, host):
        return len(self._filter_log(host))

    def last_answer(self, host):
        return self._filter_log(host)[-1]

    def _netns(self, name):
        sh("ip", "netns", "add", name)
        self.made.append(name)
        sh("ip", "-n", name, "link", "set", "lo", "up")

    def _daemon(self, tag, *argv):
        log = open(os.path.join(self.dir, f"{tag}.log"), "wb")
        p = subprocess.Popen(["ip", "netns", "exec", self.hub, *argv], stdin=subprocess.PIPE,
                             stdout=log, stderr=subprocess.STDOUT)
        log.close()
        self.procs.append(p)
        return p

    def start(self):
        sweep_stale()
        atexit.register(self.stop)
        if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
            # A time-out's SIGTERM still runs the clean-up above on the way out.
            signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
        self._netns(self.hub)
        hub = ["ip", "-n", self.hub]
        sh(*hub, "link", "add", "br0", "type", "bridge")
        sh(*hub, "link", "set", "br0", "up")
        for h in self.hosts.values():
            i = h.index
            self._netns(h.ns)
            sh("ip", "link", "add", f"v{i}", "netns", self.hub, "type", "veth", "peer", "name", "eth0",
               "netns", h.ns)
            sh(*hub, "link", "add", f"s{i}", "type", "bridge")
            sh(*hub, "tuntap", "add", f"ta{i}", "mode", "tap")
            sh(*hub, "tuntap", "add", f"tb{i}", "mode", "tap")
            for dev, bridge in ((f"v{i}", f"s{i}"), (f"ta{i}", f"s{i}"), (f"tb{i}", "br0")):
                sh(*hub, "link", "set", dev, "master", bridge)
            for dev in (f"v{i}", f"s{i}", f"ta{i}", f"tb{i}"):
                sh(*hub, "link", "set", dev, "up")
            sh("ip", "-n", h.ns, "addr", "add", f"{h.addr}/24", "dev", "eth0")
            sh("ip", "-n", h.ns, "link", "set", "eth0", "up")
            sock = os.path.join(self.dir, f"sw{i}")
            self._daemon(f"switch-{h.name}", "vde_switch", "--hub", "--tap", f"ta{i}", "--sock", sock)
            self._wait(lambda: os.path.exists(os.path.join(sock, "ctl")), f"{h.name}'s switch")
            h.filter = self._daemon(f"filter-{h.name}", "wirefilter", "-v", f"{sock}:tap://tb{i}")
            h.rules()
        self._static_arp()
        for h in self.hosts.values():
            for other in self.hosts.values():
                if other is not h:
                    self._wait(lambda: self._reaches(h, other), f"{h.name} to reach {other.name}")
        return self

    def _static_arp(self):
        """Neighbours fixed once: no ARP exchange to lose or delay in the middle of a row."""
        macs = {h.name: re.search(r"link/ether (\S+)", h.run("ip", "link", "show", "eth0")).group(1)
                for h in self.hosts.values()}
        for h in self.hosts.values():
            for other in self.hosts.values():
                if other is not h:
                    h.run("ip", "neigh", "replace", other.addr, "lladdr", macs[other.name], "dev", "eth0",
                          "nud", "permanent")

    @staticmethod
    def _reaches(h, other):
        code = ("import socket,sys\ns=socket.socket();s.settimeout(0.5)\n"
                f"r=s.connect_ex(({other.addr!r},9))\nsys.exit(0 if r in (111,) else 1)")
        return subprocess.run([*h.prefix(), "python3", "-c", code], capture_output=True,
                              timeout=STEP_S).returncode == 0

    def _wait(self, predicate, what, timeout=STEP_S):
        end = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > end:
                raise RuntimeError(f"network lab: timed out waiting for {what}")
            time.sleep(0.05)

    def stop(self):
        if os.getpid() != self.pid:
            return  # a forked child never tears down its parent's network
        for p in self.procs:
            try:
                p.stdin.close()  # the console's end: each of them cleans up and exits
            except OSError:
                pass
        for p in self.procs:
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.procs = []
        for name in reversed(self.made):
            for pid in sh("ip", "netns", "pids", name, check=False).split():
                try:
                    os.kill(int(pid), signal.SIGKILL)  # a process this run started there
                except (ProcessLookupError, ValueError):
                    pass
            sh("ip", "netns", "del", name, check=False)
        self.made = []
        shutil.rmtree(self.dir, ignore_errors=True)
