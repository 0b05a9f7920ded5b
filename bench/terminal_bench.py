#!/usr/bin/env python3
"""Measures the real zmenu binary in a pseudo-terminal, side by side with
`dialog --menu`: start-up time to the first complete screen, the way back to
the menu through zmenu-loop, idle output, idle CPU and wake-ups, how late the
clock changes after the second, peak memory, the delay of Escape, and many
idle sessions side by side.

Standard library only. Run by hand: python3 bench/terminal_bench.py [build/zmenu]
"""

import argparse
import codecs
import fcntl
import math
import os
import re
import resource
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

COLS, ROWS = 80, 25
ESC = b"\x1b"
F3 = b"\x1bOR"  # xterm-256color's kf3

# Goals for zmenu (the comparison column shows dialog's figure beside them).
GOAL_START_RATIO = 0.8  # start to first screen, of dialog's median
GOAL_BACK_MS = 7.0  # from the Enter that launches `true` to the next main screen
GOAL_IDLE_BYTES = 20.0  # bytes/s: the clock's changed digits only
GOAL_IDLE_CPU = 0.02  # % of one core
GOAL_WAKEUPS = 1.05  # voluntary /s: one per change of the displayed second
GOAL_CLOCK_MS = 5.0  # the time label changes at most this long after the second
GOAL_PEAK_KIB = 4 * 1024
GOAL_ESCAPE_MS = 50.0
GOAL_SESSIONS = 500  # at this many idle sessions side by side:
GOAL_SESSIONS_CORES = 0.05  # total CPU, in cores
GOAL_SESSIONS_WAKEUPS = 600.0  # total wake-ups /s

# DEC special graphics (ESC ( 0), in case a program draws lines with it.
DEC_GRAPHICS = dict(zip("jklmnqtuvwx`afg~", "┘┐┌└┼─├┤┴┬│◆▒°±·"))


