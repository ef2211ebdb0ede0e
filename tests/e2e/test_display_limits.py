"""QZW /S at the edges of what a display offers: a screen of 8K pixels, a
depth the toolkit cannot draw in, and an X server that goes away."""

import os
import time

from harness import Session, peak_rss_mb, run_tests, wait_exit


def test_an_8k_screen_is_saved_and_a_key_ends_it(args):
    s = Session(args, 7680, 4320)
    try:
        p, w = s.start_saver((3000, 2000))
        assert s.geometry(w) == (0, 0, 7680, 4320), s.geometry(w)
        time.sleep(1.5)
        img = s.screenshot()
        # The banner's text shows in the top rows, the start line at the bottom.
        assert img.count(lambda r, g, b: r > 150 and g > 150 and b > 150, (0, 0, 7680, 400)) > 100
        assert img.count(lambda r, g, b: r > 150 and g < 80 and b < 80, (0, 4000, 7680, 4320)) > 100
        # Two pictures of about the screen's size, 4 bytes a pixel: the
        # window's store and the bouncing image's buffer; no copy of either.
        rss = peak_rss_mb(p.pid)
        if "ASAN_OPTIONS" not in os.environ:   # the sanitizer's own memory comes on top
            assert rss < 2 * 7680 * 4320 * 4 / 2**20 + 60, f"{rss:.0f} MB"
        started = time.monotonic()
        assert s.press_until_exit(p, "key", "a") == 0
        assert time.monotonic() - started < 5
    finally:
        s.close()


def test_a_display_of_8_bits_gives_one_line_and_status_1(args):
    s = Session(args, 640, 480, depth=8)
    try:
        p = s.start("/S")
        assert wait_exit(p, 10) == 1
        lines = p.stderr.read().decode().splitlines()
        assert len(lines) == 1 and lines[0].startswith("QZW: ") and "8 bits" in lines[0], lines
    finally:
        s.close()


def test_the_x_server_going_away_ends_the_saver_with_one_line(args):
    s = Session(args, 640, 480)
    try:
        p, _ = s.start_saver((300, 200))
        s.display.close()
        assert wait_exit(p, 10) == 1
        lines = p.stderr.read().decode().splitlines()
        assert lines == ["QZW: lost the connection to the X server"], lines
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_an_8k_screen_is_saved_and_a_key_ends_it, test_a_display_of_8_bits_gives_one_line_and_status_1,
               test_the_x_server_going_away_ends_the_saver_with_one_line])
