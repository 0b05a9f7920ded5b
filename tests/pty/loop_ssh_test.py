"""zmenu-loop behind a real sshd, as zmenu-loop(1) sets it up: one user of
a group whose ForceCommand is the loop with --disable=all, another whose
login shell is a one-line script that adds the option, and a third of the
group made as useradd -m makes one (bash, a home of its own) with planted
start-up files, which zmenu-cfg check --user reports and the manual's
mends close. sshd runs on a free
loopback port with a configuration of the test's own; the users are made
and removed by the test. Status 77 when not root, when the machine may not
be changed, or when sshd cannot start."""

import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import ptyrun
import support
from support import MAIN_SHOWN, SLOW, command_line, sample_items, wait_until

SOURCE = os.environ.get("ZMENU_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
SSHD = "/usr/sbin/sshd"


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(77)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def processes_of(uid):
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if os.stat("/proc/" + name).st_uid == uid:
                    found.append(int(name))
            except FileNotFoundError:
                continue
    return found


class Server:
    """The scratch tree, the users and sshd."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="zmenu-ssh-")
        os.chmod(self.dir, 0o755)
        self.users = []
        self.group = None
        self.sshd = None
        suffix = os.urandom(3).hex()
        self.group_name = "zms" + suffix
        self.forced = "zmsf" + suffix  # in the group: ForceCommand
        self.locked = "zmsl" + suffix  # login shell: the locked wrapper
        self.bash = "zmsb" + suffix  # in the group, as useradd -m makes a user
        self.port = free_port()

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def write(self, name, text, mode=0o644):
        with open(self.path(name), "w") as out:
            out.write(text)
        os.chmod(self.path(name), mode)
        return self.path(name)

    def run(self, *argv):
        subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)

    def set_up(self):
        for name in ("bin", "menu", "keys", "out"):
            os.mkdir(self.path(name))
            os.chmod(self.path(name), 0o755)
        os.chmod(self.path("out"), 0o1777)
        shutil.copyfile(support.ZMENU, self.path("bin", "zmenu"))
        os.chmod(self.path("bin", "zmenu"), 0o755)
        shutil.copyfile(os.environ.get("ZMENU_LOOP") or os.path.join(SOURCE, "build", "zmenu-loop"),
                        self.path("bin", "zmenu-loop"))
        os.chmod(self.path("bin", "zmenu-loop"), 0o755)
        # The wrapper of the manual: the login shell line cannot carry options.
        self.write("bin/zmenu-locked", '#!/bin/sh\nexec %s --disable=all "$@" %s\n'
                   % (self.path("bin", "zmenu-loop"), self.path("menu")), 0o755)
        items = sample_items()
        items[5], items[6], items[7], items[8] = "Tools", "Who", "Wait", "Pager"
        items[16] = items[17] = items[18] = self.path("out")
        items[26] = "id -un > who.txt"
        items[27] = "exec sleep 300"
        items[28] = "ls -l | less"  # as the demo's
        with open(self.path("menu", "menu.cfg"), "wb") as out:
            out.write(support.cfg(items))
        self.write("menu/menuio.dat", "secret\r\n")
        self.run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", self.path("host_key"))
        self.run("ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", self.path("client_key"))
        self.run("groupadd", self.group_name)
        self.group = self.group_name
        for user, shell, extra in ((self.forced, "/bin/sh", ["-G", self.group_name]),
                                   (self.locked, self.path("bin", "zmenu-locked"), [])):
            home = self.path("home-" + user)
            self.run("useradd", "-M", "-N", "-d", home, "-s", shell, *extra, user)
            self.users.append(user)
            self.run("usermod", "-p", "*", user)  # no password, and not locked
            os.mkdir(home)
            entry = pwd.getpwnam(user)
            os.chown(home, entry.pw_uid, entry.pw_gid)
            shutil.copyfile(self.path("client_key.pub"), self.path("keys", user))
            os.chmod(self.path("keys", user), 0o644)
        # As useradd -m makes it: bash, a home of the user's own with /etc/skel's
        # files, and the user's lines first in ~/.bashrc and in ~/.lesskey.
        home = self.path("home-" + self.bash)
        self.run("useradd", "-m", "-N", "-d", home, "-s", "/bin/bash", "-G", self.group_name, self.bash)
        self.users.append(self.bash)
        self.run("usermod", "-p", "*", self.bash)
        entry = pwd.getpwnam(self.bash)
        bashrc = os.path.join(home, ".bashrc")
        skel = open(bashrc).read() if os.path.exists(bashrc) else ""
        for name, text in ((".bashrc", ": > %s/bashrc-ran\n%s" % (self.path("out"), skel)),
                           (".lesskey", "#env\nSHELL=/bin/sh\n")):
            with open(os.path.join(home, name), "w") as out:
                out.write(text)
            os.chown(os.path.join(home, name), entry.pw_uid, entry.pw_gid)
        shutil.copyfile(self.path("client_key.pub"), self.path("keys", self.bash))
        os.chmod(self.path("keys", self.bash), 0o644)
        self.write("sshd_config", "\n".join([
            "Port %d" % self.port,
            "ListenAddress 127.0.0.1",
            "HostKey " + self.path("host_key"),
            "PidFile " + self.path("sshd.pid"),
            "AuthorizedKeysFile %s/%%u" % self.path("keys"),
            "StrictModes no",
            "UsePAM no",
            "PasswordAuthentication no",
            "KbdInteractiveAuthentication no",
            "Subsystem sftp internal-sftp",
            "ClientAliveInterval 60",
            "ClientAliveCountMax 3",
            "Match Group " + self.group_name,
            "    ForceCommand %s --disable=all %s" % (self.path("bin", "zmenu-loop"), self.path("menu")),
            "    PermitUserRC no",
            "    DisableForwarding yes",
            "    PermitTunnel no",
            ""]))
        os.makedirs("/run/sshd", exist_ok=True)
        self.sshd = subprocess.Popen([SSHD, "-D", "-e", "-f", self.path("sshd_config")],
                                     stdout=subprocess.DEVNULL, stderr=open(self.path("sshd.log"), "wb"))
        deadline = time.monotonic() + 10
        while True:
            if self.sshd.poll() is not None:
                return "sshd did not start: " + open(self.path("sshd.log")).read()
            try:
                socket.create_connection(("127.0.0.1", self.port), 1).close()
                return None
            except OSError:
                if time.monotonic() > deadline:
                    return "sshd does not answer on port %d" % self.port
                time.sleep(0.05)

    def client(self, program="ssh"):
        options = ["-F", "none", "-i", self.path("client_key"), "-o", "UserKnownHostsFile=/dev/null",
                   "-o", "StrictHostKeyChecking=no", "-o", "LogLevel=ERROR", "-o", "BatchMode=yes"]
        return [program] + options + (["-p"] if program == "ssh" else ["-P"]) + [str(self.port)]

    def tear_down(self):
        if self.sshd is not None:
            self.sshd.terminate()
            self.sshd.wait(10)
        for user in self.users:
            uid = pwd.getpwnam(user).pw_uid
            for pid in processes_of(uid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            subprocess.run(["userdel", user], check=False, stderr=subprocess.DEVNULL)
        if self.group:
            subprocess.run(["groupdel", self.group], check=False, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)


SERVER = None


def run_client(argv, stdin=b""):
    done = subprocess.run(argv, input=stdin, capture_output=True, timeout=60 * SLOW)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


class ForcedCommand(unittest.TestCase):
    """A user of the group: sshd forces the loop, locked down."""

    def setUp(self):
        self.user = SERVER.forced
        self.at = self.user + "@127.0.0.1"

    def test_a_command_is_refused_in_one_line_and_never_run(self):
        marker = SERVER.path("out", "ran")
        status, out, err = run_client(SERVER.client() + [self.at, "touch " + marker])
        self.assertEqual(status, 1, err)
        self.assertEqual(out, "")
        self.assertEqual(err.splitlines(), ["zmenu-loop: this login runs the menu only, not commands "
                                            "(the menu needs a terminal: ssh -t)"])
        self.assertFalse(os.path.exists(marker))

    def test_scp_and_sftp_fail(self):
        source = SERVER.write("out/upload.txt", "data\n")
        target = SERVER.path("out", "copied.txt")
        for name, argv, stdin in (
                ("scp", SERVER.client("scp") + [source, self.at + ":" + target], b""),
                ("scp -O", SERVER.client("scp") + ["-O", source, self.at + ":" + target], b""),
                ("sftp", SERVER.client("sftp") + ["-b", "-", self.at], ("put %s %s\n" % (source, target)).encode())):
            with self.subTest(client=name):
                status, _, err = run_client(argv, stdin)
                self.assertNotEqual(status, 0, err)
                self.assertFalse(os.path.exists(target))

    def login(self):
        session = ptyrun.Session(SERVER.client() + ["-tt", self.at], cwd=SERVER.dir, env={"SSH_AUTH_SOCK": None})
        self.addCleanup(session.__exit__, None, None, None)
        session.wait_for(MAIN_SHOWN, 20 * SLOW)
        return session

    def zmenu_arguments(self):
        uid = pwd.getpwnam(self.user).pw_uid
        found = [command_line(pid) for pid in processes_of(uid)]
        return [argv[1:] for argv in found if argv and argv[0].endswith(b"/zmenu")]

    def test_the_menu_runs_locked_down_and_a_dropped_connection_ends_it_all(self):
        session = self.login()
        started = self.zmenu_arguments()
        self.assertEqual(len(started), 1, started)
        self.assertIn(b"--disable=all", started[0])
        session.keys(ptyrun.F4)  # the shell is turned off: nothing happens
        session.keys(ptyrun.ENTER)
        session.wait_for("Who", 5 * SLOW)
        session.keys(ptyrun.ENTER)
        session.wait_for(MAIN_SHOWN, 10 * SLOW)
        with open(SERVER.path("out", "who.txt")) as who:
            self.assertEqual(who.read(), self.user + "\n")
        # A program runs; the client dies without a word.
        session.keys(ptyrun.ENTER)
        session.wait_for("Wait", 5 * SLOW)
        session.keys(ptyrun.DOWN, ptyrun.ENTER)
        uid = pwd.getpwnam(self.user).pw_uid
        wait_until(lambda: any(command_line(pid)[:1] == [b"sleep"] for pid in processes_of(uid)), 10 * SLOW,
                   "the program to run")
        session.kill(signal.SIGKILL)
        session.wait(5)
        wait_until(lambda: not processes_of(uid), 10 * SLOW,
                   lambda: "the user's processes to end: %r" % [command_line(pid) for pid in processes_of(uid)])
        self.assertEqual([name for name in os.listdir("/tmp")
                          if name.startswith("zmenu.") and os.stat("/tmp/" + name).st_uid == uid], [])

    def test_exit_ends_the_connection(self):
        session = self.login()
        session.send(ptyrun.F3)
        self.assertEqual(session.wait(10 * SLOW).status, 0, session.describe())


def check_user(user):
    """zmenu-cfg check --user against the test's sshd, as root would run it."""
    done = subprocess.run([os.environ["ZMENU_CFG"], "check", "--user", user, "--sshd-config",
                           SERVER.path("sshd_config"), SERVER.path("menu", "menu.cfg")],
                          capture_output=True, timeout=60 * SLOW)
    return done.returncode, done.stdout.decode("utf-8", "replace") + done.stderr.decode("utf-8", "replace")


class BashAccount(unittest.TestCase):
    """A user of the group made by useradd -m: bash and a home of their own."""

    def test_its_ways_out_are_reported_then_closed_as_the_manual_says(self):
        user = SERVER.bash
        at = user + "@127.0.0.1"
        home = SERVER.path("home-" + user)
        ran = SERVER.path("out", "bashrc-ran")
        # Before: bash reads the planted ~/.bashrc before the forced command.
        status, report = check_user(user)
        self.assertEqual(status, 1, report)
        self.assertIn("error: the login shell /bin/bash reads ~/.bashrc before sshd's forced command, and %s may "
                      "write ~/.bashrc" % user, report)
        self.assertIn("mend: usermod -s /bin/sh %s" % user, report)
        self.assertIn("error: %s may write the home %s" % (user, home), report)
        self.assertIn("runs less, which reads ~/.lesskey", report)
        status, _, err = run_client(SERVER.client() + [at, "true"])
        self.assertTrue(os.path.exists(ran), "the planted ~/.bashrc did not run: %s" % err)
        os.unlink(ran)
        # The mends the report names: a shell that reads nothing, a home and files of root's.
        SERVER.run("usermod", "-s", "/bin/sh", user)
        for place, _, names in os.walk(home):
            for name in [""] + names:
                os.lchown(os.path.join(place, name), 0, 0)
        os.chmod(home, 0o755)
        status, report = check_user(user)
        self.assertEqual((status, report), (0, "user %s: no way out found\n" % user))
        status, _, err = run_client(SERVER.client() + [at, "true"])
        self.assertEqual(status, 1, err)
        self.assertFalse(os.path.exists(ran))
        # The less of an entry neither pipes nor runs a command, the planted
        # ~/.lesskey's SHELL notwithstanding.
        session = ptyrun.Session(SERVER.client() + ["-tt", at], cwd=SERVER.dir, env={"SSH_AUTH_SOCK": None})
        self.addCleanup(session.__exit__, None, None, None)
        session.wait_for(MAIN_SHOWN, 20 * SLOW)
        session.keys(ptyrun.ENTER)
        session.wait_for("Pager", 5 * SLOW)
        session.keys(ptyrun.DOWN, ptyrun.DOWN, ptyrun.ENTER)
        session.wait_for("total", 10 * SLOW)
        session.keys(b"|", b"$")
        session.keys(*[bytes([c]) for c in b">piped"], ptyrun.ENTER)
        session.keys(b"!")
        session.keys(*[bytes([c]) for c in b">banged"], ptyrun.ENTER)
        session.keys(b"q")
        session.wait_for(MAIN_SHOWN, 10 * SLOW)
        self.assertEqual([name for name in ("piped", "banged") if os.path.exists(SERVER.path("out", name))], [])
        session.send(ptyrun.F3)
        self.assertEqual(session.wait(10 * SLOW).status, 0, session.describe())


class LockedLoginShell(unittest.TestCase):
    """A user whose login shell is the wrapper."""

    def test_a_command_is_refused_and_internal_sftp_is_not(self):
        at = SERVER.locked + "@127.0.0.1"
        marker = SERVER.path("out", "ran-locked")
        status, out, err = run_client(SERVER.client() + [at, "touch " + marker])
        self.assertEqual((status, out), (1, ""), err)
        self.assertEqual(err.splitlines(), ["zmenu-loop: commands are turned off for this login; "
                                            "log in without one for the menu"])
        self.assertFalse(os.path.exists(marker))
        # A login without a command is the menu, locked down.
        session = ptyrun.Session(SERVER.client() + ["-tt", at], cwd=SERVER.dir, env={"SSH_AUTH_SOCK": None})
        self.addCleanup(session.__exit__, None, None, None)
        session.wait_for(MAIN_SHOWN, 20 * SLOW)
        uid = pwd.getpwnam(SERVER.locked).pw_uid
        self.assertIn(b"--disable=all", [word for pid in processes_of(uid)
                                         if command_line(pid)[:1] == [SERVER.path("bin", "zmenu").encode()]
                                         for word in command_line(pid)[1:]])
        session.send(ptyrun.F3)
        self.assertEqual(session.wait(10 * SLOW).status, 0, session.describe())
        # sshd's internal sftp server starts no shell: the manual says so, and so does check --user.
        status, out, err = run_client(SERVER.client("sftp") + ["-b", "-", at], b"pwd\n")
        self.assertEqual(status, 0, err)
        self.assertIn(SERVER.path("home-" + SERVER.locked), out)
        _, report = check_user(SERVER.locked)
        self.assertIn("warning: sshd forces no command on %s: the login shell %s runs the loop locked down and "
                      "refuses commands, but sftp" % (SERVER.locked, SERVER.path("bin", "zmenu-locked")), report)


def main():
    if os.geteuid() != 0:
        skip("making users and starting sshd needs root")
    refused = support.machine_refused("making users and starting sshd")
    if refused:
        print(refused)
        sys.exit(77)
    for tool in (SSHD, "ssh", "scp", "sftp", "ssh-keygen", "useradd"):
        if not shutil.which(tool):
            skip("%s is not installed (make test installs openssh-server)" % tool)
    global SERVER
    SERVER = Server()
    try:
        problem = SERVER.set_up()
        if problem:
            SERVER.tear_down()
            skip(problem)
        program = unittest.main(verbosity=2, exit=False)
    finally:
        SERVER.tear_down()
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
