"""The real binary as the login menu of a shared machine: files whose mode
forbids writing, a file size limit, links that another user planted in a
sticky directory everyone may write, and two editors saving the same
menu.cfg at once."""

import os
import stat
import unittest

import ptyrun
import support
from support import MAIN_SHOWN, SLOW, cfg, ids_of_nobody, sample_items

PREVIOUS_SCRIPT = b"@ECHO OFF\r\nD:\r\ncd D:\\OLD\r\nOLD.EXE\r\n"
FILES = ("menu.cfg", "menuio.dat", "mrun.bat")


def not_showing(text):
    return lambda screen: not screen.shows(text)


def past_the_prompt(session, command):
    session.keys(ptyrun.alt("e"))
    session.wait_for("Edit Title Box", 5 * SLOW)
    session.keys(command)
    session.wait_for("Enter Password", 5 * SLOW)
    session.send(b"secret\r")
    session.wait_for(not_showing("Enter Password"), 5 * SLOW, "the prompt to close")


def open_entry(session, entry=1):
    """The entry editor at the fields of entry e of menu 1."""
    past_the_prompt(session, b"a")
    session.keys(ptyrun.ENTER)
    session.wait_for("text 16", 5 * SLOW)  # the entry names of menu 1
    session.keys(*[ptyrun.DOWN] * (entry - 1), ptyrun.ENTER)
    session.wait_for("Save", 5 * SLOW)


def save_entry_name(session, name):
    """In the fields: the menu name as it is, the entry name typed, the rest as it is."""
    session.keys(ptyrun.ENTER)
    session.send(name)
    session.keys(ptyrun.ENTER, ptyrun.ENTER, ptyrun.ENTER)


def open_titles(session):
    past_the_prompt(session, b"e")
    session.wait_for("Titlebox Editor", 5 * SLOW)


def save_first_title(session, title):
    session.send(title)
    session.keys(*[ptyrun.ENTER] * 5)


# Each way the program writes a file: the file, the keys up to the write,
# and what shows once the write has succeeded (None: the program ends).
def launch(session):
    session.keys(ptyrun.ENTER)
    session.wait_for("text 6 Menu", 5 * SLOW)
    session.keys(ptyrun.ENTER)


def entry_editor(session):
    open_entry(session)
    save_entry_name(session, b"Renamed")


def title_editor(session):
    open_titles(session)
    save_first_title(session, b"New title")


def password_change(session):
    session.keys(ptyrun.alt("p"))
    session.wait_for("Change Password", 5 * SLOW)
    session.keys(b"c")
    session.wait_for("Password Change", 5 * SLOW)
    session.send(b"secret\r")
    session.send(b"new\r")
    session.send(b"new\r")


WAYS = [
    ("launch", "mrun.bat", launch, None),
    ("entry editor", "menu.cfg", entry_editor, "M A I N  M E N U"),
    ("title box editor", "menu.cfg", title_editor, "M A I N  M E N U"),
    ("password change", "menuio.dat", password_change, "Your password has been changed."),
]


