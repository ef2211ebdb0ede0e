"""What the saver shows, looked at in screenshots: the banner moving right to
left in the chosen colour, the start line and the clock line on their row, the
sprite moving and the background changing after the fourth bounce."""

import os
import subprocess
import time

from harness import Session, run_tests, wait_exit, wait_until

LIME = (0, 255, 0)


def write_settings(s, clock="Show Clock", bounce=30):
    os.makedirs(s.config, exist_ok=True)
    with open(os.path.join(s.config, "NOXIDLE.INI"), "w") as f:
        f.write("[Config]\nEdit1=VELMORA BANNER\nBanner=100\nBounce=%d\nClock=%s\n"
                "FCol=65280\nFSize=20\nFName=Arial\n" % (bounce, clock))


def near(c, target, tol=60):
    return all(abs(a - b) <= tol for a, b in zip(c, target))


def lime_box(img, box):
    """Bounding box of the banner colour inside box (x0, y0, x1, y1)."""
    x0, y0, x1, y1 = box
    xs = []
    for y in range(y0, y1, 2):
        for x in range(x0, x1):
            r, g, b = img.pixel(x, y)
            if g > 200 and r < 80 and b < 80:
                xs.append(x)
    return (min(xs), max(xs)) if xs else None


def reddish(r, g, b):
    return r > 150 and g < 90 and b < 90


def greenish(r, g, b):
    return g > 150 and r < 120 and b < 160


def check_screen(args, w, h, scale):
    s = Session(args, w, h)
    try:
        write_settings(s)
        p, _ = s.start_saver((w // 2, h // 2))
        banner = (0, 0, w, int(49 * scale))
        clock_top = min(460 * scale, h - 20 * scale)
        clock_row = (0, int(clock_top), w, min(h, int(clock_top + 18 * scale)))

        first = s.screenshot(f"saver-{w}x{h}-a.png")
        time.sleep(1.5)
        second = s.screenshot(f"saver-{w}x{h}-b.png")
        a, b = lime_box(first, banner), lime_box(second, banner)
        assert b is not None, "no banner text in the chosen colour"
        if a is not None:
            assert b[0] < a[0], f"the banner did not move left: {a} then {b}"

        # The start line at the left of the clock row, the clock to its right.
        left = second.count(reddish, (0, clock_row[1], int(300 * scale), clock_row[3]))
        right = second.count(reddish, (int(475 * scale), clock_row[1], w, clock_row[3]))
        assert left > 20, f"no start line ({left} red pixels)"
        assert right > 20, f"no clock line after the first second ({right} red pixels)"

        # The sprite (green) moves; the background turns from the red name to
        # the green notice after the fourth bounce.
        area = (0, int(49 * scale), w, int(min(49 * scale + h - 100, clock_top)))
        centre = (w // 2 - 120, area[1] + (area[3] - area[1]) // 2 - 20,
                  w // 2 + 120, area[1] + (area[3] - area[1]) // 2 + 20)
        assert first.count(reddish, centre) > 50, "the name picture is not in the centre at first"
        def sprite_pos(img):
            pts = [(x, y) for y in range(area[1], area[3], 4) for x in range(0, w, 4)
                   if img.pixel(x, y)[1] > 150 and img.pixel(x, y)[0] < 120
                   and not (centre[0] - 100 <= x < centre[2] + 100 and centre[1] - 10 <= y < centre[3] + 10)]
            return (sum(x for x, _ in pts) / len(pts), sum(y for _, y in pts) / len(pts)) if pts else None
        def moved(a, b):
            return a and b and (abs(a[0] - b[0]) > 10 or abs(a[1] - b[1]) > 10)
        # The sprite's path repeats (at 640 x 480 about every 1.7 s), so two
        # shots can catch it in one place by chance; a third, a third of a
        # second on, cannot also fall on a whole number of rounds.
        p1, p2 = sprite_pos(first), sprite_pos(second)
        if not moved(p1, p2):
            time.sleep(0.35)
            p2 = sprite_pos(s.screenshot())
        assert moved(p1, p2), f"sprite still: {p1} {p2}"

        deadline = time.time() + 20
        swapped = False
        while time.time() < deadline and not swapped:
            img = s.screenshot()
            swapped = img.count(reddish, centre) < 10 and img.count(greenish, centre) > 50
            if not swapped:
                time.sleep(0.5)
        s.screenshot(f"saver-{w}x{h}-c.png")
        assert swapped, "the background never changed to the notice"
        assert p.poll() is None
        s.xdo("key", "space")
        assert wait_exit(p, 5) == 0
    finally:
        s.close()


def test_saver_at_640x480(args):
    check_screen(args, 640, 480, 1.0)


def test_saver_at_1920x1080(args):
    check_screen(args, 1920, 1080, 3.0)


def test_hidden_clock(args):
    s = Session(args, 640, 480)
    try:
        write_settings(s, clock="Hide Clock")
        p, _ = s.start_saver((320, 240))
        time.sleep(1.6)
        img = s.screenshot("saver-hidden-clock.png")
        assert img.count(reddish, (0, 460, 300, 478)) > 20, "no start line"
        assert img.count(reddish, (475, 460, 640, 478)) == 0, "a clock line although it is hidden"
    finally:
        s.close()


def set_screen_size(s, w, h):
    """Gives the X screen's one output a mode of w x h and turns it on, as a
    RandR client (a display settings tool) does."""
    name = f"{w}x{h}"
    for argv in (["--newmode", name, "74.25", str(w), str(w + 110), str(w + 150), str(w + 370),
                  str(h), str(h + 5), str(h + 10), str(h + 30)],
                 ["--addmode", "screen", name], ["--output", "screen", "--mode", name]):
        subprocess.run(["xrandr", *argv], env=s.env, check=True, capture_output=True)


def test_a_new_screen_size_lays_the_saver_out_again(args):
    s = Session(args, 1920, 1080)
    try:
        write_settings(s)
        p, w = s.start_saver((960, 540))
        time.sleep(1.5)
        set_screen_size(s, 1280, 720)
        assert wait_until(lambda: s.geometry(w) == (0, 0, 1280, 720)), s.geometry(w)
        time.sleep(0.5)
        img = s.screenshot("saver-1920x1080-to-1280x720.png")
        # Scaled by 2 now, the clock row keeps 40 pixels from the bottom.
        row = (680, 720)
        assert img.count(reddish, (0, row[0], 600, row[1])) > 20, "no start line on the screen"
        assert img.count(reddish, (950, row[0], 1280, row[1])) > 20, "no clock line on the screen"
        # Between two passes the banner is empty for a step.
        assert wait_until(lambda: lime_box(s.screenshot(), (0, 0, 1280, 98))), "no banner text on the screen"
        assert p.poll() is None
        s.xdo("key", "space")
        assert wait_exit(p, 5) == 0
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_saver_at_640x480, test_saver_at_1920x1080, test_hidden_clock,
               test_a_new_screen_size_lays_the_saver_out_again])
