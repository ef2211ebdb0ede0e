"""velmora follows what happens to its host's window: a new size lays the
saver out again, a destroyed window ends it, and tiny windows neither hang
nor crash it."""

import signal
import time

from harness import Session, alive_after, run_tests, send_delete_window, wait_exit, wait_until
from x11window import HostWindow, children, covered, drawn, start_in_host, velmora


def saver_size(s, host):
    kids = children(s, host.id)
    return (kids[0][1], kids[0][2]) if len(kids) == 1 else None


def reddish(r, g, b):
    return r > 150 and g < 90 and b < 90


def red_text(img, box):
    """The red pixels in box, from the top-left corner of the smallest box
    around them: a line's text, wherever it stands."""
    x0, y0, x1, y1 = box
    pts = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if reddish(*img.pixel(x, y))]
    if not pts:
        return None
    left, top = min(x for x, _ in pts), min(y for _, y in pts)
    return frozenset((x - left, y - top) for x, y in pts)


def test_resize_lays_the_screen_out_again(args):
    s = Session(args)
    try:
        host = HostWindow(s.display.name, 40, 30, 320, 240)
        p = s.start("-window-id", hex(host.id), program=velmora(args))
        assert wait_until(lambda: covered(s.screenshot(), host) and drawn(s.screenshot(), host))
        time.sleep(1.2)   # the clock's first second
        start_line = None
        for size in ((640, 480), (200, 150), (800, 600), (801, 600), (960, 540)):
            host.resize(*size)
            assert wait_until(lambda: saver_size(s, host) == size), f"saver stays {saver_size(s, host)}, not {size}"
            assert wait_until(lambda: covered(s.screenshot(), host)), f"the host's background shows at {size}"
            assert p.poll() is None
            if size[0] < 640:
                continue   # shown scaled down
            # The start line and the clock line stand in the window's bottom
            # rows, the clock line without a second of blank.
            img = s.screenshot()
            w, h = size
            bottom, x, y = h * 9 // 10, host.x, host.y
            line = red_text(img, (x, y + bottom, x + w // 2, y + h))
            assert line, f"no start line at {size}"
            assert red_text(img, (x + w * 3 // 4, y + bottom, x + w, y + h)), f"no clock line at {size}"
            # One pixel wider keeps the text's size: the line tells the same
            # time as before, not a new start.
            if size == (801, 600):
                assert line == start_line, "the start line changed with a one-pixel resize"
            start_line = line
            time.sleep(1.1)
        p.send_signal(signal.SIGTERM)
        assert wait_exit(p, 5) == -signal.SIGTERM
    finally:
        s.close()


def test_destroyed_host_window_ends_the_saver_cleanly(args):
    s = Session(args)
    try:
        host = HostWindow(s.display.name, 40, 30, 320, 240)
        p = start_in_host(s, host, "-fps")
        start = time.time()
        host.destroy()
        rc = wait_exit(p, 5)
        assert rc == 0, f"exit code {rc}"
        assert time.time() - start < 1.5
        assert p.stderr.read() == b""
    finally:
        s.close()


def test_tiny_windows_draw_or_end_cleanly(args):
    # X11 refuses windows of no size: 1 x 1 is the smallest; 100 x 75 is a preview.
    for size in ((1, 1), (100, 75), (2, 600)):
        s = Session(args)
        try:
            host = HostWindow(s.display.name, 40, 30, *size)
            p = s.start("-window-id", hex(host.id), program=velmora(args))
            assert alive_after(p, 1.5), f"{size}: ended by itself: {p.stderr.read()}"
            if size == (100, 75):
                assert wait_until(lambda: covered(s.screenshot(), host)), "the preview was not drawn"
            p.send_signal(signal.SIGTERM)
            assert wait_exit(p, 5) == -signal.SIGTERM, size
        finally:
            s.close()


def test_small_windows_show_the_designed_layout_scaled_down(args):
    # At 320 x 240 the designed layout's bouncing area, halved, still holds
    # the halved sprite with room both ways; a window laid out anew at its
    # own size would leave it no room to move up and down.
    s = Session(args)
    try:
        host = HostWindow(s.display.name, 0, 0, 320, 240)
        p = start_in_host(s, host)
        xs, ys = [], []
        for _ in range(12):
            img = s.screenshot()
            green = [(x, y) for y in range(0, 240, 2) for x in range(0, 320, 2)
                     if (lambda r, g, b: g > 150 and r < 140 and b < 140)(*img.pixel(x, y))]
            if green:
                xs.append(min(x for x, _ in green))
                ys.append(min(y for _, y in green))
                # The whole sprite, halved, is less than half the window high.
                assert max(y for _, y in green) - min(y for _, y in green) < 110
            time.sleep(0.3)
        assert len(xs) >= 8, "the sprite was not seen"
        assert max(xs) - min(xs) >= 20 and max(ys) - min(ys) >= 20, f"the sprite moved only {xs} {ys}"
        p.send_signal(signal.SIGTERM)
        assert wait_exit(p, 5) == -signal.SIGTERM
    finally:
        s.close()


def test_own_window_ends_when_its_user_closes_it(args):
    s = Session(args)
    try:
        p = s.start("-window", program=velmora(args))
        w = s.wait_window(name="^Velmora$", pid=p.pid)
        x, y, width, height = s.geometry(w)
        assert (width, height) == (640, 480)
        # The start line's red, inside the window.
        red = (x, y, x + width, y + height)
        assert wait_until(lambda: s.screenshot().count(lambda r, g, b: r > 150 and g < 80 and b < 80, red) > 50)
        send_delete_window(s.display.name, w)
        assert wait_exit(p, 5) == 0
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_resize_lays_the_screen_out_again, test_destroyed_host_window_ends_the_saver_cleanly,
               test_tiny_windows_draw_or_end_cleanly, test_small_windows_show_the_designed_layout_scaled_down,
               test_own_window_ends_when_its_user_closes_it])
