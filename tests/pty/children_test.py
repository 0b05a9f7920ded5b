"""The real binary and the programs it runs: under a login shell with job
control (stopped and continued, with and without a program of its own
running, after that program was killed), the descriptors a program gets, and
input that arrives late around a program's run."""

import os
import re
import signal
import termios
import time
import unittest

import ptyrun
import support
from support import MAIN_SHOWN, SLOW, wait_until

PROMPT = "login$ "


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as listing:
            return [int(child) for child in listing.read().split()]
    except (FileNotFoundError, ProcessLookupError):  # it ended meanwhile
        return []


def state(pid):
    """The process state letter of /proc/PID/stat (T: stopped)."""
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def only_child(pid, timeout=5 * SLOW):
    wait_until(lambda: len(children(pid)) == 1, timeout, "process %d to start its program" % pid)
    return children(pid)[0]


def raw(modes):
    return not modes[3] & (termios.ECHO | termios.ICANON)


def main_drawn(screen):
    return screen.alternate and screen.shows(MAIN_SHOWN)


def put_away_since(mark):
    """A condition: the screen was put away after the emulator's left_alternate_at was mark."""
    return lambda screen: screen.left_alternate_at is not None and screen.left_alternate_at != mark


def executable(scratch, name, text):
    path = scratch.write(name, text.encode())
    os.chmod(path, 0o755)
    return path


