"""NOXIDLE.INI through the real QZW: OK keeps an old file's own bytes (its
byte-order mark, its line ends, its single-byte text) and a sparse file's
holes; a save killed at any of its steps leaves the old file or the new one
whole, and the next start removes what it left, and nothing of the
user's; a failing step, a file that could not be read or one the user made
read-only leaves the old file and says why; a stop signal
during a save ends the program after it; a huge file does not stop the
saver."""

import errno
import os
import re
import signal
import time

from harness import OtherUser, Session, run_tests, stop, wait_exit, wait_until

TITLE = "Velmora Screensaver - Configuration"
BTN_OK = (308, 299)
NOTICE = b"Copyright=Copyright (C) 1998 The Velmora developers"
ERROR_BOX = "^Velmora$"   # the standard error box's title
BOX = "error box"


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
    click yet) or shows its error box: the exit code, BOX, or None when
    neither came."""
    window = s.wait_window(name=TITLE, pid=proc.pid if pid else None, timeout=timeout)
    x, y, _, _ = s.geometry(window)
    s.move_sync(x + BTN_OK[0], y + BTN_OK[1])
    deadline = time.time() + timeout
    while time.time() < deadline:
        s.xdo("click", "1")
        ended = wait_until(lambda: proc.poll() is not None or s.windows(name=ERROR_BOX), 2, 0.1)
        if proc.poll() is not None:
            return proc.returncode
        if ended:
            return BOX
    return None


def entries_beside(s):
    return sorted(n for n in os.listdir(s.config) if n != "NOXIDLE.INI")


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


def test_each_step_of_a_save_killed_failing_or_signalled(args):
    """One table over the save's own calls (the new file is written, given
    the old one's mode, flushed, named and put in place) and the reading
    before it: a kill leaves the old file or the new one whole; a failure
    leaves the old one, says why, and keeps the dialog; a stop signal lets
    the save end whole and then ends the program by the signal."""
    s = Session(args)
    # The leak check at exit stops the program with ptrace, which cannot
    # be done under the tracer's own: a sanitizer build leaves it out here.
    untraced = {}
    if "ASAN_OPTIONS" in os.environ:
        untraced["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
    ini = ini_path(s)
    try:
        old = b"; by hand\n[Config]\nBanner=20\nEdit1=old message\n\n[Other]\n" + b"x" * 100000 + b"\n"
        calls = ("pwrite64", "fchmod", "fdatasync", "linkat", "renameat")
        # (what is done to the call, the call, its argument). A kill stops
        # the call's first, second or fourth time; where a save makes fewer,
        # the program runs to its end.
        rounds = ([("none", None, None)] +
                  [("kill", call, when) for call in calls[1:] for when in (1, 2, 4)] +
                  [("fail", call, error) for call in calls for error in ("EIO", "ENOSPC")] +
                  [("signal", "fdatasync", signal.SIGTERM), ("signal", "renameat", signal.SIGINT),
                   ("signal", "linkat", signal.SIGHUP),
                   ("read error", "pread64", "EIO"),
                   ("kill, then a save", "renameat", 1)])
        new = None
        for kind, call, arg in rounds:
            case = f"{kind} at {call} ({arg})"
            write_ini(s, old)
            os.chmod(ini, 0o644)   # not the new file's own 0600: the mode must be set
            # Only the program itself: what it starts (a session bus) may outlive it.
            trace = ["-o", "/dev/null", "-qq", "-e", f"trace={call or 'none'}"]
            if kind.startswith("kill"):
                trace += ["-e", f"inject={call}:signal=KILL:when={arg}"]
            elif kind == "signal":
                trace += ["-e", f"inject={call}:signal={arg.name[3:]}"]
            elif kind == "fail":
                trace += ["-e", f"inject={call}:error={arg}"]
            elif kind == "read error":
                # Only the first reading of the file itself, at start.
                trace += ["-P", ini, "-e", f"inject={call}:error={arg}:when=1"]
            proc = s.start(*trace, args.qzw, program="strace", env=untraced)
            code = press_ok(s, proc, pid=False)
            assert code is not None, f"{case}: the program neither ended nor said why"
            if code == BOX:
                assert s.windows(name=TITLE), f"{case}: the dialog did not stay"
                with open(f"/proc/{proc.pid}/task/{proc.pid}/children") as f:
                    os.kill(int(f.read().split()[0]), signal.SIGKILL)
                proc.wait(10)
            err = proc.stderr.read().decode(errors="replace")
            now = read_ini(s)
            if kind == "none":
                assert code == 0, code
                new = now
                assert new.startswith(b"; by hand\n[Config]\nBanner=20\nEdit1=old message\nBounce=8\n"), new[:200]
                assert oct(os.stat(ini).st_mode & 0o777) == "0o644"
            elif kind == "kill":
                assert code in (0, -signal.SIGKILL), f"{case}: exit {code}"
                assert now == (new if code == 0 else old), f"{case}, exit {code}: {now[:300]}"
            elif kind == "signal":
                assert (code, now) == (-arg, new), f"{case}: exit {code}, {now[:300]}"
            elif kind in ("fail", "read error"):
                assert code == BOX, f"{case}: exit {code}"
                assert now == old and entries_beside(s) == [], f"{case}: {now[:300]}, {entries_beside(s)}"
                reason = os.strerror(getattr(errno, arg))
                said = [l for l in err.splitlines() if l.strip()]
                if kind == "fail":
                    assert said == [f"QZW: cannot write to {ini}: {reason}"], f"{case}: {err}"
                else:
                    assert said == [f"QZW: cannot read {ini}: {reason}",
                                    f"QZW: cannot write to {ini}: it could not be read ({reason}), "
                                    "so it is left as it is"], f"{case}: {err}"
            else:
                # The killed save's new file, whole, under its temporary
                # name; the next start removes it, and its OK saves.
                assert code == -signal.SIGKILL and now == old, f"{case}: exit {code}"
                left = entries_beside(s)
                assert len(left) == 1 and re.fullmatch(r"NOXIDLE\.INI\.velmora-save-[0-9a-f]{16}-[0-9a-f]{16}-[A-Za-z0-9]{8}",
                                                        left[0]), left
                with open(os.path.join(s.config, left[0]), "rb") as f:
                    assert f.read() == new
                proc = s.start()
                s.wait_window(name=TITLE, pid=proc.pid)
                assert entries_beside(s) == [], entries_beside(s)
                assert press_ok(s, proc) == 0 and read_ini(s) == new
            if kind != "kill, then a save":
                for name in entries_beside(s):   # what a kill left, for a clean next round
                    os.remove(os.path.join(s.config, name))
            # Wait until its window is gone before the next round.
            wait_until(lambda: not s.windows(name=TITLE), 10, 0.1)
        assert new != old
    finally:
        s.close()


def test_the_users_copies_and_a_read_only_file_are_kept(args):
    """Copies beside the file under names a person picks survive a start
    and a save; a file the user made read-only stays as it is, and OK says
    why and keeps the dialog."""
    s = Session(args)
    try:
        old = b"[Config]\nBanner=20\n"
        write_ini(s, old)
        copies = ["NOXIDLE.INI." + c for c in ("backup", "before", "250101", "2026v1", "bak", "orig", "Ab12Cd")]
        for name in copies:
            with open(os.path.join(s.config, name), "wb") as f:
                f.write(old)
        saver, _ = s.start_saver()
        stop(saver)
        proc = s.start()
        assert press_ok(s, proc) == 0
        assert entries_beside(s) == sorted(copies), entries_beside(s)

        write_ini(s, old)
        os.chmod(ini_path(s), 0o444)
        before = os.stat(ini_path(s))
        proc = s.start()
        assert press_ok(s, proc) == BOX
        assert s.windows(name=TITLE), "the dialog did not stay"
        stop(proc)
        said = [l for l in proc.stderr.read().decode(errors="replace").splitlines() if l.strip()]
        assert said == [f"QZW: cannot write to {ini_path(s)}: it is read-only"], said
        after = os.stat(ini_path(s))
        assert read_ini(s) == old and (after.st_ino, after.st_mode) == (before.st_ino, before.st_mode)
    finally:
        s.close()


def test_another_users_link_in_a_shared_folder_is_not_followed(args):
    """The configuration folder shared and sticky, another user links
    NOXIDLE.INI to a file of the user's, before the start or once the dialog
    has loaded: the file is neither read nor replaced, OK shows the error
    box, and standard error says why."""
    other = OtherUser()
    s = Session(args)
    try:
        shared = os.path.join(s.root, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        os.chmod(s.root, 0o755)
        victim = os.path.join(s.home, "notes.txt")
        with open(victim, "wb") as f:
            f.write(b"[Config]\nBanner=7\n")
        link = os.path.join(shared, "NOXIDLE.INI")
        why = f"{link}: it is another user's link in a folder open to all, so it is not followed"

        def plant():
            os.symlink(victim, link)
            os.lchown(link, other.uid, other.gid)

        for after_load in (False, True):
            if os.path.lexists(link):
                os.remove(link)
            if not after_load:
                plant()
            proc = s.start(env={"XDG_CONFIG_HOME": shared})
            s.wait_window(name=TITLE, pid=proc.pid)
            if after_load:
                plant()
            assert press_ok(s, proc) == BOX, after_load
            stop(proc)
            said = [l for l in proc.stderr.read().decode(errors="replace").splitlines() if l.strip()]
            expected = ([] if after_load else [f"QZW: cannot read {why}"]) + [f"QZW: cannot write to {why}"]
            assert said == expected, (after_load, said)
            with open(victim, "rb") as f:
                assert f.read() == b"[Config]\nBanner=7\n", after_load
            assert os.path.islink(link) and sorted(os.listdir(shared)) == ["NOXIDLE.INI"]
    finally:
        s.close()
        other.remove()


SPARSE_HEAD = b"[Config]\nBanner=20\n"


def write_sparse_ini(s, size):
    """NOXIDLE.INI of size bytes: a settings section, then holes."""
    write_ini(s, SPARSE_HEAD)
    os.truncate(ini_path(s), size)


def test_a_huge_sparse_file_starts_the_saver(args):
    s = Session(args)
    try:
        write_sparse_ini(s, 4 << 30)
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


def test_ok_on_a_huge_sparse_file_keeps_its_holes(args):
    s = Session(args)
    try:
        write_sparse_ini(s, 2 << 30)
        before = os.stat(ini_path(s)).st_blocks
        proc = s.start()
        assert press_ok(s, proc) == 0
        st = os.stat(ini_path(s))
        added = b"".join(k + b"\n" for k in (b"Edit1=  Coming soon... We are on a mission from God", b"Bounce=8",
                                             b"Clock=Show Clock", NOTICE, b"FCol=16777215", b"FSize=10",
                                             b"FName=system"))
        assert st.st_size == (2 << 30) + 1 + len(added), st.st_size
        # The new keys take a block at the end; the holes stay holes.
        assert st.st_blocks <= before + 16, (before, st.st_blocks)
        with open(ini_path(s), "rb") as f:
            assert f.read(len(SPARSE_HEAD) + 4096) == SPARSE_HEAD + bytes(4096)
            f.seek(2 << 30)
            assert f.read() == b"\n" + added
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_ok_keeps_an_old_files_own_bytes, test_each_step_of_a_save_killed_failing_or_signalled,
               test_the_users_copies_and_a_read_only_file_are_kept,
               test_another_users_link_in_a_shared_folder_is_not_followed,
               test_a_huge_sparse_file_starts_the_saver, test_ok_on_a_huge_sparse_file_keeps_its_holes])
