"""zmenu's system log, read from a syslog socket of the test's own: glibc's
syslog(3) always writes to /dev/log, so the test runs in a private mount
namespace (as root; status 77 otherwise) where /dev is the same but for a
/dev/log that it binds itself. Each kind of line: the launch script
written, shell, save, a turned-off item refused, password check and change
(authpriv, never the password), fatal error, and zmenu-cfg's writes. Every
line must read as an event word and key=value words with Python's shlex,
each value whole (blanks, quotes, backslashes, bytes above 127)."""

import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest

INNER = "ZMENU_SYSLOG_TEST_INNER"
SKIP = 77

if os.geteuid() != 0:
    print("SKIP: a private /dev/log needs root (a mount namespace)")
    sys.exit(SKIP)
if not os.environ.get(INNER):
    # Where the namespace keeps /dev while its own is mounted over it; empty out here.
    saved_dev = tempfile.mkdtemp(prefix="zmenu-dev-")
    environment = dict(os.environ, **{INNER: saved_dev})
    command = ["unshare", "--mount", "--propagation", "private", sys.executable] + sys.argv
    try:
        status = subprocess.run(command, env=environment, check=False).returncode
    except FileNotFoundError:
        print("SKIP: unshare (util-linux) is missing")
        status = SKIP
    os.rmdir(saved_dev)
    sys.exit(status)

import ptyrun  # noqa: E402  (only inside the namespace)
import support  # noqa: E402
import syslog_capture  # noqa: E402

# syslog priorities: facility * 8 + severity.
USER_INFO = 1 * 8 + 6
AUTHPRIV_NOTICE = 10 * 8 + 5


def mount(*argv):
    subprocess.run(["mount"] + list(argv), check=True)


def private_dev_log():
    """Makes /dev a tmpfs holding what /dev held (each entry bound back), and
    binds a datagram socket of this process as /dev/log."""
    saved = os.environ[INNER]
    try:
        mount("--rbind", "/dev", saved)
        mount("-t", "tmpfs", "-o", "mode=755", "tmpfs", "/dev")
    except subprocess.CalledProcessError:
        print("SKIP: this machine allows no mounts in a private namespace")
        sys.exit(SKIP)
    for name in os.listdir(saved):
        source, target = os.path.join(saved, name), os.path.join("/dev", name)
        if name == "log":
            continue
        if name == "ptmx":
            # The multiplexer finds its pseudo-terminals beside it, so it cannot be bound elsewhere.
            os.symlink("pts/ptmx", target)
        elif os.path.islink(source):
            os.symlink(os.readlink(source), target)
        elif os.path.isdir(source):
            os.mkdir(target)
            mount("--rbind", source, target)
        else:
            open(target, "w").close()
            mount("--bind", source, target)
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log.bind("/dev/log")
    return log


LOG = private_dev_log()
LINE = re.compile(rb"^<(\d+)>.*? (zmenu|zmenu-cfg)\[\d+\]: (.*)$", re.S)
SESSION = r"user=root tty=pts/\d+"
WORD = re.compile(r"^[a-z][a-z-]*$")


fields, shape, manual_examples = syslog_capture.fields, syslog_capture.shape, syslog_capture.manual_examples


def items_with_entry():
    """menu.cfg items whose menu 1 is "Office tools" and its entry 1 an editor."""
    items = support.sample_items()
    items[support.menu_name_index(1)] = "Office tools"
    items[support.menu_name_index(1) + 1] = "Edit"  # entry 1's name
    items[support.menu_name_index(1) + 11] = "C:\\MY DIR"  # its path
    items[support.menu_name_index(1) + 21] = "EDIT.COM"  # its program
    return items


# The shapes of the lines every test read, by ident.
WRITTEN = {}


