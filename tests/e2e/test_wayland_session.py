"""QZW and velmora in a Wayland session (weston in Xvfb): every output
covered, velmora's own window, and the compositor going away."""

import signal
import time

from harness import alive_after, run_tests, wait_exit
from wayland import WaylandSession, black, wait_for
from x11window import velmora


def all_black(img, box, step=16):
    x0, y0, x1, y1 = box
    return all(black(img.pixel(x, y)) for y in range(y0, y1, step) for x in range(x0, x1, step))


def test_every_output_covered_and_watched(args):
    s = WaylandSession(args, 800, 600, outputs=2)
    try:
        # The pointer on the second output: moves there are measured in the
        # same frame as on the first, and a press there ends the saver.
        s.move(1200, 300)
        p = s.start("/S")
        assert wait_for(lambda: all_black(s.screenshot(), (800, 0, 1600, 600))), "the second output is not black"
        img = s.screenshot("wayland-two-outputs.png")
        assert not all_black(img, (0, 0, 800, 600), 4), "the saver is not on the first output"
        # Past the time by which every covering window must be full screen.
        assert alive_after(p, 5.5), f"the saver ended by itself: {p.poll()}, {p.stderr.read().decode()}"
        within = ((1201, 300), (1215, 315), (1185, 285))
        assert s.moves_leave_running(p, within, 0.5), "a move within 15 pixels on the second output ended the saver"
        rc = s.press_until_exit(p, "mouse", "1")
        assert rc == 0, rc
        s.move(1200, 300)
        p = s.start("/S")
        assert wait_for(lambda: all_black(s.screenshot(), (800, 0, 1600, 600)))
        s.move(1200, 316)
        assert wait_exit(p, 5) == 0, "a 16-pixel move on the second output did not end the saver"
    finally:
        s.close()


def test_velmora_window_shows_the_saver(args):
    s = WaylandSession(args)
    try:
        p = s.start("-window", program=velmora(args))

        def sprite_shown():
            img = s.screenshot()
            # The sleeping monitor's green, and the saver's black filling most of a 640 x 480 window.
            green = img.count(lambda r, g, b: g > 150 and r < 120 and b < 150)
            dark = img.count(lambda r, g, b: r == g == b == 0)
            return img if green > 2000 and dark > 640 * 480 // 2 else None

        first = wait_for(sprite_shown)
        assert first, "velmora -window showed no saver"
        time.sleep(0.5)
        assert s.screenshot().data != first.data, "the saver in its window does not move"
        p.send_signal(signal.SIGTERM)
        assert wait_exit(p, 5) == -signal.SIGTERM   # ended by the signal, after its clean-up
    finally:
        s.close()


def test_compositor_going_away_ends_with_one_line(args):
    for argv, program in ((["/S"], None), (["-window"], velmora(args))):
        s = WaylandSession(args)
        try:
            p = s.start(*argv, program=program)
            assert wait_for(lambda: s.screenshot().count(lambda r, g, b: r == g == b == 0) > 200000)
            s.stop_compositor()
            rc = wait_exit(p, 5)
            err = p.stderr.read().decode(errors="replace").strip()
            assert rc not in (None, 0), f"{argv}: exit code {rc} when the compositor went away"
            assert len(err.splitlines()) == 1 and "compositor" in err, f"{argv}: {err!r}"
        finally:
            s.close()


def test_a_compositor_that_shows_no_full_screen_saver_ends_it(args):
    # weston's fullscreen shell offers no desktop windows at all: the saver
    # can never be shown full screen.
    s = WaylandSession(args, shell="fullscreen-shell.so")
    try:
        p = s.start("/S")
        rc = wait_exit(p, 15)
        ours = [line for line in p.stderr.read().decode(errors="replace").splitlines() if line.startswith("QZW:")]
        assert rc == 1, f"exit code {rc}"
        assert len(ours) == 1 and "full screen" in ours[0], ours
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_every_output_covered_and_watched, test_velmora_window_shows_the_saver,
               test_compositor_going_away_ends_with_one_line,
               test_a_compositor_that_shows_no_full_screen_saver_ends_it])
