#!/usr/bin/env python3
"""What the idle watch costs while the user works and while the user is
away: the CPU time and the wakes (voluntary context switches, every thread
counted) of velmora -watch on an Xvfb of its own with a private session
bus, over a stretch of steady input (the pointer moved ten times a second)
and one without any input, both shorter than the watch's delay so that no
saver starts.

    bench/measure_watch.py --velmora build/app/velmora [--seconds 60]

Needs Xvfb, xdotool and dbus-daemon."""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Display, stop  # noqa: E402


def totals(pid):
    """CPU seconds and voluntary context switches of every thread of pid."""
    cpu, wakes = 0.0, 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                cpu += int(f.read().split()[0]) / 1e9
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        wakes += int(line.split()[1])
        except (OSError, ValueError, IndexError):
            pass
    return cpu, wakes


def measure(pid, seconds, work=None):
    cpu0, wakes0 = totals(pid)
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        if work:
            work()
        time.sleep(0.1)
    cpu1, wakes1 = totals(pid)
    return cpu1 - cpu0, wakes1 - wakes0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--velmora", required=True)
    p.add_argument("--seconds", type=float, default=60)
    a = p.parse_args()

    display = Display()
    root = tempfile.mkdtemp(prefix="velmora-bench-watch-")
    runtime = os.path.join(root, "runtime")
    os.makedirs(runtime, mode=0o700)
    r, w = os.pipe()
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={w}"],
                           pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        address = f.readline().strip()
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": root, "XDG_CONFIG_HOME": os.path.join(root, "c"),
           "XDG_RUNTIME_DIR": runtime, "DISPLAY": display.name, "DBUS_SESSION_BUS_ADDRESS": address,
           "LANG": "C.UTF-8"}
    # A delay longer than both stretches: the watch only waits.
    delay = int(a.seconds * 2 + 60)
    watch = subprocess.Popen([a.velmora, "-watch", "-idle", str(delay)], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        time.sleep(2)   # started and settled
        assert watch.poll() is None, watch.stderr.read().decode()
        step = [0]

        def move():
            step[0] += 1
            subprocess.run(["xdotool", "mousemove", str(100 + step[0] % 400), str(100 + step[0] % 300)], env=env)

        active = measure(watch.pid, a.seconds, move)
        idle = measure(watch.pid, a.seconds)
        minutes = a.seconds / 60
        print(f"velmora -watch over {a.seconds:.0f} s each, per minute:")
        for name, (cpu, wakes) in (("user active (10 moves/s)", active), ("user idle", idle)):
            print(f"  {name:26s} {cpu * 1000 / minutes:8.2f} ms CPU  {wakes / minutes:8.1f} wakes")
    finally:
        stop(watch)
        stop(bus)
        display.close()
        subprocess.run(["rm", "-rf", root])


if __name__ == "__main__":
    main()
