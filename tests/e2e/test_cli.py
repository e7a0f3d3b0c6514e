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
    def test_says_so_with_qts_reason_and_exits_one(self):
        x_display = ":" + str(900 + os.getpid() % 99)
        # Each case: the environment, then a word Qt's own account must hold (the cause: the
        # display it tried, or the Wayland platform whether its plugin is missing or cannot connect).
        for name, display, cause in (("none set", {}, "xcb"),
                                     ("an X display that is not there", {"DISPLAY": x_display}, x_display),
                                     ("a Wayland display that is not there",
                                      {"WAYLAND_DISPLAY": "mirelo-absent-0", "QT_QPA_PLATFORM": "wayland"},
                                      "wayland")):
            with self.subTest(name):
                p = run([], **display)
                self.assertEqual(p.returncode, 1, p.stderr)  # not the abort's signal
                lines = p.stderr.splitlines()
                self.assertTrue(re.match(r"^mirelo: .*display", lines[0]), p.stderr)
                reason = lines[1:]
                self.assertTrue(reason, p.stderr)
                self.assertTrue(all(line.startswith("  ") for line in reason), p.stderr)
                self.assertIn(cause, "\n".join(reason))
                self.assertEqual(p.stdout, "")


if __name__ == "__main__":
    unittest.main()
