"""Without a session bus (a plain startx, a locker started from a console),
neither program starts one: no bus launched for the display, nothing
written outside the settings and runtime folders."""

import os
import shutil
import signal
import time

from harness import Session, Skip, run_tests, wait_exit
from x11window import velmora


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)


def test_no_session_bus_is_launched(args):
    if not shutil.which("dbus-launch"):
        raise Skip("dbus-launch is not installed: nothing could launch a bus")
    for argv, program in ((["/S"], None), (["-window"], velmora(args))):
        s = Session(args)
        try:
            assert "DBUS_SESSION_BUS_ADDRESS" not in s.env
            p = s.start(*argv, program=program)
            time.sleep(2.5)
            assert p.poll() is None, p.stderr.read()
            p.send_signal(signal.SIGTERM)
            wait_exit(p, 5)
            # A launched bus leaves its address under the home and its
            # services folder in the runtime folder.
            assert files_under(s.home) == [], f"{argv}: wrote {files_under(s.home)}"
            assert not os.path.exists(os.path.join(s.runtime, "dbus-1")), f"{argv}: a bus was launched"
        finally:
            s.close()


if __name__ == "__main__":
    run_tests([test_no_session_bus_is_launched])
