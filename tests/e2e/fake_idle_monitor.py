"""GNOME's idle monitor as the idle watch uses it, on the session bus: idle
watches that fire on "idle", user-active watches that fire once on
"active", each a line of standard input; "leave" leaves the bus. It prints
"ready", then the names of the calls it takes, one a line."""

import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

INTERFACE = "org.gnome.Mutter.IdleMonitor"


class Monitor(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/gnome/Mutter/IdleMonitor/Core")
        self.next_id = 1
        self.idle, self.active = set(), set()

    def add(self, watches, name):
        watches.add(self.next_id)
        self.next_id += 1
        print(name, flush=True)
        return self.next_id - 1

    @dbus.service.method(INTERFACE, in_signature="t", out_signature="u")
    def AddIdleWatch(self, interval):
        return self.add(self.idle, f"AddIdleWatch {interval}")

    @dbus.service.method(INTERFACE, in_signature="", out_signature="u")
    def AddUserActiveWatch(self):
        return self.add(self.active, "AddUserActiveWatch")

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def RemoveWatch(self, id):
        self.idle.discard(id)
        self.active.discard(id)
        print("RemoveWatch", flush=True)

    @dbus.service.signal(INTERFACE, signature="u")
    def WatchFired(self, id):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus)
    monitor = Monitor(bus)
    loop = GLib.MainLoop()

    def command(line):
        if line == "idle":
            for id in sorted(monitor.idle):
                monitor.WatchFired(dbus.UInt32(id))
        elif line == "active":
            fired, monitor.active = monitor.active, set()
            for id in sorted(fired):
                monitor.WatchFired(dbus.UInt32(id))

    def commands(fd, _):
        # Unbuffered: several lines may come in one read.
        data = os.read(fd, 4096).decode()
        for line in data.splitlines():
            if line == "leave":
                data = ""
                break
            command(line)
        if not data:
            loop.quit()
            return False
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, commands)
    print("ready", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    main()
