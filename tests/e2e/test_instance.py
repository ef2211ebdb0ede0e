"""One instance per user: a second start ends at once with 0, and of many
simultaneous starts exactly one runs."""

import os
import shutil
import subprocess
import time

from harness import Session, run_tests, wait_exit, wait_until


def test_second_start_exits_at_once_in_both_modes(args):
    s = Session(args)
    try:
        first, _ = s.start_saver()
        for argv in (["/S"], [], ["/c"]):
            started = time.time()
            second = s.start(*argv)
            assert wait_exit(second, 10) == 0
            assert time.time() - started < 5
            assert not s.windows(pid=second.pid)
        assert first.poll() is None, "the running saver was disturbed"
    finally:
        s.close()


def started_at_once(s, count, env=None):
    """count programs started at once, looked at once all but one have ended."""
    procs = [s.start(env=env) for _ in range(count)]
    # Slow machines take a while to start many programs: wait until all
    # but one are gone (or the time is up), then look once more.
    wait_until(lambda: sum(p.poll() is None for p in procs) <= 1, 30, 0.2)
    time.sleep(1)
    return procs


def test_twenty_simultaneous_starts_give_one_runner(args):
    s = Session(args)
    try:
        procs = started_at_once(s, 20)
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


def running_of_simultaneous_starts(s, count, env=None):
    """How many of count starts at once are still running when the rest have ended."""
    running = [p for p in started_at_once(s, count, env) if p.poll() is None]
    for p in running:
        p.kill()
        p.wait()
    return len(running)


def test_a_lock_place_that_cannot_hold_a_lock_still_gives_one_instance(args):
    s = Session(args)
    try:
        lock = os.path.join(s.runtime, "QZW.lock")
        tmp = os.path.join(s.root, "tmp")
        own_tmp = os.path.join(tmp, f"velmora-{os.getuid()}")
        os.makedirs(tmp)
        elsewhere = os.path.join(s.root, "elsewhere")
        os.makedirs(elsewhere)
        in_tmp = {"TMPDIR": tmp}
        no_runtime = {"XDG_RUNTIME_DIR": "/dev/null/runtime", "TMPDIR": tmp}

        def clear():
            for path in (lock, own_tmp):
                if os.path.islink(path) or os.path.isfile(path):
                    os.remove(path)
                elif os.path.isdir(path):
                    shutil.rmtree(path)
            os.chmod(s.runtime, 0o700)

        def lock_is_dir():
            os.mkdir(lock)

        def lock_is_link():
            with open(os.path.join(elsewhere, "QZW.lock"), "w"):
                pass
            os.symlink(os.path.join(elsewhere, "QZW.lock"), lock)

        def lock_is_dangling_link():
            os.symlink(os.path.join(elsewhere, "gone", "QZW.lock"), lock)

        def runtime_open_to_all():
            os.chmod(s.runtime, 0o777)

        def tmp_folder_is_link():
            os.symlink(elsewhere, own_tmp)

        def tmp_folder_open_to_all():
            os.mkdir(own_tmp)
            os.chmod(own_tmp, 0o777)

        def tmp_folder_of_another_user():
            os.mkdir(own_tmp, 0o700)
            os.chown(own_tmp, 65534, 65534)

        cases = [(lock_is_dir, in_tmp), (lock_is_link, in_tmp), (lock_is_dangling_link, in_tmp),
                 (runtime_open_to_all, in_tmp), (tmp_folder_is_link, no_runtime), (tmp_folder_open_to_all, no_runtime)]
        if os.geteuid() == 0:   # only root can make a folder another user's
            cases.append((tmp_folder_of_another_user, no_runtime))
        for make, env in cases:
            clear()
            make()
            assert running_of_simultaneous_starts(s, 5, env) == 1, make.__name__
        assert os.path.isfile(os.path.join(s.home, ".cache", "velmora", "QZW.lock"))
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
               test_no_runtime_directory_still_gives_one_instance,
               test_a_lock_place_that_cannot_hold_a_lock_still_gives_one_instance, test_no_display_says_so_in_one_line])
