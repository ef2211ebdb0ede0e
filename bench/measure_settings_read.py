#!/usr/bin/env python3
"""What a big settings file costs at start-up: time from the start of
`QZW /S` to its saver window on the screen, and the saver's peak resident
memory, with NOXIDLE.INI as a sparse file of each size given (a settings
section at its start, holes after it), beside a small file.

    bench/measure_settings_read.py --qzw build/app/QZW [--sizes 0,1G,4G] [--runs 3] [--limit-vm 3G] [--ok]

--limit-vm runs the saver with that much address space at most (ulimit -v),
as a machine short of memory would. --ok opens the settings dialog instead
and measures its OK: the time from the click to the program's end (the
dialog is frozen while it saves) and the file's allocated size before and
after. Each run gets its own Xvfb and home."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Display, peak_rss_mb  # noqa: E402

HEAD = b"[Config]\nBanner=20\nBounce=9\n"


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    text = text.strip().upper()
    return int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)


OK_BUTTON = (308, 299)


def allocated_kib(path):
    return os.stat(path).st_blocks // 2


def press_ok(env, window):
    """Clicks the dialog's OK: the moment of the click."""
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env, capture_output=True,
                              text=True).stdout
    at = dict(line.split("=", 1) for line in geometry.splitlines() if "=" in line)
    x, y = int(at["X"]) + OK_BUTTON[0], int(at["Y"]) + OK_BUTTON[1]
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], env=env, check=True)
    clicked = time.monotonic()
    subprocess.run(["xdotool", "click", "1"], env=env, check=True)
    return clicked


def one_run(qzw, size, limit_vm, ok):
    root = tempfile.mkdtemp(prefix="velmora-read-")
    display = Display(1024, 768)
    try:
        env = dict(os.environ, DISPLAY=display.name, HOME=root, XDG_CONFIG_HOME=os.path.join(root, "config"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), QT_QPA_PLATFORM="xcb")
        for d in (env["XDG_CONFIG_HOME"], env["XDG_RUNTIME_DIR"]):
            os.makedirs(d, mode=0o700)
        ini = os.path.join(env["XDG_CONFIG_HOME"], "NOXIDLE.INI")
        with open(ini, "wb") as f:
            f.write(HEAD)
            if size > len(HEAD):
                f.truncate(size)
        mode = "/c" if ok else "/S"
        argv = [qzw, mode]
        if limit_vm:
            argv = ["sh", "-c", f'ulimit -v {limit_vm // 1024} && exec "$0" {mode}', qzw]
        started = time.monotonic()
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        shown = saved = None
        before = allocated_kib(ini)
        while time.monotonic() - started < 30 and proc.poll() is None:
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name",
                                  "Configuration" if ok else "ScrnFrm"], env=env, capture_output=True, text=True).stdout
            if out.strip():
                shown = time.monotonic() - started
                break
            time.sleep(0.01)
        time.sleep(1.0)
        rss = peak_rss_mb(proc.pid) if proc.poll() is None else 0.0
        if ok and shown is not None:
            clicked = press_ok(env, out.split()[0])
            while proc.poll() is None and time.monotonic() - clicked < 30:
                time.sleep(0.005)
            if proc.poll() == 0:
                saved = (time.monotonic() - clicked, before, allocated_kib(ini))
        alive = proc.poll() is None
        if alive:
            proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        err = proc.stderr.read().decode(errors="replace").strip()
        return shown, rss, alive, proc.returncode, err, saved
    finally:
        display.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--qzw", required=True)
    ap.add_argument("--sizes", default="0,1G,4G")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--limit-vm", default="")
    ap.add_argument("--ok", action="store_true", help="measure the dialog's OK instead")
    a = ap.parse_args()
    limit = parse_size(a.limit_vm) if a.limit_vm else 0
    shown_as = "to dialog s" if a.ok else "to saver s"
    print(f"{'file':>8} {'run':>3} {shown_as:>11} {'peak RSS MB':>11}  state")
    for text in a.sizes.split(","):
        size = parse_size(text)
        for run in range(a.runs):
            shown, rss, alive, code, err, saved = one_run(os.path.abspath(a.qzw), size, limit, a.ok)
            state = "running" if alive else f"ended with {code}: {err.splitlines()[-1] if err else ''}"
            if a.ok:
                state = (f"OK to end {saved[0]:.3f} s, allocated {saved[1]} -> {saved[2]} KiB" if saved
                         else f"OK did not end it: {err.splitlines()[-1] if err else ''}")
            when = f"{shown:11.3f}" if shown is not None else f"{'never':>11}"
            print(f"{text:>8} {run + 1:>3} {when} {rss:11.1f}  {state}", flush=True)


if __name__ == "__main__":
    main()