class LoginShell(support.Case):
    """zmenu started by an interactive shell with job control, as from a login."""

    def setUp(self):
        super().setUp()
        self.scratch.standard()

    def start(self, comspec):
        shell = ptyrun.Session(["bash", "--norc", "--noprofile", "--noediting", "-i"], cwd=self.scratch.path,
                               cols=80, rows=25, stderr="pty", env={"PS1": PROMPT, "HISTFILE": "/dev/null"})
        self.addCleanup(shell.__exit__, None, None, None)
        shell.wait_for(PROMPT, 5 * SLOW)
        shell.send(("COMSPEC='%s' '%s'\r" % (comspec, support.ZMENU)).encode())
        zmenu = only_child(shell.pid)
        self.addCleanup(self.kill_quietly, zmenu)
        shell.wait_for(main_drawn, 10 * SLOW, "the main screen")
        return shell, zmenu

    @staticmethod
    def kill_quietly(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def exit_to_the_shell(self, shell, zmenu):
        self.assertTrue(raw(shell.modes()), "the menu is shown on a terminal that is not in raw mode")
        shell.send(ptyrun.F3)
        wait_until(lambda: zmenu not in children(shell.pid), 5 * SLOW, "zmenu to end")
        shell.send(b"echo status=$?\r")
        shell.wait_for("status=0", 5 * SLOW)

    def test_stop_while_a_program_runs_takes_the_terminal_back_only_after_it(self):
        cat = executable(self.scratch, "cat.sh", "#!/bin/sh\nexec cat\n")
        for way in ("shell", "format"):
            with self.subTest(started_by=way):
                shell, zmenu = self.start(cat)
                if way == "shell":
                    shell.send(ptyrun.F4)
                else:
                    shell.keys(ptyrun.alt("d"), b"f")
                    shell.wait_for("Floppy Disk Format", 5 * SLOW)
                    shell.send(b"\x1b[<0;32;19M\x1b[<0;32;19m")  # a click on OK
                self.stop_and_go_on_while_cat_runs(shell, zmenu, only_child(zmenu))

    def stop_and_go_on_while_cat_runs(self, shell, zmenu, cat):
        shell.wait_for(lambda screen: not screen.alternate, 5 * SLOW, "the screen put away for cat")
        shell.send(b"\x1a")  # Ctrl-Z, to the program that has the terminal
        shell.wait_for("Stopped", 5 * SLOW)
        wait_until(lambda: (state(zmenu), state(cat)) == ("T", "T"), 2 * SLOW, "both to stop, as one job")
        shell.send(b"fg\r")
        wait_until(lambda: state(cat) != "T" and state(zmenu) != "T", 5 * SLOW, "the job to go on")
        time.sleep(0.5 * SLOW)  # time enough for a wrong redraw to show
        self.assertFalse(shell.screen.alternate, "the menu came back while cat still runs\n" + shell.describe())
        self.assertFalse(raw(shell.modes()), "cat was left a raw terminal")
        shell.send(b"typed to cat\r")
        shell.wait_for(lambda screen: screen.text().count("typed to cat") == 2, 5 * SLOW,
                       "the line typed, and cat's copy of it")
        shell.send(b"\x04")  # cat ends
        shell.wait_for(main_drawn, 5 * SLOW, "the main screen after cat")
        self.exit_to_the_shell(shell, zmenu)

    def test_stop_and_continue_sets_the_modes_again_and_redraws(self):
        for number in (signal.SIGSTOP, signal.SIGTSTP):
            with self.subTest(signal=signal.Signals(number).name):
                shell, zmenu = self.start("/bin/true")
                os.kill(zmenu, number)
                shell.wait_for("Stopped", 5 * SLOW)
                self.assertFalse(raw(shell.modes()), "the shell has the terminal back in its own modes")
                shell.send(b"fg\r")
                shell.wait_for(lambda screen: main_drawn(screen) and not screen.shows("Stopped"), 5 * SLOW,
                               "the main screen drawn again whole")
                wait_until(lambda: raw(shell.modes()), 2 * SLOW, "raw mode again")
                shell.keys(ptyrun.DOWN, ptyrun.ENTER)  # keys reach the menu: menu 2 opens
                shell.wait_for("text 37 Menu", 5 * SLOW)
                shell.keys(ptyrun.ESCAPE)
                shell.wait_for(" M A I N  M E N U", 5 * SLOW)
                self.exit_to_the_shell(shell, zmenu)

    def test_killed_shell_with_job_control_leaves_zmenu_in_the_foreground(self):
        inner = executable(self.scratch, "inner.sh",
                           "#!/bin/sh\nPS1='inner$ ' exec bash --norc --noprofile --noediting -i\n")
        shell, zmenu = self.start(inner)
        shell.send(ptyrun.F4)
        shell.wait_for("inner$ ", 5 * SLOW)
        inner_shell = only_child(zmenu)
        wait_until(lambda: os.getpgid(inner_shell) != os.getpgid(zmenu), 5 * SLOW,
                   "the inner shell to take a process group of its own")
        os.kill(inner_shell, signal.SIGKILL)
        shell.wait_for(main_drawn, 5 * SLOW, "the main screen after the inner shell was killed")
        self.assertNotEqual(state(zmenu), "T", "zmenu is stopped")
        self.exit_to_the_shell(shell, zmenu)


class Descriptors(support.Case):

    def test_a_program_gets_no_descriptor_of_zmenu(self):
        self.scratch.standard()
        listing = self.scratch.file("descriptors")
        lister = executable(self.scratch, "lister.sh", "#!/bin/sh\necho run >>'%s'\nexec ls -l /proc/self/fd >>'%s'\n"
                            % (listing, listing))
        session = self.run_session(cols=80, rows=25, env={"COMSPEC": lister})
        self.wait_main(session)
        mark = session.screen.left_alternate_at
        session.keys(ptyrun.F4)  # the interpreter on its own
        session.wait_for(put_away_since(mark), 5 * SLOW, "the screen put away")
        session.wait_for(main_drawn, 5 * SLOW, "the main screen again")
        mark = session.screen.left_alternate_at
        session.keys(ptyrun.alt("d"), b"f")  # a format run: the interpreter with a command line
        session.wait_for("Floppy Disk Format", 5 * SLOW)
        session.send(b"\x1b[<0;32;19M\x1b[<0;32;19m")  # a click on OK
        session.wait_for(put_away_since(mark), 5 * SLOW, "the screen put away")
        session.wait_for(main_drawn, 5 * SLOW, "the main screen again")
        self.exit_by_f3(session)
        with open(listing) as text:
            runs = text.read().split("run\n")[1:]
        self.assertEqual(len(runs), 2, "the interpreter ran twice")
        for run in runs:
            descriptors = dict(re.findall(r" (\d+) -> (.*)$", run, re.M))
            own = [fd for fd, target in descriptors.items() if re.fullmatch(r"/proc/\d+/fd", target)]
            for fd in own:  # the listing's own, of ls
                del descriptors[fd]
            self.assertEqual(sorted(descriptors), ["0", "1", "2"], "descriptors the program got:\n" + run)


class LateInput(support.Case):
    """Mouse reports no click comes of, and a press that starts a program
    whose release arrives once the screen is away."""

    def setUp(self):
        super().setUp()
        self.scratch.standard()

    def clock(self, screen):
        found = re.search(r"\d+:\d\d:\d\d [AP]M", screen.text())
        return found.group(0) if found else None

    def assert_clock_goes_on(self, session):
        shown = self.clock(session.screen)
        session.wait_for(lambda screen: self.clock(screen) not in (None, shown), 3 * SLOW, "the clock to go on")

    def test_reports_of_no_click_never_block_the_loop(self):
        # On the form's border: a lone release, the wheel, the right button, a
        # press and its release a human moment later.
        for reports in ([b"\x1b[<0;2;24m"], [b"\x1b[<64;2;24M"], [b"\x1b[<2;2;24M", b"\x1b[<2;2;24m"],
                        [b"\x1b[<0;2;24M", b"\x1b[<0;2;24m"]):
            with self.subTest(reports=reports):
                session = self.run_session(cols=80, rows=25)
                self.wait_main(session)
                for report in reports:
                    session.send(report)
                    time.sleep(0.1)
                self.assert_clock_goes_on(session)
                self.exit_by_f3(session)

    def check(self, session, press):
        release = press[:-1] + b"m"
        session.send(press)
        session.wait_for(lambda screen: not screen.alternate, 5 * SLOW, "the screen put away")
        time.sleep(0.1)
        session.send(release)
        # Nothing more is typed: the main screen must come back on its own, and the clock go on.
        session.wait_for(main_drawn, 5 * SLOW, "the main screen drawn again at once")
        self.assert_clock_goes_on(session)
        self.assertFalse(session.screen.shows("[<0;"), "the echo of the release is left on the screen")
        self.exit_by_f3(session)

    def test_a_release_after_the_screen_is_away_never_blocks_the_loop(self):
        program = executable(self.scratch, "program.sh", "#!/bin/sh\nsleep 0.5\n")
        for way in ("format", "shell"):
            with self.subTest(started_by=way):
                session = self.run_session(cols=80, rows=25, env={"COMSPEC": program})
                self.wait_main(session)
                if way == "format":
                    session.keys(ptyrun.alt("d"), b"f")
                    session.wait_for("Floppy Disk Format", 5 * SLOW)
                    x, y = 31, 18  # OK
                else:
                    x, y = session.screen.find("Exit  ")
                    session.send(b"\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (x + 1, y + 1, x + 1, y + 1))
                    session.wait_for("Shell to DOS", 5 * SLOW)
                    x, y = session.screen.find("Shell to DOS")
                self.check(session, b"\x1b[<0;%d;%dM" % (x + 1, y + 1))


if __name__ == "__main__":
    unittest.main(verbosity=2)
