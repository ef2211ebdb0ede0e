"""velmora in a window that the test makes, as a screen-saver host makes one:
it draws there and nowhere else, and it ends on the host's signals."""

import os
import signal
import time

from harness import Session, alive_after, run_tests, wait_exit, wait_until
from x11window import HostWindow, covered, drawn, start_in_host, velmora


def desktop_and_host(s, box=(120, 90, 400, 300)):
    """A grey window over the whole screen (the desktop) and the host's blue window on it."""
    desk = HostWindow(s.display.name, 0, 0, s.display.width, s.display.height, rgb=(90, 90, 90))
    host = HostWindow(s.display.name, *box)
    return desk, host


def outside_unchanged(before, after, box):
    x0, y0, x1, y1 = box
    w = before.width
    for y in range(after.height):
        row = after.data[y * w * 3:(y + 1) * w * 3]
        was = before.data[y * w * 3:(y + 1) * w * 3]
        if y0 <= y < y1:
            if row[:x0 * 3] != was[:x0 * 3] or row[x1 * 3:] != was[x1 * 3:]:
                return False
        elif row != was:
            return False
    return True


def stop_within_a_second(p, sig=signal.SIGTERM):
    start = time.time()
    p.send_signal(sig)
    rc = wait_exit(p, 5)
    took = time.time() - start
    # Cleaned up, then ended by the signal itself, as the host expects.
    assert rc == -sig, f"exit code {rc} after {sig.name}"
    assert took < 1.0, f"{sig.name} took {took:.2f} s"


def test_draws_inside_the_host_window_only_and_ends_on_sigterm(args):
    # The same window named three ways: hexadecimal, decimal, and the hosts' variable.
    ways = [
        lambda w: (["-window-id", hex(w.id)], None),
        lambda w: (["--window-id", str(w.id)], None),
        lambda w: (["-root"], {"XSCREENSAVER_WINDOW": hex(w.id)}),
    ]
    for way in ways:
        s = Session(args)
        try:
            desk, host = desktop_and_host(s)
            time.sleep(0.2)
            before = s.screenshot()
            argv, env = way(host)
            p = s.start(*argv, env=env, program=velmora(args))
            img = wait_until(lambda: (lambda i: i if covered(i, host) and drawn(i, host) else None)(s.screenshot()))
            assert img, f"{argv} {env}: nothing drawn in the host window"
            assert outside_unchanged(before, img, host.box()), f"{argv} {env}: drew outside the host window"
            assert p.poll() is None
            stop_within_a_second(p)
            assert p.stderr.read() == b""
        finally:
            s.close()


def test_root_without_a_host_window_lies_beneath_every_other_window(args):
    s = Session(args)
    try:
        other = HostWindow(s.display.name, 700, 20, 200, 150)
        p = s.start("-root", program=velmora(args))
        x0, y0, x1, y1 = other.box()

        def saver_beside_window():
            img = s.screenshot()
            beside = img.count(lambda r, g, b: r + g + b > 120) - img.count(lambda r, g, b: r + g + b > 120,
                                                                              other.box())
            intact = img.count(lambda r, g, b: (r, g, b) == other.rgb, other.box()) == (x1 - x0) * (y1 - y0)
            return beside >= 50 and intact

        assert wait_until(saver_beside_window), "the saver did not draw on the root, beneath the other window"
        stop_within_a_second(p)
    finally:
        s.close()


def test_survives_stop_and_continue_and_ends_on_sigint(args):
    s = Session(args)
    try:
        host = HostWindow(s.display.name, 50, 50, 320, 240)
        p = start_in_host(s, host)
        p.send_signal(signal.SIGSTOP)
        time.sleep(1.0)
        p.send_signal(signal.SIGCONT)
        assert alive_after(p, 1.0), "ended after SIGSTOP and SIGCONT"
        assert drawn(s.screenshot(), host)
        stop_within_a_second(p, signal.SIGINT)
    finally:
        s.close()


def test_fps_figures_read_at_their_size_clear_of_the_motion_and_the_lines(args):
    def yellow_rows(img, w, h):
        """The rows of the host's window that hold the figures' pure yellow."""
        rows = []
        for y in range(h):
            if img.count(lambda r, g, b: r >= 240 and g >= 240 and b <= 40, (0, y, w, y + 1)):
                rows.append(y)
        return rows

    def red(img, box):
        return img.count(lambda r, g, b: r > 150 and g < 80 and b < 80, box)

    # Host size, the last row of the sprite's area, and the start line: the
    # designed size, one a little larger (where the room above the start
    # line is short), a full HD screen, and a settings preview.
    cases = [
        ((640, 480), 429, (0, 458, 240, 480)),
        ((796, 596), 557, (0, 572, 300, 590)),
        ((1920, 1080), 1020, (0, 1020, 600, 1075)),
        ((320, 240), 215, (0, 229, 120, 240)),
    ]
    for (w, h), area_end, line in cases:
        for extra in (["-fps"], []):
            s = Session(args, max(w, 1024), max(h, 768))
            try:
                host = HostWindow(s.display.name, 0, 0, w, h)
                p = start_in_host(s, host, *extra)
                time.sleep(1.3)   # one renewal of the figures
                img = s.screenshot(f"fps-{w}x{h}.png" if extra else None)
                rows = yellow_rows(img, w, h)
                what = f"{w}x{h} {extra}"
                if not extra:
                    assert not rows, f"{what}: yellow of the figures' kind without them"
                else:
                    # The letters and digits stand about 9 pixels tall at
                    # their size, in a preview too.
                    assert rows and rows[-1] - rows[0] + 1 >= 8, f"{what}: the figures span rows {rows}"
                    assert rows[0] >= area_end, f"{what}: the figures reach into the sprite's area: {rows}"
                assert red(img, line) > 20, f"{what}: the start line is hidden"
                stop_within_a_second(p)
            finally:
                s.close()


def test_options_hold_over_the_settings_for_one_run(args):
    # The clock row of the designed 640 x 480 layout, right of the start line.
    def clock_shown(img, host):
        box = (host.x + 470, host.y + 450, host.x + 640, host.y + 480)
        return img.count(lambda r, g, b: r > 150 and g < 80 and b < 80, box) > 30

    for settings, extra, shown in (("Hide Clock", [], False), ("Hide Clock", ["-clock"], True),
                                   ("Show Clock", ["-no-clock"], False), ("Show Clock", [], True)):
        s = Session(args)
        try:
            os.makedirs(s.config)
            ini = os.path.join(s.config, "NOXIDLE.INI")
            text = f"[Config]\nClock={settings}\n"
            with open(ini, "w") as f:
                f.write(text)
            host = HostWindow(s.display.name, 0, 0, 640, 480)
            p = start_in_host(s, host, *extra)
            time.sleep(1.5)   # the clock's first second
            assert clock_shown(s.screenshot(), host) == shown, f"{settings} {extra}"
            stop_within_a_second(p)
            with open(ini) as f:
                assert f.read() == text, "the settings file was rewritten"
        finally:
            s.close()


if __name__ == "__main__":
    run_tests([test_draws_inside_the_host_window_only_and_ends_on_sigterm,
               test_root_without_a_host_window_lies_beneath_every_other_window,
               test_options_hold_over_the_settings_for_one_run,
               test_survives_stop_and_continue_and_ends_on_sigint, test_fps_figures_read_at_their_size_clear_of_the_motion_and_the_lines])
