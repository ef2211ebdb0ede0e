#!/usr/bin/env python3
"""Whole-program cost of saving: CPU time of the saver and of the X server
together, and the resident memory of both, beside a peer saver measured the
same way in the same run.

    bench/measure_saver.py --qzw build/app/QZW [--qzw before=../old/build/app/QZW ...]
                           [--seconds 20] [--size 1920x1080] [--runs 7] [--floor build/bench/motion_floor]
                           [--store-floor build/bench/store_floor] [--preview 320x240]

--qzw may be given several times, each as a path or as NAME=PATH: every
build is measured in the same seconds as the others, so that a before and an
after are compared under the same load.
--floor adds a bare loop that sends the saver's steady motion at 1920x1080
(sprite, banner and clock each on its own pace, with the pictures on the
server, one write a wake): what showing that motion costs at the least,
program and server, on this machine.
--store-floor adds a bare loop with the same motion kept in one client-side
store, each wake's change sent with one shared-memory put: what the saver's
own way of drawing costs at the least. Every saver's ratio to each floor
given is reported.

--preview WxH measures the saver as a desktop's settings show it: velmora
(built beside each QZW) and the peer drawing in a host window of that size,
which shows the saver's layout scaled down; the floor is left out.

Each subject gets its own Xvfb; all of them run at once and are measured
over the same seconds. After the runs come the medians, each saver's total
against the peer and the floor, and each X server's resident memory against
the floor's. Needs Xvfb; the peer (noseguy, from Debian's
xscreensaver-data-extra) is installed when missing."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Display  # noqa: E402
from x11window import HostWindow  # noqa: E402

PEER = "/usr/libexec/xscreensaver/noseguy"


def cpu_seconds(pid):
    """CPU time of every thread of pid, to the nanosecond where the kernel
    keeps scheduler statistics, else in clock ticks."""
    total, seen = 0, False
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
                seen = True
        except (OSError, ValueError, IndexError):
            pass
    if seen:
        return total / 1e9
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")   # utime + stime


def rss_mb(pid, key):
    """VmHWM (the peak) or VmRSS (now) of pid, in MB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


def shared_segments_mb(pid):
    """Resident memory of pid in shared-memory segments (memfd and System V),
    the pictures its clients share with it: those pages are the clients' as
    much as the server's and are counted in their resident memory too."""
    total, shared = 0, False
    try:
        with open(f"/proc/{pid}/smaps") as f:
            for line in f:
                head = line.split()
                if len(head) >= 5 and "-" in head[0] and ":" not in head[0]:
                    name = " ".join(head[5:])
                    shared = name.startswith("/memfd:") or name.startswith("/SYSV")
                elif shared and head and head[0] == "Rss:":
                    total += int(head[1])
    except OSError:
        pass
    return total / 1024


class Subject:
    """A program on an Xvfb of its own."""

    def __init__(self, argv, size, extra_env=None, preview=None):
        w, h = size
        self.display = Display(w, h)
        self.host = None
        if preview:
            # A settings window's preview: the program draws in a small window of another client.
            self.host = HostWindow(self.display.name, 40, 40, *preview)
            argv = argv + ["-window-id", hex(self.host.id)]
        self.root = tempfile.mkdtemp(prefix="velmora-bench-")
        env = {"PATH": os.environ.get("PATH", ""), "HOME": self.root, "XDG_CONFIG_HOME": os.path.join(self.root, ".config"),
               "XDG_RUNTIME_DIR": self.root, "DISPLAY": self.display.name, "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8",
               **(extra_env or {})}
        subprocess.run(["xdotool", "mousemove", str(w // 2), str(h // 2)], env=env, check=False)
        self.argv = argv
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def sample(self):
        if self.proc.poll() is not None:
            raise RuntimeError(f"{self.argv[0]} ended early with {self.proc.returncode}")
        return cpu_seconds(self.proc.pid), cpu_seconds(self.display.proc.pid)

    def close(self):
        self.proc.kill()
        self.proc.wait()
        if self.host:
            self.host.close()
        self.display.close()
        shutil.rmtree(self.root, ignore_errors=True)


def measure(subjects, size, seconds, warmup=2.5, preview=None):
    """All subjects run at once and are measured over the same seconds, so
    that a machine that is slower for a while is slower for all of them."""
    running = []
    try:
        for argv, extra_env in subjects:
            running.append(Subject(argv, size, extra_env, preview))
        time.sleep(warmup)
        before = [s.sample() for s in running]
        t0 = time.time()
        time.sleep(seconds)
        after = [s.sample() for s in running]
        wall = time.time() - t0
        return [{"program": 100 * (p1 - p0) / wall, "xserver": 100 * (x1 - x0) / wall,
                 "rss": rss_mb(s.proc.pid, "VmHWM"), "xrss": rss_mb(s.display.proc.pid, "VmRSS"),
                 "xshm": shared_segments_mb(s.display.proc.pid)}
                for s, (p0, x0), (p1, x1) in zip(running, before, after)]
    finally:
        for s in running:
            s.close()


def ensure_peer():
    if os.path.exists(PEER):
        return True
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "xscreensaver-data-extra"],
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), check=False)
    return os.path.exists(PEER)


