"""Host windows for the end-to-end tests: plain X11 windows made, resized and
destroyed through libX11, as a screen-saver host makes the window it hands
to its saver."""

import os
import re
import subprocess

from harness import wait_until
from xlib import libx11 as _lib

class HostWindow:
    """A mapped window with a plain background colour, owned by a connection
    of the test's own: closing the connection destroys the window too."""

    def __init__(self, display_name, x, y, width, height, rgb=(13, 117, 201)):
        self.lib = _lib()
        self.display = self.lib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open " + display_name)
        self.rgb = rgb
        pixel = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2]
        root = self.lib.XDefaultRootWindow(self.display)
        self.id = self.lib.XCreateSimpleWindow(self.display, root, x, y, width, height, 0, 0, pixel)
        self.x, self.y, self.width, self.height = x, y, width, height
        self.lib.XMapWindow(self.display, self.id)
        self.lib.XSync(self.display, 0)

    def box(self):
        return (self.x, self.y, self.x + self.width, self.y + self.height)

    def pixmap(self):
        """A pixmap on the same connection: an id that names no window."""
        p = self.lib.XCreatePixmap(self.display, self.id, 16, 16, 24)
        self.lib.XSync(self.display, 0)
        return p

    def resize(self, width, height):
        self.lib.XResizeWindow(self.display, self.id, width, height)
        self.lib.XSync(self.display, 0)
        self.width, self.height = width, height

    def reparent(self, parent, x, y):
        """Moves the window into another window of the same connection."""
        self.lib.XReparentWindow(self.display, self.id, parent.id, x, y)
        self.lib.XSync(self.display, 0)
        self.x, self.y = parent.x + x, parent.y + y

    def destroy(self):
        if self.id:
            self.lib.XDestroyWindow(self.display, self.id)
            self.lib.XSync(self.display, 0)
            self.id = 0

    def close(self):
        if self.display:
            self.lib.XCloseDisplay(self.display)
            self.display = None
            self.id = 0


def velmora(args):
    """The host program, built beside QZW."""
    return os.path.join(os.path.dirname(os.path.abspath(args.qzw)), "velmora")


def children(session, window):
    """(id, width, height) of each child window, from xwininfo."""
    out = subprocess.run(["xwininfo", "-children", "-id", hex(window)], env=session.env, capture_output=True,
                         text=True).stdout
    found = []
    for line in out.splitlines():
        m = re.match(r"\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+-?\d+\+-?\d+$", line)
        if m:
            found.append((int(m.group(1), 16), int(m.group(2)), int(m.group(3))))
    return found


def covered(img, window, limit=0.01):
    """Whether the host's own background has (all but) gone from its window."""
    x0, y0, x1, y1 = window.box()
    left = img.count(lambda r, g, b: (r, g, b) == window.rgb, (x0, y0, min(x1, img.width), min(y1, img.height)))
    return left <= limit * (x1 - x0) * (y1 - y0)


def drawn(img, window, minimum=50):
    """Whether something bright, and not the host's background, stands in its
    window: a line of text at least."""
    return img.count(lambda r, g, b: r + g + b > 120 and (r, g, b) != window.rgb, window.box()) >= minimum


def start_in_host(session, host, *argv):
    """velmora in the host's window, once it has drawn there."""
    p = session.start("-window-id", hex(host.id), *argv, program=velmora(session.args))
    assert wait_until(lambda: drawn(session.screenshot(), host)), "velmora drew nothing in the host window"
    return p
