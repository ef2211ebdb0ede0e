#!/usr/bin/env python3
"""What a big settings file costs at start-up: time from the start of
`QZW /S` to its saver window on the screen, and the saver's peak resident
memory, with NOXIDLE.INI as a sparse file of each size given (a settings
section at its start, holes after it), beside a small file.

    bench/measure_settings_read.py --qzw build/app/QZW [--sizes 0,1G,4G] [--runs 3] [--limit-vm 3G]

--limit-vm runs the saver with that much address space at most (ulimit -v),
as a machine short of memory would. Each run gets its own Xvfb and home."""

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


def one_run(qzw, size, limit_vm):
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
        argv = [qzw, "/S"]
        if limit_vm:
            argv = ["sh", "-c", f'ulimit -v {limit_vm // 1024} && exec "$0" /S', qzw]
        started = time.monotonic()
        proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        shown = None
        while time.monotonic() - started < 30 and proc.poll() is None:
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name", "ScrnFrm"],
                                 env=env, capture_output=True, text=True).stdout
            if out.strip():
                shown = time.monotonic() - started
                break
            time.sleep(0.01)
        time.sleep(1.0)
        alive = proc.poll() is None
        rss = peak_rss_mb(proc.pid) if alive else 0.0
        if alive:
            proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        err = proc.stderr.read().decode(errors="replace").strip()
        return shown, rss, alive, proc.returncode, err
    finally:
        display.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--qzw", required=True)
    ap.add_argument("--sizes", default="0,1G,4G")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--limit-vm", default="")
    a = ap.parse_args()
    limit = parse_size(a.limit_vm) if a.limit_vm else 0
    print(f"{'file':>8} {'run':>3} {'to saver s':>10} {'peak RSS MB':>11}  state")
    for text in a.sizes.split(","):
        size = parse_size(text)
        for run in range(a.runs):
            shown, rss, alive, code, err = one_run(os.path.abspath(a.qzw), size, limit)
            state = "running" if alive else f"ended with {code}: {err.splitlines()[-1] if err else ''}"
            when = f"{shown:10.3f}" if shown is not None else f"{'never':>10}"
            print(f"{text:>8} {run + 1:>3} {when} {rss:11.1f}  {state}", flush=True)


if __name__ == "__main__":
    main()
