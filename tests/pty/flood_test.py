"""10,000 keys typed ahead into the real binary: every one is handled, in
order, and memory does not grow with them."""

import random
import re
import signal
import time
import unittest

import ptyrun
import support
from support import MAIN_SHOWN, SLOW, cfg, sample_items

# Growth of the peak resident set that a flood may cause (the typed text
# itself is 10 kB), and the peak the program keeps under in all (not in a
# sanitizer build, whose shadow memory alone is several times that). The
# peak is counted without the resident pages of shared libraries, which every
# program on the machine shares: with the C++ runtime and curses as shared
# libraries (the Debian package) they are over a mebibyte more than with
# them linked in, for about the same memory of the program's own.
GROWTH_LIMIT_KB = 1024
PEAK_LIMIT_KB = 2 * 1024
SHARED_LIBRARY = re.compile(r"\.so(\.[0-9.]+)?$")


class Flood(support.Case):

    def setUp(self):
        super().setUp()
        self.scratch.standard()

    def peak(self, session):
        return session.proc_status("VmHWM")

    def shared_library_kb(self, session):
        """The resident pages of the shared libraries the program has mapped."""
        total, library = 0, False
        with open("/proc/%d/smaps" % session.pid) as smaps:
            for line in smaps:
                fields = line.split()
                if "-" in fields[0] and not fields[0].endswith(":"):
                    library = len(fields) >= 6 and bool(SHARED_LIBRARY.search(fields[5]))
                elif fields[0] == "Rss:" and library:
                    total += int(fields[1])
        return total

    def check_growth(self, name, before, after, libraries):
        print("%s: VmHWM %d kB before, %d kB after (%+d kB), %d kB of it shared libraries" %
              (name, before, after, after - before, libraries))
        self.assertLess(after - before, GROWTH_LIMIT_KB * SLOW, "memory grew with the typed-ahead keys")
        if support.SANITIZED:
            print("  sanitizer build: the %d kB peak limit is checked in the normal build only" % PEAK_LIMIT_KB)
        else:
            self.assertLess(after - libraries, PEAK_LIMIT_KB, "the peak resident set after the flood, less libraries")

    def test_text_typed_ahead_into_the_title_box_editor(self):
        rng = random.Random(11)
        alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ,.-"
        text = "".join(rng.choice(alphabet) for _ in range(10_000))
        session = self.run_session()
        self.wait_main(session)
        session.keys(ptyrun.alt("e"), b"e")
        session.wait_for("Enter Password", 5 * SLOW)
        session.send(b"secret\r")
        session.wait_for("Titlebox Editor", 5 * SLOW)
        session.settle()
        before = self.peak(session)
        # The text, then Enter through the four other fields: the last one saves.
        session.send(text.encode("ascii") + b"\r" * 5, timeout=60 * SLOW)
        session.wait_for(MAIN_SHOWN, 60 * SLOW)
        session.settle()
        after, libraries = self.peak(session), self.shared_library_kb(session)
        self.exit_by_f3(session)
        lines = self.scratch.read("menu.cfg").split(b"\r\n")
        self.assertEqual(len(lines[0]), len(text) + 2, "keys were lost or added")
        self.assertEqual(lines[0], b'"' + text.encode("ascii") + b'"', "the saved title line is not the text typed")
        self.assertEqual(self.scratch.read("menu.cfg"), cfg([text] + sample_items()[1:]))
        self.check_growth("10,000 characters typed ahead", before, after, libraries)

    def test_arrow_keys_typed_ahead_in_the_list(self):
        session = self.run_session()
        self.wait_main(session)
        session.settle()
        before = self.peak(session)
        # The highlight stops at row 9; three Up bring it to row 6, menu 7.
        session.send(ptyrun.DOWN * 5000 + ptyrun.UP * 3, timeout=60 * SLOW)
        menu7 = sample_items()[support.menu_name_index(7)]
        label10 = lambda screen: screen.lines()[5][35:77].strip()  # noqa: E731
        session.wait_for(lambda screen: label10(screen) == menu7, 30 * SLOW, "Label10 to show " + menu7)
        session.settle()
        self.assertEqual(label10(session.screen), menu7)
        after, libraries = self.peak(session), self.shared_library_kb(session)
        session.keys(ptyrun.ENTER)  # opens menu 7, so the highlight was really on row 6
        session.wait_for(menu7 + " Menu", 5 * SLOW)
        session.keys(ptyrun.ESCAPE)
        session.wait_for(" M A I N  M E N U", 5 * SLOW)
        self.exit_by_f3(session)
        self.check_growth("5,003 arrow keys typed ahead", before, after, libraries)


