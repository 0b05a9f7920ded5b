"""What the zmenu pty tests share: the binary, scratch directories with
menu files, starting the program, and the checks every run must pass."""

import atexit
import grp
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

import ptyrun

# The main screen has been drawn whole once its last banner line shows.
MAIN_SHOWN = "Version 2.11"
SANITIZER_MARKS = ("AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer",
                   "runtime error:", "ThreadSanitizer", "MemorySanitizer")


def fail_setup(message):
    """A test that cannot run fails, loudly, before it starts."""
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def binary():
    path = os.environ.get("ZMENU", "")
    if not path or not os.access(path, os.X_OK):
        fail_setup("ZMENU does not name the built zmenu binary (got %r)" % path)
    return os.path.abspath(path)


def require_tool(name):
    found = shutil.which(name)
    if not found:
        fail_setup("%s is not installed; these tests need it" % name)
    return found


ZMENU = binary()


def _sanitized(path):
    with open(path, "rb") as program:
        return b"__asan_init" in program.read()


SANITIZED = _sanitized(ZMENU)
# Sanitizer builds start and draw several times slower.
SLOW = 4 if SANITIZED else 1


def sample_items():
    """The 315 texts of a menu.cfg: "text 1" ... "text 315"."""
    return ["text %d" % n for n in range(1, 316)]


def cfg(items):
    """menu.cfg bytes with every item quoted on its own CR LF line."""
    out = bytearray()
    for item in items:
        out += b'"' + (item if isinstance(item, bytes) else item.encode("latin-1")) + b'"\r\n'
    return bytes(out)


def menu_name_index(m):
    """Index in the 315 items of the name of menu m (1 to 10)."""
    return 5 + 31 * (m - 1)


class Scratch:
    """A directory that is the program's current directory for one run."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="zmenu-pty-")
        os.chmod(self.path, 0o755)  # another user may have to enter it

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        if os.path.lexists(self.file(name)) and not os.path.isfile(self.file(name)):
            os.remove(self.file(name))  # a pipe or other special file of an earlier case
        with open(self.file(name), "wb") as out:
            out.write(data)
        return self.file(name)

    def read(self, name):
        with open(self.file(name), "rb") as data:
            return data.read()

    def standard(self, items=None, password=b"secret\r\n"):
        self.write("menu.cfg", cfg(items or sample_items()))
        self.write("menuio.dat", password)
        return self

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def start(scratch, argv_prefix=(), program=None, argv_suffix=(), **options):
    """Starts zmenu (or the given copy of it) in the scratch directory (80x24,
    xterm-256color, C.UTF-8 unless options say otherwise), with the arguments
    of argv_suffix."""
    return ptyrun.Session(list(argv_prefix) + [program or ZMENU] + list(argv_suffix), cwd=scratch.path, **options)


_binary_for_others = None


def binary_for_others():
    """A copy of zmenu that any user can run. The build may lie where other
    users cannot enter (a clone in a home directory of mode 0700)."""
    global _binary_for_others
    if _binary_for_others is None:
        directory = tempfile.mkdtemp(prefix="zmenu-bin-")
        atexit.register(shutil.rmtree, directory, True)
        os.chmod(directory, 0o755)
        path = os.path.join(directory, "zmenu")
        shutil.copyfile(ZMENU, path)
        os.chmod(path, 0o755)
        if not reachable_by_others(path):
            fail_setup("the scratch directory %s cannot be entered by other users" % directory)
        _binary_for_others = path
    return _binary_for_others


def as_unprivileged():
    """argv prefix that runs a program as user nobody when we are root (root
    reads any file whatever its mode), else nothing."""
    if os.geteuid() != 0:
        return ()
    setpriv = require_tool("setpriv")
    try:
        pwd.getpwnam("nobody")
    except KeyError:
        fail_setup("there is no user nobody to run the unreadable-file cases as")
    group = "nogroup"
    try:
        grp.getgrnam(group)
    except KeyError:
        group = "nobody"
    return (setpriv, "--reuid=nobody", "--regid=" + group, "--clear-groups")


MACHINE_GATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "machine_gate.sh")


def machine_refused(what):
    """None when a test may change this machine (tests/machine_gate.sh), else
    the line that says why WHAT is skipped."""
    gate = subprocess.run(["sh", MACHINE_GATE, what], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, check=False)
    if gate.returncode == 77:
        return gate.stdout.strip()
    if gate.returncode != 0:
        fail_setup("the machine gate failed: " + gate.stdout.strip())
    return None


def skip_unless_machine_may_change(case, what):
    """Skips the test case unless it may change this machine."""
    refused = machine_refused(what)
    if refused:
        case.skipTest(refused)


def ids_of_nobody():
    """The user id of nobody and the group id of nogroup (or nobody)."""
    user = pwd.getpwnam("nobody")
    for group in ("nogroup", "nobody"):
        try:
            return user.pw_uid, grp.getgrnam(group).gr_gid
        except KeyError:
            continue
    return user.pw_uid, user.pw_gid


def command_line(pid):
    """The NUL-split /proc/PID/cmdline of a process, [] once it has ended."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            return cmdline.read().split(b"\0")
    except (FileNotFoundError, ProcessLookupError):  # it ended meanwhile
        return []


