"""QZW without a saver parameter opens the settings; closing them ends it."""

from harness import Session, alive_after, run_tests, wait_exit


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


if __name__ == "__main__":
    run_tests([test_opens_the_configuration_and_closes_with_zero])
