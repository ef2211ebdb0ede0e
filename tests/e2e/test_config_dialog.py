"""The settings dialog of the real QZW: edits saved with OK land in NOXIDLE.INI,
Esc and the window's close write nothing, and a second start shows what was saved."""

import os
import subprocess
import time

from harness import Session, run_tests, wait_exit, wait_until

TITLE = "Velmora Screensaver - Configuration"
KEYS = ["Edit1", "Banner", "Bounce", "Clock", "Copyright", "FCol", "FSize", "FName"]

# Points inside the dialog's controls, in its client pixels.
EDIT1 = (176, 148)
SPN_BANNER = (270, 79)
BOUNCE_EDIT = (250, 245)
CLOCK = (60, 244)
BTN_OK = (308, 299)
FONT_BTN = (76, 77)
# In the font dialog's window.
FONT_SIZE = (179, 49)
FONT_COLOR = (179, 130)


def ini_path(s):
    return os.path.join(s.config, "NOXIDLE.INI")


def read_ini(s):
    with open(ini_path(s), "rb") as f:
        return f.read()


def entries(data):
    """The key lines of the file, as (key, value) in their order."""
    out = []
    for line in data.decode("utf-8").splitlines():
        if "=" in line:
            k, v = line.split("=", 1)
            out.append((k, v))
    return out


class Dialog:
    def __init__(self, session):
        self.s = session
        self.proc = session.start()
        self.window = session.wait_window(name=TITLE, pid=self.proc.pid)
        self.x, self.y, _, _ = session.geometry(self.window)

    def move_to(self, point, origin=None):
        x, y = origin or (self.x, self.y)
        self.s.move_sync(x + point[0], y + point[1])

    def click(self, point):
        self.move_to(point)
        self.s.xdo("click", "1")
        time.sleep(0.15)

    def type_over(self, point, text):
        self.click(point)
        self.s.xdo("key", "ctrl+a")
        if text:
            self.s.xdo("type", "--delay", "15", text)
        else:
            self.s.xdo("key", "Delete")
        time.sleep(0.15)

    def key(self, name):
        self.s.xdo("key", name)

    def wheel(self, point, notches, origin=None):
        """Turns the wheel over a point: up when notches > 0, down when < 0."""
        self.move_to(point, origin)
        self.s.xdo("click", "--repeat", str(abs(notches)), "--delay", "60", "4" if notches > 0 else "5")
        time.sleep(0.15)

    def font_dialog(self):
        """Opens the font dialog and gives its window's place."""
        self.click(FONT_BTN)
        w = self.s.wait_window(name="^Font$", pid=self.proc.pid)
        return self.s.geometry(w)[:2]

    def ends(self, why, timeout=10):
        """Asserts that the program ends with exit code 0."""
        code = wait_exit(self.proc, timeout)
        if code != 0:
            err = self.proc.stderr.read().decode(errors="replace") if code is not None else ""
            raise AssertionError(f"{why}: exit code {code}\n{err[-3000:]}")


def test_ok_saves_the_edits_and_a_second_start_shows_them(args):
    s = Session(args)
    try:
        d = Dialog(s)
        d.type_over(EDIT1, "Gone fishing, back at 5")
        d.type_over(SPN_BANNER, "42")
        d.type_over(BOUNCE_EDIT, "12")
        d.type_over(CLOCK, "Hide Clock")
        d.click(BTN_OK)
        d.ends("OK ends the program")
        saved = entries(read_ini(s))
        assert [k for k, _ in saved] == KEYS, saved
        values = dict(saved)
        assert values["Edit1"] == "Gone fishing, back at 5", values
        assert (values["Banner"], values["Bounce"], values["Clock"]) == ("42", "12", "Hide Clock"), values
        assert (values["FCol"], values["FSize"], values["FName"]) == ("16777215", "10", "system"), values
        assert read_ini(s).startswith(b"[Config]\n")

        # The second start loads the file into the controls; OK at once
        # writes back exactly what it showed.
        before = read_ini(s)
        d = Dialog(s)
        d.click(BTN_OK)
        d.ends("OK")
        assert read_ini(s) == before, (before, read_ini(s))
    finally:
        s.close()


def test_typed_number_out_of_range_saved_as_typed_with_enter(args):
    s = Session(args)
    try:
        d = Dialog(s)
        d.type_over(SPN_BANNER, "500")
        d.key("Return")   # in the field: OK is pressed without leaving it
        d.ends("OK")
        assert dict(entries(read_ini(s)))["Banner"] == "500"
        # The next start shows it brought into range, and saves that.
        d = Dialog(s)
        d.click(BTN_OK)
        d.ends("OK")
        assert dict(entries(read_ini(s)))["Banner"] == "100"
        # An emptied field saves its minimum.
        d = Dialog(s)
        d.type_over(SPN_BANNER, "")
        d.click(BTN_OK)
        d.ends("OK")
        assert dict(entries(read_ini(s)))["Banner"] == "1"
    finally:
        s.close()


