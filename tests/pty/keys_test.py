"""Keys and clicks as terminals send them, on the real binary: Alt+letter as
the 8-bit character of xterm's default, in UTF-8 and in a Latin-1 locale; a
double and a triple click in one read; and the still clock, which writes
nothing while no key comes."""

import datetime
import re
import time
import unittest

import ptyrun
import support
from support import SLOW
from terminals_test import latin1_locale

# Where the menu names' rows of the main screen start on 80x24 (the form sits
# at column 0, row 0): the list's first row.
LIST_LEFT, LIST_TOP = 35, 8


def presses(place, count):
    """count presses and releases of the left button on a cell (column and
    row from 0), as xterm reports them (SGR, counting from 1), in one write."""
    x, y = place[0] + 1, place[1] + 1
    return (b"\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (x, y, x, y)) * count


def shown_time(screen):
    """The time the clock shows (h:mm:ss AM/PM), or None."""
    found = re.search(r"\b(\d{1,2}:\d{2}:\d{2} [AP]M)\b", screen.text())
    return datetime.datetime.strptime(found.group(1), "%I:%M:%S %p").time() if found else None


def seconds_apart(shown, now):
    """How far a shown time of day is from now, across midnight too."""
    a = shown.hour * 3600 + shown.minute * 60 + shown.second
    b = now.hour * 3600 + now.minute * 60 + now.second
    return min(abs(a - b), 86400 - abs(a - b))


class Keys(support.Case):

    def setUp(self):
        super().setUp()
        self.scratch.standard()

    def test_eight_bit_alt_letters_open_the_menus(self):
        # xterm's default (eightBitInput) sends Alt-P as "ð": UTF-8 c3 b0, or
        # the byte f0 in a Latin-1 locale.
        latin1 = latin1_locale(self)
        for name, locale, env, encoding, alt_p in (("UTF-8", "C.UTF-8", {}, "utf-8", b"\xc3\xb0"),
                                                   ("Latin-1", latin1[0], latin1[1], "latin-1", b"\xf0")):
            with self.subTest(locale=name):
                session = self.run_session(locale=locale, env=env, encoding=encoding)
                self.wait_main(session)
                session.keys(alt_p)
                session.wait_for("Change Password", 5 * SLOW, "the Password menu open")
                session.keys(ptyrun.ENTER)
                session.wait_for("Re-Enter New:", 5 * SLOW)
                # In the password field it is a character like any other.
                session.keys(alt_p)
                session.wait_for(lambda screen: screen.shows("│*"), 5 * SLOW, "one star in Old Password")
                self.assertFalse(session.screen.shows("Change Password"), "a menu opened over the field")
                session.keys(ptyrun.ESCAPE)
                session.wait_for(lambda screen: not screen.shows("Re-Enter New:"), 5 * SLOW, "the screen closed")
                self.exit_by_f3(session)

    def test_a_double_or_triple_click_in_one_read_is_that_many_clicks(self):
        session = self.run_session()
        self.wait_main(session)
        session.settle()
        for row, count in ((3, 2), (6, 3)):
            with self.subTest(clicks=count):
                session.send(presses((LIST_LEFT, LIST_TOP + row), count))
                # The cursor rests on the highlighted row.
                session.wait_for(lambda screen: screen.y == LIST_TOP + row, 5 * SLOW,
                                 "row %d highlighted after %d clicks" % (row, count))
        self.exit_by_f3(session)

    def test_the_still_clock_writes_nothing_until_a_key_comes(self):
        session = self.run_session(argv_suffix=["--still-clock"])
        self.wait_main(session)
        session.settle()
        before = len(session.output)
        time.sleep(10)
        self.assertEqual(bytes(session.output[before:]), b"", "output in 10 idle seconds")
        session.keys(ptyrun.DOWN)
        session.wait_for(lambda screen: screen.y == LIST_TOP + 1, 5 * SLOW, "the second row highlighted")
        session.settle()
        shown = shown_time(session.screen)
        self.assertIsNotNone(shown, session.screen.text())
        self.assertLessEqual(seconds_apart(shown, datetime.datetime.now().time()), 2 * SLOW,
                             "the time after the key is not current: " + session.screen.text())
        self.exit_by_f3(session)


if __name__ == "__main__":
    unittest.main(verbosity=2)
