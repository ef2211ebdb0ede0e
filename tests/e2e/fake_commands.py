"""What the tests' stand-ins for a desktop's services share: they print
"ready" once they serve, then take commands from their standard input, one
a line, and print "done" after each; "leave" or the end of the input ends
them, and with them their names on the bus."""

import os
import sys

from gi.repository import GLib


def serve(command):
    """Runs the main loop, calling command(line) for each line."""
    loop = GLib.MainLoop()
    pending = [""]

    def read(fd, _):
        # Unbuffered: several lines, or part of one, may come in one read.
        data = os.read(fd, 4096).decode()
        *lines, pending[0] = (pending[0] + data).split("\n")
        for line in lines:
            if line.strip() == "leave":
                data = ""
                break
            command(line.strip())
            print("done", flush=True)
        if not data:
            loop.quit()
            return False
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, read)
    print("ready", flush=True)
    loop.run()
