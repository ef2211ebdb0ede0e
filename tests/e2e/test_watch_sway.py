"""velmora -watch on sway, headless: the saver starts when the compositor's
org_kde_kwin_idle says the user has been idle for the delay, shows on the
screen (grim), ends on a key, starts again after the next delay, waits
while a client holds an idle inhibitor, and the watch ends when the
compositor goes."""

from desktops import Sway, comes_and_goes, idle_inhibitor
from harness import run_tests


def test_the_saver_comes_and_goes_with_the_user(args):
    desk = Sway(args)
    try:
        comes_and_goes(desk, "org_kde_kwin_idle", lambda: idle_inhibitor(desk), look=desk.screenshot, name="sway")
    finally:
        desk.close()


if __name__ == "__main__":
    run_tests([test_the_saver_comes_and_goes_with_the_user])
