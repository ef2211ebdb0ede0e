"""A Wayland session for end-to-end tests: weston's X11 back end inside a
private Xvfb, so that xdotool's pointer and keys reach the compositor and,
through it, the program. Each session has its own Xvfb, its own runtime
directory and its own socket name."""

import os
import shutil
import subprocess
import time

from harness import PATIENCE, Session, Skip, stop, wait_until

_count = 0


class WaylandSession(Session):
    STRIP = 32

    """weston with `outputs` outputs of width x height, side by side in the
    Xvfb as they are side by side on weston's desktop, and its `shell`."""

    def __init__(self, args, width=1024, height=768, outputs=1, shell="desktop-shell.so"):
        if not shutil.which("weston"):
            raise Skip("weston is not installed")
        # A strip of bare root window below the outputs, for the pointer to
        # enter weston's windows from.
        super().__init__(args, width * outputs, height + self.STRIP)
        global _count
        _count += 1
        self.socket = f"velmora-{os.getpid()}-{_count}"
        self.out_width, self.out_height, self.outputs, self.shell = width, height, outputs, shell
        self.weston_log = os.path.join(self.root, "weston.log")
        self.weston = None
        try:
            self.start_weston()
        except BaseException:
            self.close()
            raise

    def start_weston(self):
        # No animations: a window is where it will stay from its first frame;
        # no panel, whose launcher a stray click would start.
        config = os.path.join(self.root, "weston.ini")
        with open(config, "w") as f:
            f.write("[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\n"
                    "focus-animation=none\npanel-position=none\n")
        argv = ["weston", f"--config={config}", "--backend=x11-backend.so", "--use-pixman", f"--socket={self.socket}",
                f"--width={self.out_width}", f"--height={self.out_height}",
                f"--output-count={self.outputs}", f"--shell={self.shell}", "--idle-time=0"]
        with open(self.weston_log, "wb") as log:
            self.weston = subprocess.Popen(argv, env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                           stdin=subprocess.DEVNULL)
        sock = os.path.join(self.runtime, self.socket)
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.weston.poll() is not None:
                raise RuntimeError("weston ended at start:\n" + self.log_tail())
            wins = self.output_windows()
            if os.path.exists(sock) and len(wins) >= self.outputs:
                break
            time.sleep(0.1)
        else:
            raise RuntimeError("weston did not start:\n" + self.log_tail())
        # Without a window manager every output's window lies at the origin;
        # put them side by side, as the outputs are on weston's desktop.
        for n, w in enumerate(self.output_windows()):
            self.xdo("windowmove", str(w), str(n * self.out_width), "0")
        # weston follows the pointer from the moment it enters one of its
        # windows; one that appeared under the pointer may not count that.
        self.move(0, self.out_height + self.STRIP // 2)
        self.move(self.out_width // 2, self.out_height // 2)
        if self.shell == "desktop-shell.so":
            time.sleep(0.5)   # the shell's background and panel

    def output_windows(self):
        """weston's X windows, one an output, in the order of the outputs."""
        out = self.xdo("search", "--onlyvisible", "--class", "^weston", check=False)
        return sorted(int(w) for w in out.split()) if out else []

    def move(self, x, y):
        """Moves the pointer and waits until the X server has moved it, so
        that weston has seen the motion before any click that follows."""
        self.move_sync(x, y)
        time.sleep(0.15)

    def log_tail(self):
        try:
            with open(self.weston_log, errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def program_env(self):
        """The program as a Wayland client: no DISPLAY, so nothing can fall back to X11."""
        e = {k: v for k, v in self.env.items() if k != "DISPLAY"}
        e.update({"WAYLAND_DISPLAY": self.socket, "QT_QPA_PLATFORM": "wayland"})
        if "ASAN_OPTIONS" in e:
            # The toolkit's OpenGL buffer sharing, which the saver never
            # uses, loads the system's GL driver and unloads it at exit,
            # leaving allocations that LeakSanitizer can no longer name nor
            # be told to pass over. Without it the toolkit says so in two
            # warnings of its own.
            e.update({"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION": "none",
                      "QT_LOGGING_RULES": "qt.qpa.wayland.warning=false"})
        return e

    def stop_compositor(self):
        stop(self.weston)

    def close(self):
        self.kill_programs()
        if self.weston and self.weston.poll() is None:
            self.stop_compositor()
        super().close()


def black(px):
    return px == (0, 0, 0)


def wait_for(check):
    """wait_until at the pace that suits weston's clients."""
    return wait_until(check, timeout=PATIENCE, step=0.2)
