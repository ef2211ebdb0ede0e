"""velmora -watch on GNOME, headless: the saver starts when the idle
monitor says the user has been idle for the delay, shows on the screen
(GNOME Shell's screenshot service), ends on a key, starts again after the
next delay, waits while the session manager says that something inhibits
idleness, and the watch ends when the compositor or the idle monitor
goes."""

from desktops import Gnome, comes_and_goes
from harness import run_tests, wait_exit, wait_until
from test_idle_watch import Fake, Watch, dbus_python, session_with_bus


def test_the_saver_comes_and_goes_with_the_user(args):
    desk = Gnome(args, session=True, shell=True)
    try:
        comes_and_goes(desk, "GNOME", desk.inhibit, look=desk.screenshot, name="gnome")
    finally:
        desk.close()


class FakeGnome(Fake):
    """fake_idle_monitor.py on the session's bus: GNOME's idle monitor, and
    with flags its lock and session manager, told what happens."""

    def __init__(self, session, python, *flags):
        super().__init__(session, python, "fake_idle_monitor.py", *flags)


def end_by_pointer(session, w):
    """Moves the pointer to and fro until the saver ends: a move before the
    saver has taken the pointer's place as its origin counts for nothing."""
    for i in range(40):
        session.move(100 + 100 * (i % 2), 100 + 100 * (i % 2))
        if wait_until(lambda: not w.savers(), 0.5, 0.1):
            return
    w.wait_no_saver()


def test_the_monitor_is_trusted_first_and_its_leaving_ends_the_watch(args):
    """On X11 too, GNOME's monitor comes before the X server's own count;
    its idle watch starts the saver, and its leaving the bus is one line."""
    python = dbus_python()
    with session_with_bus(args) as s:
        gnome = FakeGnome(s, python)
        w = Watch(s, "-idle", "2")
        assert w.said("watching through GNOME: the saver starts after 2 seconds idle"), w.lines()
        gnome.expect("AddIdleWatch 2000")
        for _ in range(2):
            gnome.tell("idle")
            w.wait_saver()
            # A user-active watch, to hear of the user's return.
            gnome.expect("AddUserActiveWatch")
            end_by_pointer(s, w)
            gnome.tell("active")
        gnome.tell("leave")
        assert wait_exit(w.proc, 10) == 1, w.lines()
        assert w.lines()[-1] == "velmora: GNOME's idle monitor left the session bus", w.lines()


def test_the_lock_and_the_session_manager_hold_the_saver_back(args):
    """A locked screen, then an inhibitor of idleness: the watch says why
    the saver waits, and once the hold ends the saver comes after a fresh
    delay."""
    python = dbus_python()
    with session_with_bus(args) as s:
        gnome = FakeGnome(s, python, "--lock", "--session")
        w = Watch(s, "-idle", "2")
        gnome.expect("AddIdleWatch 2000")
        for hold, release, why in (("lock", "unlock", "the screen is locked"),
                                   ("inhibit", "uninhibit", "inhibited through GNOME's session manager"
                                                            " by Test Player (a video is playing)")):
            gnome.tell(hold)
            gnome.tell("idle")
            assert w.said("velmora: the saver waits: " + why), w.lines()
            assert not w.savers(), f"a saver started while {why}"
            gnome.tell(release)
            w.wait_saver()
            end_by_pointer(s, w)
            gnome.tell("active")


if __name__ == "__main__":
    run_tests([test_the_saver_comes_and_goes_with_the_user,
               test_the_monitor_is_trusted_first_and_its_leaving_ends_the_watch,
               test_the_lock_and_the_session_manager_hold_the_saver_back])
