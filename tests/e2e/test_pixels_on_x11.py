"""The unit tests that compare what the screen shows with what a control
composes, run again on a real X server through the X11 presenter, with and
without shared memory. The pixels are read back from the server. Each pass
is two runs, each on an X server of its own: the saver screen's long runs,
and the controls with the real loop's timers."""

import os
import subprocess

from harness import Display, run_tests

SAVER_SCREEN = ["SaverScreen.TheScreenShows*", "SaverScreen.TwoScreens*"]
CONTROLS = ["BounceRepaintTest.*", "BouncePaintTest.*", "RunLabelScreen.*", "RunLabelLook.*", "DrawTextTest.*",
            "LabelScreen.*", "HostedForms.AScaled*", "FrameMeter.*", "Timer.Smoke*"]


def run_unit_tests(args, patterns, shared_memory):
    display = Display(1280, 1024, backing_store=False, shared_memory=shared_memory)
    try:
        env = dict(os.environ, DISPLAY=display.name, QT_QPA_PLATFORM="xcb", VELMORA_EXPECT_PRESENTER="x11")
        env.pop("WAYLAND_DISPLAY", None)
        unit = os.path.join(args.build, "tests", "unit_tests")
        r = subprocess.run([unit, "--gtest_filter=" + ":".join(patterns)], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=420)
        assert r.returncode == 0, r.stdout[-4000:]
        assert "[  PASSED  ]" in r.stdout, r.stdout[-2000:]
        for pattern in patterns:   # a pattern that matches nothing has lost its tests
            suite, _, name = pattern.partition(".")
            prefix = suite + "." + name.rstrip("*")
            assert f"[ RUN      ] {prefix}" in r.stdout, f"no test matches {pattern}"
    finally:
        display.close()


def test_the_saver_screen_through_shared_memory(args):
    run_unit_tests(args, SAVER_SCREEN, shared_memory=True)


def test_the_controls_through_shared_memory(args):
    run_unit_tests(args, CONTROLS, shared_memory=True)


def test_the_saver_screen_inside_requests(args):
    run_unit_tests(args, SAVER_SCREEN, shared_memory=False)


def test_the_controls_inside_requests(args):
    run_unit_tests(args, CONTROLS, shared_memory=False)


if __name__ == "__main__":
    run_tests([test_the_saver_screen_through_shared_memory, test_the_controls_through_shared_memory,
               test_the_saver_screen_inside_requests, test_the_controls_inside_requests])
