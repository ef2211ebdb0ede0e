"""velmora -watch on KWin, headless: the saver starts when the compositor's
ext-idle-notify says the user has been idle for the delay, shows on the
screen, ends on a key, starts again after the next delay, waits while a
client holds an idle inhibitor, and the watch ends when the compositor
goes."""

from desktops import DELAY, Inhibitor, KWin, compositor_gone, held_back, saver_rounds
from harness import run_tests


def test_the_saver_comes_and_goes_with_the_user(args):
    desk = KWin(args)
    try:
        desk.start_watch(DELAY)
        saver_rounds(desk, look=desk.screenshot, name="kwin")
        assert desk.watch.said(
            "watching through ext-idle-notify: the saver starts after 2 seconds idle")
        inhibitor = Inhibitor(desk)
        assert held_back(desk), "the saver started while a client held an idle inhibitor"
        inhibitor.release()
        saver_rounds(desk, rounds=1, look=desk.screenshot, name="kwin-after-inhibitor")
        compositor_gone(desk)
    finally:
        desk.close()


if __name__ == "__main__":
    run_tests([test_the_saver_comes_and_goes_with_the_user])
