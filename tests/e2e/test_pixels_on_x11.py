"""The unit tests that compare what the screen shows with what a control
composes, run again on a real X server, on each way to it: the program's own
send of the pixels, and Qt's flush. The pixels are read back from the
server."""

import os
import subprocess

from harness import Display, run_tests

FILTER = ":".join(["BounceRepaintTest.*", "BouncePaintTest.*", "RunLabelScreen.*", "RunLabelLook.*", "DrawTextTest.*", "LabelScreen.*", "SaverScreen.TheScreenShows*", "Timer.*"])


def run_unit_tests(args, extra_env, extra_args=()):
    display = Display(1280, 1024, backing_store=False)
    try:
        env = dict(os.environ, DISPLAY=display.name, QT_QPA_PLATFORM="xcb", **extra_env)
        env.pop("WAYLAND_DISPLAY", None)
        unit = os.path.join(args.build, "tests", "unit_tests")
        r = subprocess.run([unit, f"--gtest_filter={FILTER}", *extra_args], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=240)
        assert r.returncode == 0, r.stdout[-4000:]
        assert "[  PASSED  ]" in r.stdout, r.stdout[-2000:]
    finally:
        display.close()


def test_direct_repaints_show_the_composed_frames(args):
    run_unit_tests(args, {"VELMORA_EXPECT_DIRECT_PAINT": "1"})


def test_toolkit_repaints_show_the_composed_frames(args):
    run_unit_tests(args, {}, ["--toolkit-flush"])


if __name__ == "__main__":
    run_tests([test_direct_repaints_show_the_composed_frames, test_toolkit_repaints_show_the_composed_frames])
