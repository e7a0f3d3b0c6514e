"""Drives the real client and the local peer for the end-to-end and fault suites.

A Client is one `mirelo` process, offscreen, in its own temporary working directory (its
mirelo.ini) with its own runtime and temp directories (its single-instance lock and channel), and
with the test control channel switched on. Every wait has a deadline; nothing sleeps as a way of
synchronising where a condition can be awaited.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

# Sanitizer builds are several times slower; deadlines grow with this factor.
SCALE = float(os.environ.get("MIRELO_TEST_TIME_SCALE", "1"))
SANITIZED = os.environ.get("MIRELO_SANITIZED") == "1"
if SANITIZED:
    SCALE = max(SCALE, 3.0)

SANITIZER_MARKERS = re.compile(
    r"ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer"
    r"|WARNING: ThreadSanitizer")

TITLE_EOF = " のﾌｧｲﾙの終わりです。"
DISCONNECTED = "相手側に切断されました。"
CLOSING = "Closing connection"
NO_RESPONSE = "サーバーの反応がありません\nリトライしますか？"
OTHER_SERVER = "別のサーバーに接続しますか？"
END_QUESTION = "接続を終了しますか？"
JOINED = "さん(♀)が入室しました。"
SEARCH_DIALOG = "お相手を探します"
LEFT = "さんが退出しました。"


def deadline(seconds):
    return time.monotonic() + seconds * SCALE


def wait_until(predicate, timeout, what):
    """Polls predicate until it returns a true value; returns that value or fails with `what`."""
    end = deadline(timeout)
    last = None
    while True:
        last = predicate()
        if last:
            return last
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


def stop_process(proc):
    """Asks proc to end (SIGTERM), and kills it when it has not within the deadline."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=5 * SCALE)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def binary(name):
    path = os.environ.get(name)
    if not path or not os.path.exists(path):
        raise RuntimeError(f"{name} does not name a built program ({path!r})")
    return os.path.abspath(path)  # the client runs in its own working directory


def port_open(addr, port):
    try:
        with socket.create_connection((addr, port), timeout=0.2):
            return True
    except OSError:
        return False


class ControlError(AssertionError):
    pass