class SharedMachine(support.Case):

    def fresh(self, mode=0o755):
        """A new scratch directory with the three files of a start."""
        scratch = support.Scratch()
        self.addCleanup(scratch.remove)
        scratch.standard()
        scratch.write("mrun.bat", PREVIOUS_SCRIPT)
        os.chmod(scratch.path, mode)
        return scratch

    def start(self, scratch, prefix=()):
        session = support.start(scratch, argv_prefix=prefix,
                                program=support.binary_for_others() if prefix else None)
        self.addCleanup(session.__exit__, None, None, None)
        self.wait_main(session)
        return session

    def assert_fatal(self, session, name, message):
        self.assert_ended(session, status=255)
        report = bytes(session.stderr).decode("latin-1")
        self.assertEqual(report.splitlines()[0] if report else "", "zmenu: %s: %s" % (name, message),
                         session.describe())

    def assert_save_failed(self, session, way, name, message):
        """An editor shows the error naming the file and stays open with what
        was typed (Esc then leaves it, F3 the program); every other write
        ends the program with the report."""
        if way not in ("entry editor", "title box editor"):
            self.assert_fatal(session, name, message)
            return
        session.wait_for("%s: %s" % (name, message), 10 * SLOW)
        session.keys(ptyrun.ENTER)
        session.wait_for(not_showing("Nothing was saved"), 5 * SLOW, "the box to close")
        session.keys(ptyrun.ESCAPE)
        self.wait_main(session)
        self.exit_by_f3(session)

    def assert_succeeded(self, session, shown):
        if shown is None:
            self.assert_ended(session, status=0)
            return
        session.wait_for(shown, 10 * SLOW)
        if shown.startswith("Your password"):
            session.keys(ptyrun.ENTER)
            session.wait_for(not_showing(shown), 5 * SLOW, "the message to close")
        self.exit_by_f3(session)

    def assert_untouched(self, scratch, before):
        for name, data in before.items():
            self.assertEqual(scratch.read(name), data, "%s changed" % name)
        self.assertEqual([n for n in os.listdir(scratch.path) if ".tmp" in n], [], "a temporary was left")

    def test_a_file_its_mode_protects_is_refused_and_root_still_writes_it(self):
        if os.geteuid() == 0:
            support.skip_unless_machine_may_change(self, "giving files to the user nobody")
        prefix = support.as_unprivileged()  # the files' owner: nobody under root, else ourselves
        for way, name, keys, shown in WAYS:
            with self.subTest(way=way, user="owner"):
                scratch = self.fresh()
                if prefix:
                    uid, gid = ids_of_nobody()
                    for path in [scratch.path] + [scratch.file(n) for n in FILES]:
                        os.chown(path, uid, gid)
                os.chmod(scratch.file(name), 0o444)
                before = {n: scratch.read(n) for n in FILES}
                session = self.start(scratch, prefix)
                keys(session)
                self.assert_save_failed(session, way, name, "Permission denied")
                self.assert_untouched(scratch, before)
                self.assertEqual(stat.S_IMODE(os.stat(scratch.file(name)).st_mode), 0o444)
        if os.geteuid() != 0:
            return
        # Root writes any file, as an in-place write would; a data file keeps its owner and mode.
        for way, name, keys, shown in WAYS:
            with self.subTest(way=way, user="root"):
                scratch = self.fresh()
                uid, gid = ids_of_nobody()
                for path in [scratch.file(n) for n in FILES]:
                    os.chown(path, uid, gid)
                    os.chmod(path, 0o444)
                before = scratch.read(name)
                session = self.start(scratch)
                keys(session)
                self.assert_succeeded(session, shown)
                self.assertNotEqual(scratch.read(name), before)
                info = os.stat(scratch.file(name))
                expected = (0, 0o600) if name == "mrun.bat" else (uid, 0o444)
                self.assertEqual((info.st_uid, stat.S_IMODE(info.st_mode)), expected)

    def test_a_file_size_limit_is_reported_and_the_terminal_restored(self):
        limited = ("/bin/sh", "-c", 'ulimit -f 0 && exec "$0"')
        for way, name, keys, shown in WAYS:
            with self.subTest(way=way):
                scratch = self.fresh()
                before = {n: scratch.read(n) for n in FILES}
                session = support.start(scratch, argv_prefix=limited)
                self.addCleanup(session.__exit__, None, None, None)
                self.wait_main(session)
                keys(session)
                self.assert_save_failed(session, way, name, "File too large")  # also: the terminal given back
                self.assert_untouched(scratch, before)

    def test_links_another_user_planted_in_a_sticky_directory(self):
        if os.geteuid() != 0:
            self.skipTest("planting a link as another user needs root")
        support.skip_unless_machine_may_change(self, "giving files to the user nobody")
        uid, gid = ids_of_nobody()
        elsewhere = self.fresh()
        victim = elsewhere.write("victim", b"root's own file\n")
        elsewhere.write("menu.cfg", cfg(sample_items()))

        def planted(scratch, name, target, owner=uid):
            os.remove(scratch.file(name))
            os.symlink(target, scratch.file(name))
            os.lchown(scratch.file(name), owner, gid)

        with self.subTest(case="mrun.bat linked to a file of root's"):
            scratch = self.fresh(0o1777)
            planted(scratch, "mrun.bat", victim)
            session = self.start(scratch)
            launch(session)
            self.assert_fatal(session, "mrun.bat", "Permission denied")
            self.assertEqual(elsewhere.read("victim"), b"root's own file\n")
            self.assertTrue(os.path.islink(scratch.file("mrun.bat")))
        with self.subTest(case="menu.cfg linked to another menu file"):
            scratch = self.fresh(0o1777)
            planted(scratch, "menu.cfg", elsewhere.file("menu.cfg"))
            session = support.start(scratch)
            self.addCleanup(session.__exit__, None, None, None)
            self.assert_fatal(session, "menu.cfg", "Permission denied")
        with self.subTest(case="a link of the running user's own is followed"):
            scratch = self.fresh(0o1777)
            planted(scratch, "menu.cfg", elsewhere.file("menu.cfg"), owner=0)
            self.exit_by_f3(self.start(scratch))
        # The same rule for a user who is not root, against another who is not
        # either (a user id with no name will do as the planter).
        nobody = support.as_unprivileged()
        with self.subTest(case="as nobody: mrun.bat linked to a file of nobody's"):
            scratch = self.fresh(0o1777)
            for name in FILES:
                os.chown(scratch.file(name), uid, gid)
            home = elsewhere.file("home")  # where nobody may write
            os.mkdir(home)
            os.chown(home, uid, gid)
            own = elsewhere.write("home/file", b"nobody's own file\n")
            os.chown(own, uid, gid)
            planted(scratch, "mrun.bat", own, owner=uid - 1)
            session = self.start(scratch, nobody)
            launch(session)
            self.assert_fatal(session, "mrun.bat", "Permission denied")
            self.assertEqual(elsewhere.read("home/file"), b"nobody's own file\n")
        with self.subTest(case="as nobody: a link of the directory's owner is followed"):
            scratch = self.fresh(0o1777)
            planted(scratch, "menu.cfg", elsewhere.file("menu.cfg"), owner=os.stat(scratch.path).st_uid)
            self.exit_by_f3(self.start(scratch, nobody))
        with self.subTest(case="mrun.bat of another user, mode 0666"):
            scratch = self.fresh(0o1777)
            os.chown(scratch.file("mrun.bat"), uid, gid)
            os.chmod(scratch.file("mrun.bat"), 0o666)
            session = self.start(scratch)
            launch(session)
            self.assert_ended(session, status=0)
            info = os.lstat(scratch.file("mrun.bat"))
            self.assertEqual((info.st_uid, stat.S_IMODE(info.st_mode)), (0, 0o600))
            self.assertIn(b"cd text 17\r\n", scratch.read("mrun.bat"))

    def test_two_editors_at_once_keep_both_saves(self):
        scratch = self.fresh()
        first = self.start(scratch)
        second = self.start(scratch)
        # Both open their editor on the file as it is, then save in turn.
        open_entry(first, entry=1)
        open_entry(second, entry=2)
        save_entry_name(first, b"first's entry")
        first.wait_for("M A I N  M E N U", 10 * SLOW)
        save_entry_name(second, b"second's entry")
        second.wait_for("M A I N  M E N U", 10 * SLOW)
        items = sample_items()
        items[6], items[7] = "first's entry", "second's entry"
        self.assertEqual(scratch.read("menu.cfg"), cfg(items))
        # The title box editor and the entry editor, the same way.
        open_titles(first)
        open_entry(second, entry=3)
        save_first_title(first, b"first's title")
        first.wait_for("M A I N  M E N U", 10 * SLOW)
        save_entry_name(second, b"second again")
        second.wait_for("M A I N  M E N U", 10 * SLOW)
        items[0], items[8] = "first's title", "second again"
        self.assertEqual(scratch.read("menu.cfg"), cfg(items))
        # Two password changes: the later one's old password is no longer the password.
        for session in (first, second):
            session.keys(ptyrun.alt("p"))
            session.wait_for("Change Password", 5 * SLOW)
            session.keys(b"c")
            session.wait_for("Password Change", 5 * SLOW)
        first.send(b"secret\rnew\rnew\r")
        first.wait_for("Your password has been changed.", 10 * SLOW)
        changed = scratch.read("menuio.dat")
        second.send(b"secret\rother\rother\r")
        second.wait_for("****** is not the old password", 10 * SLOW)
        self.assertEqual(scratch.read("menuio.dat"), changed)
        for session in (first, second):
            session.keys(ptyrun.ENTER)
            session.wait_for(lambda screen: not screen.shows("password") and screen.shows(MAIN_SHOWN), 5 * SLOW,
                             "the main screen")
            self.exit_by_f3(session)


if __name__ == "__main__":
    unittest.main(verbosity=2)
