"""A system log of the test's own: a datagram socket that a program run
through wrap() finds at /dev/log, in a private mount namespace (root only),
so that the program logs as it does on a real system and nothing reaches the
machine's own log. Standard library only."""

import os
import re
import shlex
import shutil
import socket
import tempfile

# In the new mount namespace: the socket bound over /dev/log. Where the
# system has no /dev/log to bind over, /dev is rebuilt on a tmpfs from binds
# of everything it held, with an empty file to bind the socket to.
_SETUP = r'''
set -e
log=$1
shift
if [ ! -e /dev/log ]; then
  old=$(mktemp -d "${log%/*}/dev.XXXXXX")  # beside the socket, removed with it
  mount --rbind /dev "$old"
  mount -t tmpfs -o mode=0755 zmenu-test-dev /dev
  for path in "$old"/* "$old"/.[!.]*; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    name=/dev/${path##*/}
    if [ -L "$path" ]; then cp -P "$path" "$name"
    elif [ -d "$path" ]; then mkdir "$name" && mount --rbind "$path" "$name"
    else : >"$name" && mount --bind "$path" "$name"
    fi
  done
  rm -f /dev/log  # a dangling link of the system's
  : >/dev/log
fi
mount --bind "$log" /dev/log
exec "$@"
'''

# RFC 3164 as syslog(3) and logger(1) send it to a local socket.
_RECORD = re.compile(r"^<(\d+)>(?:\w{3} [ \d]\d \d\d:\d\d:\d\d )?([^\s\[:]+)(?:\[(\d+)\])?: (.*)$", re.S)

FACILITIES = {"user": 1, "authpriv": 10}

# The keys whose values are words of the log's own, shown as they stand in a shape.
VOCABULARY = ("result", "reason", "lockdown")
# Every program's session fields, in the order each line has them.
SESSION_KEYS = ("session", "user", "tty", "from")
MANUALS = os.path.join(os.environ.get("ZMENU_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", ".."),
                       "man")


def fields(text):
    """A line as shlex reads it: its event word and {key: value}; a word of
    its own (save ... title) has the value None."""
    words = shlex.split(text)
    found = {}
    for word in words[1:]:
        key, equals, value = word.partition("=")
        found[key] = value if equals else None
    return words[0], found


def shape(text):
    """What a line says beyond its texts: the event, then each field's key
    (the session's left out), with the value only for the log's own words."""
    event, values = fields(text)
    return (event,) + tuple((key, value if key in VOCABULARY or value is None else "")
                            for key, value in values.items() if key not in SESSION_KEYS)


def session_keys(text):
    """The session's keys a line begins with, in their order."""
    keys = list(fields(text)[1])
    leading = []
    while keys and keys[0] in SESSION_KEYS:
        leading.append(keys.pop(0))
    return leading


def in_session_order(keys):
    """True when the keys are session fields in the order the programs write them."""
    return keys == [key for key in SESSION_KEYS if key in keys]


def manual_examples(page, section="SYSTEM LOG"):
    """The example lines of a manual page's section, as a reader sees them."""
    with open(os.path.join(MANUALS, page), encoding="utf-8") as source:
        text = source.read().split('.SH "%s"' % section if " " in section else ".SH %s" % section, 1)[1]
    text = text.split("\n.SH ", 1)[0]
    lines = []
    for block in re.findall(r"\n\.nf\n(.*?)\n\.fi\n", text, re.S):
        lines += [line.replace("\\-", "-").replace("\\e", "\\") for line in block.split("\n")]
    return lines


def unavailable():
    """Why the log cannot be had here (None when it can)."""
    if os.geteuid() != 0:
        return "a private /dev/log needs root"
    import support  # pylint: disable=import-outside-toplevel  (the machine gate, only where a test asks)
    refused = support.machine_refused("mounting a private /dev/log")
    if refused:
        return refused
    for tool in ("unshare", "mount"):
        if not shutil.which(tool):
            return "%s is not installed" % tool
    return None


class Record:
    def __init__(self, priority, ident, pid, message):
        self.facility, self.severity = divmod(priority, 8)
        self.ident = ident
        self.pid = int(pid) if pid else None
        self.message = message

    def __repr__(self):
        return "<%d.%d %s[%s] %r>" % (self.facility, self.severity, self.ident, self.pid, self.message)


class Syslog:
    """The socket; records() gives what has arrived so far."""

    def __init__(self):
        self.directory = tempfile.mkdtemp(prefix="zmenu-syslog-")
        os.chmod(self.directory, 0o755)
        self.path = os.path.join(self.directory, "log")
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(self.path)
        os.chmod(self.path, 0o666)
        self.socket.setblocking(False)
        self.received = []

    def wrap(self, argv):
        """argv run with this log as its /dev/log."""
        return ["unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", _SETUP, "sh", self.path] + list(argv)

    def records(self, ident=None):
        while True:
            try:
                data = self.socket.recv(65536)
            except BlockingIOError:
                break
            text = data.decode("latin-1").rstrip("\n\0")
            match = _RECORD.match(text)
            if match is None:
                raise AssertionError("not a syslog record: %r" % text)
            self.received.append(Record(int(match.group(1)), match.group(2), match.group(3), match.group(4)))
        return [r for r in self.received if ident is None or r.ident == ident]

    def close(self):
        self.socket.close()
        shutil.rmtree(self.directory, ignore_errors=True)