class Client:
    """One client process with its control channel."""

    def __init__(self, name="client", home=None, handle_file=None, keep_home=False, answer_limit_ms=None,
                 prefix=()):
        """answer_limit_ms: how long the client's sockets wait for an answer (a test build's
        setting; unset, the program's own 15 s). prefix: what runs the program elsewhere
        (`ip netns exec NS`)."""
        self.name = name
        self.answer_limit_ms = answer_limit_ms
        self.prefix = list(prefix)
        self.home = home or tempfile.mkdtemp(prefix=f"mirelo-{name}-")
        self.own_home = home is None and not keep_home
        self.work = os.path.join(self.home, "work")
        self.run = os.path.join(self.home, "run")
        os.makedirs(self.work, exist_ok=True)
        os.makedirs(self.run, mode=0o700, exist_ok=True)
        self.ini = os.path.join(self.work, "mirelo.ini")
        if handle_file is not None:
            with open(self.ini, "wb") as f:
                f.write(handle_file)
        self.ctl_path = os.path.join(self.run, "ctl")
        self.paints_path = os.path.join(self.run, "paints")
        self.err_path = os.path.join(self.home, f"{name}.stderr")
        self.proc = None
        self.sock = None
        self.buf = b""

    # -- process -----------------------------------------------------------------------------
    def start(self, wait_dialog=True, extra_env=None):
        """extra_env: variables to set for this start; a value of None removes the variable."""
        env = dict(os.environ)
        env.update({
            "QT_QPA_PLATFORM": "offscreen",
            "MIRELO_TEST_CONTROL": self.ctl_path,
            "MIRELO_TEST_PAINTS": self.paints_path,
            "XDG_RUNTIME_DIR": self.run,
            "TMPDIR": self.run,
            "HOME": self.home,
            "LC_ALL": "C.UTF-8",
        })
        if self.answer_limit_ms is not None:
            env["MIRELO_TEST_ANSWER_LIMIT_MS"] = str(self.answer_limit_ms)
        if SANITIZED:
            # A bounded quarantine keeps the sanitized client's memory a figure the suite can bound.
            opts = env.get("ASAN_OPTIONS", "")
            env["ASAN_OPTIONS"] = (opts + ":" if opts else "") + "quarantine_size_mb=64"
        for key, value in (extra_env or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        if os.path.exists(self.ctl_path):
            os.unlink(self.ctl_path)
        self.err = open(self.err_path, "wb")
        # MIRELO_TEST_WRAP: a command put in front of the client (a debugger, valgrind).
        wrap = os.environ.get("MIRELO_TEST_WRAP", "").split()
        self.proc = subprocess.Popen([*self.prefix, *wrap, binary("MIRELO_BIN")], cwd=self.work, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.err, stderr=self.err)
        self.connect()
        if wait_dialog:
            self.wait_window(SEARCH_DIALOG)
        return self

    def connect(self):
        def attempt():
            if self.proc.poll() is not None:
                raise AssertionError(f"{self.name} ended at start ({self.proc.returncode}):\n{self.stderr()}")
            if not os.path.exists(self.ctl_path):
                return None
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(self.ctl_path)
            except OSError:
                s.close()
                return None
            return s
        self.sock = wait_until(attempt, 30, f"{self.name}'s control channel")
        self.buf = b""

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout=timeout * SCALE)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.name} did not end in time:\n{self.stderr()[-3000:]}")

    def kill(self, sig=signal.SIGKILL):
        if self.alive():
            self.proc.send_signal(sig)
            self.proc.wait(timeout=10 * SCALE)

    def stop(self):
        """Ends the process whatever state it is in, and cleans up."""
        if self.sock:
            self.sock.close()
            self.sock = None
        if self.proc is not None:
            # Killed, not asked: SIGTERM would end a chat politely, with a drain that a hostile
            # peer holds for seconds; the polite end has tests of its own.
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            self.err.close()
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)

    def stderr(self):
        try:
            with open(self.err_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def sanitizer_report(self):
        text = self.stderr()
        m = SANITIZER_MARKERS.search(text)
        return text[max(0, m.start() - 200):m.start() + 3000] if m else None

    def paints_file(self):
        try:
            with open(self.paints_path, "rb") as f:
                return int(f.read().strip() or b"0")
        except (OSError, ValueError):
            return 0

    def handle_file(self):
        with open(self.ini, "rb") as f:
            return f.read()

    # -- control channel ---------------------------------------------------------------------
    def cmd(self, line, timeout=10):
        if self.sock is None:
            raise ControlError(f"{self.name}: no control channel")
        self.sock.sendall(line.encode("utf-8") + b"\n")
        text = self.reply(line, deadline(timeout))
        if text.startswith("err"):
            raise ControlError(f"{self.name}: {line!r} -> {text}")
        return text

    def reply(self, what, end):
        """The next reply line on the control channel, by the monotonic time end."""
        while b"\n" not in self.buf:
            left = end - time.monotonic()
            if left <= 0:
                raise ControlError(f"{self.name}: no reply to {what!r}")
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(1 << 20)
            except socket.timeout:
                continue
            if not chunk:
                raise ControlError(f"{self.name}: control channel closed at {what!r}"
                                   f" (status {self.proc.poll()})")
            self.buf += chunk
        reply, _, self.buf = self.buf.partition(b"\n")
        return reply.decode("utf-8")

    def json(self, line, timeout=10):
        return json.loads(self.cmd(line, timeout))

    def log(self):
        return self.json("log") or ""

    def log_lines(self):
        return [l for l in self.log().split("\n") if l]

    def syslog(self):
        return self.json("syslog") or ""

    def boxes(self):
        """The boxes so far: asked of a running client, read from the stderr of an ended one
        (which logs each box once it is answered)."""
        if self.alive():
            try:
                return self.json("boxes")
            except (ControlError, OSError):
                if self.alive():
                    raise
        return [json.loads(m.group(1)) for m in re.finditer(r"^test control: box (.*)$", self.stderr(), re.M)]

    def windows(self):
        return self.json("windows")

    def control(self, cid):
        return self.json(f"control {cid}")

    def rss_kb(self):
        return int(self.cmd("rss"))

    def has_window(self, name):
        """name: a window's class or its title."""
        return any(name in (w["class"], w["title"]) for w in self.windows())

    def wait_window(self, name, timeout=20):
        return wait_until(lambda: self.has_window(name), timeout, f"{self.name}: window {name}")

    def wait_log(self, text, timeout=15):
        return wait_until(lambda: text in self.log(), timeout, f"{self.name}: {text!r} in the log")

    def wait_syslog(self, text, timeout=15):
        return wait_until(lambda: text in self.syslog(), timeout, f"{self.name}: {text!r} in the system messages")

    def wait_box(self, text, timeout=15):
        def find():
            return next((b for b in self.boxes() if text in b["text"]), None)
        return wait_until(find, timeout, f"{self.name}: box {text!r}")

    def search(self, handle):
        """Types the handle into the search dialog and presses the search button."""
        self.cmd(f"field 1000 {handle}")
        self.cmd("click 1")

    def say(self, text):
        """Types a line into the input pane and presses Enter."""
        self.cmd(f"type {text}")
        self.cmd("key Enter")

    def quit(self):
        """Closes the main window and answers the close question with Yes."""
        self.cmd("answer yes")
        self.cmd("close")


class ClientsMixin:
    """For a TestCase: the clients it starts are stopped at its end, and a sanitizer report from
    any of them fails it."""

    def setUp(self):
        super().setUp()
        self.clients = []

    def tearDown(self):
        self.assert_no_sanitizer_report(self.stop_clients())
        super().tearDown()

    def new_client(self, name, **kw):
        """A client this case stops at its end, not started yet (its files can be prepared)."""
        c = Client(name, **kw)
        self.clients.append(c)
        return c

    def client(self, name, **kw):
        return self.new_client(name, **kw).start()

    def stop_clients(self):
        """Stops every client; their sanitizer reports, by name."""
        reports = [(c.name, c.sanitizer_report()) for c in self.clients]
        for c in self.clients:
            c.stop()
        return reports

    def assert_no_sanitizer_report(self, reports):
        for name, report in reports:
            self.assertIsNone(report, f"sanitizer report from {name}")


class Peer:
    """The local matchmaking server and relay (mirelo-peer)."""

    def __init__(self, *args, prefix=(), match=("127.0.0.1", 700), relay=("127.0.0.2", 701)):
        """prefix: what runs it elsewhere (`ip netns exec NS`); it then says when it listens,
        since its ports cannot be tried from here."""
        self.args = list(args) + (["--print-ports"] if prefix else [])
        self.prefix = list(prefix)
        self.addrs = (match, relay)
        fd, self.err_path = tempfile.mkstemp(prefix="mirelo-peer-", suffix=".stderr")
        os.close(fd)
        self.proc = None

    def start(self):
        self.err = open(self.err_path, "wb")
        self.proc = subprocess.Popen([*self.prefix, binary("MIRELO_PEER_BIN"), *self.args],
                                     stdin=subprocess.DEVNULL, stdout=self.err, stderr=self.err)
        def up():
            if self.proc.poll() is not None:
                raise AssertionError(f"mirelo-peer ended at start ({self.proc.returncode}):\n{self.log()}")
            if self.prefix:
                return re.search(r"^relay \d+$", self.log(), re.M)
            return all(port_open(*a) for a in self.addrs)
        wait_until(up, 15, "mirelo-peer to listen")
        return self

    def log(self):
        with open(self.err_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_log(self, pattern, timeout=15):
        rx = re.compile(pattern)
        return wait_until(lambda: rx.search(self.log()), timeout, f"peer log line /{pattern}/")

    def stop(self):
        if self.proc is not None:
            stop_process(self.proc)
            self.err.close()
        os.unlink(self.err_path)
