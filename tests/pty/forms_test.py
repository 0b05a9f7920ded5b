"""The password change and format screens on the real binary: a screen left
covered opens afresh when it is chosen again and keeps no typed password,
and a password no record can hold is refused with a message."""

import unittest

import ptyrun
import support
from support import SLOW

# A cell of the main screen that neither screen covers.
BESIDE = (70, 18)


def click(place):
    """A press and a release of the left button on a cell (column and row from
    0), as xterm reports them (SGR, counting from 1)."""
    x, y = place[0] + 1, place[1] + 1
    return [b"\x1b[<0;%d;%dM" % (x, y), b"\x1b[<0;%d;%dm" % (x, y)]


def password_fields(screen):
    """(column of the first cell, row) of Text1, Text2 and Text3: each field's
    text row is its label's row, 16 cells right of where the label starts."""
    fields = []
    for label in ("Old Password:", "New Password:", "Re-Enter New:"):
        place = screen.find(label)
        if place is None:
            return None
        fields.append((place[0] + 16, place[1]))
    return fields


def field_text(screen, place, width=22):
    x, y = place
    return screen.lines()[y][x:x + width]


class Forms(support.Case):

    def setUp(self):
        super().setUp()
        self.scratch.standard()
        self.session = self.run_session()
        self.wait_main(self.session)

    def open_chpform(self):
        self.session.keys(ptyrun.alt("p"), b"c")
        self.session.wait_for("Re-Enter New:", 5 * SLOW)
        self.session.settle(0.2)
        return password_fields(self.session.screen)

    def assert_fresh_chpform(self, fields, when):
        def fresh(screen):
            empty = all(field_text(screen, place).strip() == "" for place in fields)
            return empty and (screen.x, screen.y) == fields[0]
        self.session.wait_for(fresh, 5 * SLOW, "three empty fields and the cursor in Text1 " + when)

    def test_a_covered_password_change_screen_keeps_no_password(self):
        fields = self.open_chpform()
        self.session.keys(b"secret", ptyrun.ENTER, b"new")
        self.session.wait_for(lambda screen: field_text(screen, fields[1]).startswith("***"), 5 * SLOW,
                              "the new password typed")
        self.session.keys(*click(BESIDE))
        self.session.wait_for(lambda screen: not screen.shows("Re-Enter New:"), 5 * SLOW, "the main screen in front")
        # Chosen again while covered, it opens afresh; Enter then only moves on.
        self.assert_fresh_chpform(self.open_chpform(), "when it is chosen again while covered")
        self.session.keys(ptyrun.ENTER, ptyrun.ENTER, ptyrun.ENTER)
        self.session.wait_for("│  is not the old password │", 5 * SLOW)  # nothing was typed
        self.session.keys(ptyrun.ENTER)
        self.session.wait_for(lambda screen: not screen.shows("Re-Enter New:"), 5 * SLOW, "the screen closed")
        self.assertEqual(self.scratch.read("menuio.dat"), b"secret\r\n")
        self.exit_by_f3(self.session)

    def test_a_covered_format_screen_opens_with_its_initial_values(self):
        self.session.keys(ptyrun.alt("d"), b"f")
        self.session.wait_for("Systems Disk:", 5 * SLOW)
        self.session.keys(b"q", ptyrun.TAB, b" ")
        self.session.wait_for("[X] Systems Disk:", 5 * SLOW)
        self.session.wait_for("│q │", 5 * SLOW)
        self.session.keys(*click(BESIDE))
        self.session.wait_for(lambda screen: not screen.shows("Systems Disk:"), 5 * SLOW, "the main screen in front")
        self.session.keys(ptyrun.alt("d"), b"f")

        def initial(screen):
            drive = screen.find("│A │")
            # The cursor stands after the selected A.
            return screen.shows("[ ] Systems Disk:") and drive is not None and (screen.x, screen.y) == (
                drive[0] + 2, drive[1])
        self.session.wait_for(initial, 5 * SLOW, "the drive field with A selected and the box clear")
        self.session.keys(ptyrun.TAB, ptyrun.TAB, ptyrun.TAB, b" ")  # Cancel
        self.session.wait_for(lambda screen: not screen.shows("Systems Disk:"), 5 * SLOW, "the screen closed")
        self.exit_by_f3(self.session)

    def test_a_new_password_no_record_can_hold_is_refused(self):
        self.open_chpform()
        self.session.keys(b"secret", ptyrun.ENTER)
        self.session.send(b"n" * 512 + ptyrun.ENTER + b"n" * 512)
        self.session.keys(ptyrun.ENTER)
        self.session.wait_for("Password too long.", 5 * SLOW)
        self.session.keys(ptyrun.ENTER)
        self.session.wait_for(lambda screen: not screen.shows("Re-Enter New:"), 5 * SLOW, "the screen closed")
        self.assertEqual(self.scratch.read("menuio.dat"), b"secret\r\n", "the password file changed")
        self.assert_fresh_chpform(self.open_chpform(), "after the refusal")
        self.session.keys(ptyrun.ESCAPE)
        self.exit_by_f3(self.session)


if __name__ == "__main__":
    unittest.main(verbosity=2)
