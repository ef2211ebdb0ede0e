"""QZW /S under Xvfb: covers the screen, ends on the first real input."""

import subprocess
import time

from harness import Session, alive_after, run_tests, wait_exit
from xlib import libx11


def test_covers_the_screen_black(args):
    s = Session(args, 1024, 768)
    try:
        p, w = s.start_saver((500, 400))
        assert s.geometry(w) == (0, 0, 1024, 768), s.geometry(w)
        img = s.screenshot("saver-1024.png")
        # Nothing but the saver shows: the corners are its black.
        for x, y in ((0, 767), (1023, 767), (1023, 300)):
            assert img.pixel(x, y) == (0, 0, 0), (x, y, img.pixel(x, y))
        assert alive_after(p, 0.5)
    finally:
        s.close()


def test_moves_within_fifteen_pixels_survive_and_sixteen_end(args):
    for dx, dy in ((16, 0), (-16, 0), (0, 16), (0, -16)):
        s = Session(args)
        try:
            p, _ = s.start_saver((500, 400))
            within = ((515, 400), (485, 400), (500, 415), (500, 385), (515, 415), (500, 400))
            assert s.moves_leave_running(p, within, 0.7), "a move within 15 pixels ended the saver"
            s.move(500 + dx, 400 + dy)
            assert wait_exit(p, 5) == 0, f"a move by ({dx},{dy}) did not end the saver with 0"
        finally:
            s.close()


def test_key_press_ends_before_its_release(args):
    s = Session(args)
    try:
        p, _ = s.start_saver((500, 400))
        rc = s.press_until_exit(p, "key", "a")
        assert rc == 0, rc
    finally:
        s.close()


def test_button_press_ends_but_a_release_alone_does_not(args):
    s = Session(args)
    try:
        p, _ = s.start_saver((500, 400))
        s.xdo("mouseup", "1", check=False)
        assert alive_after(p, 0.7), "a button release ended the saver"
        # The wheel (4 to 7), back and forward (8, 9) and any further button
        # are none of the three buttons.
        for button in ("4", "5", "6", "7", "8", "9", "10"):
            s.xdo("click", button)
            assert alive_after(p, 0.3), f"button {button} ended the saver"
        rc = s.press_until_exit(p, "mouse", "1")
        assert rc == 0, rc
    finally:
        s.close()


def test_moves_count_from_the_start_on_a_screen_right_of_another(args):
    # The saver's screen starts 1024 pixels right of the desktop's origin.
    s = Session(args, 2048, 768)
    try:
        for monitor, place, output in (("B", "+0+0", "none"), ("A", "+1024+0", "screen")):
            subprocess.run(["xrandr", "--setmonitor", monitor, "1024/270x768/200" + place, output], env=s.env,
                           check=True, capture_output=True)
        p, _ = s.start_saver((1500, 400))
        assert s.moves_leave_running(p, ((1515, 415), (1485, 390)), 0.7), "a move within 15 pixels ended the saver"
        s.move(1516, 400)
        assert wait_exit(p, 5) == 0
    finally:
        s.close()


def test_grabs_held_elsewhere_for_a_second_are_taken_once_free(args):
    s = Session(args)
    x = libx11()
    d = x.XOpenDisplay(s.display.name.encode())
    try:
        root = x.XDefaultRootWindow(d)

        def grab_keyboard():
            return x.XGrabKeyboard(d, root, 0, 1, 1, 0)

        def grab_pointer():
            return x.XGrabPointer(d, root, 0, 0, 1, 1, 0, 0, 0)

        # Another client (a menu, a locker's dialog) holds both as the saver starts.
        assert grab_keyboard() == 0 and grab_pointer() == 0
        x.XSync(d, 0)
        p, _ = s.start_saver((500, 400))
        time.sleep(1.0)
        assert p.poll() is None
        x.XUngrabKeyboard(d, 0)
        x.XUngrabPointer(d, 0)
        x.XSync(d, 0)
        time.sleep(0.5)
        # The saver holds them now: the other client's next try finds them taken.
        already_grabbed = 1
        assert grab_keyboard() == already_grabbed, "the saver did not take the keyboard once it was free"
        assert grab_pointer() == already_grabbed, "the saver did not take the pointer once it was free"
        s.xdo("key", "a")
        assert wait_exit(p, 3) == 0
    finally:
        x.XCloseDisplay(d)
        s.close()


if __name__ == "__main__":
    run_tests([test_covers_the_screen_black, test_moves_within_fifteen_pixels_survive_and_sixteen_end,
               test_key_press_ends_before_its_release, test_button_press_ends_but_a_release_alone_does_not,
               test_moves_count_from_the_start_on_a_screen_right_of_another,
               test_grabs_held_elsewhere_for_a_second_are_taken_once_free])
