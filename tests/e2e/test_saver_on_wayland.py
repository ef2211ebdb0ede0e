"""QZW as a Wayland client of weston: the input watch keeps its rules where
the compositor tells no pointer position until the pointer is over the saver,
in saver mode and in a test run from the dialog."""

import signal
import time

from harness import PATIENCE, alive_after, run_tests, wait_exit
from wayland import WaylandSession, black, wait_for

CX, CY = 512, 384


def saver_showing(s):
    img = s.screenshot()
    return all(black(img.pixel(x, y)) for x, y in ((0, 767), (1023, 767), (1023, 300)))


def pointer_drawn(img, x, y):
    """Whether weston draws its pointer at (x, y): the arrow's white edge
    below and right of its tip."""
    return img.count(lambda r, g, b: min(r, g, b) > 200, (x, y, x + 12, y + 20)) >= 5


def saver_has_the_pointer(s, x, y):
    """The saver covers the output and has hidden the pointer over it. It
    hides it when the pointer enters its window, and that first pointer event
    is where it counts moves from: a move sent earlier could become that
    place instead."""
    img = s.screenshot()
    return all(black(img.pixel(px, py)) for px, py in ((0, 767), (1023, 767), (1023, 300))) and \
        not pointer_drawn(img, x, y)


def start_saver(s, x=CX, y=CY):
    # An earlier move elsewhere: what the toolkit remembers of the pointer
    # must not become the start point.
    s.move(100, 100)
    s.move(x, y)
    p = s.start("/S")
    assert wait_for(lambda: saver_has_the_pointer(s, x, y)), "the saver did not cover the output"
    return p


def end_code(p):
    rc = wait_exit(p, PATIENCE)
    if rc is None:
        return None
    return rc, p.stderr.read().decode(errors="replace").strip()


def test_saver_mode_keeps_the_sixteen_pixel_rule(args):
    s = WaylandSession(args)
    try:
        for last in ((CX + 16, CY), (CX, CY - 16), (CX - 16, CY + 3)):
            p = start_saver(s)
            within = ((CX + 1, CY), (CX + 15, CY), (CX - 15, CY + 15), (CX, CY - 15), (CX, CY))
            assert s.moves_leave_running(p, within, 0.5), f"a move within 15 pixels ended the saver: {end_code(p)}"
            s.move(*last)
            code = end_code(p)
            assert code == (0, ""), f"the move to {last} did not end the saver cleanly: {code}"
    finally:
        s.close()


def test_keys_and_button_presses_end_the_saver(args):
    s = WaylandSession(args)
    try:
        p = start_saver(s)
        rc = s.press_until_exit(p, "key", "a")
        assert rc == 0, rc
        p = start_saver(s)
        s.xdo("mouseup", "1", check=False)
        assert alive_after(p, 0.5), "a button release ended the saver"
        rc = s.press_until_exit(p, "mouse", "1")
        assert rc == 0, rc
    finally:
        s.close()


def message_box(img):
    """The top-left corner of the dialog's message box: the first row with
    a run of 300 black pixels (weston's desktop has black specks only)."""
    run = b"\0" * 900
    for y in range(768):   # the output, not the root window below it
        i = img.data.find(run, y * img.width * 3, (y + 1) * img.width * 3)
        if i >= 0:
            return (i // 3) % img.width, y
    return None


def test_a_test_run_from_the_dialog_keeps_the_rule(args):
    s = WaylandSession(args)
    try:
        p = s.start()
        # The compositor places the dialog; its message box is the one black
        # area on weston's grey desktop, and the Test button lies below it.
        box = wait_for(lambda: message_box(s.screenshot()))
        assert box, "the dialog did not show"
        tx, ty = box[0] + 211, box[1] + 178
        time.sleep(0.3)
        for step in ((1, 0), (15, 0), (-15, 15), (0, -15)):
            s.move(tx, ty)
            s.xdo("click", "1")
            assert wait_for(lambda: saver_has_the_pointer(s, tx, ty)), \
                f"the Test button at {(tx, ty)} did not show the saver (before {step})"
            s.move(tx + step[0], ty + step[1])
            time.sleep(0.4)
            assert saver_showing(s), f"a move by {step} ended the test run"
            s.move(tx + step[0], ty + 16)
            assert wait_for(lambda: not saver_showing(s)), "a 16-pixel move did not end the test run"
            assert p.poll() is None, "ending a test run ended the program"
            assert wait_for(lambda: message_box(s.screenshot()) == box), "the dialog did not come back"
        p.send_signal(signal.SIGTERM)
        assert wait_exit(p, PATIENCE) == -signal.SIGTERM   # ended by the signal, after its clean-up
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_saver_mode_keeps_the_sixteen_pixel_rule, test_keys_and_button_presses_end_the_saver,
               test_a_test_run_from_the_dialog_keeps_the_rule])
