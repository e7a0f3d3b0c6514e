"""A scriptable hostile peer: speaks the record layout on the matchmaking and relay ports, and
misbehaves as each fault case tells it to.

Record layout (little-endian):  flag:u16 | body:string | count | count x string
  string: len < 255 -> u8 len;  len < 0xFFFE -> FF u16;  else FF FF FF u32;  then the bytes
  count:  n < 0xFFFF -> u16;    else FF FF u32
Run as a program (`python3 hostile.py hold-relay`) it is a relay that takes the client's join
notice, echoes it and then holds the line: a process the tests can kill outright.
"""

import socket
import struct
import sys
import threading
import time

MATCH = ("127.0.0.1", 700)
RELAY = ("127.0.0.2", 701)
MIB = 1 << 20
U32 = struct.Struct("<I")


def sj(text):
    return text.encode("cp932")


def enc_len(n):
    if n < 0xFF:
        return bytes([n])
    if n < 0xFFFE:
        return b"\xff" + struct.pack("<H", n)
    return b"\xff\xff\xff" + struct.pack("<I", n)


def enc_str(b):
    return enc_len(len(b)) + b


def enc_count(n):
    return struct.pack("<H", n) if n < 0xFFFF else b"\xff\xff" + struct.pack("<I", n)


def record(lines=(), closing=False, body=b""):
    lines = list(lines)
    return (struct.pack("<H", 1 if closing else 0) + enc_str(body) + enc_count(len(lines))
            + b"".join(enc_str(l) for l in lines))


def broken_records(filler):
    """Records past the reader's bounds, each refused as a failed read; filler: the text bytes
    after a length that claims more."""
    return {
        "length_2e32_minus_1": b"\x00\x00" + b"\xff\xff\xff" + U32.pack(0xFFFFFFFF),
        "length_16mib_plus_1": b"\x00\x00\x00\x01\x00" + b"\xff\xff\xff" + U32.pack(16 * MIB + 1) + filler * 4096,
        "count_ffffffff_and_nothing_after": b"\x00\x00\x00" + b"\xff\xff" + U32.pack(0xFFFFFFFF),
        "wide_marker_inside_wide_length": b"\x00\x00" + b"\xff\xfe\xff" + b"\xff\xfe\xff" + b"\x02A\x00B\x00\x00\x00",
    }


class Eof(Exception):
    pass


class Conn:
    """One accepted connection, with a blocking record reader."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = b""
        self.received = []      # records from the client: (closing, body, lines)
        self.eof_at = None      # monotonic time the client's side ended
        self.handle = None

    def _fill(self, timeout):
        self.sock.settimeout(timeout)
        chunk = self.sock.recv(65536)
        if not chunk:
            self.eof_at = self.eof_at or time.monotonic()
            raise Eof()
        self.buf += chunk

    def _take(self, n, end):
        while len(self.buf) < n:
            left = end - time.monotonic()
            if left <= 0:
                raise TimeoutError("record from the client")
            self._fill(left)
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def _len(self, end):
        b = self._take(1, end)[0]
        if b < 0xFF:
            return b
        w = struct.unpack("<H", self._take(2, end))[0]
        return struct.unpack("<I", self._take(4, end))[0] if w == 0xFFFF else w

    def recv_record(self, timeout=20):
        end = time.monotonic() + timeout
        flag = struct.unpack("<H", self._take(2, end))[0]
        body = self._take(self._len(end), end)
        n = struct.unpack("<H", self._take(2, end))[0]
        if n == 0xFFFF:
            n = struct.unpack("<I", self._take(4, end))[0]
        lines = [self._take(self._len(end), end) for _ in range(n)]
        rec = (flag != 0, body, lines)
        self.received.append(rec)
        return rec

    def send(self, data):
        self.sock.sendall(data)

    def trickle(self, data, interval, progress=None):
        """Sends one byte at a time; progress["sent"] counts them."""
        for i in range(len(data)):
            self.sock.sendall(data[i:i + 1])
            if progress is not None:
                progress["sent"] = i + 1
            if i + 1 < len(data):
                time.sleep(interval)

    def wait_eof(self, timeout=20):
        """Reads and keeps records until the client ends its side; returns the time it did."""
        end = time.monotonic() + timeout
        try:
            while True:
                self.recv_record(max(0.01, end - time.monotonic()))
        except Eof:
            return self.eof_at
        except (TimeoutError, socket.timeout):
            return None
        except OSError:
            self.eof_at = self.eof_at or time.monotonic()
            return self.eof_at

    def half_close(self):
        try:
            self.sock.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def reset(self):
        """Ends the connection with a reset instead of an orderly close."""
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.sock.close()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def finish(self, timeout=20):
        """The polite end: wait for the client to end its side, then close ours."""
        self.wait_eof(timeout)
        self.close()


class Listener:
    """Accepts connections on one address and runs script(conn) for each in its own thread."""

    def __init__(self, addr, script):
        self.script = script
        self.conns = []
        self.errors = []
        self.threads = []
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(addr)
        self.sock.listen(16)
        self.accepted = threading.Event()
        self.done = threading.Event()
        self.stopping = False
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        while not self.stopping:
            try:
                s, _ = self.sock.accept()
            except OSError:
                return
            if self.stopping:
                s.close()
                return
            conn = Conn(s)
            self.conns.append(conn)
            self.accepted.set()
            t = threading.Thread(target=self._run, args=(conn,), daemon=True)
            self.threads.append(t)
            t.start()

    def _run(self, conn):
        try:
            self.script(conn)
        except Exception as e:  # reported by the test, not lost in a thread
            self.errors.append(f"{type(e).__name__}: {e}")
        finally:
            self.done.set()

    def stop(self):
        self.stopping = True
        try:
            # shutdown wakes the thread blocked in accept; close alone would leave the port bound.
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        try:
            self.sock.close()
        except OSError:
            pass
        for c in self.conns:
            c.close()
        for t in self.threads:
            t.join(timeout=5)


def login(conn, relay=b"127.0.0.2", cmd=True, greeting=(sj("dspようこそ"),)):
    """A well-behaved matchmaking exchange up to "cmd" (or, with cmd=False, up to the handle)."""
    closing, body, _ = conn.recv_record()
    assert body == b"verf01" and not closing, f"greeting {body!r}"
    conn.send(record([*greeting, b"hdl"]))
    _, body, _ = conn.recv_record()
    assert body.startswith(b"hdl"), f"handle reply {body!r}"
    conn.handle = body[3:]
    if cmd:
        conn.send(record([b"cmd" + relay]))
        conn.finish()


def hold_relay():
    """Main of the killable relay: join, echo the join notice, then hold the line."""
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(RELAY)
    srv.listen(4)
    print("listening", flush=True)
    s, _ = srv.accept()
    conn = Conn(s)
    _, body, _ = conn.recv_record()
    conn.send(record([body]))
    print("joined", flush=True)
    while True:
        try:
            conn.recv_record(3600)
        except Exception:
            time.sleep(3600)


if __name__ == "__main__":
    if sys.argv[1:] == ["hold-relay"]:
        hold_relay()
    else:
        sys.exit("usage: hostile.py hold-relay")
