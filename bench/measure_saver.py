#!/usr/bin/env python3
"""Whole-program cost of saving: CPU time of the saver and of the X server
together, and the saver's peak resident memory, beside a peer saver measured
the same way in the same run.

    bench/measure_saver.py --qzw build/app/QZW [--seconds 20] [--size 1920x1080] [--runs 3] [--toolkit-flush]

--toolkit-flush adds QZW with its repaints sent through the toolkit's own
flush (VELMORA_TOOLKIT_FLUSH=1) rather than straight to the X server.

Each subject gets its own Xvfb. Needs Xvfb; the peer (noseguy, from Debian's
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
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK   # utime + stime


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def measure(argv, size, seconds, warmup=2.0, extra_env=None):
    w, h = size
    display = Display(w, h)
    root = tempfile.mkdtemp(prefix="velmora-bench-")
    env = {"PATH": os.environ.get("PATH", ""), "HOME": root, "XDG_CONFIG_HOME": os.path.join(root, ".config"),
           "XDG_RUNTIME_DIR": root, "DISPLAY": display.name, "QT_QPA_PLATFORM": "xcb", "LANG": "C.UTF-8",
           **(extra_env or {})}
    subprocess.run(["xdotool", "mousemove", str(w // 2), str(h // 2)], env=env, check=False)
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(warmup)
        if proc.poll() is not None:
            raise RuntimeError(f"{argv[0]} ended early with {proc.returncode}")
        p0, x0, t0 = cpu_seconds(proc.pid), cpu_seconds(display.proc.pid), time.time()
        time.sleep(seconds)
        p1, x1, t1 = cpu_seconds(proc.pid), cpu_seconds(display.proc.pid), time.time()
        rss = peak_rss_mb(proc.pid)
    finally:
        proc.kill()
        proc.wait()
        display.close()
        shutil.rmtree(root, ignore_errors=True)
    wall = t1 - t0
    return {"program": 100 * (p1 - p0) / wall, "xserver": 100 * (x1 - x0) / wall, "rss": rss}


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
    a = ap.parse_args()
    size = tuple(int(v) for v in a.size.split("x"))
    have_peer = ensure_peer()
    print(f"{a.size}, {a.seconds:g} s per subject; CPU in % of one core")
    print(f"{'run':>3} {'subject':<11} {'program':>8} {'X server':>9} {'total':>7} {'peak RSS':>9}")
    for run in range(1, a.runs + 1):
        subjects = [("QZW /S", [a.qzw, "/S"], None)]
        if a.toolkit_flush:
            subjects.append(("QZW toolkit", [a.qzw, "/S"], {"VELMORA_TOOLKIT_FLUSH": "1"}))
        if have_peer:
            subjects.append(("noseguy", [PEER, "-root"], None))
        results = {}
        for name, argv, extra_env in subjects:
            r = measure(argv, size, a.seconds, extra_env=extra_env)
            results[name] = r
            print(f"{run:>3} {name:<11} {r['program']:>7.2f}% {r['xserver']:>8.2f}% "
                  f"{r['program'] + r['xserver']:>6.2f}% {r['rss']:>7.1f} MB", flush=True)
        if "noseguy" in results:
            ours = results["QZW /S"]["program"] + results["QZW /S"]["xserver"]
            peer = results["noseguy"]["program"] + results["noseguy"]["xserver"]
            print(f"    QZW/noseguy total CPU: {ours / peer if peer else float('inf'):.2f}")


if __name__ == "__main__":
    main()
