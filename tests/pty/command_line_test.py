"""The command lines of the real binaries: zmenu's --help and --version
(which never touch the terminal), its refusal of other arguments, the hint
of a first start without files, and zmenu-cfg end to end."""

import json
import os
import stat
import subprocess
import unittest

import ptyrun
import support

ZMENU_CFG = os.path.abspath(os.environ.get("ZMENU_CFG", ""))
if not os.access(ZMENU_CFG, os.X_OK):
    support.fail_setup("ZMENU_CFG does not name the built zmenu-cfg binary")
DEMO = os.path.join(os.environ.get("ZMENU_SOURCE_DIR", ""), "examples", "demo")


def run(argv, cwd, stdin=b""):
    """Runs a program without a terminal; returns (status, stdout, stderr)."""
    done = subprocess.run(argv, cwd=cwd, input=stdin, capture_output=True, timeout=60 * support.SLOW)
    return done.returncode, done.stdout, done.stderr


def listing(path):
    return sorted(os.listdir(path))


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

    def test_new_and_set(self):
        self.assertEqual(self.cfg("new")[0], 0)
        self.assertEqual(self.cfg("new")[0], 1, "an existing file is kept")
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
        status, _, err = self.cfg("password", stdin=b"provisioned\n")
        self.assertEqual((status, err), (0, b""))
        self.assertEqual(stat.S_IMODE(os.stat(self.scratch.file("menuio.dat")).st_mode), 0o600)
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


if __name__ == "__main__":
    unittest.main(verbosity=2)
