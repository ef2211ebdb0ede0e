"""velmora -watch on X11: the saver starts after the idle delay, ends on
input and starts again after the next delay; a program that inhibits the
screen saver through the session bus holds it back until it leaves the bus;
one watch runs at a time; and a session without what the watch needs, or
that loses it, gets one line."""

import contextlib
import os
import signal
import subprocess
import sys
import tempfile
import time

from harness import Session, Skip, run_tests, stop, wait_exit, wait_until
from x11window import velmora

HERE = os.path.dirname(os.path.abspath(__file__))


def dbus_python():
    """An interpreter that has the D-Bus bindings, or a skip."""
    for python in (sys.executable, "/usr/bin/python3"):
        if subprocess.run([python, "-c", "import dbus"], capture_output=True).returncode == 0:
            return python
    raise Skip("no Python with the dbus module (python3-dbus)")


class Bus:
    """A private bus for one session's programs: the session bus, or what
    they take for the system bus."""

    def __init__(self, session, variable="DBUS_SESSION_BUS_ADDRESS"):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                      f"--print-address={w}"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.address = f.readline().strip()
        assert self.address, "dbus-daemon gave no address"
        session.env[variable] = self.address
        session.procs.append(self.proc)   # ends with the session

    def close(self):
        stop(self.proc)


class Watch:
    """velmora -watch, its standard error in a file that the test reads."""

    def __init__(self, session, *argv, env=None):
        self.session = session
        self.log = tempfile.NamedTemporaryFile(dir=session.root, suffix=".log", delete=False)
        e = dict(session.env)
        for k, v in (env or {}).items():
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        self.proc = subprocess.Popen([velmora(session.args), "-watch", *argv], env=e, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self.log)
        session.procs.append(self.proc)
        self.qzw = os.path.realpath(session.args.qzw)

    def lines(self):
        with open(self.log.name) as f:
            return f.read().splitlines()

    def said(self, text, timeout=10):
        return wait_until(lambda: any(text in line for line in self.lines()), timeout, 0.1)

    def savers(self):
        """The savers this watch started that still run."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    argv = f.read().split(b"\0")[:-1]
            except (OSError, IndexError, ValueError):
                continue
            if ppid == self.proc.pid and argv == [self.qzw.encode(), b"/S"]:
                found.append(int(pid))
        return found

    def wait_saver(self, timeout=15):
        found = wait_until(self.savers, timeout, 0.1)
        assert found, f"no saver within {timeout} s; the watch said {self.lines()}"
        assert len(found) == 1, found
        return found[0]

    def wait_no_saver(self, timeout=10):
        assert wait_until(lambda: not self.savers(), timeout, 0.1), "the saver still runs"


def helper(session, python, name, *argv):
    """One of the tests' own D-Bus programs, its standard input and output piped."""
    p = subprocess.Popen([python, os.path.join(HERE, name), *argv], env=session.env, text=True,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    session.procs.append(p)
    return p


class Fake:
    """One of the tests' stand-ins for a desktop's service, told what
    happens through its standard input: it prints "ready" once it serves,
    "done" after each command, and a line for each call it is asked."""

    def __init__(self, session, python, name, *argv):
        self.proc = helper(session, python, name, *argv)
        self.expect("ready")

    def expect(self, line):
        """Reads the fake's lines up to line; the ones before it."""
        seen = []
        while True:
            got = self.proc.stdout.readline()
            assert got, f"{self.proc.args[1]} ended after {seen}"
            if got.rstrip("\n") == line:
                return seen
            seen.append(got.rstrip("\n"))

    def tell(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        if command != "leave":
            self.expect("done")


@contextlib.contextmanager
def session_with_bus(args):
    s = Session(args)
    Bus(s)
    try:
        yield s
    finally:
        s.close()


def server_timeout(session):
    out = subprocess.run(["xset", "q"], env=session.env, capture_output=True, text=True, check=True).stdout
    return int(out.split("timeout:")[1].split()[0])


def test_the_saver_starts_when_idle_ends_on_input_and_starts_again(args):
    with session_with_bus(args) as s:
        before = server_timeout(s)
        w = Watch(s, "-idle", "2")
        assert w.said("the saver starts after 2 seconds idle"), w.lines()
        first = w.wait_saver()
        window = s.wait_window(name="ScrnFrm", pid=first)
        shot = s.screenshot("idle_watch_saver.png")
        # The saver's screen, not the server's blank: its red lines at the bottom.
        red = shot.count(lambda r, g, b: r > 150 and g < 80 and b < 80, (0, shot.height - 60, shot.width, shot.height))
        assert red > 500, f"{red} red pixels at the bottom"
        assert s.geometry(window)[2:] == (s.display.width, s.display.height)

        s.move(300, 200)
        s.move(340, 260)
        w.wait_no_saver()
        ended = time.time()
        second = w.wait_saver()
        assert second != first
        # After a delay of its own: not at once after the input that ended the first.
        assert time.time() - ended > 1.0, time.time() - ended
        # The user's own setting of the server's saver comes back when the watch ends.
        w.proc.send_signal(signal.SIGTERM)
        assert wait_exit(w.proc, 10) is not None
        assert server_timeout(s) == before
        # The saver it started lives on until the user comes back.
        assert os.path.exists(f"/proc/{second}")


def test_an_inhibitor_holds_the_saver_back_until_it_leaves_the_bus(args):
    python = dbus_python()
    with session_with_bus(args) as s:
        w = Watch(s, "-idle", "2")
        assert w.said("watching through"), w.lines()
        player = helper(s, python, "inhibitor.py")
        cookie = int(player.stdout.readline())
        s.move(200, 200)
        assert w.said("the saver waits: inhibited by Test Player (a video is playing)"), w.lines()
        # Another program cannot lift the player's inhibition.
        other = subprocess.run([python, os.path.join(HERE, "inhibitor.py")], env=s.env, text=True,
                               input=f"uninhibit {cookie}\n", capture_output=True)
        assert other.returncode == 0 and other.stdout.split()[-1] == "done", other.stdout + other.stderr
        s.move(260, 260)
        deadline = time.time() + 5   # more than two delays
        while time.time() < deadline:
            assert not w.savers(), "the saver started while inhibited"
            time.sleep(0.2)
        # Its leaving the bus ends the inhibition: a new delay, then the saver.
        player.stdin.close()
        assert wait_exit(player, 5) == 0
        w.wait_saver(timeout=10)


def test_a_locked_screen_holds_the_saver_back(args):
    python = dbus_python()
    with session_with_bus(args) as s:
        Bus(s, "DBUS_SYSTEM_BUS_ADDRESS")
        logind = helper(s, python, "fake_logind.py")
        assert logind.stdout.readline().strip() == "ready"
        logind.stdin.write("lock\n")
        logind.stdin.flush()
        assert logind.stdout.readline().strip() == "done"
        w = Watch(s, "-idle", "2")
        assert w.said("the saver waits: the screen is locked"), w.lines()
        assert not w.savers()
        # Unlocked, the user comes back and then leaves again.
        logind.stdin.write("unlock\n")
        logind.stdin.flush()
        assert logind.stdout.readline().strip() == "done"
        s.move(220, 220)
        s.move(250, 250)
        w.wait_saver()


def test_the_service_is_left_to_its_owner(args):
    python = dbus_python()
    with session_with_bus(args) as s:
        owner = helper(s, python, "inhibitor.py", "--own")
        assert owner.stdout.readline().strip() == "owned"
        w = Watch(s, "-idle", "60")
        assert w.said("watching through"), w.lines()
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                            "string:org.freedesktop.ScreenSaver"], env=s.env, capture_output=True, text=True)
        assert r.returncode == 0 and f"uint32 {owner.pid}" in r.stdout, r.stdout + r.stderr


