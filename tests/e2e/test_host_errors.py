"""velmora given a window that is not there: one line on standard error and
exit status 1, at once; given arguments it does not take: the line, the
usage, and exit status 2."""

import subprocess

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
        usage = subprocess.run([velmora(args), "-help"], capture_output=True, text=True).stdout
        cases = [
            (["-window-id", hex(gone_id)], None, 1),
            (["-window-id", str(gone_id)], None, 1),
            (["-window-id", hex(pixmap)], None, 1),
            (["-window-id", "0x3fffffff"], None, 1),
            (["-root"], {"XSCREENSAVER_WINDOW": hex(gone_id)}, 1),
            (["-root"], {"XSCREENSAVER_WINDOW": "not-a-window"}, 1),
            (["-window-id", "zz"], None, 2),
            (["-window-id"], None, 2),
            (["-bogus"], None, 2),
        ]
        for argv, env, code in cases:
            p = s.start(*argv, env=env, program=velmora(args))
            rc = wait_exit(p, 10)
            err = p.stderr.read().decode()
            assert rc == code, f"{argv} {env}: exit code {rc}"
            line, _, rest = err.partition("\n")
            assert line.startswith("velmora: ") and rest == (usage if code == 2 else ""), f"{argv} {env}: {err!r}"
            assert p.stdout.read() == b""
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_missing_windows_and_bad_arguments_give_one_line])
