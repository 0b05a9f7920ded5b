"""The real binary on odd terminals: small and large sizes, resizes while a
menu or a message box is open, terminal types it cannot drive, locales that
are not UTF-8."""

import os
import random
import shutil
import subprocess
import tempfile
import time
import unittest

import ptyrun
import support
from support import MAIN_SHOWN, SLOW, cfg, sample_items

FORM_WIDTH, FORM_HEIGHT = 80, 23
CLOCK_ROWS = (2, 3)  # form rows of the time and the date, which change


def origin(cols, rows):
    """Where a centred form's corner lands: integer division toward zero."""
    return int((cols - FORM_WIDTH) / 2), int((rows - FORM_HEIGHT) / 2)


def placed(form_rows, cols, rows, masked=CLOCK_ROWS):
    """The screen of a cols x rows terminal showing form_rows (the form
    drawn whole) centred on a blank desktop; clock rows blanked out."""
    left, top = origin(cols, rows)
    screen = [[" "] * cols for _ in range(rows)]
    for fy, line in enumerate(form_rows):
        for fx, ch in enumerate(line):
            x, y = left + fx, top + fy
            if 0 <= x < cols and 0 <= y < rows:
                screen[y][x] = "~" if fy in masked else ch
    return ["".join(row) for row in screen]


