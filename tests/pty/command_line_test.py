"""The command line of the real zmenu: its --help and --version (which never
touch the terminal), its refusal of other arguments, and the hint of a
first start without files."""

import os
import subprocess
import unittest

import ptyrun
import support


def run(argv, cwd, stdin=b""):
    """Runs a program without a terminal; returns (status, stdout, stderr)."""
    done = subprocess.run(argv, cwd=cwd, input=stdin, capture_output=True, timeout=60 * support.SLOW)
    return done.returncode, done.stdout, done.stderr


class ZmenuCommandLine(support.Case):

    def test_help_and_version_leave_the_terminal_alone(self):
        for argv, expected in ((["--help"], b"usage: zmenu"), (["-h"], b"usage: zmenu"),
                               (["--version"], b"zmenu 1.")):
            with self.subTest(argv=argv):
                session = ptyrun.Session([support.ZMENU] + argv, cwd=self.scratch.path)
                self.addCleanup(session.__exit__, None, None, None)
                result = session.wait(10 * support.SLOW)
                self.assertEqual(result.status, 0, session.describe())
                self.assertTrue(bytes(session.output).startswith(expected), session.describe())
                self.assertNotIn(b"\x1b", bytes(session.output), "terminal control sequences were sent")
                self.assertEqual(session.final_modes, session.initial_modes, "the terminal modes changed")
                # Without any terminal too: nothing is asked of one.
                status, out, err = run([support.ZMENU] + argv, self.scratch.path)
                self.assertEqual((status, err), (0, b""))
                self.assertTrue(out.startswith(expected))
        status, out, _ = run([support.ZMENU, "--help"], self.scratch.path)
        for word in (b"menu.cfg", b"menuio.dat", b"mrun.bat", b"F3", b"man zmenu"):
            self.assertIn(word, out)

    def test_other_arguments_give_the_usage_and_status_2(self):
        for argv in (["-x"], ["menu.cfg"], ["--help", "extra"], ["--version", "--help"], ["--disable=shell,bogus"],
                     ["--disable"], ["--launch-script="]):
            with self.subTest(argv=argv):
                status, out, err = run([support.ZMENU] + argv, self.scratch.path)
                self.assertEqual(status, 2)
                self.assertEqual(out, b"")
                self.assertIn(b"usage: zmenu", err)

    def test_a_first_start_names_zmenu_cfg_and_the_example(self):
        for missing, command in (("menu.cfg", b"zmenu-cfg new"), ("menuio.dat", b"zmenu-cfg password")):
            with self.subTest(missing=missing):
                self.scratch.standard()
                os.remove(self.scratch.file(missing))
                session = support.start(self.scratch)
                self.addCleanup(session.__exit__, None, None, None)
                self.assert_ended(session, status=255)
                lines = bytes(session.stderr).decode().splitlines()
                self.assertEqual(lines[0], "zmenu: %s: File not found" % missing)
                self.assertIn(command.decode(), lines[1])
                self.assertIn("share/doc/zmenu/examples/demo", lines[1])


if __name__ == "__main__":
    unittest.main(verbosity=2)
