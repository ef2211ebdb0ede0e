"""velmora -watch on KWin, headless: the saver starts when the compositor's
ext-idle-notify says the user has been idle for the delay, shows on the
screen (KWin's screenshot service), ends on a key, starts again after the
next delay, waits while a client holds an idle inhibitor, and the watch
ends when the compositor goes. Programs that inhibit through the session
bus's org.freedesktop.ScreenSaver, which KWin serves and hands on to
Plasma's power manager, hold the saver back through that power manager: the
real one, and a stand-in for one that answers badly or goes."""

from desktops import DELAY, KWin, comes_and_goes, end_saver, held_back, idle_inhibitor, saver_rounds
from harness import run_tests, wait_exit, wait_until
from test_idle_watch import Fake, dbus_python, helper

HELD = "the saver waits: inhibited through Plasma's power manager by "
PLAYER = "Test Player (a video is playing)"


def test_the_saver_comes_and_goes_with_the_user(args):
    desk = KWin(args)
    try:
        comes_and_goes(desk, "ext-idle-notify", lambda: idle_inhibitor(desk), look=desk.screenshot, name="kwin")
    finally:
        desk.close()


def test_programs_inhibiting_through_the_bus_hold_the_saver_back(args):
    """Two players inhibit through KWin's org.freedesktop.ScreenSaver: the
    saver waits while either holds, one lifting its own leaves the other's,
    and the last one's leaving the bus lets the saver come after a fresh
    delay, once."""
    python = dbus_python()
    desk = KWin(args)
    try:
        desk.start_power_manager()
        players = [helper(desk, python, "inhibitor.py") for _ in range(2)]
        cookie = int(players[0].stdout.readline())
        int(players[1].stdout.readline())
        # The power manager counts an inhibition once it has lasted a few
        # seconds.
        assert wait_until(lambda: len(desk.inhibitions()) == 2, timeout=15, step=0.2), desk.inhibitions()
        w = desk.start_watch(DELAY)
        assert w.said(HELD + PLAYER + ", " + PLAYER), w.lines()
        assert held_back(desk), "the saver started while two players inhibited it"
        players[0].stdin.write(f"uninhibit {cookie}\n")
        players[0].stdin.flush()
        assert players[0].stdout.readline().strip() == "done"
        assert wait_until(lambda: len(desk.inhibitions()) == 1, timeout=10, step=0.1), desk.inhibitions()
        assert held_back(desk, 2 * DELAY), "the saver started while one player still inhibited it"
        players[1].stdin.close()
        assert wait_exit(players[1], 10) == 0
        saver_rounds(desk, rounds=1, look=desk.screenshot, name="kwin-after-bus-inhibition")
        assert w.lines().count("velmora: " + HELD + PLAYER + ", " + PLAYER) == 1, w.lines()
    finally:
        desk.close()


def test_bad_answers_a_leaving_power_manager_and_a_lost_bus(args):
    """An answer that is neither yes nor no, and none at all, are one line
    each and the saver starts; a power manager that leaves the bus while it
    holds takes its inhibitions with it; and the session bus's end is the
    watch's, with one line."""
    python = dbus_python()
    desk = KWin(args)
    try:
        agent = Fake(desk, python, "fake_power_manager.py")
        agent.tell("garbage")
        w = desk.start_watch(DELAY)
        asked = "Plasma's power manager's HasInhibition "
        for mode, line in (("garbage", "answered neither yes nor no"), ("mute", "gave no answer in time")):
            agent.tell(mode)
            agent.expect("HasInhibition 4")
            end_saver(desk, w.wait_saver())
            said = w.lines()
            assert said.count(f"velmora: {asked}{line}: the saver does not wait for it") == 1, said
        agent.tell("hold")
        assert w.said(HELD + PLAYER), w.lines()
        assert held_back(desk), "the saver started while the power manager held an inhibition"
        agent.tell("leave")
        assert wait_exit(agent.proc, 10) is not None
        end_saver(desk, w.wait_saver())
        desk.bus.proc.terminate()
        assert wait_exit(w.proc, 10) == 1, w.lines()
        assert w.lines()[-1] == "velmora: lost the connection to the session bus", w.lines()
    finally:
        desk.close()


if __name__ == "__main__":
    run_tests([test_the_saver_comes_and_goes_with_the_user,
               test_programs_inhibiting_through_the_bus_hold_the_saver_back,
               test_bad_answers_a_leaving_power_manager_and_a_lost_bus])
