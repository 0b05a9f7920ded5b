"""Runs a program in a pseudo-terminal and records what it does to it.

A Session starts the program on a new pty of a given size, TERM and locale
in a given directory, types bytes into it (with delays), resizes it, signals
the program or closes the terminal under it, and records every byte the
program writes. The bytes also go through Screen, a small emulator of the
xterm subset that curses sends for TERM=xterm-256color, so a test can look
at the screen the user would see and at anything that is not terminal
output a curses program makes (an OSC title, a C1 byte, broken UTF-8...).

Standard library only.
"""

import codecs
import fcntl
import os
import resource
import select
import signal
import struct
import subprocess
import termios
import threading
import time
import traceback

# Keys as xterm sends them.
ENTER = b"\r"
ESCAPE = b"\x1b"
TAB = b"\t"
UP = b"\x1b[A"
DOWN = b"\x1b[B"
RIGHT = b"\x1b[C"
LEFT = b"\x1b[D"
F3 = b"\x1bOR"
F4 = b"\x1bOS"
F10 = b"\x1b[21~"


def alt(letter):
    """Alt+letter as terminals send it: ESC, then the letter."""
    return b"\x1b" + letter.encode("ascii")


class HarnessError(AssertionError):
    """A run did not go as the test needs; the message holds the evidence."""


# ---------------------------------------------------------------------------
# The screen emulator

# DEC special graphics, for a program that switches to the line-drawing set.
_DEC_GRAPHICS = {
    "j": "┘", "k": "┐", "l": "┌", "m": "└", "n": "┼", "q": "─", "t": "├",
    "u": "┤", "v": "┴", "w": "┬", "x": "│", "a": "▒", "`": "◆", "~": "·",
}

# Private modes curses sets or resets on an xterm: cursor keys, autowrap,
# alternate screen, cursor visibility and blink, mouse, meta, margins.
_PRIVATE_MODES = {1, 3, 4, 5, 7, 12, 25, 47, 69, 1000, 1002, 1003, 1005,
                  1006, 1015, 1034, 1047, 1048, 1049, 2004}

# The only OSC strings curses sends on these terminals (reset the palette).
_ALLOWED_OSC = {"104", "104;"}


# The look of a cell: (foreground, background, attributes). Colours are the
# terminal's numbers (0-7, 8-15 bright, up to 255), None for its own colour;
# attributes are BOLD | DIM | UNDERLINE | REVERSE.
BOLD, DIM, UNDERLINE, REVERSE = 1, 2, 4, 8
PLAIN = (None, None, 0)


class Cell(str):
    """A character on the screen that is not in the plain look."""

    def __new__(cls, ch, look):
        cell = super().__new__(cls, ch)
        cell.look = look
        return cell


def look_of(cell):
    return getattr(cell, "look", PLAIN)