def wait_until(condition, timeout, what):
    """Polls condition() until it holds; after timeout seconds the harness fails.
    what names it, or is a function that does when called (for a state that
    is only worth reading once the wait has failed)."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise ptyrun.HarnessError("timed out waiting for " + (what() if callable(what) else what))
        time.sleep(0.02)


def reachable_by_others(path):
    """True when every directory above path can be entered by any user."""
    path = os.path.dirname(os.path.abspath(path))
    while True:
        if not os.stat(path).st_mode & stat.S_IXOTH:
            return False
        if path == "/":
            return True
        path = os.path.dirname(path)


class Case(unittest.TestCase):
    """A test case with the checks every run of the real binary must pass."""

    maxDiff = None

    def setUp(self):
        self.scratch = Scratch()
        self.addCleanup(self.scratch.remove)

    def run_session(self, **options):
        session = start(self.scratch, **options)
        self.addCleanup(session.__exit__, None, None, None)
        return session

    def assert_no_sanitizer_report(self, session):
        text = bytes(session.stderr).decode("utf-8", "replace") + bytes(session.output).decode("utf-8", "replace")
        for mark in SANITIZER_MARKS:
            self.assertNotIn(mark, text, "a sanitizer reported a fault:\n" + session.describe())

    def assert_terminal_clean(self, session):
        """Only curses' own output reached the terminal, none of it cut
        short, and the terminal was given back."""
        self.assertIsNone(session.emulator_error, "the screen emulator failed on the output")
        self.assertEqual(session.screen.foreign, [],
                         "bytes no curses program sends reached the terminal:\n" + session.describe())
        self.assertTrue(session.screen.in_ground_state(),
                        "the output ends in the middle of a sequence:\n" + session.describe())
        self.assertFalse(session.screen.alternate,
                         "the alternate screen is still on at the end:\n" + session.describe())
        self.assertTrue(session.screen.cursor_visible,
                        "the cursor is still hidden at the end:\n" + session.describe())
        if session.final_modes is not None:
            self.assertEqual(session.final_modes, session.initial_modes,
                             "the terminal modes differ from those before the start")

    def assert_ended(self, session, status=None, signal_number=None, timeout=10):
        result = session.wait(timeout * SLOW)
        if signal_number is not None:
            self.assertEqual(result.signal, signal_number,
                             "expected the end by signal %d, got %r\n%s" % (signal_number, result, session.describe()))
        else:
            self.assertIsNone(result.signal, "the program died by a signal: %r\n%s" % (result, session.describe()))
            self.assertEqual(result.status, status, "exit status\n" + session.describe())
        self.assert_no_sanitizer_report(session)
        self.assert_terminal_clean(session)
        return result

    def wait_main(self, session, timeout=10):
        session.wait_for(MAIN_SHOWN, timeout * SLOW)

    def exit_by_f3(self, session):
        session.send(ptyrun.F3)
        result = self.assert_ended(session, status=0)
        self.assertEqual(bytes(session.stderr), b"", "Exit wrote to standard error")
        return result
