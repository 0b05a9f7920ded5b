"""zmenu-cfg end to end: its commands on real files, the modes of the files
it makes, what it reads of a password, and what its writes tell a
provisioning tool."""

import grp
import json
import os
import stat
import subprocess
import sys
import unittest

import ptyrun
import support

ZMENU_CFG = os.path.abspath(os.environ.get("ZMENU_CFG", ""))
if not os.access(ZMENU_CFG, os.X_OK):
    support.fail_setup("ZMENU_CFG does not name the built zmenu-cfg binary")
DEMO = os.path.join(os.environ.get("ZMENU_SOURCE_DIR", ""), "examples", "demo")


def run(argv, cwd, stdin=b"", umask=0o022):
    """Runs a program without a terminal; returns (status, stdout, stderr).
    stdin is bytes, or an open file."""
    feed = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
    done = subprocess.run(argv, cwd=cwd, capture_output=True, timeout=60 * support.SLOW,
                          preexec_fn=lambda: os.umask(umask), **feed)
    return done.returncode, done.stdout, done.stderr


def listing(path):
    return sorted(os.listdir(path))


def mode_of(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def peak_kib(argv, cwd):
    """The largest resident size in KiB that a run of argv reached."""
    probe = ("import resource, subprocess, sys\n"
             "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
    done = subprocess.run([sys.executable, "-c", probe] + argv, cwd=cwd, capture_output=True, check=True,
                          timeout=120 * support.SLOW)
    return int(done.stdout)


def other_group():
    """A group the file may be given: any as root, else one of our own."""
    if os.geteuid() != 0:
        return grp.getgrgid(os.getegid()).gr_name
    for name in ("nogroup", "nobody"):
        try:
            return grp.getgrnam(name).gr_name
        except KeyError:
            pass
    support.fail_setup("there is no group nogroup or nobody to give a file")


class ZmenuCfg(support.Case):

    def cfg(self, *argv, stdin=b""):
        return run([ZMENU_CFG] + list(argv), self.scratch.path, stdin)

    def copy_demo(self):
        for name in ("menu.cfg", "menuio.dat"):
            with open(os.path.join(DEMO, name), "rb") as source:
                self.scratch.write(name, source.read())

    def test_help_version_and_bad_arguments(self):
        status, out, _ = self.cfg("--help")
        self.assertEqual(status, 0)
        for command in (b"export", b"import", b"check", b"new", b"set-menu", b"set-title", b"password"):
            self.assertIn(command, out)
        self.assertEqual(self.cfg("--version")[:2], (0, b"zmenu-cfg 1.0\n"))
        for argv in ([], ["frobnicate"], ["set", "11", "1", "--name", "x"], ["set", "1", "1"],
                     ["import"], ["set-title", "6", "x"], ["export", "a", "b"], ["check", "--bogus"]):
            with self.subTest(argv=argv):
                status, out, err = self.cfg(*argv)
                self.assertEqual(status, 2, err)
                self.assertTrue(err.startswith(b"zmenu-cfg: "), err)

    def test_export_and_import_give_the_same_file(self):
        self.copy_demo()
        original = self.scratch.read("menu.cfg")
        status, document, err = self.cfg("export")
        self.assertEqual((status, err), (0, b""))
        self.assertIn(b"[[menus]]\nname = 'System'", document)
        status, text, _ = self.cfg("export", "--json")
        data = json.loads(text)
        self.assertEqual(len(data["titles"]), 5)
        self.assertEqual([len(menu["entries"]) for menu in data["menus"]], [10] * 10)
        self.assertEqual(data["menus"][0]["name"], "System")
        os.remove(self.scratch.file("menu.cfg"))
        self.scratch.write("menus.toml", document)
        self.assertEqual(self.cfg("import", "menus.toml")[0], 0)
        self.assertEqual(self.scratch.read("menu.cfg"), original)
        self.assertEqual(self.cfg("import", "-", "copy.cfg", stdin=document)[0], 0)
        self.assertEqual(self.scratch.read("copy.cfg"), original)

    def test_bad_toml_names_line_and_column_and_writes_nothing(self):
        self.copy_demo()
        before = self.scratch.read("menu.cfg")
        names = listing(self.scratch.path)
        for document, place in ((b"titles = ['a',\n  'b'\nmenus = 3\n", b"bad.toml:3:1: "),
                                (b"[[menus]]\nname = 'Caf\xc3\xa9 \xe2\x82\xac'\n", b"bad.toml:2:8: menu 1 name")):
            with self.subTest(document=document):
                self.scratch.write("bad.toml", document)
                status, out, err = self.cfg("import", "bad.toml")
                self.assertEqual(status, 1)
                self.assertTrue(err.startswith(b"zmenu-cfg: " + place), err)
                self.assertIn(b"nothing was written", err)
                self.assertEqual(self.scratch.read("menu.cfg"), before)
                self.assertEqual(listing(self.scratch.path), sorted(names + ["bad.toml"]))
        # Every fault, in the order of the document (its keys are not).
        self.scratch.write("bad.toml", b"titles = ['5 \xe2\x82\xac']\n[[menus]]\nnme = 'x'\nname = 1\n")
        status, _, err = self.cfg("import", "bad.toml")
        self.assertEqual(status, 1)
        self.assertEqual([line.split(b": ")[1] for line in err.splitlines()],
                         [b"bad.toml:1:11", b"bad.toml:3:1", b"bad.toml:4:8", b"bad.toml"], err)
        self.assertTrue(err.endswith(b"bad.toml: 3 faults; nothing was written\n"), err)
        self.assertEqual(self.scratch.read("menu.cfg"), before)

    def test_check_reports_a_damaged_file(self):
        self.copy_demo()
        self.assertEqual(self.cfg("check")[:2][0], 0)
        damaged = self.scratch.read("menu.cfg").replace(b'"/"\r\n', b"C:\\A,B\r\n", 1).replace(b"\r\n", b"\n", 1)
        self.scratch.write("menu.cfg", damaged)
        status, out, _ = self.cfg("check")
        self.assertEqual(status, 1)
        lines = out.decode().splitlines()
        self.assertIn("menu.cfg:1:", lines[0])
        self.assertTrue(any(":17:5: error: the comma ends the unquoted item" in line for line in lines), out)
        self.assertTrue(lines[-1].endswith("zmenu does not read it as intended"), out)

    def test_check_takes_memory_near_the_size_of_the_file(self):
        # A file of many items, findings or lines: the report keeps the first few of each.
        self.copy_demo()
        baseline = peak_kib([ZMENU_CFG, "check"], self.scratch.path)
        size = 4 << 20
        for name, data in (("commas", b"," * size), ("line ends", b"\n" * size),
                           ("items", b'"a" , x\r' * (size // 8)), ("one item", b"x" * size)):
            with self.subTest(name):
                self.scratch.write("big.cfg", data)
                status, out, _ = self.cfg("check", "big.cfg")
                self.assertEqual(status, 1)
                self.assertLess(len(out), 10000, "a finding per item")
                grown = peak_kib([ZMENU_CFG, "check", "big.cfg"], self.scratch.path) - baseline
                self.assertLess(grown * 1024, 8 * size, "%d KiB more than for the demo" % grown)

    def test_new_and_set(self):
        self.assertEqual(self.cfg("password", stdin=b"secret\n")[0], 0)
        self.assertEqual(self.cfg("new")[0], 0)
        self.assertEqual(self.cfg("new")[:2], (0, b"menu.cfg: unchanged\n"))
        self.assertEqual(self.cfg("set", "2", "3", "--name", "Caf\u00e9".encode().decode(), "--program", "ls")[0], 0)
        self.assertEqual(self.cfg("set-menu", "2", "Files")[0], 0)
        self.assertEqual(self.cfg("set-title", "1", "Hello")[0], 0)
        lines = self.scratch.read("menu.cfg").split(b"\r\n")
        self.assertEqual(lines[0], b'"Hello"')
        self.assertEqual(lines[36], b'"Files"')  # menu 2's name, line 37
        self.assertEqual(lines[39], b'"Caf\x82"')  # its entry 3's name, line 40
        self.assertEqual(lines[59], b'"ls"')  # its program, line 60
        self.assertEqual(self.cfg("check")[0], 0)
        status, _, err = self.cfg("set-menu", "1", 'say "x"')
        self.assertEqual(status, 1)
        self.assertIn(b"double quote", err)

    def test_password_from_standard_input_and_from_the_terminal(self):
        status, out, err = self.cfg("password", stdin=b"provisioned\n")
        self.assertEqual((status, out, err), (0, b"menuio.dat: changed\n", b""))
        record = self.scratch.read("menuio.dat")
        self.assertTrue(record.startswith(b"yescrypt:$y$") and record.endswith(b"\r\n"), record)
        self.assertEqual(self.cfg("password", stdin=b"")[0], 1)
        self.assertEqual(self.scratch.read("menuio.dat"), record, "no input, no change")

        for second, status in ((b"Sesame\r", 0), (b"other\r", 1)):
            with self.subTest(second=second):
                before = self.scratch.read("menuio.dat")
                session = ptyrun.Session([ZMENU_CFG, "password"], cwd=self.scratch.path, stderr="pty")
                self.addCleanup(session.__exit__, None, None, None)
                session.wait_for("New password:", 10 * support.SLOW)
                session.send(b"Sesame\r")
                session.wait_for("Type it again:", 10 * support.SLOW)
                session.send(second)
                self.assertEqual(session.wait(30 * support.SLOW).status, status, session.describe())
                self.assertNotIn(b"Sesame", bytes(session.output), "the password was echoed")
                self.assertEqual(session.final_modes, session.initial_modes, "echo was not restored")
                changed = self.scratch.read("menuio.dat") != before
                self.assertEqual(changed, status == 0)


class ZmenuCfgFiles(support.Case):
    """What the writes make of the files and what they say about it."""

    def cfg(self, *argv, stdin=b"", umask=0o022):
        return run([ZMENU_CFG] + list(argv), self.scratch.path, stdin, umask)

    def identity(self, name):
        info = os.stat(self.scratch.file(name))
        return info.st_ino, info.st_mtime_ns, self.scratch.read(name)

    def test_new_files_are_readable_by_those_who_edit_whatever_the_umask(self):
        # As root in a root-owned directory too: every user of the menu reads both files.
        group = other_group()
        cases = ((("password",), "menuio.dat", b"s3cret\n", (), 0o644),
                 (("new",), "menu.cfg", b"", (), 0o644),
                 (("password",), "menuio.dat", b"s3cret\n", ("--group", group), 0o640),
                 (("import", "-"), "menu.cfg", b"titles = ['x']\n", ("--group", group), 0o640))
        for command, name, stdin, options, mode in cases:
            with self.subTest(command=command, options=options):
                if os.path.exists(self.scratch.file(name)):
                    os.remove(self.scratch.file(name))
                status, out, err = self.cfg(*command, *options, stdin=stdin, umask=0o077)
                self.assertEqual((status, out), (0, name.encode() + b": changed\n"), err)
                self.assertEqual(mode_of(self.scratch.file(name)), mode)
                if options:
                    self.assertEqual(os.stat(self.scratch.file(name)).st_gid, grp.getgrnam(group).gr_gid)
        # A file that is there keeps its owner and mode.
        os.chmod(self.scratch.file("menuio.dat"), 0o600)
        self.assertEqual(self.cfg("password", "--group", group, stdin=b"other\n")[0], 0)
        self.assertEqual(mode_of(self.scratch.file("menuio.dat")), 0o600)
        status, _, err = self.cfg("new", "--group", "no-such-group-here", "fresh.cfg")
        self.assertEqual(status, 2)
        self.assertIn(b"no-such-group-here", err)
        self.assertNotIn("fresh.cfg", listing(self.scratch.path))

    def test_password_input_ends_at_the_longest_password_a_record_holds(self):
        longest = b"p" * 511
        for line, status in ((longest + b"\n", 0), (longest + b"p\n", 1), (b"x" * (16 << 20) + b"\n", 1),
                             (None, 1)):
            with self.subTest(length=None if line is None else len(line)):
                if line is None:
                    source = open("/dev/zero", "rb")
                else:
                    self.scratch.write("line", line)
                    source = open(self.scratch.file("line"), "rb")
                with source:
                    got, out, err = self.cfg("password", stdin=source)
                    consumed = os.lseek(source.fileno(), 0, os.SEEK_CUR)
                self.assertEqual(got, status, err)
                self.assertLess(consumed, 4096, "read on past the longest password")
                if status:
                    self.assertIn(b"longer than", err)
                    self.assertNotIn(b"pp", err)

    def test_a_write_that_changes_nothing_leaves_the_file_alone(self):
        self.assertEqual(self.cfg("new"), (0, b"menu.cfg: changed\n", b""))
        status, document, _ = self.cfg("export")
        self.scratch.write("menus.toml", document)
        self.assertEqual(self.cfg("set", "1", "1", "--name", "Mail", "--program", "mutt")[:2],
                         (0, b"menu.cfg: changed\n"))
        before = self.identity("menu.cfg")
        unchanged, would = b"menu.cfg: unchanged", b"menu.cfg: would change"
        for argv, last in ((("set", "1", "1", "--name", "Mail"), unchanged), (("set-menu", "2", ""), unchanged),
                           (("set-title", "1", ""), unchanged), (("new", "--force", "--check"), would),
                           (("set-title", "3", "Hello", "--check"), would),
                           (("set", "1", "1", "--diff", "--check", "--path", "/srv"), would)):
            with self.subTest(argv=argv):
                names = listing(self.scratch.path)
                status, out, err = self.cfg(*argv)
                self.assertEqual((status, out.splitlines()[-1]), (0, last), err)
                self.assertEqual(self.identity("menu.cfg"), before)
                if "--check" in argv:
                    self.assertEqual(listing(self.scratch.path), names, "a dry run made a file")
        self.assertEqual(self.cfg("new")[0], 1, "an existing file that holds menus is kept")
        status, out, _ = self.cfg("set", "1", "1", "--diff", "--path", "/srv")
        self.assertEqual(status, 0)
        self.assertIn(b"\n name = 'Mail'\n-path = ''\n+path = '/srv'\n program = 'mutt'\n", out)
        self.assertTrue(out.startswith(b"--- menu.cfg\n+++ menu.cfg\n@@ -"), out)
        self.assertTrue(out.endswith(b"menu.cfg: changed\n"), out)
        # Back to the document: one change, then none.
        self.assertEqual(self.cfg("import", "menus.toml")[1], b"menu.cfg: changed\n")
        before = self.identity("menu.cfg")
        self.assertEqual(self.cfg("import", "menus.toml", "--diff"), (0, b"menu.cfg: unchanged\n", b""))
        self.assertEqual(self.cfg("new"), (0, b"menu.cfg: unchanged\n", b""), "the same empty file")
        self.assertEqual(self.identity("menu.cfg"), before)
        # A missing file: the diff begins at nothing, and --check makes none.
        status, out, _ = self.cfg("import", "menus.toml", "other.cfg", "--check", "--diff")
        self.assertTrue(out.startswith(b"--- /dev/null\n+++ other.cfg\n@@ -0,0 +1,"), out)
        self.assertNotIn("other.cfg", listing(self.scratch.path))

    def test_check_looks_at_the_setting_around_the_file(self):
        self.assertEqual(self.cfg("new")[0], 0)
        status, out, _ = self.cfg("check")
        self.assertEqual(status, 1)
        self.assertIn(b"menuio.dat: error: there is no password file", out)
        self.assertEqual(self.cfg("password", stdin=b"secret\n")[0], 0)
        self.assertEqual(self.cfg("check")[0], 0)
        # The file the old password command made: the users of the menu cannot start it.
        os.chmod(self.scratch.file("menuio.dat"), 0o600)
        status, out, _ = self.cfg("check")
        self.assertEqual(status, 1)
        self.assertIn(b'menuio.dat: error: every other user may read menu.cfg but not this file', out)
        os.chmod(self.scratch.file("menuio.dat"), 0o644)
        # A warning fails only a strict check.
        self.assertEqual(self.cfg("set", "1", "1", "--name", "x", "--path", "/no/such/dir", "--program", "ls")[0], 0)
        status, out, _ = self.cfg("check")
        self.assertEqual(status, 0, out)
        self.assertIn(b"menu.cfg:17:1: warning: the directory '/no/such/dir' of menu 1 entry 1 does not exist", out)
        self.assertTrue(out.endswith(b"menu.cfg: the setting around it: 0 errors, 1 warning\n"), out)
        self.assertEqual(self.cfg("check", "--strict")[0], 1)

    def test_check_looks_for_programs_on_the_users_path_not_the_checkers(self):
        self.assertEqual(self.cfg("new")[0], 0)
        self.assertEqual(self.cfg("password", stdin=b"secret\n")[0], 0)
        tools = self.scratch.file("tools")
        os.mkdir(tools)
        with open(os.path.join(tools, "mytool"), "w") as tool:
            tool.write("#!/bin/sh\n")
        os.chmod(os.path.join(tools, "mytool"), 0o755)
        self.assertEqual(self.cfg("set", "1", "1", "--name", "x", "--program", "mytool -v")[0], 0)
        # Whoever runs the check has the tool on PATH; the menu's users do not.
        done = subprocess.run([ZMENU_CFG, "check"], cwd=self.scratch.path, capture_output=True,
                              env=dict(os.environ, PATH=tools + ":" + os.environ.get("PATH", "")),
                              timeout=60 * support.SLOW)
        self.assertIn(b"warning: the program 'mytool' of menu 1 entry 1 is not on PATH", done.stdout)
        self.assertIn(b"menu.cfg: the entries' programs were looked for on PATH /usr/", done.stdout)
        self.assertNotIn(tools.encode(), done.stdout)
        status, out, _ = self.cfg("check", "--path", "/bin:" + tools)
        self.assertNotIn(b"warning", out)
        self.assertIn(b"looked for on PATH /bin:" + tools.encode() + b" (--path)", out)

    def test_password_changes_only_when_it_is_another(self):
        self.assertEqual(self.cfg("password", stdin=b"Sesame\n")[1], b"menuio.dat: changed\n")
        before = self.identity("menuio.dat")
        for typed, out in ((b"sesame\n", b"menuio.dat: unchanged\n"), (b" SESAME \n", b"menuio.dat: unchanged\n")):
            self.assertEqual(self.cfg("password", stdin=typed)[:2], (0, out))
        self.assertEqual(self.cfg("password", "--check", stdin=b"other\n")[:2], (0, b"menuio.dat: would change\n"))
        self.assertEqual(self.identity("menuio.dat"), before)
        # A plain password line becomes a record even when it is the same password.
        self.scratch.write("menuio.dat", b"SESAME\r\n")
        self.assertEqual(self.cfg("password", stdin=b"sesame\n")[1], b"menuio.dat: changed\n")

    def test_password_verify_says_by_its_status_whether_it_is_the_stored_one(self):
        self.scratch.write("menuio.dat", b"plain\r\n")
        self.assertEqual(self.cfg("password", stdin=b"Sesame\n")[0], 0)
        before = self.identity("menuio.dat")
        for typed, status in ((b"sesame\n", 0), (b"SESAME\r\n", 0), (b"  Sesame\n", 0), (b"other\n", 1),
                              (b"", 1), (b"Sesame\xe2\x82\xac\n", 1)):
            with self.subTest(typed=typed):
                got, out, err = self.cfg("password", "--verify", stdin=typed)
                self.assertEqual((got, out), (status, b""), err)
                self.assertNotIn(b"esame", err)
        self.assertEqual(self.identity("menuio.dat"), before, "--verify writes nothing")
        got, out, err = self.cfg("password", "--verify", "missing.dat", stdin=b"sesame\n")
        self.assertEqual((got, out), (1, b""))
        self.assertIn(b"missing.dat: File not found", err)
        self.scratch.write("damaged.dat", b"yescrypt:$y$j9T$a b\r\n")
        self.assertEqual(self.cfg("password", "--verify", "damaged.dat", stdin=b"sesame\n")[0], 1)
        for argv in (("--verify", "--check"), ("--verify", "--group", "root"), ("--verify", "a", "b")):
            self.assertEqual(self.cfg("password", *argv, stdin=b"sesame\n")[0], 2, argv)

        # On a terminal it is asked once, without echo.
        for typed, status in ((b"sesame\r", 0), (b"sesame!\r", 1)):
            with self.subTest(terminal=typed):
                session = ptyrun.Session([ZMENU_CFG, "password", "--verify"], cwd=self.scratch.path, stderr="pty")
                self.addCleanup(session.__exit__, None, None, None)
                session.wait_for("Password:", 10 * support.SLOW)
                session.send(typed)
                self.assertEqual(session.wait(30 * support.SLOW).status, status, session.describe())
                self.assertNotIn(b"sesame", bytes(session.output), "the password was echoed")
                self.assertEqual(session.final_modes, session.initial_modes, "echo was not restored")


if __name__ == "__main__":
    unittest.main(verbosity=2)
