"""The handle file in bad shapes, and a client killed outright: the next start is never blocked and
the file ends up holding the handle last saved (or stays as it was where it cannot be replaced)."""

import fcntl
import os
import signal
import socket
import stat
import subprocess
import unittest

from faults_base import FaultCase, figure
from hostile import MATCH, login
from mirelo_harness import SEARCH_DIALOG, binary, wait_until

MIB = 1 << 20
HANDLE_LIMIT = 255  # bytes of the first line that are ever read


class HandleFileFaults(FaultCase):
    def searched(self, c, handle=None):
        """Searches (with handle typed, or with the field as it is); returns the handle the
        server was given."""
        server = self.serve(MATCH, lambda conn: (login(conn, cmd=False), conn.finish(60)))
        if handle is not None:
            c.cmd(f"field 1000 {handle}")
        c.cmd("click 1")
        wait_until(lambda: server.conns and server.conns[0].handle is not None, 15, "the handle reply")
        return server.conns[0].handle

    def quit(self, c):
        c.cmd("click 2")
        self.assert_ends(c)

    def test_handle_file_is_a_directory(self):
        c = self.new_client("dir")
        os.mkdir(c.ini)
        c.start()
        self.assertEqual(c.control(1000)["text"], "")
        # Saving fails without a word; the search goes on with the typed handle.
        self.assertEqual(self.searched(c, "tester"), b"tester")
        self.assert_sound(c)
        self.quit(c)
        self.assertTrue(os.path.isdir(c.ini))

    def test_handle_file_is_unreadable(self):
        c = self.new_client("unreadable")
        if os.geteuid() != 0:
            with open(c.ini, "wb") as f:
                f.write(b"secret\r\n")
            os.chmod(c.ini, 0)
        else:
            # Root reads any mode; nobody can open a socket node.
            s = socket.socket(socket.AF_UNIX)
            s.bind(c.ini)
            s.close()
        c.start()
        self.assertEqual(c.control(1000)["text"], "")
        self.assertEqual(self.searched(c, "tester"), b"tester")
        self.quit(c)
        mode = os.lstat(c.ini).st_mode
        if stat.S_ISREG(mode) and mode & stat.S_IRUSR:
            self.assert_handle_file(c, b"tester\r\n")

    def test_handle_file_is_a_fifo(self):
        """A named pipe in the file's place must not hang the start (nobody ever writes to it)."""
        c = self.new_client("fifo")
        os.mkfifo(c.ini)
        c.start()
        self.assertEqual(c.control(1000)["text"], "")
        self.assertEqual(self.searched(c, "tester"), b"tester")
        self.quit(c)
        self.assertTrue(stat.S_ISFIFO(os.lstat(c.ini).st_mode))

    def test_handle_file_holds_10mib_on_one_line(self):
        c = self.new_client("long", handle_file=b"a" * (10 * MIB))
        c.start()
        shown = c.control(1000)["text"]
        self.assertTrue(set(shown) <= {"a"} and len(shown) <= HANDLE_LIMIT, len(shown))
        rss = self.assert_sound(c)
        self.assertEqual(self.searched(c, "tester"), b"tester")
        self.quit(c)
        self.assert_handle_file(c, b"tester\r\n")
        figure("handle_file_10mib", rss_kb=rss, shown_bytes=len(shown))

    def test_handle_file_holds_invalid_cp932(self):
        c = self.new_client("cp932", handle_file=b"\x81\x20ab\xff\x80\xfc\r\n")
        c.start()
        given = self.searched(c)  # the field as loaded, untouched
        self.assert_sound(c)
        self.quit(c)
        # Whatever the field made of it, the file holds what was sent as the handle.
        self.assert_handle_file(c, given + b"\r\n")

    def test_kill_9_during_a_search_leaves_no_lock_behind(self):
        first = self.new_client("killed", keep_home=True)
        first.start()
        self.searched(first, "tester")
        first.kill(signal.SIGKILL)
        self.listeners.pop().stop()
        second = self.new_client("next", home=first.home)
        second.own_home = True
        second.start()  # fails unless the search dialog shows
        self.assertEqual(second.control(1000)["text"], "tester")
        self.quit(second)

    def test_second_start_ends_and_the_first_keeps_running(self):
        first = self.client()
        # The second start finds the first and ends at once, without a window of its own.
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=first.run, TMPDIR=first.run,
                   HOME=first.home)
        second = subprocess.run([binary("MIRELO_BIN")], cwd=first.work, env=env, timeout=30,
                                capture_output=True)
        self.assertEqual(second.returncode, 0, second.stderr[-2000:])
        self.assertTrue(first.has_window(SEARCH_DIALOG))
        self.quit(first)


    @unittest.skipUnless(os.geteuid() == 0, "only root can plant a link of another user")
    def test_handle_file_is_another_users_link_to_a_private_file(self):
        c = self.new_client("planted-link")
        private = os.path.join(c.home, "private")
        with open(private, "wb") as f:
            f.write(b"secret\r\n")
        os.chmod(private, 0o600)
        os.symlink(private, c.ini)
        os.lchown(c.ini, 65534, 65534)
        c.start()
        # The private line is never the handle, so it never reaches the server.
        self.assertEqual(c.control(1000)["text"], "")
        self.assertEqual(self.searched(c, "tester"), b"tester")
        rss = self.assert_sound(c)
        self.quit(c)
        with open(private, "rb") as f:
            self.assertEqual(f.read(), b"secret\r\n")
        figure("planted_handle_link", rss_kb=rss)

    def test_lock_folder_planted_in_a_shared_temp_folder(self):
        """Another user made the per-user lock folder first, open to all, with a held lock in it
        (and one at the old shared name): the start goes on unguarded and says why."""
        c = self.new_client("planted-lock")
        shared = os.path.join(c.home, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        planted = os.path.join(shared, f"mirelo-{os.getuid()}")
        os.mkdir(planted)
        os.chmod(planted, 0o777)
        if os.geteuid() == 0:
            os.chown(planted, 65534, 65534)
        held = []
        for path in (os.path.join(planted, "mirelo-x11-_9.lock"), os.path.join(shared, f"mirelo-{os.getuid()}.lock")):
            f = open(path, "wb")
            fcntl.flock(f, fcntl.LOCK_EX)
            held.append(f)
        self.addCleanup(lambda: [f.close() for f in held])
        c.start(extra_env={"XDG_RUNTIME_DIR": None, "TMPDIR": shared, "DISPLAY": ":9", "WAYLAND_DISPLAY": None})
        self.assertEqual(self.searched(c, "tester"), b"tester")
        rss = self.assert_sound(c)
        self.assertIn("starting without the single-instance guard", c.stderr())
        self.assertEqual(sorted(os.listdir(planted)), ["mirelo-x11-_9.lock"])
        self.quit(c)
        figure("planted_lock_folder", rss_kb=rss)


if __name__ == "__main__":
    unittest.main()
