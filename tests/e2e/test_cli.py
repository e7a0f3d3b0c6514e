"""The real binary before it has a window: --help, --version, and a start without a display."""

import os
import re
import subprocess
import tempfile
import unittest

from mirelo_harness import binary

MIRELO = binary("MIRELO_BIN")


def run(args, **display):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(display)
    with tempfile.TemporaryDirectory() as runtime:
        env["XDG_RUNTIME_DIR"] = runtime
        return subprocess.run([MIRELO, *args], env=env, capture_output=True, text=True, timeout=30,
                              cwd=runtime)


class InfoOptions(unittest.TestCase):
    def test_each_prints_its_text_and_exits_zero_without_a_display(self):
        for args, expected in ((["--help"], r"^Usage: mirelo \[FILE\]\n(.*\n)*  --version"),
                               (["--version"], r"^mirelo \d+\.\d+\.\d+\n$"),
                               (["somefile", "--version"], r"^mirelo \d+\.\d+\.\d+\n$")):
            with self.subTest(args=args):
                p = run(args)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertRegex(p.stdout, expected)
                self.assertEqual(p.stderr, "")


class NoDisplay(unittest.TestCase):
    def test_says_so_in_one_line_and_exits_one(self):
        for name, display in (("none set", {}),
                              ("an X display that is not there", {"DISPLAY": ":" + str(900 + os.getpid() % 99)}),
                              ("a Wayland display that is not there", {"WAYLAND_DISPLAY": "mirelo-absent-0",
                                                                      "QT_QPA_PLATFORM": "wayland"})):
            with self.subTest(name):
                p = run([], **display)
                self.assertEqual(p.returncode, 1, p.stderr)  # not the abort's signal
                lines = p.stderr.splitlines()
                self.assertEqual(len(lines), 1, p.stderr)
                self.assertTrue(re.match(r"^mirelo: .*display", lines[0]), lines[0])
                self.assertEqual(p.stdout, "")


if __name__ == "__main__":
    unittest.main()
