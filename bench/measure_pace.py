#!/usr/bin/env python3
"""The pace of the running program, counted from outside it, under Xvfb.

    bench/measure_pace.py --qzw build/app/QZW [--qzw other/QZW ...] [--seconds 20] [--size 640x480]
                          [--floor build/bench/toolkit_floor]

Sprite: for each banner setting, `QZW /S` runs on an Xvfb of its own with
that setting in its NOXIDLE.INI, and the X server's damage reports on the
saver's window are counted: every drawing that reaches below the banner and
comes more than 15 ms after the one before starts one more step of the sprite (the
sprite's steps are some 55 ms apart, and the banner draws only in its own
rows). Steps per second for each setting, and the spread between them.

Idle dialog: `QZW` with no argument, untouched, on an Xvfb of its own:
wakes a second (the voluntary context switches of all its threads: each is
one sleep in the event loop's poll, or a wait of a thread of the toolkit's)
and CPU of the program and of the X server in % of one core. --floor adds a
bare toolkit program, idle and woken as the dialog is, measured the same way:
what the toolkit itself spends on those wakes, on the machine at hand.

Every build given runs at the same time as the others, over the same seconds."""

import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Display  # noqa: E402
from measure_saver import cpu_seconds  # noqa: E402

BANNER_SETTINGS = (1, 50, 75, 100, 150, 200)


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class XDamageNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong), ("damage", ctypes.c_ulong),
                ("level", ctypes.c_int), ("more", ctypes.c_int), ("timestamp", ctypes.c_ulong),
                ("area", XRectangle), ("geometry", XRectangle)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", XDamageNotifyEvent), ("pad", ctypes.c_long * 24)]


def xlibs():
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    d = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    d.XDamageCreate.restype = ctypes.c_ulong
    d.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    return x, d


class Program:
    """A QZW on an Xvfb of its own, in a private home."""

    def __init__(self, qzw, argv, size, banner=None):
        self.display = Display(*size)
        self.root = tempfile.mkdtemp(prefix="velmora-pace-")
        config = os.path.join(self.root, ".config")
        os.makedirs(config)
        if banner is not None:
            with open(os.path.join(config, "NOXIDLE.INI"), "w") as f:
                f.write(f"[Config]\nBanner={banner}\n")
        self.env = {"PATH": os.environ.get("PATH", ""), "HOME": self.root, "XDG_CONFIG_HOME": config,
                    "XDG_RUNTIME_DIR": self.root, "DISPLAY": self.display.name, "QT_QPA_PLATFORM": "xcb",
                    "LANG": "C.UTF-8"}
        w, h = size
        subprocess.run(["xdotool", "mousemove", str(w // 2), str(h // 2)], env=self.env, check=False)
        self.proc = subprocess.Popen([qzw, *argv], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def window(self, name, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            if r.stdout.split():
                return int(r.stdout.split()[0])
            time.sleep(0.2)
        raise RuntimeError(f"no window {name}")

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.display.close()
        shutil.rmtree(self.root, ignore_errors=True)


class StepCounter:
    """Damage reports on one window, grouped into the sprite's steps."""

    def __init__(self, display_name, window, below):
        self.x, d = xlibs()
        self.dpy = self.x.XOpenDisplay(display_name.encode())
        base, err = ctypes.c_int(), ctypes.c_int()
        if not d.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(err)):
            raise RuntimeError("no DAMAGE extension")
        self.notify = base.value   # XDamageNotify is 0
        d.XDamageCreate(self.dpy, window, 0)   # XDamageReportRawRectangles
        self.x.XFlush(self.dpy)
        self.below = below
        self.last = None
        self.steps = 0
        self.counting = False

    def pump(self):
        ev = XEvent()
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, ctypes.byref(ev))
            if ev.type != self.notify:
                continue
            a = ev.damage.area
            if a.y + a.height <= self.below:
                continue   # the banner's rows alone
            t = ev.damage.timestamp
            if self.last is None or t - self.last > 15:
                self.steps += self.counting
            self.last = t

    def fd(self):
        return self.x.XConnectionNumber(self.dpy)


def sprite_pace(builds, size, seconds):
    """Steps a second of the sprite, per build and banner setting."""
    programs, counters = [], []
    try:
        for qzw in builds:
            for banner in BANNER_SETTINGS:
                p = Program(qzw, ["/S"], size, banner)
                programs.append(p)
        for p in programs:
            # Rows below the banner (49 of 480 at the design size).
            counters.append(StepCounter(p.display.name, p.window("ScrnFrm"), below=size[1] * 60 // 480))
        end = time.time() + 2.5
        while time.time() < end:
            select.select([c.fd() for c in counters], [], [], 0.05)
            for c in counters:
                c.pump()
        for c in counters:
            c.counting = True
        t0 = time.time()
        end = t0 + seconds
        while time.time() < end:
            select.select([c.fd() for c in counters], [], [], 0.05)
            for c in counters:
                c.pump()
        wall = time.time() - t0
        rates = [c.steps / wall for c in counters]
        n = len(BANNER_SETTINGS)
        return [rates[i * n:(i + 1) * n] for i in range(len(builds))]
    finally:
        for p in programs:
            p.close()


def task_switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def idle_dialog(builds, size, seconds):
    programs = []
    try:
        for qzw in builds:
            programs.append(Program(qzw, [], size))
        time.sleep(3)
        before = [(task_switches(p.proc.pid), cpu_seconds(p.proc.pid), cpu_seconds(p.display.proc.pid)) for p in programs]
        t0 = time.time()
        time.sleep(seconds)
        after = [(task_switches(p.proc.pid), cpu_seconds(p.proc.pid), cpu_seconds(p.display.proc.pid)) for p in programs]
        wall = time.time() - t0
        return [{"wakes": (a[0] - b[0]) / wall, "program": 100 * (a[1] - b[1]) / wall, "xserver": 100 * (a[2] - b[2]) / wall}
                for b, a in zip(before, after)]
    finally:
        for p in programs:
            p.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qzw", action="append", required=True, help="a QZW build; give several to compare them")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--size", default="640x480")
    ap.add_argument("--skip-sprite", action="store_true")
    ap.add_argument("--skip-dialog", action="store_true")
    ap.add_argument("--floor", help="a program measured beside the idle dialog, as build/bench/toolkit_floor")
    a = ap.parse_args()
    size = tuple(int(v) for v in a.size.split("x"))
    if not a.skip_sprite:
        print(f"Sprite steps a second at {a.size}, {a.seconds:g} s, by banner setting")
        print(f"{'build':<40} " + " ".join(f"{b:>6}" for b in BANNER_SETTINGS) + "  spread")
        for qzw, rates in zip(a.qzw, sprite_pace(a.qzw, size, a.seconds)):
            spread = (max(rates) - min(rates)) / min(rates) if min(rates) else float("inf")
            print(f"{qzw:<40} " + " ".join(f"{r:6.2f}" for r in rates) + f"  {100 * spread:5.1f}%", flush=True)
    if not a.skip_dialog:
        print(f"Idle settings dialog at {a.size}, {a.seconds:g} s")
        print(f"{'build':<40} {'wakes/s':>8} {'program':>8} {'X server':>9}")
        subjects = a.qzw + ([a.floor] if a.floor else [])
        for qzw, r in zip(subjects, idle_dialog(subjects, size, a.seconds)):
            print(f"{qzw:<40} {r['wakes']:8.1f} {r['program']:7.3f}% {r['xserver']:8.3f}%", flush=True)


if __name__ == "__main__":
    main()