def test_esc_and_the_window_close_write_nothing(args):
    s = Session(args)
    try:
        d = Dialog(s)
        d.type_over(EDIT1, "never saved")
        d.key("Escape")
        d.ends("Esc is Cancel and ends the program")
        assert not os.path.exists(s.config), "no file, not even its directory"

        os.makedirs(s.config)
        with open(ini_path(s), "wb") as f:
            f.write(b"; kept\r\n[Config]\r\nEdit1=old message\r\n")
        before = read_ini(s)
        for close in ("esc", "window"):
            d = Dialog(s)
            d.type_over(EDIT1, "never saved either")
            d.type_over(SPN_BANNER, "7")
            if close == "esc":
                d.key("Escape")
            else:
                s.close_window(d.window)
            d.ends(close)
            assert read_ini(s) == before, close
    finally:
        s.close()


def test_the_wheel_turns_only_the_focused_field(args):
    s = Session(args)
    try:
        os.makedirs(s.config)
        # (the fields have the focus in turn, notches) -> saved Banner, Bounce, Clock.
        # The clock box comes from a typed text, so a turn up has no item to go to.
        cases = [
            (False, +2, ("50", "10", "Show Clock")),
            (False, -2, ("50", "10", "Show Clock")),
            (True, +2, ("60", "12", "Show Clock")),
            (True, -2, ("40", "8", "Hide Clock")),
        ]
        for focused, notches, saved in cases:
            with open(ini_path(s), "wb") as f:
                f.write(b"[Config]\nBanner=50\nBounce=10\nClock=Show Clock\n")
            d = Dialog(s)
            for field in (SPN_BANNER, BOUNCE_EDIT, CLOCK):
                if focused:
                    d.click(field)
                d.wheel(field, notches)
            d.click(BTN_OK)
            d.ends("OK")
            values = dict(entries(read_ini(s)))
            assert (values["Banner"], values["Bounce"], values["Clock"]) == saved, (focused, notches, values)

        # In the font dialog the face field has the focus: turns over the
        # size and the colour change neither.
        saved = []
        for turns in (0, -1):
            os.remove(ini_path(s))
            d = Dialog(s)
            origin = d.font_dialog()
            if turns:
                d.wheel(FONT_SIZE, turns, origin)
                d.wheel(FONT_COLOR, turns, origin)
            d.key("Return")   # the font dialog's OK
            time.sleep(0.3)
            d.click(BTN_OK)
            d.ends("OK")
            values = dict(entries(read_ini(s)))
            saved.append((values["FSize"], values["FCol"], values["FName"]))
        assert saved[0] == saved[1], saved
        assert saved[0][0] == "10", saved
    finally:
        s.close()


def test_a_held_enter_on_test_runs_the_test_and_presses_nothing_else(args):
    s = Session(args)
    try:
        # The first repeat a second after the press, so that the test run
        # it ends is there long enough to be seen on a busy machine.
        subprocess.run(["xset", "r", "rate", "1000", "30"], env=s.env, check=True)
        d = Dialog(s)   # Test has the focus when the dialog opens
        d.s.xdo("windowfocus", "--sync", str(d.window))
        s.xdo("keydown", "Return")
        try:
            # The press starts the test run, the first repeat ends it, and the
            # repeats go on into the dialog for as long as the key is held.
            assert wait_until(lambda: s.windows(name="ScrnFrm", pid=d.proc.pid), step=0.05), "the press runs the test"
            assert wait_until(lambda: not s.windows(name="ScrnFrm", pid=d.proc.pid)), "a repeat ends it"
            time.sleep(0.5)   # held on: about 15 more repeats
        finally:
            s.xdo("keyup", "Return")
        assert d.proc.poll() is None, "a repeat pressed OK or Cancel"
        assert s.windows(name=TITLE, pid=d.proc.pid), "the dialog stays"
        assert not os.path.exists(ini_path(s)), "nothing is saved"
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([
        test_ok_saves_the_edits_and_a_second_start_shows_them,
        test_typed_number_out_of_range_saved_as_typed_with_enter,
        test_esc_and_the_window_close_write_nothing,
        test_the_wheel_turns_only_the_focused_field,
        test_a_held_enter_on_test_runs_the_test_and_presses_nothing_else,
    ])