# Keys for the random walk: everything the toolkit handles, the password
# (so the editors open), characters outside code page 850, broken UTF-8,
# NUL, a mouse click.
WALK_KEYS = ([ptyrun.UP, ptyrun.DOWN, ptyrun.LEFT, ptyrun.RIGHT, ptyrun.TAB, b"\x1b[Z", ptyrun.ENTER, ptyrun.ESCAPE,
              b" ", b"\x1b[H", b"\x1b[F", b"\x1b[5~", b"\x1b[6~", b"\x7f", b"\x1b[3~", b"\x1b[2~", ptyrun.F10,
              ptyrun.F4, b"secret\r", "é".encode(), "€".encode(), "😀".encode(), b"\xff", b"\x00",
              b"\x1b[<0;40;12M\x1b[<0;40;12m"]
             + [ptyrun.alt(c) for c in "edpxacfs"] + [bytes([c]) for c in b"abcxyz019\"',"])


class RandomWalk(support.Case):

    def test_random_keys_and_resizes_never_break_it(self):
        # Runs end by a launch or Exit (status 0); one still running at the
        # end of its keys must end by SIGTERM. Programs the walk starts
        # (shell, format) are /bin/true. The terminal does not echo, so keys
        # typed while such a program has it never show: all the screen gets
        # is the program's own output.
        ends = {}
        for seed in (1, 2, 3):
            rng = random.Random(seed)
            typed = 0
            while typed < 2000:
                self.scratch.standard()
                session = self.run_session(env={"COMSPEC": "/bin/true", "SHELL": "/bin/true"}, echo=False)
                self.wait_main(session)
                while typed < 2000 and session.poll() is None:
                    key = rng.choice(WALK_KEYS)
                    if rng.random() < 0.01:
                        session.resize(rng.randint(10, 140), rng.randint(4, 50))
                    try:
                        session.send(key, timeout=10 * SLOW)
                    except ptyrun.HarnessError:
                        if session.poll() is None:
                            raise
                    typed += 1
                    if key.startswith(b"\x1b") and len(key) <= 2:
                        time.sleep(0.03)  # a lone Escape, an Alt chord: let it be seen as such
                time.sleep(0.2)
                result = session.poll()
                if result is None:
                    session.kill(signal.SIGTERM)
                    result = session.wait(10 * SLOW)
                    self.assertEqual(result.signal, signal.SIGTERM, session.describe())
                else:
                    self.assertEqual((result.status, result.signal), (0, None), session.describe())
                ends[repr(result)] = ends.get(repr(result), 0) + 1
                self.assert_no_sanitizer_report(session)
                self.assertEqual(bytes(session.stderr), b"", session.describe())
                # Keys typed after the end are the terminal's echo, not the program's output.
                screen = session.screen
                end = screen.left_alternate_at
                self.assertIsNotNone(end, "the alternate screen was never left\n" + session.describe())
                self.assertEqual([f for f in screen.foreign if f[0] < end], [], session.describe())
                self.assertIsNone(session.emulator_error)
        print("random walk of 3 x 2000 keys: " + ", ".join("%d %s" % (n, r) for r, n in sorted(ends.items())))


if __name__ == "__main__":
    unittest.main(verbosity=2)
