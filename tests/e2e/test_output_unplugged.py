"""Outputs that change or go away while QZW /S saves: the saver goes on, with
no work of its own, covers what is still there, and still ends on the next
input."""

import os
import signal
import subprocess

from harness import Session, alive_after, run_tests, wait_exit, wait_until


def xrandr(s, *argv):
    subprocess.run(["xrandr", *argv], env=s.env, check=True, capture_output=True)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def test_saving_goes_on_when_an_output_goes(args):
    for gone, key in (("B", "a"), ("A", "space")):
        s = Session(args, 2048, 768)
        try:
            # Two monitors on one X screen, as two outputs side by side.
            xrandr(s, "--setmonitor", "A", "1024/270x768/200+0+0", "screen")
            xrandr(s, "--setmonitor", "B", "1024/270x768/200+1024+0", "none")
            p, _ = s.start_saver((500, 400))
            assert len(s.windows(name="ScrnFrm", pid=p.pid)) == 2, "the second output is not covered"
            xrandr(s, "--delmonitor", gone)
            before = cpu_seconds(p.pid)
            assert alive_after(p, 1.0), f"monitor {gone} going ended the saver: {p.poll()}"
            # Idle while nothing moves but the saver's own motion.
            assert cpu_seconds(p.pid) - before < 0.5, "the saver spins after an output went"
            s.move(505, 405)
            assert alive_after(p, 0.3), "a small move ended the saver after an output went"
            s.xdo("key", key)
            assert wait_exit(p, 5) == 0
        finally:
            s.close()


def test_another_output_stays_covered_as_it_changes(args):
    # B goes and comes back smaller and elsewhere, as after a new mode on its
    # output: seen as two changes, or, while the saver is busy, as one in
    # which B only moves.
    for busy in (False, True):
        s = Session(args, 2048, 768)
        try:
            xrandr(s, "--setmonitor", "A", "1024/270x768/200+0+0", "screen")
            xrandr(s, "--setmonitor", "B", "1024/270x768/200+1024+0", "none")
            p, _ = s.start_saver((500, 400))

            def placed():
                try:
                    return sorted(s.geometry(w) for w in s.windows(name="ScrnFrm", pid=p.pid))
                except RuntimeError:   # a cover made anew: its old window went while asked about
                    return None
            # Both outputs covered first: the change comes while the saver saves.
            assert wait_until(lambda: placed() == [(0, 0, 1024, 768), (1024, 0, 1024, 768)]), \
                f"the saver's windows stand at {placed()} before the change"
            if busy:
                os.kill(p.pid, signal.SIGSTOP)
            xrandr(s, "--delmonitor", "B")
            xrandr(s, "--setmonitor", "B", "800/210x600/160+1248+100", "none")
            if busy:
                os.kill(p.pid, signal.SIGCONT)
            want = [(0, 0, 1024, 768), (1248, 100, 800, 600)]
            assert wait_until(lambda: placed() == want), f"busy={busy}: the saver's windows stand at {placed()}"
            s.xdo("key", "a")
            assert wait_exit(p, 5) == 0
        finally:
            s.close()


if __name__ == "__main__":
    run_tests([test_saving_goes_on_when_an_output_goes, test_another_output_stays_covered_as_it_changes])
