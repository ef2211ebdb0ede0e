"""velmora -watch on weston, which offers its clients no idle interface:
the watch says so on one line, naming what it looked for, and ends with
status 1."""

from harness import run_tests, wait_exit
from wayland import WaylandSession
from x11window import velmora


def test_no_idle_interface_is_one_line_and_status_1(args):
    s = WaylandSession(args)
    try:
        p = s.start("-watch", "-idle", "1", program=velmora(args))
        rc = wait_exit(p, 15)
        said = p.stderr.read().decode().splitlines()
        assert rc == 1, f"the watch ended with {rc}: {said}"
        assert len(said) == 1, said
        line = said[0]
        assert "no idle interface" in line, line
        for part in ("the compositor offers no ext_idle_notifier_v1", "the compositor offers no org_kde_kwin_idle"):
            assert part in line, line
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_no_idle_interface_is_one_line_and_status_1])
