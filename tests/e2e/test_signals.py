"""The stop signals end QZW /S and velmora through their clean path and then
by the signal itself, as a Unix program ends; a broken pipe ends neither."""

import os
import resource
import signal
import time

from harness import Session, alive_after, run_tests, wait_exit
from x11window import HostWindow, start_in_host

SETTINGS = "[Config]\nBanner=Signals leave me alone\nSpeed=50\n"


def started(s, program):
    if program == "QZW":
        return s.start_saver()[0]
    return start_in_host(s, HostWindow(s.display.name, 20, 20, 400, 300))


def test_stop_signals_end_by_the_signal_after_cleaning_up(args):
    # SIGQUIT's default action writes a core file: none here.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    for program in ("QZW", "velmora"):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
            s = Session(args)
            try:
                os.makedirs(s.config)
                ini = os.path.join(s.config, "NOXIDLE.INI")
                with open(ini, "w") as f:
                    f.write(SETTINGS)
                before = os.stat(ini).st_mtime_ns
                p = started(s, program)
                p.send_signal(signal.SIGPIPE)
                assert alive_after(p, 0.3), f"{program}: SIGPIPE ended it"
                start = time.time()
                # Twice in a row, as an impatient host sends it.
                p.send_signal(sig)
                p.send_signal(sig)
                rc = wait_exit(p, 5)
                assert rc == -sig, f"{program}: exit code {rc} after {sig.name}"
                assert time.time() - start < 1.5, f"{program}: {sig.name} took long"
                assert p.stderr.read() == b"", program
                with open(ini) as f:
                    assert f.read() == SETTINGS and os.stat(ini).st_mtime_ns == before, f"{program}: settings touched"
            finally:
                s.close()


if __name__ == "__main__":
    run_tests([test_stop_signals_end_by_the_signal_after_cleaning_up])
