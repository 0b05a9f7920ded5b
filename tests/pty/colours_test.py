"""Colours as the user's terminal shows them, on a table of terminal types:
the first frame, a frame after clock ticks, an open menu and a drop-down each
look the same, cell for cell (background, foreground, attributes), as a
forced repaint of the same state; and the main screen's first frame has the
golden colours."""

import os
import subprocess
import time
import unittest

import ptyrun
import support
from ptyrun import BOLD, REVERSE, UNDERLINE

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")
COLS, ROWS = 80, 25

# The terminal's colour numbers (SGR 30-37) to the text-mode palette's.
PALETTE = [0, 4, 2, 6, 1, 5, 3, 7]

# xterm, colouring through setf and setb only: their colour numbers run blue
# first, so curses has to translate; this one maps them back to SGR.
BGR_TO_ANSI = "%?%p1%{1}%=%t4%e%p1%{3}%=%t6%e%p1%{4}%=%t1%e%p1%{6}%=%t3%e%p1%d%;"
SETF_ENTRY = (
    "zmenu-setf|xterm colouring through setf and setb,\n"
    "\tcolors#8, pairs#64,\n"
    "\tsetf=\\E[3" + BGR_TO_ANSI + "m, setb=\\E[4" + BGR_TO_ANSI + "m,\n"
    "\tsetaf@, setab@, use=xterm,\n"
)

COLOUR_TERMS = ("xterm-256color", "tmux-256color", "screen", "linux", "ansi", "zmenu-setf")
MONO_TERMS = ("vt100", "xterm-mono")


def terms():
    """The terminal types to run: the one COLOURS_TERM names (ctest runs a
    test per type, from these tables), else every one."""
    chosen = os.environ.get("COLOURS_TERM")
    if not chosen:
        return COLOUR_TERMS + MONO_TERMS
    if chosen not in COLOUR_TERMS + MONO_TERMS:
        raise ValueError("COLOURS_TERM=%s is in neither table" % chosen)
    return (chosen,)


def palette(number):
    if number is None:
        return "d"
    return "%x" % (PALETTE[number & 7] + (8 if 8 <= number < 16 else 0))


def backgrounds(looks):
    """One hex digit per cell, as the goldens hold them; d for the terminal's own."""
    return ["".join(palette(back) for _, back, _ in row) for row in looks]


def foregrounds(looks):
    """The same for the foreground; bold makes a dim colour bright, as on an 8-colour terminal."""
    def fore(number, attrs):
        if number is not None and number < 8 and attrs & BOLD:
            number += 8
        return palette(number)
    return ["".join(fore(f, a) for f, _, a in row) for row in looks]


def seen(cell):
    fore, back, attrs = ptyrun.look_of(cell)
    if cell == " " and not attrs & (REVERSE | UNDERLINE):
        return None, back, 0
    return fore, back, attrs


def golden(name):
    with open(os.path.join(GOLDEN, name)) as f:
        return f.read().splitlines()


def differences(seen, repainted):
    """The cells whose looks differ, as (column, row, seen, repainted), the first few."""
    found = []
    for y, (a, b) in enumerate(zip(seen, repainted)):
        for x, (p, q) in enumerate(zip(a, b)):
            if p != q:
                found.append((x, y, p, q))
    return found[:8]


class Colours(support.Case):

    @classmethod
    def setUpClass(cls):
        support.require_tool("tic")
        support.require_tool("infocmp")
        cls.terminfo = support.Scratch()
        source = cls.terminfo.write("setf.src", SETF_ENTRY.encode())
        subprocess.run(["tic", "-x", "-o", cls.terminfo.file("db"), source], check=True, capture_output=True)
        entry = subprocess.run(["infocmp", "-A", cls.terminfo.file("db"), "-1", "zmenu-setf"],
                               check=True, capture_output=True, text=True).stdout
        assert "setf=" in entry and "setaf=" not in entry, entry

    @classmethod
    def tearDownClass(cls):
        cls.terminfo.remove()

    def setUp(self):
        super().setUp()
        self.scratch.standard()

    def start(self, term):
        session = self.run_session(cols=COLS, rows=ROWS, term=term,
                                   env={"TERMINFO": self.terminfo.file("db"), "NO_COLOR": None})
        description = subprocess.run(["infocmp", "-1", term], capture_output=True, text=True, check=True,
                                     env=dict(os.environ, TERMINFO=self.terminfo.file("db"))).stdout
        session.screen.back_color_erase = "\tbce," in description
        return session

    def looks(self, session):
        """What the user sees of each cell: the foreground of a blank does not show."""
        session.settle(0.3)
        with session._cond:
            grid = session.screen.grid
            return [[seen(cell) for cell in row] for row in grid]

    def repainted(self, session):
        """The looks after curses has drawn every cell again: a resize and
        back, at which the form keeps its place."""
        session.resize(COLS + 1, ROWS)
        session.settle(0.3)
        session.resize(COLS, ROWS)
        return self.looks(session)

    def assert_as_repainted(self, term, what, seen, repainted):
        self.assertEqual(differences(seen, repainted), [],
                         "TERM=%s: %s differs from a repaint of it (column, row, seen, repainted)" % (term, what))

    def test_every_frame_looks_as_its_repaint_on_every_terminal_type(self):
        for term in terms():
            with self.subTest(term=term):
                session = self.start(term)
                self.wait_main(session)
                first = self.looks(session)
                time.sleep(2.2)  # two ticks of the clock
                ticked = self.looks(session)
                painted = self.repainted(session)
                self.assert_as_repainted(term, "the first frame", first, painted)
                self.assert_as_repainted(term, "the frame after clock ticks", ticked, painted)
                if term in COLOUR_TERMS:
                    # At 8 colours too: the main screen has no bright background.
                    self.assertEqual(backgrounds(first), golden("main_top_level.colours"), term)
                    if term.endswith("256color"):
                        shown = foregrounds(first)
                        wanted = golden("main_top_level.fore")
                        blank = [[f == (None, None, 0) or f[0] is None for f in row] for row in first]
                        for y in range(ROWS):
                            for x in range(COLS):
                                if not blank[y][x]:
                                    self.assertEqual(shown[y][x], wanted[y][x], "%s: foreground at %d,%d" % (term, x, y))
                else:
                    self.assertEqual({look[:2] for row in first for look in row}, {(None, None)}, term)
                    self.assertTrue(any(a & REVERSE for row in first for _, _, a in row), term + ": no highlight")

                session.send(ptyrun.ENTER)  # opens the highlighted menu
                session.wait_for("text 6 Menu")
                opened = self.looks(session)
                self.assert_as_repainted(term, "an open menu", opened, self.repainted(session))
                session.send(ptyrun.ESCAPE)
                session.wait_for(lambda screen: not screen.shows("text 6 Menu"))

                session.send(ptyrun.F10)  # the menu bar's first drop-down
                session.wait_for(lambda screen: self.looks_differ(screen, painted), what="a drop-down")
                dropped = self.looks(session)
                self.assert_as_repainted(term, "a drop-down", dropped, self.repainted(session))
                session.send(ptyrun.ESCAPE)
                session.settle(0.2)
                session.send(ptyrun.F3)
                self.assertEqual(session.wait(10 * support.SLOW).status, 0, term)

    @staticmethod
    def looks_differ(screen, looks):
        return [[seen(cell) for cell in row] for row in screen.grid] != looks


if __name__ == "__main__":
    unittest.main()
