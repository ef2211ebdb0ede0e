"""QZW /S while its X server stops for a while (SIGSTOP, then SIGCONT): the
saver lives on without piling up frames, shows its motion again once the
server runs, and a key still ends it at once."""

import os
import signal
import time

from harness import Session, peak_rss_mb, run_tests, wait_exit, wait_until


def test_a_stopped_server_leaves_the_saver_running_and_showing(args):
    s = Session(args, 1920, 1080)
    try:
        p, _ = s.start_saver((960, 540))
        time.sleep(2.0)   # the first frames and the first picture swaps are out
        before = peak_rss_mb(p.pid)
        server = s.display.proc.pid
        os.kill(server, signal.SIGSTOP)
        try:
            time.sleep(3.0)
            ended = p.poll()
            grown = peak_rss_mb(p.pid) - before
        finally:
            os.kill(server, signal.SIGCONT)
        assert ended is None, f"the saver ended with {ended} while the server was stopped: {p.stderr.read()[-2000:]}"
        assert grown < 20, f"the saver's peak grew by {grown:.1f} MB while the server was stopped"

        # The motion shows again: two looks at the screen a little apart differ.
        def moving():
            a = s.screenshot()
            time.sleep(0.3)
            b = s.screenshot()
            return any(a.pixel(x, y) != b.pixel(x, y) for x in range(0, 1920, 8) for y in range(0, 1080, 8))

        assert wait_until(moving, timeout=5), "nothing moves on the screen after the server ran again"
        assert peak_rss_mb(p.pid) - before < 20
        s.xdo("key", "a")
        t0 = time.time()
        rc = wait_exit(p, 5)
        assert rc == 0, rc
        assert time.time() - t0 < 1.0, f"the saver took {time.time() - t0:.2f} s to end"
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_a_stopped_server_leaves_the_saver_running_and_showing])
