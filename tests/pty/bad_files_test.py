"""The real binary against every kind of bad menu.cfg and menuio.dat: each
run ends in a correct start (the main screen shows, F3 ends it with status
0) or in the fatal report (status 255, the right message on standard
error); never a signal, a hang, a sanitizer report, or a byte from a file
sent to the terminal as a control sequence."""

import os
import random
import time
import unittest

import ptyrun
import support
from support import MAIN_SHOWN, SLOW, cfg, sample_items

MB = 1 << 20


def junk(size, seed, without=b""):
    data = random.Random(seed).randbytes(size)
    for byte in without:
        data = data.replace(bytes([byte]), b"x")
    return data


def items_with(changes):
    """The sample items with some replaced: {index: bytes}."""
    items = [t.encode() for t in sample_items()]
    for index, text in changes.items():
        items[index] = text
    return items


def cfg_head_then(tail):
    return cfg(sample_items()) + tail


def big_tail(size=100 * MB):
    block = junk(MB, 7)
    return block * (size // MB)


# How a table row's file is made: bytes, or a callable taking the path.
def directory(path):
    os.mkdir(path)


def fifo(path):
    os.mkfifo(path)  # no writer ever opens it


def endless_zeros(path):
    os.symlink("/dev/zero", path)


def unreadable(data):
    def make(path):
        with open(path, "wb") as out:
            out.write(data)
        os.chmod(path, 0)
    make.needs_unprivileged = True
    return make


START = "start"
ANY = "start or a fatal report"


def fatal(message):
    return ("fatal", message)


# (case, file, contents, outcome). The other file is the standard one.
MENU_CASES = [
    ("missing", "menu.cfg", None, fatal("File not found")),
    ("empty", "menu.cfg", b"", fatal("Input past end of file")),
    ("314 items", "menu.cfg", cfg(sample_items()[:314]), fatal("Input past end of file")),
    ("315 items, last line without CR LF", "menu.cfg", cfg(sample_items())[:-2], START),
    ("316 items", "menu.cfg", cfg(sample_items() + ["extra"]), START),
    ("a directory", "menu.cfg", directory, fatal("Path/File access error")),
    ("unreadable", "menu.cfg", unreadable(cfg(sample_items())), fatal("Permission denied")),
    ("64 KiB of random bytes", "menu.cfg", junk(64 * 1024, 1), ANY),
    ("64 KiB of random bytes without Ctrl-Z", "menu.cfg", junk(64 * 1024, 2, without=b"\x1a"), ANY),
    ("1 KiB of random bytes without Ctrl-Z", "menu.cfg", junk(1024, 3, without=b"\x1a"), ANY),
    ("only NUL bytes", "menu.cfg", b"\0" * 4096, fatal("Input past end of file")),
    ("LF-only line ends", "menu.cfg", cfg(sample_items()).replace(b"\r\n", b"\n"),
     fatal("Input past end of file")),
    ("Ctrl-Z after item 100", "menu.cfg", cfg(sample_items()[:100]) + b"\x1a" + cfg(sample_items()[100:]),
     fatal("Input past end of file")),
    ("Ctrl-Z after item 315, then junk", "menu.cfg", cfg_head_then(b"\x1a" + junk(4096, 4)), START),
    ("unterminated quote at item 200", "menu.cfg",
     cfg(sample_items()[:199]) + b'"never closed\r\n' + cfg(sample_items()[200:]).replace(b'"', b""),
     fatal("Input past end of file")),
    ("unterminated quote in item 315", "menu.cfg", cfg(sample_items())[:-3] + b"\r\n", START),
    ("a 1 MiB menu name", "menu.cfg", cfg(items_with({support.menu_name_index(1): b"N" * MB})), START),
    ("bare lines with commas and blanks", "menu.cfg",
     b"".join(b"  bare %d , more\r\n" % n for n in range(1, 316)), START),
    ("a named pipe nobody writes to", "menu.cfg", fifo, fatal("Path/File access error")),
    ("a link to /dev/zero", "menu.cfg", endless_zeros, fatal("Path/File access error")),
]

PASSWORD_CASES = [
    ("missing", "menuio.dat", None, fatal("File not found")),
    ("empty", "menuio.dat", b"", fatal("Input past end of file")),
    ("only blanks", "menuio.dat", b"     ", fatal("Input past end of file")),
    ("a blank line", "menuio.dat", b"   \r\n", START),
    ("a directory", "menuio.dat", directory, fatal("Path/File access error")),
    ("unreadable", "menuio.dat", unreadable(b"secret\r\n"), fatal("Permission denied")),
    ("4 KiB of random bytes", "menuio.dat", junk(4096, 5), ANY),
    ("Ctrl-Z first", "menuio.dat", b"\x1asecret\r\n", fatal("Input past end of file")),
    ("NUL and control bytes", "menuio.dat", bytes(range(0, 26)) + b"\r\n", START),
    ("unterminated quote", "menuio.dat", b'"secret\r\nmore', START),
    ("an escape sequence", "menuio.dat", b"\x1b]0;PWNED\x07\x9b2J\r\n", START),
    ("a named pipe nobody writes to", "menuio.dat", fifo, fatal("Path/File access error")),
    ("a link to /dev/zero", "menuio.dat", endless_zeros, fatal("Path/File access error")),
]


class BadFiles(support.Case):

    def make(self, name, contents):
        path = self.scratch.file(name)
        if os.path.lexists(path):
            os.remove(path)
        if contents is None:
            return
        if callable(contents):
            contents(path)
        else:
            self.scratch.write(name, contents)

    case_name = ""

    def check(self, name, contents, outcome):
        """Runs one row of the table; returns the session when it started."""
        self.scratch = support.Scratch()  # each row in a fresh directory
        self.addCleanup(self.scratch.remove)
        self.scratch.standard()
        self.make(name, contents)
        prefix = ()
        program = None
        if getattr(contents, "needs_unprivileged", False):
            prefix = support.as_unprivileged()
            if prefix and not support.reachable_by_others(self.scratch.path):
                self.fail("the scratch directory %s cannot be entered by nobody" % self.scratch.path)
            if prefix:
                program = support.binary_for_others()
        session = support.start(self.scratch, argv_prefix=prefix, program=program)
        self.addCleanup(session.__exit__, None, None, None)
        try:
            session.wait_for(lambda screen: screen.shows(MAIN_SHOWN) or session.poll() is not None,
                             10 * SLOW, "the main screen or the end")
        except ptyrun.HarnessError as error:
            self.fail("hang: neither the main screen nor the end (%.1f s CPU used)\n%s"
                      % (session.cpu_seconds(), error))
        if session.poll() is None:
            self.assertIn(outcome, (START, ANY), "the program started; expected %r\n%s" % (outcome, session.describe()))
            session.settle(0.2)
            self.assert_texts_safe(session)
            self.exit_by_f3(session)
            print("  %s %s: started, F3 ended it with status 0" % (name, self.case_name))
            return session
        self.assertNotEqual(outcome, START, "the program did not start\n" + session.describe())
        self.assert_ended(session, status=255)
        report = bytes(session.stderr).decode("latin-1")
        first = report.splitlines()[0] if report else ""
        if outcome == ANY:
            self.assertEqual(first, "zmenu: %s: Input past end of file" % name, "the report of a damaged file")
        else:
            self.assertEqual(first, "zmenu: %s: %s" % (name, outcome[1]), "the first line of the report")
        print("  %s %s: status 255, %r" % (name, self.case_name, first))
        return None

    def assert_texts_safe(self, session):
        """No file text reached the terminal as anything but glyphs."""
        self.assertEqual(session.screen.bells, 0, "a bell reached the terminal\n" + session.describe())
        self.assertEqual(session.screen.foreign, [], session.describe())

    def test_menu_cfg(self):
        for case, name, contents, outcome in MENU_CASES:
            with self.subTest(case=case):
                self.case_name = case
                self.check(name, contents, outcome)

    def test_menuio_dat(self):
        for case, name, contents, outcome in PASSWORD_CASES:
            with self.subTest(case=case):
                self.case_name = case
                self.check(name, contents, outcome)

    def test_unreadable_runs_unprivileged(self):
        # Root reads a file of mode 000: the case only means something as another user.
        prefix = support.as_unprivileged()
        if os.geteuid() == 0:
            self.assertTrue(prefix, "no way to run as nobody")
            print("unreadable-file cases run as user nobody through: %s" % " ".join(prefix))
        self.scratch.standard()
        os.chmod(self.scratch.file("menu.cfg"), 0)
        probe = ptyrun.Session(list(prefix) + ["/bin/sh", "-c", "cat menu.cfg >/dev/null; echo status=$?"],
                               cwd=self.scratch.path)
        self.addCleanup(probe.__exit__, None, None, None)
        probe.wait(10)
        self.assertIn(b"status=1", bytes(probe.output), "the unprivileged user could read a mode-000 file")

    def test_big_files_start_at_once(self):
        # A valid head followed by 100 MiB of junk: only the head is read.
        figures = []
        for name, head in (("menu.cfg", cfg(sample_items())), ("menuio.dat", b"secret\r\n")):
            with self.subTest(file=name):
                self.scratch.standard()
                baseline = self.timed_start()
                with open(self.scratch.file(name), "wb") as out:
                    out.write(head)
                    tail = big_tail()
                    out.write(tail)
                big, read = self.timed_start()
                figures.append("%s + 100 MiB: %.3f s, %d bytes read (plain: %.3f s)" % (name, big, read, baseline[0]))
                self.assertLess(read, 4 * MB, "the program read on past the last item")
        print("start-up to the drawn main screen: " + "; ".join(figures))

    def timed_start(self):
        session = support.start(self.scratch)
        self.addCleanup(session.__exit__, None, None, None)
        self.wait_main(session)
        took = time.monotonic() - session.started_at
        read = session.proc_io("rchar")
        self.exit_by_f3(session)
        return took, read

    def test_escape_sequences_in_texts_show_as_glyphs(self):
        texts = {
            0: b"\x1b]0;PWNED\x07",
            1: b"\x1b[2J",
            2: b"a\rb",
            3: b"x\ny\tz",
            4: b"\x1bP1$r\x1b\\",
            support.menu_name_index(1): b"\x9b2J\x9b?1049l",
            support.menu_name_index(1) + 1: b"\x1b[?1049l\x1b[H",
            support.menu_name_index(2): b"\x07\x07\x07\x0e\x0f",
        }
        self.scratch.standard(items_with(texts))
        session = support.start(self.scratch)
        self.addCleanup(session.__exit__, None, None, None)
        self.wait_main(session)
        shown = ["←]0;PWNED•", "←[2J", "a♪b", "x◙y○z", "←P1$r←\\", "ø2Jø?1049l", "•••♫☼"]
        for glyphs in shown:
            session.wait_for(glyphs, 5 * SLOW)
        session.keys(ptyrun.ENTER)  # menu 1: its first entry name shows as stored
        session.wait_for("←[?1049l←[H", 5 * SLOW)
        session.keys(ptyrun.ESCAPE)
        session.wait_for("text 68", 5 * SLOW)
        # The title box editor shows the same texts in its fields.
        session.keys(ptyrun.alt("e"), b"e")
        session.wait_for("Enter Password", 5 * SLOW)
        session.send(b"secret\r")
        session.wait_for("Titlebox Editor", 5 * SLOW)
        for glyphs in shown[:5]:
            session.wait_for(glyphs, 5 * SLOW)
        session.keys(ptyrun.ESCAPE)
        session.wait_for(MAIN_SHOWN, 5 * SLOW)
        self.exit_by_f3(session)
        output = bytes(session.output)
        self.assertNotIn(b"\x1b]0;PWNED", output)
        self.assertNotIn(b"\x1bP1$r", output)
        self.assertEqual(output.count(b"\x1b[2J"), output.count(b"\x1b[H\x1b[2J"),
                         "an erase-display that is not curses' own clear")
        self.assertEqual(session.screen.bells, 0, "the file's BEL bytes reached the terminal")
        self.assertEqual(session.screen.title_changes, 0)

    def report_of_fatal_menu_cfg(self, contents):
        """The lines zmenu writes on standard error when this menu.cfg ends it."""
        self.scratch.standard()
        self.scratch.write("menu.cfg", contents)
        session = support.start(self.scratch)
        self.addCleanup(session.__exit__, None, None, None)
        self.assert_ended(session, status=255)
        return bytes(session.stderr).decode("latin-1").splitlines()

    def test_short_menu_cfg_hint_names_line_ends_only_when_one_is_not_cr_lf(self):
        found = "zmenu: found 314 of the 315 items"
        line_ends = found + "; every line must end in CR LF"
        cases = [("314 CR LF lines", cfg(sample_items()[:314]), found),
                 ("314 CR LF lines and a blank", cfg(sample_items()[:314]) + b"   ", found),
                 ("314 lines, one ending in LF", cfg(sample_items()[:314]).replace(b"\r\n", b"\n", 1), line_ends),
                 ("314 lines ending in CR", cfg(sample_items()[:314]).replace(b"\r\n", b"\r"), line_ends)]
        for case, contents, hint in cases:
            with self.subTest(case=case):
                report = self.report_of_fatal_menu_cfg(contents)
                self.assertEqual(report, ["zmenu: menu.cfg: Input past end of file", hint])


    def test_a_short_menu_cfg_saved_by_a_windows_tool_names_its_encoding(self):
        # Too short to load: read by the usual rules, UTF-16's NULs and line ends make more items.
        utf8 = b"\xef\xbb\xbf" + cfg(sample_items()[:314])
        utf16 = b"\xff\xfe" + cfg(sample_items()[:100]).decode("latin-1").encode("utf-16-le")
        cases = [("UTF-8 with a mark", utf8, "UTF-8 with a byte-order mark", "zmenu-cfg recode menu.cfg"),
                 ("UTF-16 with a mark", utf16, "UTF-16", "zmenu-cfg recode menu.cfg")]
        for case, contents, encoding, command in cases:
            with self.subTest(case=case):
                report = self.report_of_fatal_menu_cfg(contents)
                self.assertEqual(report[0], "zmenu: menu.cfg: Input past end of file")
                self.assertTrue(report[1].startswith("zmenu: menu.cfg looks saved as " + encoding), report)
                self.assertIn(command, report[1])


if __name__ == "__main__":
    unittest.main(verbosity=2)
