"""One instance per user: a second start ends at once with 0, and of many
simultaneous starts exactly one runs, whatever their environments.

The lock's places outside the session's runtime folder (/run/user/UID,
/tmp/velmora-UID) are the machine's own: where it can, this file runs itself
again in a mount namespace with an empty /tmp and /run of its own, so that
those places are this test's alone. Elsewhere the tests that need them skip."""

import os
import shutil
import subprocess
import sys
import time

from harness import Session, Skip, run_tests, wait_exit, wait_until

PRIVATE = "VELMORA_E2E_PRIVATE_TMP"


def run_in_private_places():
    if os.environ.get(PRIVATE):
        return
    try:
        able = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                              capture_output=True).returncode == 0
    except FileNotFoundError:
        able = False
    if able:
        # What the run needs that lies under /tmp (a checkout there, its
        # build) is bound back into the empty /tmp from the old one, held
        # meanwhile in the new /run.
        here = os.path.dirname(os.path.abspath(__file__))
        needed = {os.path.dirname(here), *(os.path.abspath(a) for a in sys.argv[1:])}
        kept = sorted({os.path.relpath(p, "/tmp").split(os.sep)[0] for p in needed
                       if p.startswith("/tmp/") and os.path.exists(p)})
        binds = "".join(f' && mkdir -p "/tmp/{k}" && mount --bind "/run/old-tmp/{k}" "/tmp/{k}"' for k in kept)
        setup = ("mount -t tmpfs -o mode=755 tmpfs /run && mkdir /run/old-tmp && mount --bind /tmp /run/old-tmp"
                 " && mount -t tmpfs -o mode=1777 tmpfs /tmp" + binds +
                 ' && umount /run/old-tmp && rmdir /run/old-tmp && mkdir /run/user && exec "$0" "$@"')
        os.execvpe("unshare", ["unshare", "--mount", "--propagation", "private", "sh", "-c", setup,
                               sys.executable, os.path.abspath(__file__), *sys.argv[1:]], {**os.environ, PRIVATE: "1"})


def private_places():
    """/run/user/UID and /tmp/velmora-UID, once they are this test's alone."""
    if not os.environ.get(PRIVATE):
        raise Skip("no mount namespace of its own (needs root): /tmp and /run are shared")
    uid = os.getuid()
    return f"/run/user/{uid}", f"/tmp/velmora-{uid}"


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


def started_at_once(s, envs):
    """Programs started at once, one in each environment, looked at once all
    but one have ended."""
    procs = [s.start(env=env) for env in envs]
    # Slow machines take a while to start many programs: wait until all
    # but one are gone (or the time is up), then look once more.
    wait_until(lambda: sum(p.poll() is None for p in procs) <= 1, 30, 0.2)
    time.sleep(1)
    return procs


def test_twenty_simultaneous_starts_give_one_runner(args):
    s = Session(args)
    try:
        procs = started_at_once(s, [None] * 20)
        running = [p for p in procs if p.poll() is None]
        ended = [p for p in procs if p.poll() is not None]
        assert len(running) == 1, f"{len(running)} instances run"
        assert all(p.returncode == 0 for p in ended)
    finally:
        s.close()


def running_of_simultaneous_starts(s, envs):
    """How many of the starts at once are still running when the rest have ended."""
    running = [p for p in started_at_once(s, envs) if p.poll() is None]
    for p in running:
        p.kill()
        p.wait()
    return len(running)


def test_starts_with_and_without_the_runtime_folder_meet_one_lock(args):
    run_user, own_tmp = private_places()
    s = Session(args)
    try:
        cache = os.path.join(s.home, ".cache", "velmora")
        tmps = [os.path.join(s.root, f"tmp{i}") for i in range(20)]
        for t in tmps:
            os.makedirs(t)

        def envs(runtime):
            """Half the starts with runtime, half without it; each names
            temporary and cache folders of its own."""
            return [{"XDG_RUNTIME_DIR": runtime if i % 2 else None, "TMPDIR": tmps[i],
                     "XDG_CACHE_HOME": os.path.join(s.root, f"cache{i}")} for i in range(20)]

        def made_elsewhere():
            return [p for p in [own_tmp, cache, *(os.path.join(s.root, f"cache{i}") for i in range(20))]
                    if os.path.exists(p)] + [t for t in tmps if any("velmora" in n for n in os.listdir(t))]

        # The session's runtime folder, as the session manager makes it: all
        # meet there, and no other folder is made.
        os.mkdir(run_user, 0o700)
        procs = started_at_once(s, envs(run_user))
        running = [p for p in procs if p.poll() is None]
        assert len(running) == 1, f"{len(running)} instances run"
        assert os.path.isfile(os.path.join(run_user, "QZW.lock"))
        assert made_elsewhere() == [], made_elsewhere()
        # The lock a killed holder left: the next start takes it.
        running[0].kill()
        running[0].wait()
        again = s.start(env={"XDG_RUNTIME_DIR": None})
        s.wait_window(name="Configuration", pid=again.pid)
        assert s.start(env={"XDG_RUNTIME_DIR": run_user}).wait(10) == 0
        assert again.poll() is None
        s.kill_programs()

        # No runtime folder at all: an unusable one and none meet in the
        # program's own temporary folder, whatever TMPDIR says.
        shutil.rmtree(run_user)
        assert running_of_simultaneous_starts(s, envs("/dev/null/runtime")) == 1
        assert os.path.isfile(os.path.join(own_tmp, "QZW.lock"))
        assert made_elsewhere() == [own_tmp], made_elsewhere()
    finally:
        s.close()
        shutil.rmtree(run_user, ignore_errors=True)
        shutil.rmtree(own_tmp, ignore_errors=True)


def test_a_lock_place_that_cannot_hold_a_lock_still_gives_one_instance(args):
    _, own_tmp = private_places()
    s = Session(args)
    try:
        lock = os.path.join(s.runtime, "QZW.lock")
        elsewhere = os.path.join(s.root, "elsewhere")
        os.makedirs(elsewhere)
        with_runtime = {}
        no_runtime = {"XDG_RUNTIME_DIR": "/dev/null/runtime"}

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

        cases = [(lock_is_dir, with_runtime), (lock_is_link, with_runtime), (lock_is_dangling_link, with_runtime),
                 (runtime_open_to_all, with_runtime), (tmp_folder_is_link, no_runtime), (tmp_folder_open_to_all, no_runtime)]
        if os.geteuid() == 0:   # only root can make a folder another user's
            cases.append((tmp_folder_of_another_user, no_runtime))
        for make, env in cases:
            clear()
            make()
            assert running_of_simultaneous_starts(s, [env] * 5) == 1, make.__name__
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
    run_in_private_places()
    run_tests([test_second_start_exits_at_once_in_both_modes, test_twenty_simultaneous_starts_give_one_runner,
               test_starts_with_and_without_the_runtime_folder_meet_one_lock,
               test_a_lock_place_that_cannot_hold_a_lock_still_gives_one_instance, test_no_display_says_so_in_one_line])
