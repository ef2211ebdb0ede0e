"""One instance per user: a second start ends at once with 0, and of many
simultaneous starts exactly one runs."""

import os
import subprocess
import time

from harness import Session, alive_after, run_tests, wait_exit


def test_second_start_exits_at_once_in_both_modes(args):
    s = Session(args)
    try:
        first = s.start("/S")
        s.wait_window(name="ScrnFrm", pid=first.pid)
        for argv in (["/S"], [], ["/c"]):
            started = time.time()
            second = s.start(*argv)
            assert wait_exit(second, 10) == 0
            assert time.time() - started < 5
            assert not s.windows(pid=second.pid)
        assert first.poll() is None, "the running saver was disturbed"
    finally:
        s.close()


def test_twenty_simultaneous_starts_give_one_runner(args):
    s = Session(args)
    try:
        procs = [s.start() for _ in range(20)]
        # Slow machines take a while to start twenty programs: wait until all
        # but one are gone (or the time is up), then look once more.
        deadline = time.time() + 30
        while time.time() < deadline and sum(p.poll() is None for p in procs) > 1:
            time.sleep(0.2)
        time.sleep(1)
        running = [p for p in procs if p.poll() is None]
        ended = [p for p in procs if p.poll() is not None]
        assert len(running) == 1, f"{len(running)} instances run"
        assert all(p.returncode == 0 for p in ended)
    finally:
        s.close()


def test_no_runtime_directory_still_gives_one_instance(args):
    s = Session(args)
    try:
        # A runtime directory that can never be made (its parent is a file).
        env = {"XDG_RUNTIME_DIR": "/dev/null/runtime", "TMPDIR": os.path.join(s.root, "tmp")}
        os.makedirs(env["TMPDIR"])
        first = s.start(env=env)
        s.wait_window(name="Configuration", pid=first.pid)
        second = s.start(env=env)
        assert wait_exit(second, 10) == 0
        assert first.poll() is None
        locks = os.listdir(env["TMPDIR"])
        assert any(name.startswith("velmora-") for name in locks), locks
    finally:
        s.close()


def test_no_display_says_so_in_one_line(args):
    env = {"PATH": os.environ.get("PATH", ""), "HOME": "/nonexistent", "QT_QPA_PLATFORM": "xcb"}
    r = subprocess.run([args.qzw, "/S"], env=env, capture_output=True, text=True, timeout=30)
    assert r.returncode != 0
    lines = [l for l in r.stderr.splitlines() if l.strip()]
    assert len(lines) == 1, r.stderr
    assert "display" in lines[0], lines[0]


if __name__ == "__main__":
    run_tests([test_second_start_exits_at_once_in_both_modes, test_twenty_simultaneous_starts_give_one_runner,
               test_no_runtime_directory_still_gives_one_instance, test_no_display_says_so_in_one_line])
