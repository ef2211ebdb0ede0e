#!/usr/bin/env python3
"""Whole-program cost of saving: CPU time of the saver and of the X server
together, and the saver's peak resident memory, beside a peer saver measured
the same way in the same run.

    bench/measure_saver.py --qzw build/app/QZW [--seconds 20] [--size 1920x1080] [--runs 3] [--toolkit-flush]
                           [--floor build/bench/motion_floor]

--toolkit-flush adds QZW with its repaints sent through the toolkit's own
flush (VELMORA_TOOLKIT_FLUSH=1) rather than straight to the X server.
--floor adds a bare loop that sends the saver's steady motion at 1920x1080
(the same requests and pixels a second, one write a beat): what showing
that motion costs at the least, program and server, on this machine.

Each subject gets its own Xvfb; all of them run at once and are measured
over the same seconds. Needs Xvfb; the peer (noseguy, from Debian's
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


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


class Subject:
    """A program on an Xvfb of its own."""

    def __init__(self, argv, size, extra_env=None):
        w, h = size
        self.display = Display(w, h)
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
        self.display.close()
        shutil.rmtree(self.root, ignore_errors=True)


def measure(subjects, size, seconds, warmup=2.5):
    """All subjects run at once and are measured over the same seconds, so
    that a machine that is slower for a while is slower for all of them."""
    running = []
    try:
        for argv, extra_env in subjects:
            running.append(Subject(argv, size, extra_env))
        time.sleep(warmup)
        before = [s.sample() for s in running]
        t0 = time.time()
        time.sleep(seconds)
        after = [s.sample() for s in running]
        wall = time.time() - t0
        return [{"program": 100 * (p1 - p0) / wall, "xserver": 100 * (x1 - x0) / wall, "rss": peak_rss_mb(s.proc.pid)}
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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qzw", required=True)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--size", default="1920x1080")
    ap.add_argument("--runs", type=int, default=1)
    ap.add_argument("--toolkit-flush", action="store_true")
    ap.add_argument("--floor", help="the motion_floor program, measured beside the others")
    a = ap.parse_args()
    size = tuple(int(v) for v in a.size.split("x"))
    have_peer = ensure_peer()
    print(f"{a.size}, {a.seconds:g} s per subject; CPU in % of one core")
    print(f"{'run':>3} {'subject':<11} {'program':>8} {'X server':>9} {'total':>7} {'peak RSS':>9}")
    for run in range(1, a.runs + 1):
        subjects = [("QZW /S", [a.qzw, "/S"], None)]
        if a.toolkit_flush:
            subjects.append(("QZW toolkit", [a.qzw, "/S"], {"VELMORA_TOOLKIT_FLUSH": "1"}))
        if a.floor:
            subjects.append(("floor", [a.floor], None))
        if have_peer:
            subjects.append(("noseguy", [PEER, "-root"], None))
        measured = measure([(argv, env) for _, argv, env in subjects], size, a.seconds)
        results = {}
        for (name, _, _), r in zip(subjects, measured):
            results[name] = r
            print(f"{run:>3} {name:<11} {r['program']:>7.2f}% {r['xserver']:>8.2f}% "
                  f"{r['program'] + r['xserver']:>6.2f}% {r['rss']:>7.1f} MB", flush=True)
        if "noseguy" in results:
            total = {name: r["program"] + r["xserver"] for name, r in results.items()}
            peer = total["noseguy"]
            for name, label in (("QZW /S", "QZW"), ("floor", "floor")):
                if name in total:
                    print(f"    {label}/noseguy total CPU: {total[name] / peer if peer else float('inf'):.2f}")


if __name__ == "__main__":
    main()