def test_two_watches_at_once_one_runs(args):
    with session_with_bus(args) as s:
        watches = [Watch(s, "-idle", "60") for _ in range(3)]
        done = wait_until(lambda: sum(w.proc.poll() is not None for w in watches) == 2, 10, 0.1)
        assert done, [w.lines() for w in watches]
        running = [w for w in watches if w.proc.poll() is None]
        assert len(running) == 1
        for w in watches:
            if w is not running[0]:
                assert w.proc.returncode == 0
                assert w.lines() == ["velmora: the idle watch already runs in this session"], w.lines()


def test_the_watch_outlives_whoever_started_it(args):
    with session_with_bus(args) as s:
        log = os.path.join(s.root, "detached.log")
        shell = subprocess.run(["sh", "-c", f'"{velmora(args)}" -watch -idle 60 >/dev/null 2>"{log}" </dev/null & echo $!'],
                               env=s.env, capture_output=True, text=True, check=True)
        pid = int(shell.stdout)
        try:
            said = wait_until(lambda: "watching through" in open(log).read(), 10, 0.1)
            assert said, open(log).read()
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            assert state != "Z", "the watch ended with the shell that started it"
        finally:
            os.kill(pid, signal.SIGTERM)


def test_what_the_session_lacks_or_loses_is_one_line(args):
    s = Session(args)
    try:
        # No display of either kind, and no bus.
        w = Watch(s, env={"DISPLAY": None, "WAYLAND_DISPLAY": None, "QT_QPA_PLATFORM": None})
        assert wait_exit(w.proc, 10) == 1
        assert len(w.lines()) == 1 and w.lines()[0].startswith("velmora: "), w.lines()

        # A bad delay on the command line: the usage, status 2, no watch.
        w = Watch(s, "-idle", "100000")
        assert wait_exit(w.proc, 10) == 2
        assert w.lines()[0] == 'velmora: -idle takes a number from 1 to 14400, not "100000"', w.lines()

        # No bus: X11 alone tells of idleness, and the line says what is missing.
        os.makedirs(s.config, exist_ok=True)
        with open(os.path.join(s.config, "NOXIDLE.INI"), "w") as f:
            f.write("[Config]\nIdleDelay=forever\n")
        w = Watch(s)
        assert w.said("the saver starts after 600 seconds idle"), w.lines()
        assert any("IdleDelay=forever in NOXIDLE.INI is not a number" in line for line in w.lines()), w.lines()
        assert any("no session bus" in line for line in w.lines()), w.lines()
        w.proc.send_signal(signal.SIGTERM)
        assert wait_exit(w.proc, 10) is not None

        # The bus goes: one line, status 1, for the unit to start it again.
        bus = Bus(s)
        w = Watch(s, "-idle", "60")
        assert w.said("watching through"), w.lines()
        bus.close()
        assert wait_exit(w.proc, 10) == 1
        assert w.lines()[-1] == "velmora: lost the connection to the session bus", w.lines()

        # The display goes: the same.
        bus = Bus(s)
        w = Watch(s, "-idle", "60")
        assert w.said("watching through"), w.lines()
        s.display.close()
        assert wait_exit(w.proc, 10) == 1
        assert w.lines()[-1] == "velmora: lost the connection to the X server", w.lines()
        bus.close()
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_the_saver_starts_when_idle_ends_on_input_and_starts_again,
               test_an_inhibitor_holds_the_saver_back_until_it_leaves_the_bus,
               test_a_locked_screen_holds_the_saver_back,
               test_the_service_is_left_to_its_owner,
               test_two_watches_at_once_one_runs,
               test_the_watch_outlives_whoever_started_it,
               test_what_the_session_lacks_or_loses_is_one_line])
