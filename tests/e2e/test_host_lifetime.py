"""velmora never outlives its host: a destroyed host window whose id comes
back at once, a host process killed outright, and windows that grow past
what velmora draws end it, never leaving it drawing in a stranger's window."""

import subprocess

from harness import PATIENCE, Session, run_tests, wait_exit, wait_until
from x11window import HostWindow, children, drawn, start_in_host, velmora


def test_a_reused_window_id_is_never_drawn_in(args):
    for _ in range(3):
        s = Session(args)
        try:
            host = HostWindow(s.display.name, 10, 10, 640, 480)
            p = start_in_host(s, host)
            old = host.id
            # The host dies with its connection; the next client gets its ids.
            host.close()
            stranger = HostWindow(s.display.name, 10, 10, 800, 600)
            assert stranger.id == old, "the server did not reuse the id; the test proves nothing"
            rc = wait_exit(p, PATIENCE)
            assert rc == 0, f"velmora lives on (exit code {rc})"
            assert children(s, stranger.id) == [], "velmora embedded itself in the stranger's window"
            assert not drawn(s.screenshot(), stranger)
        finally:
            s.close()


def saver_size(s, host):
    """The size of velmora's window inside the host's, or None while there is not one."""
    kids = children(s, host.id)
    return (kids[0][1], kids[0][2]) if len(kids) == 1 else None


def state(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return "gone"


def test_a_killed_host_takes_velmora_with_it(args):
    s = Session(args)
    try:
        host = HostWindow(s.display.name, 10, 10, 640, 480)
        # The host stands in the middle: velmora is its child, and the window
        # lives on without it (it belongs to the test's connection).
        parent = subprocess.Popen(["sh", "-c", f'"{velmora(args)}" -window-id {hex(host.id)} & echo $!; wait'],
                                  env=s.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        pid = int(parent.stdout.readline())
        assert wait_until(lambda: drawn(s.screenshot(), host))
        parent.kill()
        parent.wait()
        assert wait_until(lambda: state(pid) in ("gone", "Z"), timeout=PATIENCE, step=0.05), \
            f"velmora lives on without its host ({state(pid)})"
    finally:
        s.close()


def test_windows_too_large_are_refused_with_one_line(args):
    s = Session(args)
    try:
        huge = HostWindow(s.display.name, 0, 0, 16000, 16000)
        p = s.start("-window-id", hex(huge.id), program=velmora(args))
        assert wait_exit(p, PATIENCE) == 1
        lines = p.stderr.read().decode().splitlines()
        assert len(lines) == 1 and lines[0].startswith("velmora: ") and "16000 x 16000" in lines[0], lines

        # Grown while drawing, and shrunk to nothing before that.
        host = HostWindow(s.display.name, 0, 0, 320, 240)
        p = start_in_host(s, host)
        # Shrunk to one pixel and then to two, it follows both: it lived
        # through the first.
        for side in (1, 2):
            host.resize(side, side)
            assert wait_until(lambda: saver_size(s, host) == (side, side), timeout=PATIENCE), \
                f"velmora's window stays {saver_size(s, host)} in a host of {side} x {side}"
        assert p.poll() is None, p.stderr.read()
        host.resize(16000, 16000)
        assert wait_exit(p, PATIENCE) == 1
        lines = p.stderr.read().decode().splitlines()
        assert len(lines) == 1 and lines[0].startswith("velmora: "), lines
    finally:
        s.close()


def test_a_host_window_moved_into_another_is_followed_there(args):
    s = Session(args)
    try:
        host = HostWindow(s.display.name, 10, 10, 320, 240)
        frame = HostWindow(s.display.name, 400, 300, 500, 400, rgb=(90, 90, 90))
        p = start_in_host(s, host)
        # A frame, as a window manager adds one, around the host's window.
        host.reparent(frame, 50, 40)
        x0, y0, x1, y1 = frame.box()
        hx0, hy0, hx1, hy1 = host.box()
        # The frame's own grey stands everywhere in it but over the host.
        outside = (x1 - x0) * (y1 - y0) - (hx1 - hx0) * (hy1 - hy0)

        def grey(img):
            return img.count(lambda r, g, b: (r, g, b) == frame.rgb, frame.box())

        # Until velmora has painted all of its window in the new place, the
        # grey below may still show through it.
        img = wait_until(lambda: (lambda i: i if drawn(i, host) and grey(i) <= outside else None)(s.screenshot()))
        assert img, "nothing drawn in the host window after its move"
        assert grey(img) == outside, "drew over the frame"
        assert p.poll() is None
        # The frame goes and takes the host's window with it.
        frame.destroy()
        assert wait_exit(p, PATIENCE) == 0
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_a_reused_window_id_is_never_drawn_in, test_a_killed_host_takes_velmora_with_it,
               test_windows_too_large_are_refused_with_one_line, test_a_host_window_moved_into_another_is_followed_there])
