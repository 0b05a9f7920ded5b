"""zmenu-loop with the real binary on a pseudo-terminal, as a login runs it:
a hang-up or SIGTERM ends the running program and the whole session, Ctrl-C
and Ctrl-\\ reach the program and never the loop, a program owns the
terminal while it runs, and the private directory is never made where
another user could replace it."""

import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import ptyrun
import support
import syslog_capture
from support import SLOW, command_line, ids_of_nobody, sample_items, wait_until

SOURCE = os.environ.get("ZMENU_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
LOOP = os.environ.get("ZMENU_LOOP") or os.path.join(SOURCE, "build", "zmenu-loop")


def menu_items(entries, directory):
    """menu.cfg items whose menu 1 runs the programs given, one an entry, in
    directory (or in the directory of a (directory, program) pair)."""
    items = sample_items()
    for number, program in enumerate(entries):
        where, program = program if isinstance(program, tuple) else (directory, program)
        items[6 + number] = "entry %d" % (number + 1)
        items[16 + number] = where
        items[26 + number] = program
    return items


def session_processes(sid):
    """Process ids of the session sid (the loop's), the loop among them while it lives."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            if os.getsid(int(name)) == sid:
                with open("/proc/%s/stat" % name) as info:
                    if info.read().rsplit(")", 1)[1].split()[0] != "Z":
                        found.append(int(name))
        except (ProcessLookupError, FileNotFoundError, PermissionError):
            continue
    return found


def command_of(pid):
    return b" ".join(command_line(pid)).decode("utf-8", "replace").strip()


class LoopCase(support.Case):
    """A menu directory, a loop laid out as installed (zmenu beside it) and a
    runtime directory of the test's own."""

    def setUp(self):
        super().setUp()
        self.bin = tempfile.mkdtemp(prefix="zmenu-loop-bin-")
        self.addCleanup(shutil.rmtree, self.bin, True)
        os.chmod(self.bin, 0o755)
        shutil.copyfile(LOOP, os.path.join(self.bin, "zmenu-loop"))
        os.chmod(os.path.join(self.bin, "zmenu-loop"), 0o755)
        os.symlink(support.ZMENU, os.path.join(self.bin, "zmenu"))
        self.runtime = tempfile.mkdtemp(prefix="zmenu-loop-run-")
        self.addCleanup(shutil.rmtree, self.runtime, True)
        self.out = tempfile.mkdtemp(prefix="zmenu-loop-out-")
        self.addCleanup(shutil.rmtree, self.out, True)
        os.chmod(self.out, 0o777)

    def loop(self, programs, args=(), env=None, wrap=lambda argv: argv):
        self.scratch.standard(menu_items(programs, self.out))
        environment = {"XDG_RUNTIME_DIR": self.runtime, "SHELL": "/bin/sh", "COMSPEC": None}
        environment.update(env or {})
        session = ptyrun.Session(wrap([os.path.join(self.bin, "zmenu-loop")] + list(args)),
                                 cwd=self.scratch.path, env=environment, stderr="pty")
        self.addCleanup(session.__exit__, None, None, None)
        self.wait_main(session)
        return session

    def launch(self, session, entry=1):
        session.keys(ptyrun.ENTER)
        session.wait_for("entry 1", 5 * SLOW)
        session.keys(*[ptyrun.DOWN] * (entry - 1), ptyrun.ENTER)

    def running(self, session, command):
        """Waits until a process of the session runs the command line given
        (the program itself, not a shell that has it as an argument)."""
        wait_until(lambda: any(command_of(pid) == command for pid in session_processes(session.pid)),
                   10 * SLOW, "the program %r to run" % command)

    def zmenu_pid(self, session):
        found = []

        def zmenu_runs():
            found[:] = [pid for pid in session_processes(session.pid)
                        if os.path.basename(command_of(pid).split(" ")[0]) == "zmenu"]
            return found

        wait_until(zmenu_runs, 10 * SLOW, "zmenu to run")
        return found[0]

    def private_directory(self, session):
        """The folder zmenu is told to write its launch script in."""
        for word in command_line(self.zmenu_pid(session)):
            if word.startswith(b"--launch-script="):
                return os.path.dirname(word.split(b"=", 1)[1].decode())
        self.fail("zmenu was given no launch script")


class HangUp(LoopCase):

    def test_a_hang_up_or_sigterm_ends_the_program_and_the_session(self):
        programs = ["sleep 30", "sleep 31; sleep 31", "tail -f /dev/null | cat"]
        ends = [
            ("SIGHUP", lambda session: session.kill(signal.SIGHUP), signal.SIGHUP),
            ("SIGTERM", lambda session: session.kill(signal.SIGTERM), signal.SIGTERM),
            ("terminal closed", lambda session: session.close_terminal(), signal.SIGHUP),
        ]
        for entry, program in enumerate(programs, 1):
            for how, end, number in ends:
                with self.subTest(program=program, end=how):
                    session = self.loop(programs)
                    self.launch(session, entry)
                    self.running(session, program.split(";")[0].split("|")[0].strip())
                    started = time.monotonic()
                    end(session)
                    result = session.wait(10 * SLOW)
                    took = time.monotonic() - started
                    self.assertEqual(result.status, 128 + number, session.describe())
                    wait_until(lambda: not session_processes(session.pid), 2 * SLOW,
                               lambda: "the session's processes to end: %r"
                               % [command_of(pid) for pid in session_processes(session.pid)])
                    self.assertLess(took, 2 * SLOW, "the loop took %.2f s to end" % took)
                    self.assertEqual(os.listdir(self.runtime), [], "the private directory is left")

    def test_a_program_that_ignores_the_hang_up_ends_with_the_session(self):
        session = self.loop(["trap '' HUP TERM; sleep 33"])
        self.launch(session)
        self.running(session, "sleep 33")
        session.kill(signal.SIGHUP)
        self.assertEqual(session.wait(5 * SLOW).status, 129, session.describe())
        wait_until(lambda: not session_processes(session.pid), 2 * SLOW,
                   lambda: "the session's processes to end: %r"
                   % [command_of(pid) for pid in session_processes(session.pid)])

    def test_a_hang_up_while_the_menu_shows_ends_zmenu_and_the_loop(self):
        session = self.loop(["true"])
        self.zmenu_pid(session)
        session.kill(signal.SIGTERM)
        self.assertEqual(session.wait(5 * SLOW).status, 143, session.describe())
        wait_until(lambda: not session_processes(session.pid), 2 * SLOW, "the session's processes to end")
        self.assertEqual(os.listdir(self.runtime), [])


class TheTerminal(LoopCase):

    def test_ctrl_c_and_ctrl_backslash_end_the_program_and_not_the_loop(self):
        session = self.loop(["sleep 40"])
        for key, number in ((b"\x03", 130), (b"\x1c", 131)):
            with self.subTest(key=key):
                self.launch(session)
                self.running(session, "sleep 40")
                session.send(key)
                session.wait_for("program ended with status %d" % number, 5 * SLOW)
                session.wait_for("Press Enter to go back to the menu.", 5 * SLOW)
                session.send(ptyrun.ENTER)
                self.wait_main(session)
        self.exit_by_f3(session)

    def test_the_terminal_is_restored_after_every_program(self):
        # zmenu gives back the terminal as it found it: without the loop's
        # restore, the second program would start raw and without echo.
        settings = os.path.join(self.out, "settings")
        session = self.loop(["stty raw -echo", "stty -a > %s" % settings])
        self.launch(session)
        self.wait_main(session)
        self.launch(session, 2)
        self.wait_main(session)
        with open(settings) as result:
            words = result.read().split()
        self.assertIn("icanon", words)
        self.assertIn("echo", words)
        self.exit_by_f3(session)

    def test_a_program_reads_and_sets_the_terminal_and_survives_ctrl_z(self):
        # stty and read from a process group that is not the terminal's
        # foreground would stop the program (SIGTTOU, SIGTTIN).
        typed = os.path.join(self.out, "typed")
        session = self.loop(["stty -echo; printf 'word? '; read -r word; stty echo; "
                             "echo $word > %s" % typed,
                             "sleep 1.5; echo done-after-ctrl-z > %s" % typed])
        self.launch(session)
        session.wait_for("word?", 5 * SLOW)
        session.send(b"secret-word\r")
        self.wait_main(session)
        with open(typed) as result:
            self.assertEqual(result.read(), "secret-word\n")
        self.assertNotIn("secret-word", session.screen.text(), "echo was not off")
        # Ctrl-Z stops nothing for good: the program goes on to its end.
        self.launch(session, 2)
        self.running(session, "sleep 1.5")
        session.send(b"\x1a")
        self.wait_main(session, 10)
        with open(typed) as result:
            self.assertEqual(result.read(), "done-after-ctrl-z\n")
        self.exit_by_f3(session)


def parsed(record):
    """A log line as key=value words (shlex, as a log reader would): its
    event and its fields."""
    words = shlex.split(record.message)
    fields = dict(word.split("=", 1) for word in words[1:])
    return words[0], fields


class Logging(LoopCase):

    def capture(self):
        reason = syslog_capture.unavailable()
        if reason:
            self.skipTest(reason)
        log = syslog_capture.Syslog()
        self.addCleanup(log.close)
        return log

    def test_the_end_of_each_program_is_logged(self):
        log = self.capture()
        # 0x82 is code page 850's e acute, UTF-8 c3 a9 once converted (zmenu
        # launches no program that holds a control character).
        programs = ["sleep 1.2; exit 3", "true 'caf\x82'", "sleep 30"]
        session = self.loop(programs, env={"SSH_CONNECTION": "192.0.2.7 50022 192.0.2.1 22"}, wrap=log.wrap)
        self.launch(session)
        session.wait_for("program ended with status 3", 10 * SLOW)
        session.send(ptyrun.ENTER)
        self.wait_main(session)
        self.launch(session, 2)
        self.wait_main(session)
        # A hang-up ends the third program, and its end is logged too.
        self.launch(session, 3)
        self.running(session, "sleep 30")
        session.kill(signal.SIGHUP)
        self.assertEqual(session.wait(10 * SLOW).status, 129)
        records = [r for r in log.records("zmenu-loop") if r.message.startswith("end ")]
        self.assertEqual([(r.facility, r.severity) for r in records], [(1, 6)] * 3, records)
        pattern = (r"end session=[0-9a-z]+ user=root tty=pts/\d+ from=192\.0\.2\.7 status=%s seconds=%s program=%s$")
        self.assertRegex(records[0].message, pattern % (3, "[12]", re.escape('"sleep 1.2; exit 3"')))
        self.assertRegex(records[1].message, pattern % (0, "[01]", re.escape('"true \'caf\\\\xC3\\\\xA9\'"')))
        self.assertRegex(records[2].message, pattern % (129, "[01]", re.escape('"sleep 30"')))
        self.assertEqual({r.pid for r in records}, {session.pid})
        self.assertEqual(parsed(log.records("zmenu-loop")[-1])[1]["reason"], "hangup")

    def test_a_whole_session_is_one_id_of_key_value_lines(self):
        """From login to logout: a command asked of sshd and refused, a
        launch, a program that fails, a launch into a missing directory, a
        wrong and a right password at the editors' prompt, a turned-off item
        pressed, a change that zmenu-cfg makes from an entry, and the idle
        timeout."""
        log = self.capture()
        missing = os.path.join(self.out, "no such dir")
        # zmenu-cfg from the session's environment, as an administrator's menu runs it.
        programs = ["true caf\x82", "exit 4", (missing, "touch never"),
                    (self.scratch.path, "$ZMENU_CFG set 2 1 --name 'Caf\x82 bar'")]
        session = self.loop(programs, args=["--disable=shell", "--idle-timeout=1"], wrap=log.wrap,
                            env={"SSH_CONNECTION": "192.0.2.7 50022 192.0.2.1 22",
                                 "SSH_ORIGINAL_COMMAND": "scp -t '/srv/x y'",
                                 "ZMENU_SESSION": "inherited0from0another",
                                 "ZMENU_CFG": os.environ["ZMENU_CFG"]})
        self.launch(session)
        self.wait_main(session)
        self.launch(session, 2)
        session.wait_for("program ended with status 4", 10 * SLOW)
        session.send(ptyrun.ENTER)
        self.wait_main(session)
        self.launch(session, 3)
        session.wait_for("nothing was run", 10 * SLOW)
        session.send(ptyrun.ENTER)
        self.wait_main(session)
        # syslog(3) waits while the socket's queue (ten lines) is full: read it as a log daemon does.
        log.records()
        for typed, shown in ((b"Guess99", "is not the correct password"), (b"secret", None)):
            session.keys(ptyrun.alt("e"), b"a")
            session.wait_for("Enter Password", 5 * SLOW)
            session.keys(typed, ptyrun.ENTER)
            if shown:
                session.wait_for(shown, 5 * SLOW)
                session.keys(ptyrun.ENTER)
                self.wait_main(session)
            else:
                session.wait_for(lambda screen: not screen.shows("Enter Password"), 5 * SLOW, "the prompt")
                session.keys(ptyrun.ESCAPE)
                self.wait_main(session)
        session.keys(ptyrun.F4)  # turned off: refused
        self.launch(session, 4)
        self.wait_main(session)
        log.records()
        # No key for a minute: the session ends as by Exit.
        self.assertEqual(session.wait(90 * SLOW).status, 0, session.describe())
        records = log.records()
        lines = [(r.ident,) + parsed(r) for r in records]
        print("\n".join("%s: %s" % (r.ident, r.message) for r in records))
        self.assertTrue(all("session" in fields for _, _, fields in lines), records)
        self.assertEqual(len({fields["session"] for _, _, fields in lines}), 1, records)
        self.assertNotIn("inherited0from0another", "".join(r.message for r in records))
        for record in records:
            self.assertTrue(syslog_capture.in_session_order(syslog_capture.session_keys(record.message)), record)
            for typed in ("Guess99", "secret"):
                self.assertNotIn(typed, record.message)
        loop_lines = [(event, fields) for ident, event, fields in lines if ident == "zmenu-loop"]
        events = [event for event, _ in loop_lines]
        self.assertEqual(events, ["session-start", "refused", "end", "end", "launch-failed", "end", "session-end"],
                         records)
        start = loop_lines[0][1]
        self.assertEqual((start["user"], start["from"], start["port"], start["dir"], start["disabled"]),
                         ("root", "192.0.2.7", "50022", self.scratch.path, "shell"))
        self.assertEqual(loop_lines[1][1]["command"], "scp -t '/srv/x y'")
        self.assertEqual([fields["status"] for event, fields in loop_lines if event == "end"], ["0", "4", "0"])
        self.assertEqual(loop_lines[2][1]["program"], "true caf\\xC3\\xA9")
        failed = loop_lines[4][1]
        self.assertEqual((failed["reason"], failed["dir"], failed["program"]),
                         ("directory-missing", missing, "touch never"))
        self.assertEqual(loop_lines[5][1]["program"], "$ZMENU_CFG set 2 1 --name 'Caf\\xC3\\xA9 bar'")
        self.assertEqual(loop_lines[6][1]["reason"], "idle")
        # zmenu's own lines of the session: four launches, the two checks of
        # a password on authpriv, the shell refused.
        zmenu_lines = [(r.facility, parsed(r)) for r in records if r.ident == "zmenu"]
        self.assertEqual([(facility, event, fields.get("result") or fields.get("item"))
                          for facility, (event, fields) in zmenu_lines],
                         [(1, "launch-script", "written")] * 3 +
                         [(10, "password-check", "failed"), (10, "password-check", "accepted"),
                          (1, "refused", "Shell to DOS"), (1, "launch-script", "written")], records)
        changes = [parsed(r) for r in records if r.ident == "zmenu-cfg"]
        self.assertEqual(changes, [("set", dict(changes[0][1], file=self.scratch.file("menu.cfg"),
                                                result="changed"))], records)
        self.assertEqual(set(changes[0][1]) - set(syslog_capture.SESSION_KEYS), {"file", "result"})
        # zmenu-loop(1)'s examples have the shape of the lines read, for each
        # event both show.
        examples = [line for line in syslog_capture.manual_examples("zmenu-loop.1", "LOGGING")
                    if line.split(" ")[1:2] and line.split(" ")[1].startswith("session=")]
        self.assertTrue(examples)
        read = {syslog_capture.shape(r.message) for r in records if r.ident == "zmenu-loop"}
        for example in examples:
            self.assertEqual(syslog_capture.session_keys(example), ["session", "user", "tty", "from"], example)
            if any(shape[0] == syslog_capture.shape(example)[0] for shape in read):
                self.assertIn(syslog_capture.shape(example), read, example)


# What another user does while root's menu shows: every directory named
# zmenu.* under the place given is renamed and one of the same name made in
# its place, with an interpreter of theirs; a parent named by "parent" is
# replaced the same way, so that the path leads to theirs.
TAKE_OVER = r'''
place=$1 marker=$2 parent=$3
evil() { mkdir -p "$1" && printf '#!/bin/sh\nid -u > %s\n' "$marker" > "$1/interpreter" && chmod 755 "$1/interpreter"; }
if [ -n "$parent" ]; then
  for dir in "$place"/zmenu.*; do
    [ -d "$dir" ] || continue
    mv "$parent" "$parent.old" && mkdir "$parent" && evil "$dir" && echo took
  done
else
  for dir in "$place"/zmenu.*; do
    [ -d "$dir" ] || continue
    mv "$dir" "$dir.old" && evil "$dir" && echo took
  done
fi
'''


class PrivateDirectory(LoopCase):

    def test_another_user_cannot_replace_root_s_private_directory(self):
        if os.geteuid() != 0:
            self.skipTest("another user's files need root")
        support.skip_unless_machine_may_change(self, "giving files to the user nobody")
        uid, gid = ids_of_nobody()
        nobody = support.as_unprivileged()
        base = tempfile.mkdtemp(prefix="zmenu-loop-tmp-")
        self.addCleanup(shutil.rmtree, base, True)
        os.chmod(base, 0o755)
        open_dir = os.path.join(base, "open")  # 0777 without the sticky bit
        os.mkdir(open_dir)
        os.chmod(open_dir, 0o777)
        theirs = os.path.join(base, "theirs")  # another user's own
        os.mkdir(theirs)
        os.chown(theirs, uid, gid)
        under_open = os.path.join(open_dir, "t")  # safe itself, in a parent that is not
        os.mkdir(under_open, 0o755)
        marker = os.path.join(self.out, "pwned")
        cases = [
            ("TMPDIR mode 0777", {"TMPDIR": open_dir, "XDG_RUNTIME_DIR": None}, open_dir, ""),
            ("TMPDIR another user's", {"TMPDIR": theirs, "XDG_RUNTIME_DIR": None}, theirs, ""),
            ("TMPDIR's parent mode 0777", {"TMPDIR": under_open, "XDG_RUNTIME_DIR": None}, under_open, under_open),
            ("XDG_RUNTIME_DIR's parent 0777", {"XDG_RUNTIME_DIR": under_open, "TMPDIR": None}, under_open, under_open),
        ]
        for name, env, place, parent in cases:
            with self.subTest(case=name):
                if os.path.isdir(under_open + ".old"):
                    shutil.rmtree(under_open, True)
                    os.rename(under_open + ".old", under_open)
                if os.path.exists(marker):
                    os.remove(marker)
                session = self.loop(["true"], env=env)
                private = self.private_directory(session)
                took = subprocess.run(list(nobody) + ["/bin/sh", "-c", TAKE_OVER, "sh", place, marker, parent],
                                      capture_output=True, text=True, timeout=30)
                # F4: the shell of the menu, then back.
                session.send(ptyrun.F4)
                time.sleep(0.5 * SLOW)
                session.send(b"exit\r")
                self.wait_main(session)
                self.assertFalse(os.path.exists(marker), "root ran the other user's interpreter (%s)" % took.stdout)
                self.assertFalse(private.startswith(place + "/"), "the private directory %s" % private)
                self.assertEqual(os.stat(private).st_mode & 0o777, 0o700)
                self.exit_by_f3(session)


if __name__ == "__main__":
    unittest.main(verbosity=2)
