"""velmora -watch on GNOME, headless: the saver starts when the idle
monitor says the user has been idle for the delay, shows on the screen
(GNOME Shell's screenshot service), ends on a key, starts again after the
next delay, waits while the session manager says that something inhibits
idleness, and the watch ends when the compositor or the idle monitor
goes."""

from desktops import Gnome, comes_and_goes
from harness import run_tests, wait_exit
from test_idle_watch import Watch, dbus_python, helper, session_with_bus


def test_the_saver_comes_and_goes_with_the_user(args):
    desk = Gnome(args, session=True, shell=True)
    try:
        comes_and_goes(desk, "GNOME", desk.inhibit, look=desk.screenshot, name="gnome")
    finally:
        desk.close()


def test_the_monitor_is_trusted_first_and_its_leaving_ends_the_watch(args):
    """On X11 too, GNOME's monitor comes before the X server's own count;
    its idle watch starts the saver, and its leaving the bus is one line."""
    python = dbus_python()
    with session_with_bus(args) as s:
        monitor = helper(s, python, "fake_idle_monitor.py")
        assert monitor.stdout.readline() == "ready\n"
        w = Watch(s, "-idle", "2")
        assert w.said("watching through GNOME: the saver starts after 2 seconds idle"), w.lines()
        assert monitor.stdout.readline() == "AddIdleWatch 2000\n"
        for _ in range(2):
            monitor.stdin.write("idle\n")
            monitor.stdin.flush()
            w.wait_saver()
            # A user-active watch, to hear of the user's return.
            assert monitor.stdout.readline() == "AddUserActiveWatch\n"
            s.move(100, 100)
            s.move(200, 200)
            w.wait_no_saver()
            monitor.stdin.write("active\n")
            monitor.stdin.flush()
        monitor.stdin.write("leave\n")
        monitor.stdin.flush()
        assert wait_exit(w.proc, 10) == 1, w.lines()
        assert w.lines()[-1] == "velmora: GNOME's idle monitor left the session bus", w.lines()


if __name__ == "__main__":
    run_tests([test_the_saver_comes_and_goes_with_the_user,
               test_the_monitor_is_trusted_first_and_its_leaving_ends_the_watch])