def median(values):
    v = sorted(values)
    n = len(v)
    return (v[n // 2] + v[(n - 1) // 2]) / 2 if n else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qzw", action="append", required=True, help="PATH or NAME=PATH; may be repeated")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--size", default="1920x1080")
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--floor", help="the motion_floor program, measured beside the others")
    ap.add_argument("--store-floor", help="the store_floor program, measured beside the others")
    ap.add_argument("--preview", help="WxH: velmora and the peer in a host window of this size instead")
    a = ap.parse_args()
    size = tuple(int(v) for v in a.size.split("x"))
    preview = tuple(int(v) for v in a.preview.split("x")) if a.preview else None
    have_peer = ensure_peer()
    subjects = []
    for i, q in enumerate(a.qzw):
        name, path = q.split("=", 1) if "=" in q else ("QZW" if len(a.qzw) == 1 else f"QZW{i + 1}", q)
        argv = [os.path.join(os.path.dirname(path), "velmora")] if preview else [path, "/S"]
        subjects.append((name, argv))
    savers = [name for name, _ in subjects]
    if a.floor and not preview:
        subjects.append(("floor", [a.floor]))
    if a.store_floor and not preview:
        subjects.append(("store floor", [a.store_floor]))
    if have_peer:
        subjects.append(("noseguy", [PEER] if preview else [PEER, "-root"]))
    where = f"in a {a.preview} host window on " if preview else ""
    print(f"{where}{a.size}, {a.seconds:g} s per subject; CPU in % of one core; "
          "RSS: program's peak, X server's at the end;")
    print("X shared: of the X server's RSS, the pages of shared-memory segments, which its client holds too")
    print(f"{'run':>3} {'subject':<11} {'program':>8} {'X server':>9} {'total':>7} {'RSS':>9} {'X RSS':>9} {'X shared':>9}")
    table = {name: [] for name, _ in subjects}
    for run in range(1, a.runs + 1):
        measured = measure([(argv, None) for _, argv in subjects], size, a.seconds, preview=preview)
        for (name, _), r in zip(subjects, measured):
            r["total"] = r["program"] + r["xserver"]
            table[name].append(r)
            print(f"{run:>3} {name:<11} {r['program']:>7.2f}% {r['xserver']:>8.2f}% "
                  f"{r['total']:>6.2f}% {r['rss']:>6.1f} MB {r['xrss']:>6.1f} MB {r['xshm']:>6.1f} MB", flush=True)
    med = {name: {k: median([r[k] for r in rs]) for k in ("program", "xserver", "total", "rss", "xrss", "xshm")}
           for name, rs in table.items()}
    print(f"median of {a.runs}:")
    for name, m in med.items():
        print(f"    {name:<11} {m['program']:>7.2f}% {m['xserver']:>8.2f}% {m['total']:>6.2f}% "
              f"{m['rss']:>6.1f} MB {m['xrss']:>6.1f} MB {m['xshm']:>6.1f} MB")
    for name in savers:
        parts = []
        for other in ("noseguy", "floor", "store floor"):
            if other in med and med[other]["total"]:
                parts.append(f"{med[name]['total'] / med[other]['total']:.2f} x {other}")
        if "floor" in med:
            own = (med[name]["xrss"] - med[name]["xshm"]) - (med["floor"]["xrss"] - med["floor"]["xshm"])
            parts.append(f"X server {med[name]['xrss'] - med['floor']['xrss']:+.1f} MB against the floor's "
                         f"({own:+.1f} MB without shared segments)")
        print(f"    {name}: " + ", ".join(parts))


if __name__ == "__main__":
    main()