class Screen:
    """A grid of cells fed with the bytes a program writes to its terminal.

    encoding is "utf-8", "latin-1" or "ascii": what the locale of the
    program sends. foreign lists every byte sequence that a curses program
    never sends on its own: unknown or unexpected escape sequences, OSC
    strings, C1 controls, bytes the encoding does not allow.
    """

    def __init__(self, cols, rows, encoding="utf-8"):
        self.cols = cols
        self.rows = rows
        self.encoding = encoding
        self.foreign = []
        self.bells = 0
        self.alternate = False
        self.cursor_visible = True
        self.title_changes = 0
        self.left_alternate_at = None  # offset in the output where the alternate screen was last left
        self._offset = 0
        self._state = "ground"
        self._seq = bytearray()
        self._decoder = codecs.getincrementaldecoder("utf-8")("strict")
        # Erasing fills with the current background, as the terminal's
        # description says (bce); without it erased cells are plain.
        self.back_color_erase = True
        self._reset_grid()
        self._saved_main = None

    # -- public view --------------------------------------------------------

    def lines(self):
        """The screen as one string per row."""
        return ["".join(row) for row in self.grid]

    def text(self):
        return "\n".join(self.lines())

    def looks(self):
        """The look of every cell, row by row."""
        return [[look_of(cell) for cell in row] for row in self.grid]

    def find(self, needle):
        """(column, row) of the first place showing needle, or None."""
        for y, line in enumerate(self.lines()):
            x = line.find(needle)
            if x >= 0:
                return x, y
        return None

    def shows(self, needle):
        return self.find(needle) is not None

    def in_ground_state(self):
        """True when no escape sequence or character is left half-received."""
        return self._state == "ground" and not self._pending_utf8()

    def resize(self, cols, rows):
        """What a terminal window does when it is resized: crop or pad."""
        def fit(grid):
            grid = [row[:cols] + [" "] * (cols - len(row)) for row in grid[:rows]]
            return grid + [[" "] * cols for _ in range(rows - len(grid))]
        self.grid = fit(self.grid)
        if self._saved_main is not None:
            self._saved_main = fit(self._saved_main)
        self.cols, self.rows = cols, rows
        self.top, self.bottom = 0, rows - 1
        self.x = min(self.x, cols - 1)
        self.y = min(self.y, rows - 1)
        self.wrap_pending = False

    # -- feeding ------------------------------------------------------------

    def feed(self, data):
        for byte in data:
            self._byte(byte)
            self._offset += 1

    def _note(self, what, raw):
        if len(self.foreign) < 50:
            self.foreign.append((self._offset, what, bytes(raw)))

    def _pending_utf8(self):
        return self._decoder.getstate()[0] != b""

    def _byte(self, b):
        state = self._state
        if state == "ground":
            if b == 0x1B:
                self._flush_utf8()
                self._state, self._seq = "escape", bytearray([b])
            elif b < 0x20 or b == 0x7F:
                self._flush_utf8()
                self._control(b)
            else:
                self._text_byte(b)
        elif state == "escape":
            self._seq.append(b)
            self._escape(b)
        elif state == "csi":
            self._seq.append(b)
            if 0x40 <= b <= 0x7E:
                self._state = "ground"
                self._csi(bytes(self._seq[2:-1]), chr(b))
            elif b < 0x20 or b > 0x7E:
                self._note("control byte inside a CSI sequence", self._seq)
                self._state = "ground"
        elif state == "osc":
            self._seq.append(b)
            if self._seq == b"\x1b]R":  # the Linux console's palette reset, which has no end
                self._state = "ground"
            elif b == 0x07 or (b == 0x5C and self._seq[-2:-1] == b"\x1b"):
                self._state = "ground"
                end = -1 if b == 0x07 else -2
                body = bytes(self._seq[2:end]).decode("latin-1")
                if body not in _ALLOWED_OSC:
                    self._note("OSC string", self._seq)
                    self.title_changes += 1
            elif len(self._seq) > 4096:
                self._note("unterminated OSC string", self._seq[:64])
                self._state = "ground"
        elif state == "string":  # DCS, APC, PM, SOS: never sent by curses here
            self._seq.append(b)
            if b == 0x5C and self._seq[-2:-1] == b"\x1b":
                self._note("DCS/APC/PM/SOS string", self._seq)
                self._state = "ground"
        elif state == "charset":
            self._seq.append(b)
            self._state = "ground"
            if self._seq[1:2] == b"(":
                self.g0_graphics = b == ord("0")
            if b not in b"0AB":
                self._note("unknown character set", self._seq)

    def _escape(self, b):
        c = chr(b)
        self._state = "ground"
        if c == "[":
            self._state = "csi"
        elif c == "]":
            self._state = "osc"
        elif c in "()*+":
            self._state = "charset"
        elif c in "P_^X":
            self._state = "string"
        elif c == "7":
            self._saved_cursor = (self.x, self.y)
        elif c == "8":
            self.x, self.y = self._saved_cursor
            self.wrap_pending = False
        elif c == "M":
            self._reverse_index()
        elif c == "D":
            self._index()
        elif c == "E":
            self.x = 0
            self._index()
        elif c in "H=>":
            pass  # tab stop at the cursor; keypad modes
        elif c == "c":
            self._reset_grid()
        else:
            self._note("unknown escape sequence", self._seq)

    def _control(self, b):
        if b == 0x07:
            self.bells += 1
        elif b == 0x08:
            if self.x > 0:
                self.x -= 1
            self.wrap_pending = False
        elif b == 0x09:
            self.x = min(self.cols - 1, (self.x // 8 + 1) * 8)
            self.wrap_pending = False
        elif b in (0x0A, 0x0B, 0x0C):
            self._index()
        elif b == 0x0D:
            self.x = 0
            self.wrap_pending = False
        elif b in (0x0E, 0x0F):
            self._note("shift-out/shift-in", bytes([b]))
        elif b == 0x00:
            pass  # padding
        else:
            self._note("control byte %#04x" % b, bytes([b]))

    def _text_byte(self, b):
        if self.encoding == "utf-8":
            try:
                out = self._decoder.decode(bytes([b]))
            except UnicodeDecodeError:
                self._note("invalid UTF-8", bytes([b]))
                self._decoder.reset()
                return
            for ch in out:
                self._char(ch)
        elif self.encoding == "latin-1":
            if 0x80 <= b < 0xA0:
                self._note("C1 control byte %#04x" % b, bytes([b]))
            else:
                self._char(chr(b))
        else:
            if b >= 0x80:
                self._note("byte %#04x in an ASCII locale" % b, bytes([b]))
            else:
                self._char(chr(b))

    def _flush_utf8(self):
        if self._pending_utf8():
            self._note("UTF-8 character cut short", self._decoder.getstate()[0])
            self._decoder.reset()

    def _char(self, ch):
        if 0x80 <= ord(ch) < 0xA0:
            self._note("C1 control U+%04X" % ord(ch), ch.encode("utf-8"))
            return
        if self.g0_graphics and ch in _DEC_GRAPHICS:
            ch = _DEC_GRAPHICS[ch]
        if self.wrap_pending and self.autowrap:
            self.x = 0
            self._index()
        self.wrap_pending = False
        row = self.grid[self.y]
        if self.pen != PLAIN:
            ch = Cell(ch, self.pen)
        if self.insert:
            row.insert(self.x, ch)
            row.pop()
        else:
            row[self.x] = ch
        self.last_char = ch
        if self.x == self.cols - 1:
            self.wrap_pending = True
        else:
            self.x += 1

    # -- operations -----------------------------------------------------------

    def _reset_grid(self):
        self.grid = [[" "] * self.cols for _ in range(self.rows)]
        self.x = self.y = 0
        self.top, self.bottom = 0, self.rows - 1
        self.wrap_pending = False
        self.autowrap = True
        self.insert = False
        self.g0_graphics = False
        self.last_char = " "
        self._saved_cursor = (0, 0)
        self.pen = PLAIN

    def _blank(self):
        """An erased cell."""
        back = self.pen[1]
        return Cell(" ", (None, back, 0)) if self.back_color_erase and back is not None else " "

    def _blank_row(self):
        return [self._blank()] * self.cols

    def _rendition(self, params):
        """SGR: the pen's colours and attributes."""
        fore, back, attrs = self.pen
        numbers = [0 if v is None else v for v in params] or [0]
        i = 0
        while i < len(numbers):
            n = numbers[i]
            if n == 0:
                fore, back, attrs = PLAIN
            elif n in (1, 2, 4, 7):
                attrs |= {1: BOLD, 2: DIM, 4: UNDERLINE, 7: REVERSE}[n]
            elif n == 22:
                attrs &= ~(BOLD | DIM)
            elif n == 24:
                attrs &= ~UNDERLINE
            elif n == 27:
                attrs &= ~REVERSE
            elif 30 <= n <= 37 or 90 <= n <= 97:
                fore = n - 30 if n < 90 else n - 90 + 8
            elif 40 <= n <= 47 or 100 <= n <= 107:
                back = n - 40 if n < 100 else n - 100 + 8
            elif n == 39:
                fore = None
            elif n == 49:
                back = None
            elif n in (38, 48) and i + 2 < len(numbers) and numbers[i + 1] == 5:
                if n == 38:
                    fore = numbers[i + 2]
                else:
                    back = numbers[i + 2]
                i += 2
            i += 1
        self.pen = (fore, back, attrs)

    def _index(self):
        self.wrap_pending = False
        if self.y == self.bottom:
            del self.grid[self.top]
            self.grid.insert(self.bottom, self._blank_row())
        elif self.y < self.rows - 1:
            self.y += 1

    def _reverse_index(self):
        self.wrap_pending = False
        if self.y == self.top:
            del self.grid[self.bottom]
            self.grid.insert(self.top, self._blank_row())
        elif self.y > 0:
            self.y -= 1

    def _csi(self, body, final):
        raw = b"\x1b[" + body + final.encode()
        private = body[:1] if body[:1] in (b"?", b">", b"<", b"=") else b""
        body = body[len(private):]
        intermediate = b""
        while body and 0x20 <= body[-1] <= 0x2F:
            intermediate = bytes([body[-1]]) + intermediate
            body = body[:-1]
        try:
            params = [int(p) if p else None for p in body.decode("ascii").split(";")] if body else []
        except ValueError:
            self._note("malformed CSI parameters", raw)
            return

        def p(i, default=1):
            v = params[i] if i < len(params) else None
            return default if v is None or (v == 0 and default == 1) else v

        if final != "m":
            self.wrap_pending = False  # any cursor or erase operation ends a pending wrap
        if private == b"?":
            if final in "hl" and params and all(v in _PRIVATE_MODES for v in params):
                for v in params:
                    self._private_mode(v, final == "h")
            else:
                self._note("unexpected private CSI", raw)
            return
        if private or intermediate not in (b"", b"!"):
            self._note("unexpected CSI", raw)
            return
        if intermediate == b"!":
            if final != "p":
                self._note("unexpected CSI", raw)
            return  # soft reset
        if final == "A":
            self.y = max(self.top if self.y >= self.top else 0, self.y - p(0))
        elif final == "B":
            self.y = min(self.bottom if self.y <= self.bottom else self.rows - 1, self.y + p(0))
        elif final == "C":
            self.x = min(self.cols - 1, self.x + p(0))
        elif final == "D":
            self.x = max(0, self.x - p(0))
        elif final == "E":
            self.x, self.y = 0, min(self.rows - 1, self.y + p(0))
        elif final == "F":
            self.x, self.y = 0, max(0, self.y - p(0))
        elif final == "G" or final == "`":
            self.x = min(self.cols - 1, p(0) - 1)
        elif final == "d":
            self.y = min(self.rows - 1, p(0) - 1)
        elif final in "Hf":
            self.y = min(self.rows - 1, p(0) - 1)
            self.x = min(self.cols - 1, p(1) - 1)
        elif final == "J":
            mode = p(0, 0)
            if mode == 0:
                self.grid[self.y][self.x:] = [self._blank()] * (self.cols - self.x)
                for y in range(self.y + 1, self.rows):
                    self.grid[y] = self._blank_row()
            elif mode == 1:
                self.grid[self.y][: self.x + 1] = [self._blank()] * (self.x + 1)
                for y in range(self.y):
                    self.grid[y] = self._blank_row()
            elif mode in (2, 3):
                self.grid = [self._blank_row() for _ in range(self.rows)]
        elif final == "K":
            mode = p(0, 0)
            row = self.grid[self.y]
            if mode == 0:
                row[self.x:] = [self._blank()] * (self.cols - self.x)
            elif mode == 1:
                row[: self.x + 1] = [self._blank()] * (self.x + 1)
            else:
                self.grid[self.y] = self._blank_row()
        elif final == "X":
            n = min(p(0), self.cols - self.x)
            self.grid[self.y][self.x:self.x + n] = [self._blank()] * n
        elif final == "@":
            row = self.grid[self.y]
            n = min(p(0), self.cols - self.x)
            row[self.x:self.x] = [self._blank()] * n
            del row[self.cols:]
        elif final == "P":
            row = self.grid[self.y]
            n = min(p(0), self.cols - self.x)
            del row[self.x:self.x + n]
            row.extend([self._blank()] * n)
        elif final in "LM":
            if self.top <= self.y <= self.bottom:
                n = min(p(0), self.bottom - self.y + 1)
                for _ in range(n):
                    if final == "L":
                        del self.grid[self.bottom]
                        self.grid.insert(self.y, self._blank_row())
                    else:
                        del self.grid[self.y]
                        self.grid.insert(self.bottom, self._blank_row())
                self.x = 0
        elif final in "ST":
            for _ in range(p(0)):
                if final == "S":
                    del self.grid[self.top]
                    self.grid.insert(self.bottom, self._blank_row())
                else:
                    del self.grid[self.bottom]
                    self.grid.insert(self.top, self._blank_row())
        elif final == "b":
            for _ in range(p(0)):
                self._char(self.last_char)
        elif final == "r":
            top, bottom = p(0) - 1, p(1, self.rows) - 1
            if 0 <= top < bottom < self.rows:
                self.top, self.bottom = top, bottom
            else:
                self.top, self.bottom = 0, self.rows - 1
            self.x = self.y = 0
        elif final in "hl":
            if params == [4]:
                self.insert = final == "h"
            else:
                self._note("unexpected mode", raw)
        elif final == "m":
            self._rendition(params)
        elif final in "gtsnc":
            pass  # tab clear, window ops, margins, reports
        else:
            self._note("unknown CSI", raw)

    def _private_mode(self, mode, on):
        if mode == 25:
            self.cursor_visible = on
        elif mode == 7:
            self.autowrap = on
        elif mode in (47, 1047, 1049):
            if on and not self.alternate:
                self._saved_main = self.grid
                self.grid = [self._blank_row() for _ in range(self.rows)]
                self.alternate = True
            elif not on and self.alternate:
                self.left_alternate_at = self._offset
                self.grid = self._saved_main or [self._blank_row() for _ in range(self.rows)]
                self._saved_main = None
                self.alternate = False


# ---------------------------------------------------------------------------
# Running a program


class Result:
    """How a run ended: exit status or signal, resources and timings."""

    def __init__(self, status, signal_number, rusage, ended_at):
        self.status = status  # exit status, None when ended by a signal
        self.signal = signal_number  # the signal that ended it, or None
        self.rusage = rusage
        self.ended_at = ended_at

    @property
    def cpu_seconds(self):
        return self.rusage.ru_utime + self.rusage.ru_stime

    def __repr__(self):
        if self.signal is not None:
            return "<ended by signal %d (%s)>" % (self.signal, signal.Signals(self.signal).name)
        return "<exit status %d>" % self.status


class Session:
    """One program on its own pseudo-terminal.

    argv runs in cwd with TERM and the locale given (LANG and LC_ALL set to
    locale, other LC_ variables, COLUMNS and LINES removed). stderr="pipe"
    records standard error apart, "pty" sends it to the terminal too.
    block_signals is a set of signals blocked in the program from its start.
    claimed_size, (cols, rows), is the size the pty reports when it is not
    the one the emulated screen has (a terminal that claims an absurd size).
    echo=False starts the terminal without echo, so that keys typed while
    the program has given the terminal to a child never show on the screen.
    """

    def __init__(self, argv, cwd, cols=80, rows=24, term="xterm-256color", locale="C.UTF-8",
                 env=None, stderr="pipe", encoding=None, block_signals=(), claimed_size=None, echo=True):
        self.argv = list(argv)
        self.started_at = time.monotonic()
        self.output = bytearray()
        self.stderr = bytearray()
        self.result = None
        if encoding is None:
            encoding = "utf-8" if "utf" in locale.lower() else "ascii"
        self.screen = Screen(max(cols, 1), max(rows, 1), encoding)
        self.emulator_error = None
        self._cond = threading.Condition()
        self._closed = False
        self._eof = False
        self._paused = False

        environment = {k: v for k, v in os.environ.items()
                       if not k.startswith("LC_") and k not in ("COLUMNS", "LINES", "ESCDELAY", "TERM")}
        if term is not None:
            environment["TERM"] = term
        environment["LANG"] = locale
        environment["LC_ALL"] = locale
        for key, value in (env or {}).items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = value

        self.master, slave = os.openpty()
        kernel_cols, kernel_rows = claimed_size or (cols, rows)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", kernel_rows, kernel_cols, 0, 0))
        if not echo:
            modes = termios.tcgetattr(slave)
            modes[3] &= ~termios.ECHO
            termios.tcsetattr(slave, termios.TCSANOW, modes)
        self.initial_modes = termios.tcgetattr(slave)
        self.final_modes = None
        blocked = set(block_signals)

        def child_setup():
            # A new session whose controlling terminal is the pty, as a login has.
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT cases leave no core
            if blocked:
                signal.pthread_sigmask(signal.SIG_BLOCK, blocked)

        err_read = None
        if stderr == "pipe":
            err_read, err_write = os.pipe()
        else:
            err_write = slave
        try:
            self.process = subprocess.Popen(
                self.argv, cwd=cwd, env=environment, stdin=slave, stdout=slave, stderr=err_write,
                start_new_session=True, preexec_fn=child_setup, close_fds=True)
        finally:
            os.close(slave)
            if err_read is not None:
                os.close(err_write)
        self.pid = self.process.pid
        os.set_blocking(self.master, False)
        self._reader = threading.Thread(target=self._read_pty, daemon=True)
        self._reader.start()
        self._err_reader = None
        if err_read is not None:
            self._err_reader = threading.Thread(target=self._read_stderr, args=(err_read,), daemon=True)
            self._err_reader.start()

    # -- recording ------------------------------------------------------------

    def _read_pty(self):
        while True:
            with self._cond:
                if self._closed:
                    return
                if self._paused:
                    self._cond.wait(0.05)
                    continue
                fd = self.master
            try:
                ready, _, _ = select.select([fd], [], [], 0.05)
            except (OSError, ValueError):
                return
            if not ready:
                continue
            try:
                data = os.read(fd, 65536)
            except BlockingIOError:
                continue
            except OSError:
                data = b""  # EIO: every descriptor of the slave is closed
            with self._cond:
                if data:
                    self.output += data
                    if self.emulator_error is None:
                        try:
                            self.screen.feed(data)
                        except Exception:  # noqa: BLE001 - kept for the test to report
                            self.emulator_error = traceback.format_exc()
                else:
                    self._eof = True
                self._cond.notify_all()
            if not data:
                return

    def _read_stderr(self, fd):
        with os.fdopen(fd, "rb", buffering=0) as stream:
            while True:
                data = stream.read(65536)
                if not data:
                    return
                with self._cond:
                    self.stderr += data
                    self._cond.notify_all()

    # -- input ----------------------------------------------------------------

    def send(self, data, timeout=30):
        """Types the bytes, waiting while the program's input queue is full."""
        view = memoryview(bytes(data))
        deadline = time.monotonic() + timeout
        while view:
            if self._closed:
                raise HarnessError("the terminal is closed")
            try:
                n = os.write(self.master, view)
                view = view[n:]
                continue
            except BlockingIOError:
                pass
            if time.monotonic() > deadline:
                raise HarnessError("the program stopped reading its input (%d bytes left)\n%s"
                                   % (len(view), self.describe()))
            select.select([], [self.master], [], 0.05)

    def keys(self, *keys, delay=0.06):
        """Types each key on its own, delay seconds apart (longer than the
        program's wait for the rest of an escape sequence)."""
        for key in keys:
            self.send(key)
            time.sleep(delay)

    def resize(self, cols, rows):
        """Resizes the terminal; the kernel sends SIGWINCH to the program."""
        with self._cond:
            self.claim_size(cols, rows)
            self.screen.resize(max(cols, 1), max(rows, 1))

    def claim_size(self, cols, rows):
        """Makes the pty report a size (and signal it) while the emulated
        screen keeps its own."""
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def modes(self):
        """The terminal's modes now, as termios.tcgetattr gives them."""
        return termios.tcgetattr(self.master)

    def kill(self, number):
        os.kill(self.pid, number)

    def pause_reading(self, paused=True):
        """Stops taking the program's output (paused) or takes it again, as a
        terminal whose other end has frozen: once the pty is full, the
        program's writes block."""
        with self._cond:
            self._paused = paused
            self._cond.notify_all()

    def blocked_in_write(self):
        """True while the program waits in write(2) (x86-64's call 1)."""
        try:
            with open("/proc/%d/syscall" % self.pid) as call:
                return call.read().split()[0] == "1"
        except (OSError, IndexError):
            return False

    def close_terminal(self):
        """Closes the master side, as when a terminal window or connection goes away."""
        with self._cond:
            if not self._closed:
                self._closed = True
                os.close(self.master)
        self._reader.join(2)

    # -- waiting --------------------------------------------------------------

    def wait_for(self, condition, timeout=10, what=None):
        """Waits until condition(screen) holds (a string: the screen shows it)."""
        if isinstance(condition, str):
            needle = condition
            what = what or "the screen to show %r" % needle
            condition = lambda screen: screen.shows(needle)  # noqa: E731
        deadline = time.monotonic() + timeout
        with self._cond:
            while not condition(self.screen):
                if self.emulator_error is not None:
                    raise HarnessError("the screen emulator failed:\n" + self.emulator_error)
                if self._eof and self._reap(block=False):
                    raise HarnessError("the program ended while waiting for %s\n%s"
                                       % (what or "a condition", self._describe_locked()))
                left = deadline - time.monotonic()
                if left <= 0:
                    raise HarnessError("timed out waiting for %s\n%s"
                                       % (what or "a condition", self._describe_locked()))
                self._cond.wait(min(left, 0.05))

    def settle(self, quiet=0.3, timeout=10):
        """Waits until the program has written nothing for quiet seconds."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while time.monotonic() < deadline:
                seen = len(self.output)
                self._cond.wait(quiet)
                if len(self.output) == seen:
                    return
        raise HarnessError("the program never stopped writing\n" + self.describe())

    def _reap(self, block):
        """Takes the program's end status once it has ended; True when it has."""
        if self.result is not None:
            return True
        pid, status, rusage = os.wait4(self.pid, 0 if block else os.WNOHANG)
        if pid != self.pid:
            return False
        self.process.returncode = os.waitstatus_to_exitcode(status)
        if os.WIFSIGNALED(status):
            self.result = Result(None, os.WTERMSIG(status), rusage, time.monotonic())
        else:
            self.result = Result(os.WEXITSTATUS(status), None, rusage, time.monotonic())
        return True

    def poll(self):
        """The Result once the program has ended, else None."""
        return self.result if self._reap(block=False) else None

    def wait(self, timeout=10):
        """Waits for the end; a program still running then is killed and reported."""
        deadline = time.monotonic() + timeout
        while not self._reap(block=False):
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                self._reap(block=True)
                self._finish_readers()
                raise HarnessError("the program did not end within %.1f s (hang); killed\n%s"
                                   % (timeout, self.describe()))
            time.sleep(0.005)
        self._finish_readers()
        return self.result

    def _finish_readers(self):
        # The program is gone: take in what it left in the pty, then close it.
        if not self._closed:
            deadline = time.monotonic() + 2
            with self._cond:
                while not self._eof and time.monotonic() < deadline:
                    self._cond.wait(0.05)
                try:
                    self.final_modes = termios.tcgetattr(self.master)
                except termios.error:
                    pass
            self.close_terminal()
        if self._err_reader is not None:
            self._err_reader.join(5)

    # -- looking --------------------------------------------------------------

    def proc_status(self, field):
        """A field of /proc/PID/status in kB (VmHWM, VmRSS, ...)."""
        with open("/proc/%d/status" % self.pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        raise HarnessError("no %s in /proc/%d/status" % (field, self.pid))

    def proc_io(self, field):
        """A field of /proc/PID/io (rchar: bytes read so far, ...)."""
        with open("/proc/%d/io" % self.pid) as io:
            for line in io:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        raise HarnessError("no %s in /proc/%d/io" % (field, self.pid))

    def cpu_seconds(self):
        """User and system CPU time used so far by the running program."""
        with open("/proc/%d/stat" % self.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def describe(self):
        with self._cond:
            return self._describe_locked()

    def _describe_locked(self):
        tail = bytes(self.output[-600:])
        broken = "--- the emulator failed ---\n%s\n" % self.emulator_error if self.emulator_error else ""
        return broken + ("--- screen (%dx%d) ---\n%s\n--- last output bytes ---\n%r\n--- standard error ---\n%s"
                % (self.screen.cols, self.screen.rows, self.screen.text(), tail,
                   bytes(self.stderr).decode("utf-8", "replace")))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.result is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                self._reap(block=True)
            except (ProcessLookupError, ChildProcessError):
                pass
        self.close_terminal()
        return False
