"""How the real binary ends when it is told to or loses its terminal: by a
signal it gives the terminal back whole and dies by that signal; when the
terminal goes away it ends at once instead of spinning."""

import signal
import time
import unittest

import ptyrun
import support
from support import SLOW


def at_main(case, session):
    case.wait_main(session)


def menu_open(case, session):
    case.wait_main(session)
    session.keys(ptyrun.alt("x"))
    session.wait_for("About Menu Program", 5 * SLOW)


def message_box(case, session):
    case.wait_main(session)
    session.keys(ptyrun.alt("e"), ptyrun.ENTER)
    session.wait_for("Enter Password", 5 * SLOW)
    session.keys(b"x", ptyrun.ENTER)
    session.wait_for("* is not the correct password", 5 * SLOW)


def in_shell(case, session):
    case.wait_main(session)
    session.keys(ptyrun.F4)
    session.wait_for("shell$", 5 * SLOW)


# The command interpreter for F4: a plain shell whose prompt shows, on the terminal.
SHELL_OPTIONS = {"env": {"COMSPEC": "/bin/sh", "PS1": "shell$ "}, "stderr": "pty"}


class Endings(support.Case):

    def setUp(self):
        super().setUp()
        self.scratch.standard()

    def test_signals_restore_the_terminal_and_end_by_the_signal(self):
        cases = [(signal.SIGTERM, at_main), (signal.SIGHUP, at_main), (signal.SIGINT, at_main),
                 (signal.SIGQUIT, at_main), (signal.SIGTERM, message_box), (signal.SIGHUP, menu_open),
                 (signal.SIGTERM, menu_open)]
        for number, state in cases:
            with self.subTest(signal=number.name, state=state.__name__):
                session = self.run_session()
                state(self, session)
                session.settle(0.2)
                session.kill(number)
                self.assert_ended(session, signal_number=number)
                self.assertEqual(bytes(session.stderr), b"", "a report after a signal")
                output = bytes(session.output)
                end = output.rfind(b"\x1b[?1049l")
                self.assertGreater(end, output.rfind(b"\x1b[?1049h"), "the alternate screen was not left")
                self.assertGreater(output.rfind(b"\x1b[?25h"), output.rfind(b"\x1b[?25l"), "the cursor was not shown")

    def test_terminal_going_away_ends_the_program_at_once(self):
        figures = []
        cases = [("at the main screen", at_main, ()),
                 ("with SIGHUP blocked", at_main, (signal.SIGHUP,)),
                 ("with a message box open", message_box, ()),
                 ("with a menu open and SIGHUP blocked", menu_open, (signal.SIGHUP,)),
                 ("while the shell runs", in_shell, ())]
        for name, state, blocked in cases:
            with self.subTest(case=name):
                options = SHELL_OPTIONS if state is in_shell else {}
                session = self.run_session(block_signals=blocked, **options)
                state(self, session)
                session.settle(0.2)
                cpu_before = session.cpu_seconds()
                closed_at = time.monotonic()
                session.close_terminal()
                result = session.wait(5 * SLOW)
                took = result.ended_at - closed_at
                cpu = result.cpu_seconds - cpu_before
                figures.append("%s: ended %r after %.3f s, %.3f s CPU" % (name, result, took, cpu))
                self.assertIn(result.signal, (signal.SIGHUP, None), "ended by %r" % result)
                if result.signal is None:
                    self.assertIn(result.status, (0, 129, 255), "exit status %r" % result)
                self.assertLess(took, 2 * SLOW, "the program outlived its terminal by %.3f s" % took)
                self.assertLess(cpu, 0.5 * SLOW, "the program spun on the dead terminal: %.3f s CPU" % cpu)
                self.assert_no_sanitizer_report(session)
        print("\n".join(figures))

    def test_a_signal_ends_the_program_while_its_output_is_stalled(self):
        # The other end stops reading (a frozen SSH client): redraws fill the
        # pty until zmenu blocks in write. The signal still ends it within a
        # second, by that signal, with the terminal's modes given back.
        figures = []
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                session = self.run_session()
                self.wait_main(session)
                session.settle(0.2)
                session.pause_reading()
                deadline = time.monotonic() + 20 * SLOW
                while not (session.blocked_in_write() and session.blocked_in_write()):
                    self.assertLess(time.monotonic(), deadline, "the output never stalled")
                    session.send(b"\x0c" * 8)  # Ctrl+L: the whole screen again
                    time.sleep(0.05)
                time.sleep(0.2)
                self.assertTrue(session.blocked_in_write(), "the output drained by itself")
                killed_at = time.monotonic()
                session.kill(number)
                while session.poll() is None and time.monotonic() - killed_at < 3 * SLOW:
                    time.sleep(0.005)
                took = time.monotonic() - killed_at
                session.pause_reading(False)
                result = session.wait(5 * SLOW)
                figures.append("%s with the output stalled: ended %r after %.3f s" % (number.name, result, took))
                self.assertEqual(result.signal, number, "ended by %r" % result)
                self.assertLess(took, 1.0 * SLOW, "the program outlived the signal by %.3f s" % took)
                self.assertEqual(session.final_modes, session.initial_modes, "the terminal's modes were not given back")
                self.assert_no_sanitizer_report(session)
        print("\n".join(figures))

    def test_signal_while_the_shell_runs(self):
        # The shell keeps the terminal; the program ends by the signal once
        # the shell is left, without drawing its screen again.
        session = self.run_session(**SHELL_OPTIONS)
        in_shell(self, session)
        session.kill(signal.SIGTERM)
        session.settle(0.3)
        self.assertIsNone(session.poll(), "the program ended under the running shell")
        drawn = len(session.output)
        session.send(b"exit\r")
        self.assert_ended(session, signal_number=signal.SIGTERM)
        after = bytes(session.output[drawn:])
        self.assertNotIn("Version 2.11".encode(), after, "the main screen was drawn again before the end")
        self.assertNotIn(b"zmenu:", bytes(session.output), "a report after a signal")


if __name__ == "__main__":
    unittest.main(verbosity=2)