class Screen:
    """A small model of an xterm screen: enough of the cursor, erase, insert,
    delete, scroll and charset controls that curses programs send, so that a
    frame can be recognised by its text. Colours and attributes are ignored."""

    def __init__(self, cols=COLS, rows=ROWS):
        self.cols, self.rows = cols, rows
        self.decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")
        self.main = self._blank()
        self.alt = self._blank()
        self.cells = self.main
        self.x = self.y = 0
        self.saved = (0, 0)
        self.wrap_pending = False
        self.top, self.bottom = 0, rows - 1
        self.g0_graphics = False
        self.shifted = False  # SO selects G1
        self.g1_graphics = False
        self.last_char = " "
        self.state = "text"
        self.seq = ""

    def _blank(self):
        return [[" "] * self.cols for _ in range(self.rows)]

    def text(self):
        return ["".join(row) for row in self.cells]

    def feed(self, data: bytes):
        for ch in self.decoder.decode(data):
            self._char(ch)

    # -- parser ---------------------------------------------------------
    def _char(self, ch):
        st = self.state
        if st == "text":
            if ch == "\x1b":
                self.state, self.seq = "esc", ""
            elif ch < " " or ch == "\x7f":
                self._control(ch)
            elif "\x80" <= ch <= "\x9f":
                pass  # C1 controls: curses does not send them to xterm
            else:
                self._print(ch)
        elif st == "esc":
            if ch == "[":
                self.state, self.seq = "csi", ""
            elif ch == "]":
                self.state, self.seq = "osc", ""
            elif ch in "P_^X":
                self.state = "string"
            elif ch in "()*+":
                self.state, self.seq = "charset", ch
            elif ch in " #%":
                self.state = "esc_skip"
            else:
                self.state = "text"
                self._escape(ch)
        elif st == "csi":
            if "\x40" <= ch <= "\x7e":
                self.state = "text"
                self._csi(self.seq, ch)
            elif ch == "\x1b":
                self.state = "esc"
            else:
                self.seq += ch
        elif st in ("osc", "string"):
            if ch == "\x07":
                self.state = "text"
            elif ch == "\x1b":
                self.state = "string_esc"
        elif st == "string_esc":
            self.state = "text" if ch == "\\" else st
        elif st == "charset":
            graphics = ch == "0"
            if self.seq == "(":
                self.g0_graphics = graphics
            elif self.seq == ")":
                self.g1_graphics = graphics
            self.state = "text"
        elif st == "esc_skip":
            self.state = "text"

    def _control(self, ch):
        if ch == "\r":
            self.x, self.wrap_pending = 0, False
        elif ch in "\n\x0b\x0c":
            self._index()
        elif ch == "\b":
            self.x, self.wrap_pending = max(0, self.x - 1), False
        elif ch == "\t":
            self.x, self.wrap_pending = min(self.cols - 1, (self.x // 8 + 1) * 8), False
        elif ch == "\x0e":
            self.shifted = True
        elif ch == "\x0f":
            self.shifted = False

    def _print(self, ch):
        if self.g1_graphics if self.shifted else self.g0_graphics:
            ch = DEC_GRAPHICS.get(ch, ch)
        if self.wrap_pending:
            self.x, self.wrap_pending = 0, False
            self._index()
        self.cells[self.y][self.x] = ch
        self.last_char = ch
        if self.x == self.cols - 1:
            self.wrap_pending = True
        else:
            self.x += 1

    def _index(self):
        self.wrap_pending = False
        if self.y == self.bottom:
            self._scroll_up(1)
        elif self.y < self.rows - 1:
            self.y += 1

    def _scroll_up(self, n):
        for _ in range(n):
            del self.cells[self.top]
            self.cells.insert(self.bottom, [" "] * self.cols)

    def _scroll_down(self, n):
        for _ in range(n):
            del self.cells[self.bottom]
            self.cells.insert(self.top, [" "] * self.cols)

    def _escape(self, ch):
        if ch == "7":
            self.saved = (self.x, self.y)
        elif ch == "8":
            self.x, self.y = self.saved
            self.wrap_pending = False
        elif ch == "D":
            self._index()
        elif ch == "E":
            self.x = 0
            self._index()
        elif ch == "M":
            self.wrap_pending = False
            if self.y == self.top:
                self._scroll_down(1)
            elif self.y > 0:
                self.y -= 1
        elif ch == "c":
            self.__init__(self.cols, self.rows)

    def _csi(self, seq, final):
        private = seq[:1] in ("?", ">", "=", "<")
        body = seq[1:] if private else seq
        body = body.rstrip(" !\"$'")
        try:
            params = [int(p) if p else 0 for p in body.split(";")] if body else []
        except ValueError:
            return
        if private:
            if final in "hl" and seq.startswith("?"):
                for p in params:
                    if p in (47, 1047, 1049):
                        self._alternate(final == "h", p == 1049)
            return

        def arg(i=0, default=1):
            v = params[i] if len(params) > i else 0
            return v if v else default

        self.wrap_pending = False
        row = self.cells[self.y]
        if final in "Hf":
            self.y = min(self.rows, arg(0)) - 1
            self.x = min(self.cols, arg(1)) - 1
        elif final == "A":
            self.y = max(0, self.y - arg())
        elif final in "Be":
            self.y = min(self.rows - 1, self.y + arg())
        elif final in "Ca":
            self.x = min(self.cols - 1, self.x + arg())
        elif final == "D":
            self.x = max(0, self.x - arg())
        elif final == "E":
            self.x, self.y = 0, min(self.rows - 1, self.y + arg())
        elif final == "F":
            self.x, self.y = 0, max(0, self.y - arg())
        elif final in "G`":
            self.x = min(self.cols, arg()) - 1
        elif final == "d":
            self.y = min(self.rows, arg()) - 1
        elif final == "J":
            mode = arg(0, 0)
            if mode == 0:
                row[self.x:] = [" "] * (self.cols - self.x)
                for r in range(self.y + 1, self.rows):
                    self.cells[r] = [" "] * self.cols
            elif mode == 1:
                row[: self.x + 1] = [" "] * (self.x + 1)
                for r in range(0, self.y):
                    self.cells[r] = [" "] * self.cols
            else:
                for r in range(self.rows):
                    self.cells[r] = [" "] * self.cols
        elif final == "K":
            mode = arg(0, 0)
            if mode == 0:
                row[self.x:] = [" "] * (self.cols - self.x)
            elif mode == 1:
                row[: self.x + 1] = [" "] * (self.x + 1)
            else:
                row[:] = [" "] * self.cols
        elif final == "X":
            n = min(arg(), self.cols - self.x)
            row[self.x : self.x + n] = [" "] * n
        elif final == "@":
            n = min(arg(), self.cols - self.x)
            row[self.x:] = ([" "] * n + row[self.x:])[: self.cols - self.x]
        elif final == "P":
            n = min(arg(), self.cols - self.x)
            row[self.x:] = row[self.x + n:] + [" "] * n
        elif final in "LM" and self.top <= self.y <= self.bottom:
            n = min(arg(), self.bottom - self.y + 1)
            for _ in range(n):
                if final == "L":
                    del self.cells[self.bottom]
                    self.cells.insert(self.y, [" "] * self.cols)
                else:
                    del self.cells[self.y]
                    self.cells.insert(self.bottom, [" "] * self.cols)
            self.x = 0
        elif final == "S":
            self._scroll_up(arg())
        elif final == "T":
            self._scroll_down(arg())
        elif final == "b":
            for _ in range(arg()):
                self._print(self.last_char)
        elif final == "r":
            top, bottom = arg(0), arg(1, self.rows)
            if top < bottom <= self.rows:
                self.top, self.bottom = top - 1, bottom - 1
                self.x = self.y = 0
        elif final == "s":
            self.saved = (self.x, self.y)
        elif final == "u":
            self.x, self.y = self.saved

    def _alternate(self, on, save_cursor):
        if on and self.cells is self.main:
            if save_cursor:
                self.saved = (self.x, self.y)
            self.alt = self._blank()
            self.cells = self.alt
        elif not on and self.cells is self.alt:
            self.cells = self.main
            if save_cursor:
                self.x, self.y = self.saved


class Proc:
    """One program running in its own pseudo-terminal of COLS x ROWS."""

    def __init__(self, argv, cwd, env, pidfd=True):
        master, slave = os.openpty()
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.start = time.monotonic()
        pid = os.fork()
        if pid == 0:  # child: own session, the pty as controlling terminal
            try:
                os.close(master)
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                if slave > 2:
                    os.close(slave)
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            except BaseException as error:  # noqa: BLE001 - report and leave the child
                os.write(2, f"cannot start {argv[0]}: {error}\r\n".encode())
            os._exit(127)
        os.close(slave)
        self.pid, self.fd = pid, master
        self.pidfd = os.pidfd_open(pid) if pidfd and hasattr(os, "pidfd_open") else None
        self.screen = Screen()
        self.total = 0
        self.status = None
        self.eof = False
        self.log = []  # (time, bytes) of every read, kept when asked for

    def read_for(self, timeout, until=None, keep=False, watch=None):
        """Reads the program's output for at most `timeout` seconds, or until
        `until(screen)` holds after a read; returns the time of that read, or
        None. Ends early, returning None, when the program has exited.
        `watch(wall, screen)` sees the screen after every read, with the wall
        clock's time of that read."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            fds = [] if self.eof else [self.fd]
            if self.pidfd is not None:
                fds.append(self.pidfd)
            ready, _, _ = select.select(fds, [], [], left)
            now = time.monotonic()
            wall = time.time()
            if self.fd in ready:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    data = b""
                if not data:
                    self.eof = True
                else:
                    self.total += len(data)
                    if keep:
                        self.log.append((now, data))
                    self.screen.feed(data)
                    if watch is not None:
                        watch(wall, self.screen)
                    if until is not None and until(self.screen):
                        return now
                    continue
            if self.exited() and (self.eof or self.fd not in ready):
                self._drain()
                if until is not None and until(self.screen):
                    return now
                return None
            if self.pidfd is None and not ready:
                time.sleep(0)

    def _drain(self):
        while not self.eof:
            r, _, _ = select.select([self.fd], [], [], 0)
            if not r:
                return
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            if not data:
                self.eof = True
                return
            self.total += len(data)
            self.screen.feed(data)

    def exited(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status is not None

    def send(self, data):
        os.write(self.fd, data)

    def wait_exit(self, timeout):
        """Reads until the program exits; returns the time it did, or None."""
        deadline = time.monotonic() + timeout
        while not self.exited():
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            fds = [] if self.eof else [self.fd]
            if self.pidfd is not None:
                fds.append(self.pidfd)
            ready, _, _ = select.select(fds, [], [], min(left, 0.005 if self.pidfd is None else left))
            now = time.monotonic()
            if self.pidfd in ready and self.exited():
                self._drain()
                return now
            if self.fd in ready:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    data = b""
                if not data:
                    self.eof = True
                else:
                    self.total += len(data)
                    self.screen.feed(data)
        return time.monotonic()

    def close(self):
        if not self.exited():
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            os.waitpid(self.pid, 0)
            self.status = -9
        os.close(self.fd)
        if self.pidfd is not None:
            os.close(self.pidfd)


def proc_stat(pid):
    """CPU seconds (utime + stime), on-CPU nanoseconds (schedstat), context
    switches (voluntary, involuntary) and VmHWM in KiB of a live process."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    cpu = (int(fields[11]) + int(fields[12])) / ticks
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            oncpu_ns = int(f.read().split()[0])
    except OSError:
        oncpu_ns = None
    status = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            status[key] = value.strip()
    vol = int(status["voluntary_ctxt_switches"])
    invol = int(status["nonvoluntary_ctxt_switches"])
    hwm = int(status["VmHWM"].split()[0])
    return {"cpu": cpu, "oncpu_ns": oncpu_ns, "vol": vol, "invol": invol, "hwm_kib": hwm}


def pss_kib(pid):
    """Proportional set size in KiB: the private pages plus each shared page
    divided by the number of processes that map it."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class ClockWatch:
    """Notes, for each change of the clock's text on the screen, how long
    after the wall clock's second boundary the read that brought it came.
    The boundary is the last one at which the wall clock's seconds were the
    seconds shown, so a clock a whole second late counts as a second late."""

    def __init__(self):
        self.shown = None
        self.late = []  # seconds after the boundary, one per change

    def __call__(self, wall, screen):
        for row in screen.text():
            found = CLOCK.search(row)
            if found:
                break
        else:
            return
        text = found.group(0)
        if self.shown is not None and text != self.shown:
            seconds = int(text.split(":")[2][:2])
            behind = (int(wall) % 60 - seconds) % 60
            self.late.append(wall - (math.floor(wall) - behind))
        self.shown = text


# -- the two programs -----------------------------------------------------


def read_menu_cfg(path):
    """The title lines and the ten menu names of a menu.cfg (quoted items,
    one a line, as the fixtures hold them)."""
    with open(path, "rb") as f:
        lines = f.read().decode("cp850").split("\r\n")
    items = [line.strip(" ")[1:-1] if line.strip(" ").startswith('"') else line.strip() for line in lines]
    names = [items[5 + 31 * m].strip(" ") for m in range(10)]
    return names


CLOCK = re.compile(r"\b(1[0-2]|[1-9]):[0-5]\d:[0-5]\d [AP]M\b")


class Zmenu:
    label = "zmenu"

    def __init__(self, binary, source_dir, scratch):
        self.binary = os.path.abspath(binary)
        self.dir = os.path.join(scratch, "zmenu")
        os.makedirs(self.dir)
        demo = os.path.join(source_dir, "examples", "demo")
        if os.path.isfile(os.path.join(demo, "menu.cfg")) and os.path.isfile(os.path.join(demo, "menuio.dat")):
            for name in ("menu.cfg", "menuio.dat"):
                shutil.copyfile(os.path.join(demo, name), os.path.join(self.dir, name))
            self.fixture = "examples/demo"
        else:
            with open(os.path.join(self.dir, "menu.cfg"), "wb") as f:
                f.write(b'"text"\r\n' * 315)
            with open(os.path.join(self.dir, "menuio.dat"), "wb") as f:
                f.write(b"secret\r\n")
            self.fixture = "315 lines of \"text\""
        self.names = read_menu_cfg(os.path.join(self.dir, "menu.cfg"))

    def argv(self):
        return [self.binary]

    def missing(self):
        if not os.path.isfile(self.binary) or not os.access(self.binary, os.X_OK):
            return f"no executable at {self.binary} (build it first)"
        return None

    def _names_shown(self, rows):
        listed = [n for n in self.names if n]
        return all(any(n in row for row in rows) for n in listed)

    def first_frame(self, screen):
        """Caption, clock with AM/PM, every non-blank menu name and the
        form's bottom border all on the screen."""
        rows = screen.text()
        return (
            any("M A I N  M E N U" in row for row in rows)
            and any(CLOCK.search(row) for row in rows)
            and self._names_shown(rows)
            and any(row[0] == "╚" and row[-1] == "╝" for row in rows)
        )

    def opened(self, screen):
        caption = f"{self.names[0]} Menu"
        return any(caption in row for row in screen.text())

    def back_at_top(self, screen):
        rows = screen.text()
        caption = f"{self.names[0]} Menu"
        return (
            any("M A I N  M E N U" in row for row in rows)
            and not any(caption in row for row in rows)
            and self._names_shown(rows)
        )

    def quit(self, proc):
        proc.send(F3)


DIALOG_ITEMS = [(str(i), f"Item {i:02d}") for i in range(1, 11)]


class Dialog:
    label = "dialog"

    def __init__(self, scratch):
        self.binary = shutil.which("dialog")
        self.dir = os.path.join(scratch, "dialog")
        os.makedirs(self.dir)
        self.fixture = "--menu of ten items"

    def argv(self):
        argv = [self.binary, "--menu", "Choose one", "20", "50", "10"]
        for tag, item in DIALOG_ITEMS:
            argv += [tag, item]
        return argv

    def missing(self):
        if self.binary is None:
            return "dialog is not installed (as root: apt-get install -y dialog)"
        return None

    def first_frame(self, screen):
        rows = screen.text()
        return any(DIALOG_ITEMS[-1][1] in row for row in rows) and any(
            "OK" in row and "Cancel" in row for row in rows
        )

    def quit(self, proc):
        proc.send(b"\r")


def child_env():
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.environ.get("HOME", "/"),
        "TERM": "xterm-256color",
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "TZ": os.environ.get("TZ", "UTC"),
        "SHELL": "/bin/sh",
    }
    return env  # no ESCDELAY: each program's own default is measured


# -- measurements ---------------------------------------------------------


def startup_once(prog, env, timeout=10.0):
    proc = Proc(prog.argv(), prog.dir, env)
    try:
        at = proc.read_for(timeout, prog.first_frame)
        if at is None:
            if proc.exited():
                return None, f"ended (status {proc.status}) before its first screen: {tail(proc)}"
            return None, f"no complete first screen within {timeout:.0f} s: {tail(proc)}"
        elapsed, size = at - proc.start, proc.total
        prog.quit(proc)
        proc.wait_exit(3.0)
        return (elapsed, size), None
    finally:
        proc.close()


HARNESS_TEXT = "harness baseline"


def harness_once(env, timeout=10.0):
    """The same fork, exec and pty as a start-up run, for a program that only
    prints a line: what every start-up figure holds besides the program's own
    work. Returns the time to the read that brought the line, or None."""
    proc = Proc(["/bin/echo", HARNESS_TEXT], "/", env)
    try:
        at = proc.read_for(timeout, lambda screen: HARNESS_TEXT in screen.text()[0])
        proc.wait_exit(3.0)
        return None if at is None else at - proc.start
    finally:
        proc.close()


def tail(proc):
    rows = [r.rstrip() for r in proc.screen.text() if r.strip()]
    return " | ".join(rows[-3:])[:200] or "(nothing drawn)"


def idle_and_escape(prog, env, idle_s, escapes, show_idle, clock_changes):
    """One long run: first frame, an idle window, the clock's lateness, the
    Escape delay, peak memory. Returns a dict of figures (missing keys for
    what failed)."""
    out = {}
    proc = Proc(prog.argv(), prog.dir, env)
    try:
        if proc.read_for(10.0, prog.first_frame) is None:
            out["error"] = f"no first screen: {tail(proc)}"
            return out
        proc.read_for(0.5)  # the rest of the first frame
        before_bytes = proc.total
        proc.log = []
        watch = ClockWatch() if isinstance(prog, Zmenu) else None
        s0, t0 = proc_stat(proc.pid), time.monotonic()
        proc.read_for(idle_s, keep=True, watch=watch)
        s1, t1 = proc_stat(proc.pid), time.monotonic()
        span = t1 - t0
        out["idle_bytes"] = (proc.total - before_bytes) / span
        out["idle_cpu"] = 100.0 * (s1["cpu"] - s0["cpu"]) / span
        if s0["oncpu_ns"] is not None:
            out["idle_oncpu"] = 100.0 * (s1["oncpu_ns"] - s0["oncpu_ns"]) / 1e9 / span
        out["wakeups"] = ((s1["vol"] - s0["vol"]) + (s1["invol"] - s0["invol"])) / span
        out["wakeups_vol"] = (s1["vol"] - s0["vol"]) / span
        out["wakeups_invol"] = (s1["invol"] - s0["invol"]) / span
        out["idle_writes"] = len(proc.log) / span
        if show_idle:
            print(f"\n{prog.label}: output in the idle window ({len(proc.log)} reads):")
            for at, data in proc.log[:show_idle]:
                print(f"  +{at - t0:7.3f} s  {len(data):4d} B  {data!r}")
        if watch is not None:
            # More changes than the idle window held, if asked for.
            left = clock_changes - len(watch.late)
            if left > 0:
                proc.read_for(left + 2.0, until=lambda _: len(watch.late) >= clock_changes, watch=watch)
            if watch.late:
                out["clock_late"] = watch.late[:clock_changes] if clock_changes > 0 else watch.late

        if isinstance(prog, Zmenu):
            delays = []
            for _ in range(escapes):
                proc.send(b"\r")
                if proc.read_for(3.0, prog.opened) is None:
                    out["escape_error"] = f"Enter did not open {prog.names[0]!r}: {tail(proc)}"
                    break
                proc.read_for(0.3)  # settle: the menu level is drawn whole
                sent = time.monotonic()
                proc.send(ESC)
                at = proc.read_for(3.0, prog.back_at_top)
                if at is None:
                    out["escape_error"] = f"Escape did not return to the top level: {tail(proc)}"
                    break
                delays.append(at - sent)
                proc.read_for(0.2)
            if delays:
                out["escape"] = delays
        out["peak_kib"] = proc_stat(proc.pid)["hwm_kib"]
        if isinstance(prog, Dialog):
            proc.read_for(0.2)
            sent = time.monotonic()
            proc.send(ESC)
            at = proc.wait_exit(5.0)
            if at is not None:
                out["escape"] = [at - sent]
        else:
            prog.quit(proc)
            if proc.wait_exit(3.0) is None:
                out["quit_error"] = "F3 did not end it within 3 s"
            elif proc.status != 0:
                out["quit_error"] = f"F3 ended it with status {proc.status}"
        return out
    finally:
        proc.close()


def loop_fixture(zmenu, scratch):
    """A copy of zmenu's fixture whose first entry of the first menu runs
    `true` in /: the cheapest program the outer loop can carry out."""
    path = os.path.join(scratch, "loop")
    os.makedirs(path)
    for name in ("menu.cfg", "menuio.dat"):
        shutil.copyfile(os.path.join(zmenu.dir, name), os.path.join(path, name))
    with open(os.path.join(path, "menu.cfg"), "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[5 + 1 + 10] = b'"/"'  # menu 1, entry 1: its path
    lines[5 + 1 + 20] = b'"true"'  # and its program
    with open(os.path.join(path, "menu.cfg"), "wb") as f:
        f.write(b"\r\n".join(lines))
    return path


def back_to_menu(zmenu, loop, env, scratch, count):
    """zmenu-loop with zmenu on its PATH: opens the first menu, launches its
    first entry (`true`), and times from that Enter to the read that completes
    the next main screen, `count` times. Returns (times, error)."""
    directory = loop_fixture(zmenu, scratch)
    env = dict(env, PATH=os.path.dirname(zmenu.binary) + os.pathsep + env["PATH"])
    # A script of the shell (an older loop, for comparison) runs by sh.
    with open(loop, "rb") as program:
        script = program.read(2) == b"#!"
    proc = Proc((["/bin/sh"] if script else []) + [loop], directory, env)
    times = []
    try:
        if proc.read_for(10.0, zmenu.first_frame) is None:
            return times, f"no first screen from zmenu-loop: {tail(proc)}"
        for _ in range(count):
            proc.read_for(0.3)  # settle: the clock's next update is not in the way
            proc.send(b"\r")
            if proc.read_for(3.0, zmenu.opened) is None:
                return times, f"Enter did not open {zmenu.names[0]!r}: {tail(proc)}"
            proc.read_for(0.3)
            sent = time.monotonic()
            proc.send(b"\r")
            at = proc.read_for(5.0, zmenu.first_frame)
            if at is None:
                return times, f"no main screen after the launch: {tail(proc)}"
            times.append(at - sent)
        zmenu.quit(proc)
        if proc.wait_exit(3.0) is None or proc.status != 0:
            return times, f"F3 did not end zmenu-loop with status 0 (status {proc.status})"
        return times, None
    finally:
        proc.close()


def raise_open_files(wanted):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != resource.RLIM_INFINITY and soft < wanted:
        new = wanted if hard == resource.RLIM_INFINITY else min(wanted, hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (new, hard))


def sessions(prog, env, count, idle_s):
    """`count` idle sessions side by side, each in its own pty, all drained.
    Returns totals over the idle window (CPU in cores from schedstat, wake-ups
    and bytes per second, summed Pss in KiB), or an error text."""
    raise_open_files(2 * count + 64)
    procs = []
    try:
        for _ in range(count):
            procs.append(Proc(prog.argv(), prog.dir, env, pidfd=False))
        by_fd = {p.fd: p for p in procs}
        poller = select.poll()
        for p in procs:
            poller.register(p.fd, select.POLLIN)
        waiting = set(procs)

        def drain(seconds, check=False):
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline and (waiting or not check):
                for fd, _ in poller.poll(max(1, int((deadline - time.monotonic()) * 1000))):
                    p = by_fd[fd]
                    try:
                        data = os.read(fd, 65536)
                    except OSError:
                        data = b""
                    if not data:
                        poller.unregister(fd)
                        waiting.discard(p)
                        p.eof = True
                        continue
                    p.total += len(data)
                    if p in waiting:
                        p.screen.feed(data)
                        if prog.first_frame(p.screen):
                            waiting.discard(p)

        drain(60.0, check=True)
        ready = [p for p in procs if not p.eof and prog.first_frame(p.screen)]
        if len(ready) != count:
            return {"error": f"{count - len(ready)} of {count} sessions showed no first screen"}
        drain(1.0)  # the ends of the first frames

        def sweep():
            start = time.monotonic()
            stats = [proc_stat(p.pid) for p in procs]
            return stats, sum(p.total for p in procs), (start + time.monotonic()) / 2

        s0, b0, t0 = sweep()
        drain(idle_s)
        s1, b1, t1 = sweep()
        span = t1 - t0
        oncpu = sum(b["oncpu_ns"] - a["oncpu_ns"] for a, b in zip(s0, s1)) if s0[0]["oncpu_ns"] is not None else None
        vol = sum(b["vol"] - a["vol"] for a, b in zip(s0, s1))
        invol = sum(b["invol"] - a["invol"] for a, b in zip(s0, s1))
        return {
            "cores": None if oncpu is None else oncpu / 1e9 / span,
            "wakeups": (vol + invol) / span,
            "wakeups_vol": vol / span,
            "bytes": (b1 - b0) / span,
            "pss_kib": sum(pss_kib(p.pid) for p in procs),
        }
    finally:
        for p in procs:
            p.close()


def idle_floor(binary, env, idle_s):
    """Idle CPU (schedstat, % of a core) and voluntary wake-ups per second of
    a program that only updates a clock (bench/idle_floor.c), or None."""
    proc = Proc([binary], "/", env)
    try:
        proc.read_for(1.5)
        if proc.exited():
            return None
        s0, t0 = proc_stat(proc.pid), time.monotonic()
        proc.read_for(idle_s)
        s1, t1 = proc_stat(proc.pid), time.monotonic()
        if s0["oncpu_ns"] is None:
            return None
        span = t1 - t0
        return 100.0 * (s1["oncpu_ns"] - s0["oncpu_ns"]) / 1e9 / span, (s1["vol"] - s0["vol"]) / span
    finally:
        proc.close()


def quiet(proc, quiet_s=0.15, most_s=3.0):
    """Reads until the program has sent nothing for quiet_s."""
    deadline = time.monotonic() + most_s
    while time.monotonic() < deadline:
        before = proc.total
        proc.read_for(quiet_s, until=lambda _: proc.total > before)
        if proc.total == before:
            return


def action_bytes(zmenu, env, term, runs):
    """Bytes zmenu sends for its first screen, a move in the list (Down) and a
    resize to 100x30, with TERM=term; the least of `runs` runs each. Each
    action comes right after a clock update, so no update falls inside it."""
    env = dict(env, TERM=term)
    got = {"first": [], "move": [], "resize": []}
    for _ in range(runs):
        proc = Proc(zmenu.argv(), zmenu.dir, env)
        try:
            if proc.read_for(10.0, zmenu.first_frame) is None:
                return {"error": f"TERM={term}: no first screen: {tail(proc)}"}
            quiet(proc)
            got["first"].append(proc.total)

            def after_update(action):
                before = proc.total
                proc.read_for(1.5, until=lambda _: proc.total > before)
                quiet(proc, 0.02)
                before = proc.total
                action()
                quiet(proc)
                return proc.total - before

            got["move"].append(after_update(lambda: proc.send(b"\x1b[B")))
            got["resize"].append(
                after_update(lambda: fcntl.ioctl(proc.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0)))
            )
            zmenu.quit(proc)
            proc.wait_exit(3.0)
        finally:
            proc.close()
    return {key: min(values) for key, values in got.items()}


def report_actions(actions):
    print("\nbytes per action (zmenu; the least of the runs; a move is Down in the list, a resize is to 100x30)")
    rows = []
    for term, result in actions.items():
        if "error" in result:
            rows.append((term, "n/a", "n/a", "n/a"))
            print(result["error"])
            continue
        rows.append((term, str(result["first"]), str(result["move"]), str(result["resize"])))
    print_table(("TERM", "first screen", "a move in the list", "a resize"), rows)


def dialog_escapes(prog, env, count):
    """Further Escape timings for dialog, one fresh process each (Escape ends it)."""
    delays = []
    for _ in range(count):
        proc = Proc(prog.argv(), prog.dir, env)
        try:
            if proc.read_for(10.0, prog.first_frame) is None:
                break
            proc.read_for(0.2)
            sent = time.monotonic()
            proc.send(ESC)
            at = proc.wait_exit(5.0)
            if at is None:
                break
            delays.append(at - sent)
        finally:
            proc.close()
    return delays


# -- report ---------------------------------------------------------------


def fmt_ms(values):
    if not values:
        return "n/a"
    return f"{statistics.median(values) * 1000:.1f} / {min(values) * 1000:.1f}"


def ratio(a, b):
    if a is None or b is None:
        return "n/a"
    if b == 0:
        return "inf" if a else "-"
    return f"{a / b:.2f}x"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", nargs="?", default="build/zmenu", help="the zmenu binary (default build/zmenu)")
    parser.add_argument("-n", "--runs", type=int, default=20, help="start-up runs per program (default 20)")
    parser.add_argument("--backs", type=int, default=20, help="launches of `true` through zmenu-loop (default 20)")
    parser.add_argument("--loop", default=None, help="the outer loop (default: the zmenu-loop beside zmenu)")
    parser.add_argument("--idle", type=float, default=10.0, help="idle window in seconds (default 10)")
    parser.add_argument(
        "--clock-changes", type=int, default=20, help="changes of the clock timed against the second (default 20)"
    )
    parser.add_argument("--escapes", type=int, default=10, help="Escape timings per program (default 10)")
    parser.add_argument(
        "--sessions",
        default="1,50,200,500",
        help="numbers of idle sessions side by side, comma-separated; empty for none (default 1,50,200,500)",
    )
    parser.add_argument("--sessions-idle", type=float, default=10.0, help="idle window of each sessions run (default 10)")
    parser.add_argument(
        "--show-idle", type=int, default=0, metavar="K", help="print the first K reads of each idle window"
    )
    parser.add_argument(
        "--floor", metavar="BINARY", help="bench/idle_floor.c built: its idle cost is shown beside zmenu's"
    )
    parser.add_argument(
        "--action-terms",
        default="xterm-256color,vt100",
        help="TERM values of the bytes-per-action table, comma-separated; empty for none (default xterm-256color,vt100)",
    )
    parser.add_argument("--action-runs", type=int, default=3, help="runs per TERM of that table (default 3)")
    parser.add_argument("--only-actions", action="store_true", help="measure the bytes per action only")
    args = parser.parse_args()
    action_terms = [t.strip() for t in args.action_terms.split(",") if t.strip()]
    counts = [int(n) for n in args.sessions.split(",") if n.strip()]

    scratch = tempfile.mkdtemp(prefix="zmenu-bench-")
    try:
        zmenu = Zmenu(args.binary, source, scratch)
        dialog = Dialog(scratch)
        env = child_env()
        progs = []
        for prog in (zmenu, dialog):
            why = prog.missing()
            if why:
                print(f"{prog.label}: NOT MEASURED: {why}")
            else:
                progs.append(prog)
        if not progs:
            return 1
        if args.only_actions:
            if zmenu not in progs:
                return 1
            report_actions({term: action_bytes(zmenu, env, term, args.action_runs) for term in action_terms})
            return 0
        print(f"terminal {COLS}x{ROWS}, TERM={env['TERM']}, LANG={env['LANG']}; zmenu fixture: {zmenu.fixture}")
        print(
            f"{args.runs} start-up runs each, {args.backs} launches back to the menu, idle window {args.idle:.0f} s,"
            f" {args.clock_changes} clock changes, {args.escapes} Escape timings each;"
            f" sessions {','.join(map(str, counts)) or 'none'} idle {args.sessions_idle:.0f} s each;"
            f" load average {os.getloadavg()[0]:.2f} at the start"
        )

        starts = {p.label: [] for p in progs}
        errors = {p.label: [] for p in progs}
        sizes = {p.label: [] for p in progs}
        harness = []
        for _ in range(args.runs):  # interleaved, so both see the same machine load
            at = harness_once(env)
            if at is not None:
                harness.append(at)
            for prog in progs:
                result, error = startup_once(prog, env)
                if error:
                    errors[prog.label].append(error)
                else:
                    starts[prog.label].append(result[0])
                    sizes[prog.label].append(result[1])

        figures = {p.label: {} for p in progs}
        if zmenu in progs and args.backs > 0:
            if args.loop is None:
                args.loop = os.path.join(os.path.dirname(zmenu.binary), "zmenu-loop")
            if os.path.isfile(args.loop):
                backs, error = back_to_menu(zmenu, args.loop, env, scratch, args.backs)
                if backs:
                    figures[zmenu.label]["back"] = backs
                if error:
                    figures[zmenu.label]["back_error"] = error
            else:
                figures[zmenu.label]["back_error"] = f"no zmenu-loop at {args.loop}"
        for prog in progs:
            if starts[prog.label]:
                figures[prog.label].update(
                    idle_and_escape(prog, env, args.idle, args.escapes, args.show_idle, args.clock_changes)
                )
        if dialog in progs and figures[dialog.label].get("escape") and args.escapes > 1:
            figures[dialog.label]["escape"] += dialog_escapes(dialog, env, args.escapes - 1)

        actions = {}
        if zmenu in progs:
            actions = {term: action_bytes(zmenu, env, term, args.action_runs) for term in action_terms}

        floor = idle_floor(os.path.abspath(args.floor), env, args.idle) if args.floor else None
        many = {p.label: {} for p in progs}
        for count in counts:
            for prog in progs:
                many[prog.label][count] = sessions(prog, env, count, args.sessions_idle)

        for prog in progs:
            for error in dict.fromkeys(errors[prog.label]):
                print(f"{prog.label}: start-up run failed: {error}")
            for key in ("error", "back_error", "escape_error", "quit_error"):
                if key in figures[prog.label]:
                    print(f"{prog.label}: {figures[prog.label][key]}")
            for count, result in many[prog.label].items():
                if "error" in result:
                    print(f"{prog.label}: {count} sessions: {result['error']}")

        report(progs, starts, sizes, figures, harness)
        if floor is not None:
            print(f"\nthe least a clock costs (bench/idle_floor.c, one wake-up and 16 bytes a second): idle CPU"
                  f" {floor[0]:.4f} % of a core, {floor[1]:.2f} voluntary wake-ups/s")
        if actions:
            report_actions(actions)
        if counts:
            report_sessions(progs, many, args.sessions_idle)
        print(f"\nload average {os.getloadavg()[0]:.2f} at the end")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def report(progs, starts, sizes, figures, harness):
    z = figures.get("zmenu", {})
    d = figures.get("dialog", {})

    def get(figs, key):
        return figs.get(key)

    def med(values):
        return statistics.median(values) if values else None

    rows = []

    def row(name, zval, dval, zshow, dshow, goal="", met=None):
        verdict = "" if met is None else ("met" if met else "MISSED")
        rows.append((name, zshow(zval), dshow(dval), ratio(zval, dval), goal, verdict))

    num = lambda f: (lambda v: "n/a" if v is None else f.format(v))  # noqa: E731
    zs, ds = starts.get("zmenu", []), starts.get("dialog", [])
    start_ratio = med(zs) / med(ds) if zs and ds else None
    rows.append(("start to first screen, median / min (ms)", fmt_ms(zs), fmt_ms(ds), ratio(med(zs), med(ds)),
                 f"<= {GOAL_START_RATIO:g}x", "" if start_ratio is None else
                 ("met" if start_ratio <= GOAL_START_RATIO else "MISSED")))
    if harness:
        own_z = med(zs) - med(harness) if zs else None
        own_d = med(ds) - med(harness) if ds else None
        rows.append(("  the harness alone (echo), median / min (ms)", fmt_ms(harness), fmt_ms(harness), "", "", ""))
        rows.append(("  start less the harness's median (ms)", "n/a" if own_z is None else f"{own_z * 1000:.1f}",
                     "n/a" if own_d is None else f"{own_d * 1000:.1f}", ratio(own_z, own_d), "", ""))
    zback = get(z, "back")
    rows.append(("back to the menu, median / min (ms)", fmt_ms(zback), "-", "", f"<= {GOAL_BACK_MS:g}",
                 "" if not zback else ("met" if med(zback) * 1000 <= GOAL_BACK_MS else "MISSED")))
    zf, df = med(sizes.get("zmenu")), med(sizes.get("dialog"))
    row("first screen, median (bytes)", zf, df, num("{:.0f}"), num("{:.0f}"))
    zb, db = get(z, "idle_bytes"), get(d, "idle_bytes")
    row("idle output (bytes/s)", zb, db, num("{:.1f}"), num("{:.1f}"), f"<= {GOAL_IDLE_BYTES:g}",
        None if zb is None else zb <= GOAL_IDLE_BYTES)
    zw, dw = get(z, "idle_writes"), get(d, "idle_writes")
    row("idle output (reads/s)", zw, dw, num("{:.2f}"), num("{:.2f}"))
    # The tick count moves in steps of 1/CLK_TCK s, too coarse to judge the goal
    # on; schedstat's nanoseconds judge it where the kernel has them.
    zc, dc = get(z, "idle_cpu"), get(d, "idle_cpu")
    zo, do = get(z, "idle_oncpu"), get(d, "idle_oncpu")
    judge_ticks = zo is None and zc is not None
    row("idle CPU, utime+stime (% of a core)", zc, dc, num("{:.2f}"), num("{:.2f}"),
        f"<= {GOAL_IDLE_CPU:g}" if judge_ticks else "", zc <= GOAL_IDLE_CPU if judge_ticks else None)
    row("idle CPU, schedstat (% of a core)", zo, do, num("{:.4f}"), num("{:.4f}"), f"<= {GOAL_IDLE_CPU:g}",
        None if zo is None else zo <= GOAL_IDLE_CPU)
    zk, dk = get(z, "wakeups"), get(d, "wakeups")
    row("idle wake-ups, vol+invol (/s)", zk, dk, num("{:.2f}"), num("{:.2f}"))
    zv, dv = get(z, "wakeups_vol"), get(d, "wakeups_vol")
    row("  of which voluntary (/s)", zv, dv, num("{:.2f}"), num("{:.2f}"), f"<= {GOAL_WAKEUPS:g}",
        None if zv is None else zv <= GOAL_WAKEUPS)
    zi, di = get(z, "wakeups_invol"), get(d, "wakeups_invol")
    row("  of which involuntary (/s)", zi, di, num("{:.2f}"), num("{:.2f}"))
    zl = get(z, "clock_late")
    rows.append((f"clock changed after the second, median / max (ms, {len(zl or [])} changes)",
                 "n/a" if not zl else f"{med(zl) * 1000:.1f} / {max(zl) * 1000:.1f}", "-", "",
                 f"<= {GOAL_CLOCK_MS:g}", "" if not zl else ("met" if med(zl) * 1000 <= GOAL_CLOCK_MS else "MISSED")))
    zp, dp = get(z, "peak_kib"), get(d, "peak_kib")
    row("peak memory, VmHWM (KiB)", zp, dp, num("{:d}"), num("{:d}"), f"< {GOAL_PEAK_KIB}",
        None if zp is None else zp < GOAL_PEAK_KIB)
    ze, de = get(z, "escape"), get(d, "escape")
    zem = med(ze) if ze else None
    rows.append(("Escape to its effect, median / min (ms)", fmt_ms(ze), fmt_ms(de), ratio(zem, med(de) if de else None),
                 f"<= {GOAL_ESCAPE_MS:g}", "" if zem is None else ("met" if zem * 1000 <= GOAL_ESCAPE_MS else "MISSED")))

    print_table(("figure", "zmenu", "dialog", "zmenu/dialog", "goal", ""), rows)
    if "zmenu" not in [p.label for p in progs]:
        print("\nzmenu was not measured (see above).")
    if "dialog" not in [p.label for p in progs]:
        print("\ndialog was not measured (see above): install it with apt-get install -y dialog.")


def print_table(header, rows):
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    print()
    for r in [header, tuple("-" * w for w in widths)] + rows:
        print("  ".join(str(c).ljust(w) if i == 0 else str(c).rjust(w) for i, (c, w) in enumerate(zip(r, widths))))


def report_sessions(progs, many, idle_s):
    print(f"\nidle sessions side by side, each in its own pty, all drained; totals over {idle_s:.0f} s")
    labels = [p.label for p in progs]
    header = ["sessions"]
    for label in labels:
        header += [f"{label} CPU (cores)", "wake-ups/s (vol)", "bytes/s", "Pss (MiB)"]
    header += ["goal", ""]
    rows = []
    for count in sorted({c for label in labels for c in many[label]}):
        row = [str(count)]
        verdict, goal = "", ""
        for label in labels:
            r = many[label].get(count, {})
            if "error" in r or not r:
                row += ["n/a"] * 4
                continue
            cores = r["cores"]
            row += [
                "n/a" if cores is None else f"{cores:.4f}",
                f"{r['wakeups']:.1f} ({r['wakeups_vol']:.1f})",
                f"{r['bytes']:.0f}",
                f"{r['pss_kib'] / 1024:.1f}",
            ]
            if label == "zmenu" and count == GOAL_SESSIONS:
                goal = f"<= {GOAL_SESSIONS_CORES:g} cores, <= {GOAL_SESSIONS_WAKEUPS:g}/s"
                met = cores is not None and cores <= GOAL_SESSIONS_CORES and r["wakeups"] <= GOAL_SESSIONS_WAKEUPS
                verdict = "met" if met else "MISSED"
        rows.append(tuple(row + [goal, verdict]))
    print_table(tuple(header), rows)


if __name__ == "__main__":
    sys.exit(main())
