"""The harness itself: the faults the zmenu tests rely on it to see, it sees."""

import os
import signal
import tempfile
import time
import unittest

import ptyrun
import support  # noqa: F401 - fails at once when ZMENU is not set, like the other tests


def printed(octal_text, locale="C.UTF-8", cols=20, rows=4):
    """A session of sh printing the text (printf octal escapes)."""
    session = ptyrun.Session(["/bin/sh", "-c", "printf '%s'" % octal_text], cwd=tempfile.gettempdir(),
                             cols=cols, rows=rows, locale=locale)
    session.wait(10)
    return session


class Harness(unittest.TestCase):

    def test_sees_what_no_curses_program_sends(self):
        cases = [
            ("a window title", r"\033]0;PWNED\007", "C.UTF-8", "OSC string"),
            ("a lone 0x9b in UTF-8", r"a\233b", "C.UTF-8", "invalid UTF-8"),
            ("C1 CSI encoded in UTF-8", r"\302\233" + "2J", "C.UTF-8", "C1 control U+009B"),
            ("a high byte in the C locale", r"caf\351", "C", "byte 0xe9 in an ASCII locale"),
            ("a device control string", r"\033P1\$r\033\\", "C.UTF-8", "DCS/APC/PM/SOS string"),
            ("shift out", r"\016", "C.UTF-8", "shift-out/shift-in"),
        ]
        for name, text, locale, what in cases:
            with self.subTest(case=name):
                session = printed(text, locale)
                self.assertIn(what, [entry[1] for entry in session.screen.foreign], session.screen.foreign)

    def test_curses_output_is_not_foreign_and_lands_where_it_should(self):
        # What curses sends on xterm: alternate screen, cursor moves, erase, colour, repeat, insert.
        session = printed(r"\033[?1049h\033[?25l\033[2;3H\033[31mab\033[2b\033[1;1Hxy\033[1;1H\033[4hZ\033[4l"
                          r"\033[4;20HQ\033(B\033[m\033[?12l\033[?25h")
        self.assertEqual(session.screen.foreign, [])
        self.assertEqual(session.screen.lines()[:2], ["Zxy" + " " * 17, "  abbb" + " " * 14])
        self.assertEqual(session.screen.lines()[3][19], "Q")
        self.assertTrue(session.screen.alternate, "the alternate screen was left on; the harness must say so")
        self.assertTrue(session.screen.in_ground_state())
        cut = printed(r"abc\033[1")
        self.assertFalse(cut.screen.in_ground_state(), "a sequence cut short")

    def test_reports_signals_statuses_and_hangs(self):
        where = tempfile.gettempdir()
        crashed = ptyrun.Session(["/bin/sh", "-c", "kill -SEGV $$"], cwd=where)
        self.assertEqual(crashed.wait(10).signal, signal.SIGSEGV)
        exited = ptyrun.Session(["/bin/sh", "-c", "echo oops >&2; exit 3"], cwd=where)
        self.assertEqual((exited.wait(10).status, bytes(exited.stderr)), (3, b"oops\n"))
        hung = ptyrun.Session(["/bin/sh", "-c", "exec sleep 100"], cwd=where)
        with self.assertRaisesRegex(ptyrun.HarnessError, "hang"):
            hung.wait(0.5)
        self.assertEqual(hung.result.signal, signal.SIGKILL)

    def test_runs_in_the_size_term_and_locale_given(self):
        session = ptyrun.Session(["/bin/sh", "-c", "stty size; echo $TERM $LANG $LC_ALL; pwd"], cwd="/",
                                 cols=33, rows=7, term="vt100", locale="C")
        session.wait(10)
        self.assertEqual(bytes(session.output).split(b"\r\n")[:3], [b"7 33", b"vt100 C C", b"/"])
        self.assertEqual(os.path.basename(session.argv[0]), "sh")

    def test_claims_a_size_and_turns_echo_off_as_asked(self):
        typed_while_running = "/bin/sh -c 'stty size; sleep 0.5'"
        for echo in (True, False):
            session = ptyrun.Session(["/bin/sh", "-c", typed_while_running], cwd="/", cols=20, rows=5,
                                     claimed_size=(5000, 4000), echo=echo)
            time.sleep(0.2)
            session.send(b"\xff")
            session.wait(10)
            self.assertEqual(bytes(session.output).split(b"\r\n")[0], b"4000 5000")
            self.assertEqual((session.screen.cols, session.screen.rows), (20, 5))
            self.assertEqual(b"\xff" in session.output, echo, "echo=%s" % echo)


if __name__ == "__main__":
    unittest.main(verbosity=2)