def notice(cols, rows, needed="80x23"):
    """The screen of a terminal too small for the forms: one centred line,
    the longest of its forms that fits, naming the size there is and the
    size needed."""
    there = "%dx%d" % (cols, rows)
    for line in ("The terminal is %s, too small: zmenu needs %s" % (there, needed),
                 "%s, needs %s" % (there, needed), "needs %s" % needed):
        if len(line) <= cols:
            break
    line = line[:cols]
    screen = [" " * cols for _ in range(rows)]
    left = max(0, (cols - len(line)) // 2)
    screen[rows // 2] = (" " * left + line).ljust(cols)
    return screen


def masked_lines(screen, cols, rows):
    """The screen's rows with the form's clock rows blanked out as placed() does."""
    left, top = origin(cols, rows)
    lines = screen.lines()
    out = []
    for y, line in enumerate(lines):
        fy = y - top
        if fy in CLOCK_ROWS:
            line = "".join("~" if 0 <= x - left < FORM_WIDTH else ch for x, ch in enumerate(line))
        out.append(line)
    return out


class Terminals(support.Case):

    def setUp(self):
        super().setUp()
        self.scratch.standard()

    def start(self, **options):
        session = self.run_session(**options)
        return session

    def reference_forms(self, *steps):
        """The form as drawn whole on 80x24 (where it sits at column 0, row
        0) at the start and after each step (a tuple of keys)."""
        session = self.start(cols=80, rows=24)
        self.wait_main(session)
        forms = []
        for keys in ((),) + steps:
            for key in keys:
                session.keys(key)
            session.settle()
            forms.append(session.screen.lines()[:FORM_HEIGHT])
        session.keys(ptyrun.ESCAPE)
        self.exit_by_f3(session)
        return forms

    def wait_screen(self, session, expected, cols, rows, what):
        try:
            session.wait_for(lambda screen: masked_lines(screen, cols, rows) == expected, 5 * SLOW, what)
        except ptyrun.HarnessError as error:
            self.fail("%s\n--- expected ---\n%s" % (error, "\n".join(expected)))

    def wait_notice(self, session, cols, rows, needed="80x23"):
        expected = notice(cols, rows, needed)
        try:
            session.wait_for(lambda screen: screen.lines() == expected, 5 * SLOW,
                             "the too-small notice at %dx%d" % (cols, rows))
        except ptyrun.HarnessError as error:
            self.fail("%s\n--- expected ---\n%s" % (error, "\n".join(expected)))

    def test_sizes_that_hold_the_form_centre_it_and_grow_back(self):
        form, opened, returned = self.reference_forms((ptyrun.DOWN, ptyrun.DOWN, ptyrun.ENTER), (ptyrun.ESCAPE,))
        self.assertIn("text 68 Menu", opened[0])
        self.assertIn(" M A I N  M E N U ", returned[0])
        for cols, rows in ((80, 24), (80, 23), (132, 43)):
            with self.subTest(size="%dx%d" % (cols, rows)):
                session = self.start(cols=cols, rows=rows)
                self.wait_screen(session, placed(form, cols, rows), cols, rows,
                                 "the form centred at %dx%d" % (cols, rows))
                session.keys(ptyrun.DOWN, ptyrun.DOWN, ptyrun.ENTER)
                session.resize(80, 24)
                self.wait_screen(session, placed(opened, 80, 24), 80, 24, "menu 3 open, seen after growing to 80x24")
                session.resize(cols, rows)
                self.wait_screen(session, placed(opened, cols, rows), cols, rows, "back at %dx%d" % (cols, rows))
                session.keys(ptyrun.ESCAPE)
                session.resize(132, 43)
                self.wait_screen(session, placed(returned, 132, 43), 132, 43, "the top level, re-centred on 132x43")
                session.resize(cols, rows)
                session.settle(0.2)
                self.exit_by_f3(session)

    def test_sizes_too_small_say_so_take_only_f3_and_grow_back(self):
        (form,) = self.reference_forms()
        for cols, rows in ((80, 22), (79, 24), (40, 12), (20, 5)):
            with self.subTest(size="%dx%d" % (cols, rows)):
                session = self.start(cols=cols, rows=rows)
                self.wait_notice(session, cols, rows)
                # Keys typed at a screen that cannot be seen do nothing.
                session.keys(ptyrun.DOWN, ptyrun.DOWN, ptyrun.ENTER)
                session.settle(0.2)
                self.wait_notice(session, cols, rows)
                session.resize(80, 24)
                self.wait_screen(session, placed(form, 80, 24), 80, 24,
                                 "the top level as it was, after growing from %dx%d" % (cols, rows))
                session.resize(cols, rows)
                self.wait_notice(session, cols, rows)
                self.exit_by_f3(session)

    def test_tiny_terminals_and_a_storm_of_resizes(self):
        (form,) = self.reference_forms()
        for cols, rows in ((1, 1), (3, 1), (10, 3)):
            with self.subTest(size="%dx%d" % (cols, rows)):
                session = self.start(cols=cols, rows=rows)
                session.settle(0.3)
                session.keys(ptyrun.DOWN, ptyrun.UP, ptyrun.alt("x"), ptyrun.ESCAPE)
                session.resize(80, 24)
                self.wait_screen(session, placed(form, 80, 24), 80, 24, "the whole form after growing from %dx%d"
                                 % (cols, rows))
                session.resize(cols, rows)
                session.settle(0.2)
                self.exit_by_f3(session)
        session = self.start(cols=80, rows=24)
        self.wait_main(session)
        rng = random.Random(5)
        for _ in range(300):
            session.resize(rng.randint(1, 200), rng.randint(1, 80))
            time.sleep(0.002)
        session.resize(80, 24)
        self.wait_screen(session, placed(form, 80, 24), 80, 24, "the form drawn whole after 300 resizes")
        self.exit_by_f3(session)

    def test_enormous_terminals(self):
        # Refused at the start with a clear message, whether the kernel or LINES claims the size.
        for cols, rows, env in ((5000, 5000, None), (80, 40000, None), (65535, 1, None),
                                (80, 24, {"LINES": "40000"})):
            with self.subTest(start="%dx%d %s" % (cols, rows, env or "")):
                session = self.start(claimed_size=(cols, rows), env=env)
                self.assert_ended(session, status=255)
                claimed = (cols, 40000) if env else (cols, rows)
                message = bytes(session.stderr).decode("utf-8", "replace")
                self.assertIn("The terminal is too large: %d x %d cells" % claimed, message)
                self.assertNotIn("cannot be used", message)
                self.assertEqual(bytes(session.output), b"", "a refused start wrote to the terminal")
        # Grown to them while it runs, it draws within its bound: alive, and small.
        (form,) = self.reference_forms()
        session = self.start(cols=80, rows=24)
        self.wait_main(session)
        session.settle()
        before = session.proc_status("VmHWM")
        for cols, rows in ((5000, 5000), (80, 40000), (65535, 1), (32768, 32768)):
            session.claim_size(cols, rows)
            session.settle(0.3, timeout=30 * SLOW)
            self.assertIsNone(session.poll(), "ended on a resize to %dx%d\n%s" % (cols, rows, session.describe()))
        grown = session.proc_status("VmHWM") - before
        print("enormous resizes: VmHWM grew by %d kB" % grown)
        self.assertLess(grown, 160 * 1024 * SLOW, "memory taken for an enormous terminal")
        session.resize(80, 24)
        self.wait_screen(session, placed(form, 80, 24), 80, 24, "the whole form back at 80x24")
        self.exit_by_f3(session)

    def test_resize_while_a_menu_is_open(self):
        session = self.start(cols=80, rows=24)
        self.wait_main(session)
        session.keys(ptyrun.alt("x"))
        session.wait_for("About Menu Program")
        session.settle()
        before = masked_lines(session.screen, 80, 24)
        x, y = session.screen.find("About Menu Program")
        session.resize(100, 30)
        session.wait_for(lambda screen: screen.find("About Menu Program") == (x + 10, y + 3), 5 * SLOW,
                         "the open menu moved with the re-centred form")
        session.resize(20, 5)
        session.settle(0.2)
        session.resize(80, 24)
        self.wait_screen(session, before, 80, 24, "the same screen, menu open, after shrinking and growing")
        session.keys(ptyrun.ESCAPE)
        session.wait_for(lambda screen: not screen.shows("About Menu Program"), 5 * SLOW, "the menu closed")
        self.exit_by_f3(session)

    def test_resize_while_a_message_box_is_open(self):
        session = self.start(cols=80, rows=24)
        self.wait_main(session)
        session.keys(ptyrun.alt("e"), ptyrun.ENTER)
        session.wait_for("Enter Password")
        session.keys(b"x", ptyrun.ENTER)
        message = "* is not the correct password"
        session.wait_for(message)
        session.settle()
        before = masked_lines(session.screen, 80, 24)
        for cols, rows in ((100, 30), (132, 43)):
            session.resize(cols, rows)
            session.wait_for(lambda screen: box_is_centred(screen, message), 5 * SLOW,
                             "the message box centred on %dx%d" % (cols, rows))
        # The editor under the box is what must fit; Enter cannot dismiss a box that is not seen.
        session.resize(33, 7)
        self.wait_notice(session, 33, 7, needed="79x19")
        session.keys(ptyrun.ENTER)
        session.settle(0.2)
        session.resize(80, 24)
        self.wait_screen(session, before, 80, 24, "the same message box after shrinking and growing")
        session.keys(ptyrun.ENTER)
        session.wait_for(MAIN_SHOWN)
        self.exit_by_f3(session)

    def test_terminal_types_it_cannot_drive(self):
        # A clear report and status 255; nothing at all reaches the terminal before it.
        for term, why in (("dumb", "Terminal type 'dumb' cannot be used"),
                          ("no-such-terminal", "Terminal type 'no-such-terminal' cannot be used: it is not known"),
                          ("", "TERM is not set"),
                          (None, "TERM is not set")):
            with self.subTest(term=term):
                session = self.start(term=term, stderr="pty")
                result = session.wait(10 * SLOW)
                self.assertEqual((result.status, result.signal), (255, None), session.describe())
                output = bytes(session.output).decode("utf-8", "replace")
                self.assertTrue(output.startswith("zmenu: "), "something came before the report: %r" % output)
                self.assertIn(why, output)
                self.assertIn("TERM=", output, "the report says how to set TERM")
                self.assertNotIn("\x1b", output, "the terminal was sent an escape sequence")
                self.assertEqual(session.final_modes, session.initial_modes, "the terminal modes were changed")
                self.assert_no_sanitizer_report(session)

    def test_locales_without_utf8(self):
        texts = {0: b"\x1b]0;PWNED\x07", 1: b"\x9b2J", support.menu_name_index(1): b"Caf\x82"}
        items = [t.encode() for t in sample_items()]
        for index, text in texts.items():
            items[index] = text
        self.scratch.write("menu.cfg", cfg(items))
        cases = [("LANG=C", "C", {"LC_ALL": None}, "ascii"),
                 ("LC_ALL=C over LANG=C.UTF-8", "C", {"LANG": "C.UTF-8"}, "ascii"),
                 ("LANG=POSIX", "POSIX", {"LC_ALL": None}, "ascii")]
        latin1 = latin1_locale(self)
        cases.append(("Latin-1: " + latin1[0], latin1[0], latin1[1], "latin-1"))
        for name, locale, env, encoding in cases:
            with self.subTest(locale=name):
                session = self.start(locale=locale, env=env, encoding=encoding)
                self.wait_main(session)
                session.settle()
                screen = session.screen
                # Lines and corners in the terminal's line-drawing set (the
                # emulator shows it as Unicode), double lines drawn single.
                self.assertEqual(screen.lines()[0][0], "┌", screen.text())
                self.assertIn("│  ┌──────────────────────────┐   ┌─────", screen.text())
                self.assertNotIn(b"\xe2", bytes(session.output), "a UTF-8 sequence in a locale without UTF-8")
                if encoding == "latin-1":
                    self.assertTrue(screen.shows("Café"), screen.text())
                else:
                    # An ASCII locale shows the letter without its accent.
                    self.assertTrue(screen.shows("Cafe"), screen.text())
                self.assertTrue(screen.shows("]0;PWNED"), screen.text())
                self.exit_by_f3(session)
                self.assertEqual(screen.bells, 0)
                self.assertNotIn(b"\x1b]0;PWNED", bytes(session.output))


def box_is_centred(screen, message):
    """True when the box around message has as much room left as right and
    above as below (within one cell)."""
    found = screen.find(message)
    if found is None:
        return False
    x, y = found
    lines = screen.lines()
    left = lines[y - 1].rfind("┌", 0, x) if y > 0 else -1
    right = lines[y - 1].find("┐", x) if y > 0 else -1
    if left < 0 or right < 0:
        return False
    top = y - 1
    bottom = next((r for r in range(y, len(lines)) if lines[r][left] == "└"), None)
    if bottom is None:
        return False
    return (abs(left - (screen.cols - 1 - right)) <= 1 and abs(top - (screen.rows - 1 - bottom)) <= 1)


def latin1_locale(case):
    """(name, extra environment) of a Latin-1 locale: an installed one, or
    one built for the test with localedef."""
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    for name in listed:
        if name.lower().replace("-", "").endswith(("iso88591", "latin1")):
            return name, {}
    localedef = support.require_tool("localedef")
    where = tempfile.mkdtemp(prefix="zmenu-locale-")
    case.addCleanup(shutil.rmtree, where, True)
    os.chmod(where, 0o755)
    built = subprocess.run([localedef, "-i", "en_US", "-f", "ISO-8859-1", os.path.join(where, "en_US.ISO-8859-1")],
                           capture_output=True, text=True)
    if not os.path.isdir(os.path.join(where, "en_US.ISO-8859-1")):
        support.fail_setup("no Latin-1 locale is installed and localedef could not build one: " + built.stderr)
    print("Latin-1 locale: none installed, built en_US.ISO-8859-1 with localedef")
    return "en_US.ISO-8859-1", {"LOCPATH": where}


if __name__ == "__main__":
    unittest.main(verbosity=2)
