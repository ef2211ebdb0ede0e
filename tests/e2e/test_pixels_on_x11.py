"""The unit tests that compare what the screen shows with what a control
composes, run again on a real X server through the X11 presenter, with and
without shared memory. The pixels are read back from the server."""

import os
import subprocess

from harness import Display, run_tests

FILTER = ":".join(["BounceRepaintTest.*", "BouncePaintTest.*", "RunLabelScreen.*", "RunLabelLook.*", "DrawTextTest.*", "LabelScreen.*", "SaverScreen.TheScreenShows*", "SaverScreen.TwoScreens*", "HostedForms.AScaled*", "FrameMeter.*", "Timer.*"])


def run_unit_tests(args, shared_memory):
    display = Display(1280, 1024, backing_store=False, shared_memory=shared_memory)
    try:
        env = dict(os.environ, DISPLAY=display.name, QT_QPA_PLATFORM="xcb", VELMORA_EXPECT_PRESENTER="x11")
        env.pop("WAYLAND_DISPLAY", None)
        unit = os.path.join(args.build, "tests", "unit_tests")
        r = subprocess.run([unit, f"--gtest_filter={FILTER}"], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=420)
        assert r.returncode == 0, r.stdout[-4000:]
        assert "[  PASSED  ]" in r.stdout, r.stdout[-2000:]
    finally:
        display.close()


def test_frames_through_shared_memory_show_the_composed_frames(args):
    run_unit_tests(args, shared_memory=True)


def test_frames_inside_requests_show_the_composed_frames(args):
    run_unit_tests(args, shared_memory=False)


if __name__ == "__main__":
    run_tests([test_frames_through_shared_memory_show_the_composed_frames,
               test_frames_inside_requests_show_the_composed_frames])
