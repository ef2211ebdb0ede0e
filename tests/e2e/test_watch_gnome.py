"""velmora -watch on GNOME, headless: the saver starts when the idle
monitor says the user has been idle for the delay, shows on the screen
(GNOME Shell's screenshot service), ends on a key,
starts again after the next delay, waits while the session manager says
that something inhibits idleness, and the watch ends when the compositor
or the session bus goes."""

import os
import signal

from desktops import DELAY, Gnome, compositor_gone, held_back, saver_rounds
from harness import run_tests, wait_until


def test_the_saver_comes_and_goes_with_the_user(args):
    desk = Gnome(args, session=True, shell=True)
    try:
        desk.start_watch(DELAY)
        saver_rounds(desk, look=desk.screenshot, name="gnome")
        assert desk.says("watching through GNOME: the saver starts after 2 seconds idle")
        release = desk.inhibit()
        assert held_back(desk), "the saver started while the session manager said idleness was inhibited"
        release()
        saver_rounds(desk, rounds=1, look=desk.screenshot, name="gnome-after-inhibition")
        compositor_gone(desk)
    finally:
        desk.close()


def test_the_session_bus_going_ends_the_watch(args):
    desk = Gnome(args)
    try:
        desk.start_watch(DELAY)
        assert wait_until(lambda: "watching through GNOME" in desk.watch_said(), timeout=10, step=0.1)
        desk.bus.send_signal(signal.SIGKILL)
        rc = desk.watch.wait(15)
        said = desk.watch_said().splitlines()
        assert rc == 1, f"the watch ended with {rc}: {said}"
        # The compositor, whose bus it was too, may go right after it and
        # be heard of as well; the bus is what the watch ends on.
        assert said[1].endswith("lost the connection to the session bus"), said
    finally:
        desk.close()


if __name__ == "__main__":
    run_tests([test_the_saver_comes_and_goes_with_the_user, test_the_session_bus_going_ends_the_watch])
