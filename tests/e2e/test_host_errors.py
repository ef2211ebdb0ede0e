"""velmora given a window that is not there: one line on standard error and
a failing exit, at once."""

from harness import Session, run_tests, wait_exit
from x11window import HostWindow, velmora


def test_missing_windows_and_bad_arguments_give_one_line(args):
    s = Session(args)
    try:
        gone = HostWindow(s.display.name, 0, 0, 50, 50)
        gone_id = gone.id
        gone.destroy()
        keeper = HostWindow(s.display.name, 0, 0, 50, 50)
        pixmap = keeper.pixmap()
        cases = [
            (["-window-id", hex(gone_id)], None),
            (["-window-id", str(gone_id)], None),
            (["-window-id", hex(pixmap)], None),
            (["-window-id", "0x3fffffff"], None),
            (["-root"], {"XSCREENSAVER_WINDOW": hex(gone_id)}),
            (["-root"], {"XSCREENSAVER_WINDOW": "not-a-window"}),
            (["-window-id", "zz"], None),
            (["-window-id"], None),
            (["-bogus"], None),
        ]
        for argv, env in cases:
            p = s.start(*argv, env=env, program=velmora(args))
            rc = wait_exit(p, 10)
            err = p.stderr.read().decode()
            assert rc not in (None, 0), f"{argv} {env}: exit code {rc}"
            lines = err.splitlines()
            assert len(lines) == 1 and lines[0].startswith("velmora: "), f"{argv} {env}: {err!r}"
            assert p.stdout.read() == b""
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_missing_windows_and_bad_arguments_give_one_line])
