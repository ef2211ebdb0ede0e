"""End-to-end harness: a private Xvfb per test, the real program in a private
home, xdotool for input, ImageMagick for screenshots."""

import argparse
import ctypes
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

from xlib import libx11

# Seconds to wait for what comes at once on an idle machine (an exit, a
# window's answer): room for a loaded machine, while a fault that never
# brings it still fails.
PATIENCE = 20


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--qzw", required=True)
    p.add_argument("--build", required=True)
    p.add_argument("--keep", action="store_true", help="keep screenshots in the build folder")
    p.add_argument("--only", metavar="TEST", help="run this one test of the file")
    return p.parse_args()


class Display:
    """An Xvfb of its own, found through -displayfd so parallel tests never meet."""

    def __init__(self, width=1024, height=768, screens=None, xinerama=False, backing_store=True, shared_memory=True,
                 depth=24):
        r, w = os.pipe()
        args = ["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-noreset"]
        if not backing_store:   # what a window loses under another must be painted again
            args.append("-bs")
        if not shared_memory:   # a server that takes pixels only inside its requests
            args += ["-extension", "MIT-SHM"]
        if xinerama:
            args.append("+xinerama")
        for i, (sw, sh) in enumerate(screens or [(width, height)]):
            args += ["-screen", str(i), f"{sw}x{sh}x{depth}"]
        self.proc = subprocess.Popen(args, pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        data = b""
        deadline = time.time() + 20
        while not data.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(r, 64)
            if not chunk:
                break
            data += chunk
        os.close(r)
        if not data.strip():
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + data.decode().strip()
        self.width, self.height = width, height

    def close(self):
        stop(self.proc)


class Session:
    """One display, one private home, and the programs started in it."""

    def __init__(self, args, width=1024, height=768, screens=None, xinerama=False, depth=24):
        self.args = args
        self.display = Display(width, height, screens, xinerama, depth=depth)
        self.root = tempfile.mkdtemp(prefix="velmora-e2e-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.home, ".config")
        self.runtime = os.path.join(self.root, "runtime")
        for d in (self.home, self.runtime):
            os.makedirs(d, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": self.runtime,
            "DISPLAY": self.display.name,
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
        }
        for k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if k in os.environ:
                self.env[k] = os.environ[k]
        self.procs = []

    def program_env(self):
        """The environment the programs under test start in."""
        return dict(self.env)

    def start(self, *argv, env=None, program=None):
        e = self.program_env()
        if env:   # a value of None takes the variable away
            e = {k: v for k, v in {**e, **env}.items() if v is not None}
        p = subprocess.Popen([program or self.args.qzw, *argv], env=e, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self.procs.append(p)
        return p

    def xdo(self, *argv, check=True):
        r = subprocess.run(["xdotool", *argv], env=self.env, capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError(f"xdotool {' '.join(argv)}: {r.stderr.strip()}")
        return r.stdout.strip()

    def windows(self, name=None, pid=None, visible=True):
        args = ["search", "--all"]
        if visible:
            args.append("--onlyvisible")
        if pid is not None:
            args += ["--pid", str(pid)]
        if name is not None:
            args += ["--name", name]
        elif pid is None:
            args += ["--name", "."]
        out = self.xdo(*args, check=False)
        return [int(w) for w in out.split()] if out else []

    def find_window(self, name=None, pid=None, timeout=10):
        """The first such window once it shows, or None when none does within timeout."""
        found = wait_until(lambda: self.windows(name=name, pid=pid), timeout, 0.1)
        if not found:
            return None
        time.sleep(0.3)   # no window manager: give the window time to map and draw
        return found[0]

    def wait_window(self, name=None, pid=None, timeout=10):
        found = self.find_window(name, pid, timeout)
        if found is None:
            raise AssertionError(f"no window {name or ''} (pid {pid}) within {timeout} s")
        return found

    def xdo_shell(self, command, *argv, names):
        """The integers named that an xdotool command prints with --shell."""
        out = self.xdo(command, "--shell", *argv)
        vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return tuple(int(vals[n]) for n in names)

    def geometry(self, window):
        return self.xdo_shell("getwindowgeometry", str(window), names=("X", "Y", "WIDTH", "HEIGHT"))

    def pointer(self):
        return self.xdo_shell("getmouselocation", names=("X", "Y"))

    def move_sync(self, x, y):
        """Moves the pointer and waits until the X server has moved it. A
        synchronous move waits for motion, so none to where the pointer
        already is."""
        if self.pointer() != (x, y):
            self.xdo("mousemove", "--sync", str(x), str(y))

    def name_of(self, window):
        return self.xdo("getwindowname", str(window))

    def move(self, x, y):
        self.xdo("mousemove", str(x), str(y), check=False)
        time.sleep(0.15)

    def moves_leave_running(self, proc, points, seconds):
        """Moves the pointer through points; whether proc still runs seconds later."""
        for x, y in points:
            self.move(x, y)
        return alive_after(proc, seconds)

    def press_until_exit(self, proc, kind, name, timeout=PATIENCE):
        """Holds a key (kind "key") or a button ("mouse") down until proc
        ends, then lets it go: proc's exit code, or None after timeout."""
        self.xdo(kind + "down", name)
        rc = wait_exit(proc, timeout)
        self.xdo(kind + "up", name)
        return rc

    def start_saver(self, pointer=None):
        """QZW /S once its screen's X window shows, the pointer first moved
        to pointer when one is given: the process and that window."""
        if pointer:
            self.move(*pointer)
        p = self.start("/S")
        return p, self.wait_window(name="ScrnFrm", pid=p.pid)

    def screenshot(self, name=None):
        fd, path = tempfile.mkstemp(suffix=".png", dir=self.root)
        os.close(fd)
        subprocess.run(["import", "-display", self.display.name, "-window", "root", path], check=True,
                       env=self.env, capture_output=True)
        if name and self.args.keep:
            shutil.copy(path, os.path.join(self.args.build, name))
        return Image(path)

    def close_window(self, window):
        """Asks the window to close, as a window manager's close button does."""
        send_delete_window(self.display.name, window)

    def kill_programs(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.procs = []

    def close(self):
        self.kill_programs()
        self.display.close()
        shutil.rmtree(self.root, ignore_errors=True)


def peak_rss_mb(pid):
    """The peak resident memory of a running process, in MiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def wait_exit(proc, timeout):
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        return None


def stop(proc):
    """Asks a helper process (a server, a compositor) to end; kills it after 5 s."""
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def alive_after(proc, seconds):
    time.sleep(seconds)
    return proc.poll() is None


def wait_until(check, timeout=PATIENCE, step=0.25):
    """Calls check() until it returns something true; returns the last result."""
    deadline = time.time() + timeout
    while True:
        result = check()
        if result or time.time() > deadline:
            return result
        time.sleep(step)


class Image:
    """A screenshot's pixels, read through ImageMagick as raw RGB."""

    def __init__(self, path):
        self.path = path
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
        self.width, self.height = map(int, size.stdout.split())
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
        self.data = raw

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def count(self, predicate, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        n = 0
        for y in range(y0, y1):
            row = (y * self.width) * 3
            for x in range(x0, x1):
                i = row + x * 3
                if predicate(self.data[i], self.data[i + 1], self.data[i + 2]):
                    n += 1
        return n


def send_delete_window(display_name, window):
    x = libx11()

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    d = x.XOpenDisplay(display_name.encode())
    if not d:
        raise RuntimeError("cannot open " + display_name)
    try:
        ev = XEvent()
        ev.xclient.type = 33   # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
        ev.xclient.l[1] = 0   # CurrentTime
        x.XSendEvent(d, window, 0, 0, ctypes.byref(ev))
        x.XFlush(d)
    finally:
        x.XCloseDisplay(d)


class Skip(Exception):
    """Raised by a test that cannot run yet; the message says why."""


class OtherUser:
    """Another account, made for the run and removed afterwards (root only)."""

    def __init__(self):
        self.name = f"vlm{os.getpid()}s{int(time.time() * 1000) % 100000}"
        if os.geteuid() != 0 or not shutil.which("useradd"):
            raise Skip("needs root and useradd, to make another user")
        subprocess.run(["useradd", "--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin", self.name],
                       check=True, capture_output=True)
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid

    def remove(self):
        subprocess.run(["userdel", self.name], capture_output=True)


# The exit code that ctest counts as skipped (SKIP_RETURN_CODE).
SKIPPED = 77


def run_tests(tests):
    """Runs each test(args), or only the one named by --only, and prints the
    closing line; exits non-zero on a failure (a name that is not one of
    tests is one), and with SKIPPED when every test skipped."""
    args = parse_args()
    if args.only:
        chosen = [t for t in tests if t.__name__ == args.only]
        if not chosen:
            print(f"FAIL {args.only}: no such test in {os.path.basename(sys.argv[0])}", flush=True)
            sys.exit(1)
        tests = chosen
    passed = failed = skipped = 0
    for t in tests:
        start = time.time()
        try:
            t(args)
            passed += 1
            print(f"PASS {t.__name__} ({time.time() - start:.1f} s)", flush=True)
        except Skip as why:
            skipped += 1
            print(f"SKIP {t.__name__}: {why}", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {t.__name__}", flush=True)
            traceback.print_exc()
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    sys.exit(1 if failed else SKIPPED if skipped and not passed else 0)
