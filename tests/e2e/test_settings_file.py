"""NOXIDLE.INI through the real QZW: OK keeps an old file's own bytes (its
byte-order mark, its line ends, its single-byte text), a save killed at any
of its steps leaves the old file or the new one whole, and a huge file does
not stop the saver."""

import os
import time

from harness import Session, run_tests, wait_exit, wait_until

TITLE = "Velmora Screensaver - Configuration"
BTN_OK = (308, 299)
NOTICE = b"Copyright=Copyright (C) 1998 The Velmora developers"


def ini_path(s):
    return os.path.join(s.config, "NOXIDLE.INI")


def write_ini(s, data):
    os.makedirs(s.config, exist_ok=True)
    with open(ini_path(s), "wb") as f:
        f.write(data)


def read_ini(s):
    with open(ini_path(s), "rb") as f:
        return f.read()


def press_ok(s, proc, pid=True, timeout=20):
    """Clicks OK until the program ends (a slow start may not take the first
    click yet) and gives its exit code, or None when it never ended."""
    window = s.wait_window(name=TITLE, pid=proc.pid if pid else None, timeout=timeout)
    x, y, _, _ = s.geometry(window)
    s.move_sync(x + BTN_OK[0], y + BTN_OK[1])
    deadline = time.time() + timeout
    while time.time() < deadline:
        s.xdo("click", "1")
        code = wait_exit(proc, 2)
        if code is not None:
            return code
    return None


def test_ok_keeps_an_old_files_own_bytes(args):
    s = Session(args)
    try:
        before = b"\xef\xbb\xbf[Config]\rEdit1=Caf\xe9 cr\xe8me\rBanner=20\r\r[Other]\rx=1\r"
        write_ini(s, before)
        proc = s.start()
        assert press_ok(s, proc) == 0
        added = [b"Bounce=8", b"Clock=Show Clock", NOTICE, b"FCol=16777215", b"FSize=10", b"FName=system"]
        expected = (b"\xef\xbb\xbf[Config]\rEdit1=Caf\xe9 cr\xe8me\rBanner=20\r" + b"".join(k + b"\r" for k in added) +
                    b"\r[Other]\rx=1\r")
        assert read_ini(s) == expected, read_ini(s)
    finally:
        s.close()


def test_a_save_killed_at_each_step_leaves_a_whole_file(args):
    s = Session(args)
    # The leak check at exit stops the program with ptrace, which cannot
    # be done under the tracer's own: a sanitizer build leaves it out here.
    untraced = {}
    if "ASAN_OPTIONS" in os.environ:
        untraced["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
    try:
        old = b"; by hand\n[Config]\nBanner=20\nEdit1=old message\n\n[Other]\n" + b"x" * 100000 + b"\n"
        new = None
        # The save's own calls: the new file is made, flushed, named and put
        # in place. Each is stopped at its first, second and fourth call;
        # where a save makes fewer, the program runs to its end.
        steps = [None] + [(call, when) for call in ("fchmod", "fdatasync", "linkat", "rename") for when in (1, 2, 4)]
        for step in steps:
            write_ini(s, old)
            for name in os.listdir(s.config):
                if name != "NOXIDLE.INI":
                    os.remove(os.path.join(s.config, name))
            # Only the program itself: what it starts (a session bus) may outlive it.
            trace = ["-o", "/dev/null", "-qq"]
            if step:
                call, when = step
                trace += ["-e", f"trace={call}", "-e", f"inject={call}:signal=KILL:when={when}"]
            else:
                trace += ["-e", "trace=none"]
            proc = s.start(*trace, args.qzw, program="strace", env=untraced)
            code = press_ok(s, proc, pid=False)
            assert code is not None, f"{step}: the program did not end"
            now = read_ini(s)
            if step is None:
                assert code == 0, code
                new = now
                assert new.startswith(b"; by hand\n[Config]\nBanner=20\nEdit1=old message\nBounce=8\n"), new[:200]
            else:
                assert now == (new if code == 0 else old), f"{step}, exit {code}: {now[:300]}"
            # Wait until its window is gone before the next round.
            wait_until(lambda: not s.windows(name=TITLE), 10, 0.1)
        assert new != old
    finally:
        s.close()


def test_a_huge_sparse_file_starts_the_saver(args):
    s = Session(args)
    try:
        head = b"[Config]\nBanner=20\n"
        write_ini(s, head)
        os.truncate(ini_path(s), 4 << 30)
        # In less address space than the file's size, as on a machine short
        # of memory (not on a sanitizer build, which reserves far more).
        limit = "" if "ASAN_OPTIONS" in os.environ else "ulimit -v 3145728 && "
        proc = s.start("-c", limit + 'exec "$0" /S', args.qzw, program="sh")
        s.wait_window(name="ScrnFrm", timeout=20)
        time.sleep(0.5)
        assert proc.poll() is None, proc.stderr.read().decode(errors="replace")[-2000:]
        proc.kill()
        proc.wait()
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_ok_keeps_an_old_files_own_bytes, test_a_save_killed_at_each_step_leaves_a_whole_file,
               test_a_huge_sparse_file_starts_the_saver])
