"""QZW without a saver parameter opens the settings; closing them ends it."""

import os
import re
import subprocess

from harness import Session, alive_after, run_tests, wait_exit

ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "velmora-settings.desktop")


def test_opens_the_configuration_and_closes_with_zero(args):
    for argv in ([], ["/c"], ["/p", "1234"]):
        s = Session(args)
        try:
            p = s.start(*argv)
            w = s.wait_window(name="Velmora Screensaver - Configuration", pid=p.pid)
            assert s.name_of(w) == "Velmora Screensaver - Configuration", s.name_of(w)
            x, y, width, height = s.geometry(w)
            assert (width, height) == (353, 324), (width, height)
            # Centred on the screen.
            assert abs(x - (1024 - 353) // 2) <= 1 and abs(y - (768 - 324) // 2) <= 1, (x, y)
            assert alive_after(p, 0.3)
            s.close_window(w)
            assert wait_exit(p, 5) == 0
        finally:
            s.close()


def test_the_window_belongs_to_the_menu_entry_and_shows_the_icon(args):
    with open(ENTRY) as f:
        entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
    s = Session(args)
    try:
        p = s.start()
        w = s.wait_window(name="Velmora Screensaver - Configuration", pid=p.pid)
        props = subprocess.run(["xprop", "-id", str(w), "WM_CLASS", "_NET_WM_ICON"], env=s.env,
                               capture_output=True, text=True).stdout
        # Task bars on X11 match the window's class to the entry's StartupWMClass.
        wm_class = re.search(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', props)
        assert wm_class and wm_class.group(2) == entry["StartupWMClass"], props[:200]
        sizes = {int(n) for n in re.findall(r"Icon \((\d+) x \1\)", props)}
        assert {16, 32, 48} <= sizes, sizes
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_opens_the_configuration_and_closes_with_zero,
               test_the_window_belongs_to_the_menu_entry_and_shows_the_icon])
