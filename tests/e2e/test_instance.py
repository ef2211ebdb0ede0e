"""One instance per user: a second start ends at once with 0, and of many
simultaneous starts exactly one runs, whatever their environments and
whatever another user does to the shared folders.

The lock's places outside the session's runtime folder (/run/user/UID,
/tmp/velmora-UID) are the machine's own: where it can, this file runs itself
again in a mount namespace with an empty /tmp and /run of its own, so that
those places are this test's alone. Elsewhere the tests that need them skip."""

import os
import shutil
import subprocess
import sys
import time

from harness import OtherUser, Session, Skip, run_tests, wait_exit, wait_until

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


def refused_starts(s, envs):
    """Starts at once that all ended by themselves: their exit codes and what each said."""
    procs = [s.start(env=env) for env in envs]
    assert wait_until(lambda: all(p.poll() is not None for p in procs), 30, 0.2), "a start kept running"
    return [(p.returncode, p.stderr.read().decode(errors="replace")) for p in procs]


def test_the_lock_is_never_split_by_what_stands_in_its_places(args):
    """A lock place that cannot hold the lock: the runtime folders are passed
    over (what stands there is this user's or the system's), the program's
    own /tmp folder is never replaced by another one: a start that finds it
    unusable says so on one line and ends with 1, and once it is usable
    again all starts meet there."""
    _, own_tmp = private_places()
    other = OtherUser()
    s = Session(args)
    try:
        lock = os.path.join(s.runtime, "QZW.lock")
        elsewhere = os.path.join(s.root, "elsewhere")
        os.makedirs(elsewhere)
        with_runtime = {}
        no_runtime = {"XDG_RUNTIME_DIR": "/dev/null/runtime"}
        cache = os.path.join(s.home, ".cache", "velmora")

        def clear():
            for path in (lock, own_tmp, cache):
                if os.path.islink(path) or os.path.isfile(path):
                    os.remove(path)
                elif os.path.isdir(path):
                    shutil.rmtree(path)
            os.chmod(s.runtime, 0o700)
            os.chmod(s.home, 0o700)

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

        def runtime_readable_by_others():
            os.chmod(s.runtime, 0o755)

        def tmp_folder_is_link():
            os.symlink(elsewhere, own_tmp)

        def tmp_folder_open_to_all():
            os.mkdir(own_tmp)
            os.chmod(own_tmp, 0o777)

        def tmp_folder_is_a_file():
            with open(own_tmp, "w"):
                pass

        def tmp_folder_of_another_user():
            os.mkdir(own_tmp, 0o700)
            os.chown(own_tmp, other.uid, other.gid)

        def tmp_folder_taken_and_home_loose():
            tmp_folder_of_another_user()
            os.chmod(s.home, 0o775)

        def tmp_lock_of_another_user():
            os.mkdir(own_tmp, 0o700)
            with open(os.path.join(own_tmp, "QZW.lock"), "w"):
                pass
            os.chown(os.path.join(own_tmp, "QZW.lock"), other.uid, other.gid)

        passed_over = [lock_is_dir, lock_is_link, lock_is_dangling_link, runtime_open_to_all,
                       runtime_readable_by_others]
        refused = [tmp_folder_is_link, tmp_folder_open_to_all, tmp_folder_is_a_file, tmp_folder_of_another_user,
                   tmp_folder_taken_and_home_loose, tmp_lock_of_another_user]
        for make in passed_over:
            clear()
            make()
            assert running_of_simultaneous_starts(s, [with_runtime] * 5) == 1, make.__name__
            assert os.path.isfile(os.path.join(own_tmp, "QZW.lock")), make.__name__
        for make in refused:
            for env in (with_runtime, no_runtime):
                clear()
                make()
                if env is with_runtime:
                    runtime_open_to_all()
                results = refused_starts(s, [env] * 5)
                for code, err in results:
                    lines = [l for l in err.splitlines() if l.strip()]
                    assert code == 1 and len(lines) == 1, (make.__name__, code, err)
                    assert lines[0].startswith(f"QZW: no safe place for the lock") and own_tmp in lines[0], lines
                assert not os.path.exists(cache), make.__name__
    finally:
        s.close()
        other.remove()
        shutil.rmtree(own_tmp, ignore_errors=True)


def test_a_squatter_who_leaves_cannot_split_the_lock(args):
    """Another user holds /tmp/velmora-UID: starts refuse. Once the squatter
    removes it, the next start makes it and locks there, and every later
    start meets that lock."""
    _, own_tmp = private_places()
    other = OtherUser()
    s = Session(args)
    env = {"XDG_RUNTIME_DIR": None}
    try:
        os.mkdir(own_tmp, 0o755)
        os.chown(own_tmp, other.uid, other.gid)
        assert [c for c, _ in refused_starts(s, [env] * 3)] == [1, 1, 1]
        os.rmdir(own_tmp)
        first = s.start(env=env)
        s.wait_window(name="Configuration", pid=first.pid)
        st = os.lstat(own_tmp)
        assert (st.st_uid, st.st_mode & 0o777) == (os.geteuid(), 0o700), st
        assert running_of_simultaneous_starts(s, [env] * 5 + [{"XDG_RUNTIME_DIR": "/dev/null/runtime"}] * 5) == 0
        assert first.poll() is None
    finally:
        s.close()
        other.remove()
        shutil.rmtree(own_tmp, ignore_errors=True)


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
               test_the_lock_is_never_split_by_what_stands_in_its_places,
               test_a_squatter_who_leaves_cannot_split_the_lock, test_no_display_says_so_in_one_line])
