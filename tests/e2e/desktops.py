"""Headless desktops for the idle watch's end-to-end tests, each with its
own runtime folder, session bus and Wayland socket, and each with a way to
make the user active and to look at the screen: GNOME's compositor (mutter,
and gnome-session beside it for the session manager), KWin, and sway.

The watch runs as `velmora -watch -idle SECONDS` in the desktop's session,
and starts QZW beside it (test_idle_watch.Watch follows both)."""

import os
import shutil
import signal
import subprocess
import tempfile
import threading

from harness import Image, Skip, wait_until
from test_idle_watch import Bus, Watch

# Linux key code of the space bar, which every saver's input watch ends on.
KEY_SPACE = 57
KEY_LEFTSHIFT = 42


def need(*tools):
    for tool in tools:
        if not shutil.which(tool):
            raise Skip(f"{tool} is not installed")


class Desktop:
    """What every desktop here has: a folder of its own, a runtime folder, a
    private session bus, the processes it started, and the watch."""

    SOCKET = "velmora-test"

    def __init__(self, args):
        self.args = args
        self.root = tempfile.mkdtemp(prefix="velmora-desktop-")
        self.runtime = os.path.join(self.root, "runtime")
        self.home = os.path.join(self.root, "home")
        for d in (self.runtime, self.home):
            os.makedirs(d, mode=0o700)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "LANG": "C.UTF-8",
                    "XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    # No autostarted programs of the system's own desktops.
                    "XDG_CONFIG_DIRS": os.path.join(self.root, "xdg")}
        for k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if k in os.environ:
                self.env[k] = os.environ[k]
        self.procs = []
        self.watch = None
        self.qzw = os.path.realpath(args.qzw)
        self.socket = self.SOCKET

    def spawn(self, name, argv, env=None):
        """A helper of the desktop, its output in its own log."""
        log = open(os.path.join(self.root, name + ".log"), "wb")
        p = subprocess.Popen(argv, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, start_new_session=True)
        log.close()
        self.procs.append(p)
        return p

    def log(self, name):
        try:
            with open(os.path.join(self.root, name + ".log"), errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def start_bus(self):
        """A session bus of the desktop's own."""
        self.bus = Bus(self)

    def wait_socket(self, proc, name):
        sock = os.path.join(self.runtime, self.socket)
        if not wait_until(lambda: os.path.exists(sock) or proc.poll() is not None, timeout=30, step=0.1) \
                or proc.poll() is not None:
            self.not_started(name)

    def not_started(self, name):
        """A desktop that did not start: a skip where the sandbox refused it
        something, else a failure."""
        log = self.log(name)
        refused = [line for line in log.splitlines() if "Operation not permitted" in line]
        if refused:
            raise Skip(f"{name} cannot start here: {refused[0].strip()}")
        raise RuntimeError(f"{name} did not start:\n" + log)

    def program_env(self):
        e = dict(self.env, WAYLAND_DISPLAY=self.socket, QT_QPA_PLATFORM="wayland", XDG_SESSION_TYPE="wayland")
        if "ASAN_OPTIONS" in e:
            # As in weston's sessions: no OpenGL buffer sharing, whose driver
            # leaves allocations that LeakSanitizer cannot name.
            e.update({"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION": "none",
                      "QT_LOGGING_RULES": "qt.qpa.wayland.warning=false"})
        return e

    def start_watch(self, seconds):
        """velmora -watch in the desktop's session."""
        wayland = {k: v for k, v in self.program_env().items() if self.env.get(k) != v}
        self.watch = Watch(self, "-idle", str(seconds), env=wayland)
        return self.watch

    def close(self):
        # The savers first: they outlive a watch that is killed.
        for pid in self.watch.savers() if self.watch else []:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        for p in reversed(self.procs):
            if p.poll() is None:
                # The desktop's own helpers lead process groups of their own.
                try:
                    os.killpg(p.pid, signal.SIGTERM) if os.getpgid(p.pid) == p.pid else p.terminate()
                except ProcessLookupError:
                    pass
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def bus_connection(address):
    try:
        import dbus
    except ImportError:
        raise Skip("python3-dbus is not installed")
    return dbus.bus.BusConnection(address)


class Gnome(Desktop):
    """GNOME's compositor headless on one virtual monitor: mutter, or with
    shell=True GNOME Shell, whose screenshot service shows the screen; with
    session=True GNOME's session manager beside it. The shell and the
    session manager need a system bus (a private one here)."""

    def __init__(self, args, session=False, shell=False):
        compositor = "gnome-shell" if shell else "mutter"
        need(compositor, "dbus-daemon")
        if session:
            need("gnome-session")
        super().__init__(args)
        try:
            self.start_bus()
            if session or shell:
                self.start_system_bus()
            argv = [compositor, "--headless", "--wayland", "--no-x11", "--wayland-display", self.SOCKET,
                    "--virtual-monitor", "1280x800"]
            if shell:
                argv.append("--unsafe-mode")   # its screenshot service for any caller
            self.compositor = self.spawn(compositor, argv)
            self.wait_socket(self.compositor, compositor)
            self.dbus = bus_connection(self.env["DBUS_SESSION_BUS_ADDRESS"])
            # The shell starts in its overview, as at a login, and the
            # watch's first saver must come out over it.
            if shell and not wait_until(self.screenshot_ready, timeout=30, step=0.5):
                raise RuntimeError("GNOME Shell shows no screen:\n" + self.log(compositor))
            if session:
                self.start_session_manager()
            # Headless, the seat has no keyboard until a remote desktop
            # session types its first key, which makes one and is lost on
            # the way: typed now, so that every program here has the
            # keyboard from its start.
            remote = "org.gnome.Mutter.RemoteDesktop"
            path = self.dbus.get_object(remote, "/org/gnome/Mutter/RemoteDesktop").CreateSession(
                dbus_interface=remote)
            self.keyboard = self.dbus.get_object(remote, path)
            self.keyboard.Start(dbus_interface=remote + ".Session")
            self.press(KEY_LEFTSHIFT)
        except BaseException:
            self.close()
            raise

    def start_system_bus(self):
        path = os.path.join(self.root, "system_bus")
        config = os.path.join(self.root, "system.conf")
        with open(config, "w") as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"'
                    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                    f'<busconfig><type>system</type><listen>unix:path={path}</listen>'
                    '<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>'
                    '<allow user="*"/></policy></busconfig>\n')
        self.spawn("system-bus", ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile"])
        if not wait_until(lambda: os.path.exists(path), timeout=10, step=0.05):
            raise RuntimeError("the system bus did not start:\n" + self.log("system-bus"))
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + path

    def start_session_manager(self):
        data = os.path.join(self.root, "data")
        sessions = os.path.join(data, "gnome-session", "sessions")
        os.makedirs(sessions)
        with open(os.path.join(sessions, "velmora-test.session"), "w") as f:
            f.write("[GNOME Session]\nName=Velmora test\nRequiredComponents=\n")
        env = dict(self.program_env(), XDG_DATA_DIRS=data + ":/usr/share")
        p = self.spawn("gnome-session", ["gnome-session", "--builtin", "--session=velmora-test"], env=env)
        bus = self.dbus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        if not wait_until(lambda: p.poll() is not None or bus.NameHasOwner("org.gnome.SessionManager"),
                          timeout=20, step=0.1) or p.poll() is not None:
            raise RuntimeError("gnome-session did not start:\n" + self.log("gnome-session"))

    def press(self, code=KEY_SPACE):
        """A key, through mutter's remote desktop session, which this
        test's bus connection holds."""
        for down in (True, False):
            self.keyboard.NotifyKeyboardKeycode(code, down, dbus_interface="org.gnome.Mutter.RemoteDesktop.Session")

    def screenshot(self):
        fd, path = tempfile.mkstemp(suffix=".png", dir=self.root)
        os.close(fd)
        shot = self.dbus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot")
        ok, _ = shot.Screenshot(False, False, path, dbus_interface="org.gnome.Shell.Screenshot", timeout=10)
        assert ok, "GNOME Shell took no screenshot"
        return Image(path)

    def screenshot_ready(self):
        import dbus
        try:
            return self.screenshot()
        except dbus.exceptions.DBusException:
            return None

    def inhibit(self):
        """Holds an inhibition of idleness through the session manager for
        as long as this test's connection stays: returns the release."""
        manager = self.dbus.get_object("org.gnome.SessionManager", "/org/gnome/SessionManager")
        cookie = manager.Inhibit("velmora-test", 0, "a test holds the session awake", 8,
                                 dbus_interface="org.gnome.SessionManager")
        assert manager.IsInhibited(8, dbus_interface="org.gnome.SessionManager")
        return lambda: manager.Uninhibit(cookie, dbus_interface="org.gnome.SessionManager")


class KWin(Desktop):
    """KWin on its virtual back end. The installed binary carries a file
    capability that a sandbox may refuse to honour; a copy without it, still
    named kwin_wayland, runs the same."""

    def __init__(self, args):
        need("kwin_wayland", "dbus-daemon")
        super().__init__(args)
        try:
            self.start_bus()
            copy = os.path.join(self.root, "bin", "kwin_wayland")
            os.makedirs(os.path.dirname(copy))
            shutil.copy(shutil.which("kwin_wayland"), copy)
            env = dict(self.env, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1",
                       QT_QPA_PLATFORM="offscreen")
            self.compositor = self.spawn("kwin", [copy, "--virtual", "--width", "1280", "--height", "800",
                                                  "--socket", self.SOCKET], env=env)
            self.wait_socket(self.compositor, "kwin")
            self.client = os.path.join(args.build, "tests", "idle_client")
            self.dbus = bus_connection(self.env["DBUS_SESSION_BUS_ADDRESS"])
        except BaseException:
            self.close()
            raise

    def press(self, code=KEY_SPACE):
        subprocess.run([self.client, "key", str(code)], env=self.program_env(), check=True, timeout=10)

    POWER_MANAGER = "/usr/lib/x86_64-linux-gnu/libexec/org_kde_powerdevil"
    AGENT = "org.kde.Solid.PowerManagement.PolicyAgent"

    def start_power_manager(self):
        """Plasma's power manager on the compositor, as a Plasma session
        starts it (a copy without the file capability that the installed
        binary carries, for the same reason as KWin's). Without a Wayland or
        X11 display it crashes at its start, in its screen power control."""
        if not os.path.exists(self.POWER_MANAGER):
            raise Skip("powerdevil is not installed")
        copy = os.path.join(self.root, "bin", "org_kde_powerdevil")
        shutil.copy(self.POWER_MANAGER, copy)
        p = self.spawn("powerdevil", [copy], env=self.program_env())
        bus = self.dbus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        if not wait_until(lambda: p.poll() is not None or bus.NameHasOwner(self.AGENT), timeout=20, step=0.1) \
                or p.poll() is not None:
            raise RuntimeError("powerdevil did not start:\n" + self.log("powerdevil"))

    def inhibitions(self):
        """What the power manager counts as inhibitions now: (application,
        reason) pairs."""
        agent = self.dbus.get_object(self.AGENT, "/org/kde/Solid/PowerManagement/PolicyAgent")
        return [tuple(map(str, pair)) for pair in agent.ListInhibitions(dbus_interface=self.AGENT)]

    def screenshot(self):
        """The whole workspace through KWin's screenshot service: raw pixels
        written into a pipe, their layout in the reply."""
        import dbus
        r, w = os.pipe()
        chunks = []

        def read_all():
            while True:
                chunk = os.read(r, 1 << 20)
                if not chunk:
                    break
                chunks.append(chunk)
        reader = threading.Thread(target=read_all, daemon=True)
        reader.start()
        shot = self.dbus.get_object("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2")
        meta = shot.CaptureWorkspace({}, dbus.types.UnixFd(w), dbus_interface="org.kde.KWin.ScreenShot2")
        os.close(w)
        reader.join(20)
        os.close(r)
        width, height, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
        raw = b"".join(chunks)
        # QImage's 32-bit formats on a little-endian machine: B, G, R, A.
        rgb = bytearray()
        for y in range(height):
            row = raw[y * stride:y * stride + width * 4]
            for x in range(0, len(row), 4):
                rgb += bytes((row[x + 2], row[x + 1], row[x]))
        return RawImage(width, height, bytes(rgb))


class RawImage(Image):
    """A screenshot from raw RGB bytes, saved as a PNG too for a person to look at."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.data = width, height, rgb
        fd, self.path = tempfile.mkstemp(suffix=".png")
        os.close(fd)
        subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "rgb:-", self.path],
                       input=rgb, check=True)


def grim_screenshot(env):
    fd, path = tempfile.mkstemp(suffix=".png")
    os.close(fd)
    subprocess.run(["grim", path], env=env, check=True, capture_output=True, timeout=20)
    return Image(path)


def saver_on_screen(img):
    """Whether a screenshot shows the saver over everything: black over most
    of the screen, with the sleeping monitor's green sprite on it, and no
    light grey of a window (the settings dialog, which lies beneath)."""
    step = 4
    dark = green = grey = total = 0
    for y in range(0, img.height, step):
        for x in range(0, img.width, step):
            r, g, b = img.pixel(x, y)
            total += 1
            dark += r == g == b == 0
            green += g > 150 and r < 120 and b < 150
            grey += 150 <= min(r, g, b) and max(r, g, b) <= 235 and max(r, g, b) - min(r, g, b) <= 16
    return dark > total // 2 and green > 20 and grey < total // 100


# The watch's delay in these tests, in seconds.
DELAY = 2


def saver_rounds(desk, rounds=2, look=None, name="desktop"):
    """The saver starts after the delay and ends on a key, rounds times
    over; look(), where the desktop can show its screen, must find the saver
    on it each time."""
    for n in range(rounds):
        pid = desk.watch.wait_saver()
        if look:
            shots = []
            shown = wait_until(lambda: saver_on_screen(shots.append(look()) or shots[-1]), timeout=10, step=0.5)
            if desk.args.keep:
                shutil.copy(shots[-1].path, os.path.join(desk.args.build, f"watch-{name}-{n + 1}.png"))
            assert shown, f"round {n + 1}: the saver is not on the screen ({shots[-1].path})"
        end_saver(desk, pid)


def end_saver(desk, pid):
    """Types a key until the saver ends: a key typed before the saver's
    window has the keyboard goes elsewhere."""
    for _ in range(10):
        desk.press()
        if wait_until(lambda: pid not in desk.watch.savers(), timeout=1, step=0.1):
            return
    raise AssertionError("the saver did not end on input")


def held_back(desk, seconds=3 * DELAY):
    """Whether no saver starts for seconds while the user stays idle."""
    return not wait_until(desk.watch.savers, timeout=seconds, step=0.1)


def comes_and_goes(desk, source, inhibit, look=None, name="desktop"):
    """The watch through source: two rounds of the saver, then none while
    inhibit()'s hold lasts (it returns the release), then the saver once
    more after the release, and the compositor's going ends the watch."""
    desk.start_watch(DELAY)
    saver_rounds(desk, look=look, name=name)
    assert desk.watch.said(f"watching through {source}: the saver starts after {DELAY} seconds idle")
    release = inhibit()
    assert held_back(desk), f"the saver started while {name} said idleness was inhibited"
    release()
    saver_rounds(desk, rounds=1, look=look, name=f"{name}-after-inhibition")
    compositor_gone(desk)


def compositor_gone(desk):
    """The compositor goes away: the watch ends with status 1 and says so on
    one line; no saver is left behind."""
    os.killpg(desk.compositor.pid, signal.SIGTERM)
    rc = desk.watch.proc.wait(15)
    said = desk.watch.lines()
    assert rc == 1, f"the watch ended with {rc}: {said}"
    assert said[-1].endswith(f"lost the connection to the compositor (WAYLAND_DISPLAY={desk.socket})"), said
    assert not any("lost" in line for line in said[:-1]), said


class Sway(Desktop):
    """sway on its headless back end, with one output and no input devices.
    It refuses to run as root; in a user namespace of its own, root is
    nobody to it and keeps its access to the files."""

    def __init__(self, args):
        need("sway", "wtype", "grim")
        super().__init__(args)
        try:
            config = os.path.join(self.root, "sway.conf")
            with open(config, "w") as f:
                f.write("output HEADLESS-1 resolution 1024x768\nxwayland disable\n")
            argv = ["sway", "-c", config]
            if os.geteuid() == 0:
                argv = ["unshare", "--user"] + argv
            self.compositor = self.spawn("sway", argv, env=dict(self.env, WLR_BACKENDS="headless",
                                                                WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1"))

            def socket():
                names = [n for n in os.listdir(self.runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
                return names[0] if names else None
            self.socket = wait_until(socket, timeout=30, step=0.1)
            if not self.socket:
                self.not_started("sway")
        except BaseException:
            self.close()
            raise

    def press(self, code=KEY_SPACE):
        subprocess.run(["wtype", "-k", "space"], env=self.program_env(), check=True, capture_output=True, timeout=10)

    def screenshot(self):
        return grim_screenshot(self.program_env())


def idle_inhibitor(desk):
    """The test client's window with an idle inhibitor on it: returns the
    release."""
    client = os.path.join(desk.args.build, "tests", "idle_client")
    proc = subprocess.Popen([client, "inhibit"], env=desk.program_env(), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    line = proc.stdout.readline()
    assert line == b"inhibiting\n", f"the inhibitor did not start: {proc.stderr.read()}"

    def release():
        proc.stdin.close()
        assert proc.wait(10) == 0
    return release
