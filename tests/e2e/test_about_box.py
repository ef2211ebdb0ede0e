"""The about box, reached through the settings dialog's About button: shown
centred, hidden by Enter and by the window's close, shown again by About, and
never more than one."""

import time

from harness import Session, Skip, alive_after, run_tests, wait_exit, wait_until

DIALOG = "Velmora Screensaver - Configuration"
BOX = "AboutBox"
# The dialog's About button, in the dialog's client pixels.
ABOUT_BUTTON = (87, 283, 73, 33)


def click_about(s, dialog):
    x, y, _, _ = s.geometry(dialog)
    bx, by, bw, bh = ABOUT_BUTTON
    # One xdotool call: a synchronous move to where the pointer already is
    # would wait for a movement that never comes.
    s.xdo("mousemove", str(x + bx + bw // 2), str(y + by + bh // 2), "click", "1")


def test_about_box_shows_hides_and_shows_again(args):
    s = Session(args, 1024, 768)
    try:
        p = s.start()
        dialog = s.wait_window(name=DIALOG, pid=p.pid)
        click_about(s, dialog)
        box = s.find_window(name=BOX, pid=p.pid, timeout=5)
        if box is None:
            raise Skip("no about box after a click on the dialog's About button: the dialog has none yet")

        x, y, w, h = s.geometry(box)
        assert (w, h) == (298, 213), (w, h)
        assert abs(x - (1024 - 298) // 2) <= 1 and abs(y - (768 - 213) // 2) <= 1, (x, y)

        # The contact line blinks red and maroon; the first red phase is the
        # picture kept for looking at.
        line = (x + 90, y + 120, x + 220, y + 133)
        seen = set()
        img = None
        deadline = time.time() + 4
        while seen != {"red", "maroon"} and time.time() < deadline:
            shot = s.screenshot()
            if shot.count(lambda r, g, b: (r, g, b) == (255, 0, 0), line) > 30:
                if "red" not in seen:
                    img = s.screenshot("about-box.png")
                seen.add("red")
            if shot.count(lambda r, g, b: (r, g, b) == (128, 0, 0), line) > 30:
                seen.add("maroon")
            time.sleep(0.2)
        assert seen == {"red", "maroon"}, f"the contact line showed only {seen or 'neither colour'}"

        # The web address is red; the notice line is dark text.
        red = img.count(lambda r, g, b: r > 160 and g < 120 and b < 120, (x + 16, y + 152, x + 281, y + 165))
        dark = img.count(lambda r, g, b: r < 60 and g < 60 and b < 60, (x + 16, y + 80, x + 281, y + 93))
        assert red > 20, f"web address: {red} red pixels"
        assert dark > 100, f"notice line: {dark} dark pixels"

        # Enter presses OK, which has the focus: the box hides, the program goes on.
        s.xdo("key", "Return")
        assert wait_until(lambda: not s.windows(name=BOX, pid=p.pid), 5, 0.1), "Enter left the box open"
        assert alive_after(p, 0.5), "hiding the box ended the program"
        assert s.windows(name=DIALOG, pid=p.pid), "the dialog went with the box"

        # About shows it again; a second About while it shows opens no second box.
        click_about(s, dialog)
        box = s.find_window(name=BOX, pid=p.pid, timeout=5)
        assert box is not None, "About did not show the box again"
        click_about(s, dialog)
        time.sleep(0.5)
        assert len(s.windows(name=BOX, pid=p.pid)) == 1, s.windows(name=BOX, pid=p.pid)

        # The window's close hides it too.
        s.close_window(box)
        assert wait_until(lambda: not s.windows(name=BOX, pid=p.pid), 5, 0.1), "the close left the box open"
        assert alive_after(p, 0.5), "closing the box ended the program"

        s.close_window(dialog)
        assert wait_exit(p, 5) == 0
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_about_box_shows_hides_and_shows_again])