class SystemLog(support.Case):

    def setUp(self):
        super().setUp()
        self.idents = []
        self.drain()
        self.idents = []

    def drain(self):
        """Every line logged so far: (priority, text)."""
        lines = []
        LOG.settimeout(0.5 * support.SLOW)
        while True:
            try:
                datagram = LOG.recv(65536)
            except socket.timeout:
                return lines
            found = LINE.match(datagram)
            self.assertIsNotNone(found, datagram)
            # The values show every byte above 127 as \xHH: a line is ASCII.
            text = found.group(3).decode("ascii")
            ident = found.group(2).decode()
            lines.append((int(found.group(1)), text))
            print("logged: <%s> %s: %s" % (lines[-1][0], ident, text), file=sys.stderr)
            event, values = fields(text)
            self.assertRegex(event, WORD)
            self.assertNotEqual(event, "launch", "a bare launch reads as if the program ran")
            for key in values:
                self.assertRegex(key, WORD, text)
            self.assertTrue(syslog_capture.in_session_order(syslog_capture.session_keys(text)), text)
            self.idents.append(ident)
            WRITTEN.setdefault(ident, set()).add(shape(text))

    def run_zmenu(self, env=None, args=()):
        environment = {"SSH_CONNECTION": None, "USER": "impostor", "LOGNAME": "impostor", "COMSPEC": "/bin/true"}
        environment.update(env or {})
        session = self.run_session(env=environment, argv_suffix=args)
        self.wait_main(session)
        return session

    def assert_logged(self, priority, pattern):
        lines = self.drain()
        self.assertEqual(len(lines), 1, lines)
        self.assertEqual(lines[0][0], priority, lines)
        self.assertRegex(lines[0][1], "^" + pattern + "$")

    def test_a_launch_names_the_user_by_uid_the_terminal_the_client_and_the_entry(self):
        self.scratch.standard(items_with_entry())
        session = self.run_zmenu({"SSH_CONNECTION": "192.0.2.7 50022 192.0.2.1 22"}, ["--session=6b3c1f2a9d21"])
        session.keys(ptyrun.ENTER)
        session.wait_for("Office tools Menu", 5 * support.SLOW)
        session.keys(ptyrun.ENTER)
        self.assert_ended(session, status=0)
        self.assert_logged(USER_INFO, "launch-script session=6b3c1f2a9d21 " + SESSION + re.escape(
            ' from=192.0.2.7 menu="Office tools" entry=Edit dir="C:\\\\MY DIR" program=EDIT.COM result=written'))

    def test_a_shell_and_a_save_of_the_title_box(self):
        self.scratch.standard()
        session = self.run_zmenu()
        session.keys(ptyrun.F4)
        self.wait_main(session)
        self.assert_logged(USER_INFO, "shell " + SESSION)
        session.keys(ptyrun.alt("e"), b"e")
        session.wait_for("Enter Password", 5 * support.SLOW)
        session.keys(b"secret", ptyrun.ENTER)
        session.wait_for("Titlebox Editor", 5 * support.SLOW)
        session.keys(b"New title", ptyrun.ENTER, ptyrun.ENTER, ptyrun.ENTER, ptyrun.ENTER, ptyrun.ENTER)
        session.wait_for("New title", 5 * support.SLOW)
        self.wait_main(session)
        lines = self.drain()
        self.assertEqual([priority for priority, _ in lines], [AUTHPRIV_NOTICE, USER_INFO], lines)
        self.assertRegex(lines[0][1], "^password-check " + SESSION + " result=accepted$")
        self.assertRegex(lines[1][1], "^save " + SESSION + " title$")
        self.exit_by_f3(session)

    def test_a_password_change_refused_and_done_goes_to_authpriv_without_the_password(self):
        self.scratch.standard()
        session = self.run_zmenu()
        for old, new, result in ((b"Guess99", b"Fresh77", "result=refused reason=wrong-password"),
                                 (b"secret", b"Fresh77", "result=done")):
            session.keys(ptyrun.alt("p"), b"c")
            session.wait_for("Re-Enter New:", 5 * support.SLOW)
            session.keys(old, ptyrun.ENTER, new, ptyrun.ENTER, new, ptyrun.ENTER)
            session.wait_for("OK", 5 * support.SLOW)
            lines = self.drain()
            self.assertEqual([priority for priority, _ in lines], [AUTHPRIV_NOTICE], lines)
            self.assertRegex(lines[0][1], "^password-change " + SESSION + " " + result + "$")
            for typed in (old, new, old.upper(), new.upper()):
                self.assertNotIn(typed.decode(), lines[0][1])
            session.keys(ptyrun.ENTER)
            session.wait_for(lambda screen: not screen.shows("Re-Enter New:"), 5 * support.SLOW, "the screen closed")
        self.exit_by_f3(session)

    def test_a_wrong_and_a_right_password_at_the_editors_prompt_go_to_authpriv_without_the_text(self):
        self.scratch.standard()
        session = self.run_zmenu()
        for typed, result in ((b"Guess99", "failed"), (b"secret", "accepted")):
            session.keys(ptyrun.alt("e"), b"a")
            session.wait_for("Enter Password", 5 * support.SLOW)
            session.keys(typed, ptyrun.ENTER)
            if result == "failed":
                session.wait_for("is not the correct password", 5 * support.SLOW)
                session.keys(ptyrun.ENTER)
                self.wait_main(session)
            else:
                session.wait_for(lambda screen: not screen.shows("Enter Password"), 5 * support.SLOW, "the prompt")
            lines = self.drain()
            self.assertEqual([priority for priority, _ in lines], [AUTHPRIV_NOTICE], lines)
            self.assertRegex(lines[0][1], "^password-check " + SESSION + " result=" + result + "$")
            self.assertNotIn(typed.decode(), lines[0][1])
        session.keys(ptyrun.ESCAPE)
        self.wait_main(session)
        self.exit_by_f3(session)

    def test_a_turned_off_item_pressed_is_refused_with_what_was_asked(self):
        self.scratch.standard()
        environment = {"SSH_CONNECTION": None, "COMSPEC": "/bin/true"}
        session = ptyrun.Session([support.ZMENU, "--disable=shell,editors"], cwd=self.scratch.path, env=environment)
        self.addCleanup(session.__exit__, None, None, None)
        self.wait_main(session)
        session.keys(ptyrun.F4, ptyrun.alt("e"), b"e", ptyrun.ESCAPE)
        session.wait_for(lambda screen: not screen.shows("Edit Title Box"), 5 * support.SLOW, "the menu closed")
        lines = self.drain()
        self.assertEqual([priority for priority, _ in lines], [USER_INFO, USER_INFO], lines)
        self.assertRegex(lines[0][1], "^refused " + SESSION + re.escape(' item="Shell to DOS" lockdown=shell') + "$")
        self.assertEqual(fields(lines[1][1]), ("refused", {"user": "root", "tty": fields(lines[1][1])[1]["tty"],
                                                           "item": "Edit Title Box", "lockdown": "editors"}))
        self.exit_by_f3(session)

    def test_values_with_bytes_above_127_quotes_and_backslashes_read_whole(self):
        items = support.sample_items()
        items[support.menu_name_index(1) + 1] = b"Caf\x82 'n' bar"  # code page 850
        items[support.menu_name_index(1) + 11] = "C:\\DOS"
        items[support.menu_name_index(1) + 21] = "it's"
        self.scratch.standard(items)
        session = self.run_zmenu()
        session.keys(ptyrun.ENTER)
        session.wait_for("Menu", 5 * support.SLOW)
        session.keys(ptyrun.ENTER)
        self.assert_ended(session, status=0)
        lines = self.drain()
        self.assertEqual(len(lines), 1, lines)
        event, values = fields(lines[0][1])
        self.assertEqual(event, "launch-script")
        self.assertEqual((values["entry"], values["dir"], values["program"], values["result"]),
                         ("Caf\\x82 'n' bar", "C:\\DOS", "it's", "written"))

    def test_zmenu_cfg_writes_name_the_file_and_whether_it_changed(self):
        folder = os.path.join(self.scratch.path.encode(), b"caf\xc3\xa9 it's")
        os.mkdir(folder)
        shown = "".join(chr(byte) if byte < 128 else "\\x%02X" % byte for byte in folder)
        zmenu_cfg = os.environ["ZMENU_CFG"]

        def run(*argv, stdin=b""):
            subprocess.run([zmenu_cfg] + list(argv), cwd=folder, input=stdin, capture_output=True,
                           timeout=60 * support.SLOW, check=False)

        run("new")
        run("set", "1", "1", "--name", "Mail")
        run("set", "1", "1", "--name", "Mail")
        run("set", "1", "1", "--name", "Post", "--check")
        run("password", stdin=b"Fresh77\n")
        run("password", "--verify", stdin=b"Guess99\n")
        lines = self.drain()
        self.assertEqual(self.idents, ["zmenu-cfg"] * 5)
        menu_cfg, menuio_dat = shown + "/menu.cfg", shown + "/menuio.dat"
        self.assertEqual([(priority, fields(text)) for priority, text in lines], [
            (USER_INFO, ("new", {"user": "root", "file": menu_cfg, "result": "changed"})),
            (USER_INFO, ("set", {"user": "root", "file": menu_cfg, "result": "changed"})),
            (USER_INFO, ("set", {"user": "root", "file": menu_cfg, "result": "unchanged"})),
            (AUTHPRIV_NOTICE, ("password", {"user": "root", "file": menuio_dat, "result": "changed"})),
            (AUTHPRIV_NOTICE, ("password-check", {"user": "root", "file": menuio_dat, "result": "failed"})),
        ])
        for typed in ("Fresh77", "FRESH77", "Guess99", "GUESS99"):
            self.assertNotIn(typed, "".join(text for _, text in lines))

    def test_a_fatal_error_logs_the_report(self):
        self.scratch.standard()
        os.remove(self.scratch.file("menu.cfg"))
        session = self.run_session(env={"SSH_CONNECTION": None})
        self.assert_ended(session, status=255)
        self.assert_logged(USER_INFO, "fatal " + SESSION + re.escape(' error="menu.cfg: File not found"'))

    def test_zz_the_manuals_show_lines_as_the_programs_write_them(self):
        """Last by its name: each example whose event the tests above saw
        written (with the same words of its own) has the shape of one."""
        if not WRITTEN:
            self.skipTest("no line was read: run the whole test")
        for page, ident in (("zmenu.1", "zmenu"), ("zmenu-cfg.1", "zmenu-cfg")):
            examples = manual_examples(page)
            self.assertTrue(examples, page)
            for example in examples:
                self.assertRegex(fields(example)[0], WORD, example)
                # The session's fields first, in the programs' order; zmenu's
                # examples are of a session of the loop's.
                keys = syslog_capture.session_keys(example)
                self.assertTrue(syslog_capture.in_session_order(keys) and "user" in keys, example)
                if ident == "zmenu":
                    self.assertEqual(keys[0], "session", example)
                # The terminal as session_fields names it: pts/3, not /dev/pts/3.
                self.assertFalse((fields(example)[1].get("tty") or "").startswith("/dev/"), example)
                written = WRITTEN.get(ident, set())
                kin = [line for line in written if line[0] == shape(example)[0]
                       and [f for f in line[1:] if f[1] is None] == [f for f in shape(example)[1:] if f[1] is None]]
                if kin:
                    self.assertIn(shape(example), written, "%s: %s" % (page, example))


if __name__ == "__main__":
    unittest.main(verbosity=2)
