"""GNOME's idle monitor as the idle watch uses it, on the session bus: idle
watches that fire on "idle", user-active watches that fire once on
"active", each a line of standard input; "leave" leaves the bus. With
--lock it is GNOME's lock as well ("lock", "unlock"), with --session
GNOME's session manager ("inhibit", "uninhibit": an inhibitor of idleness).
It prints "ready", then the names of the monitor's calls it takes, one a
line."""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop

from fake_commands import serve

MONITOR = "org.gnome.Mutter.IdleMonitor"
LOCK = "org.gnome.ScreenSaver"
SESSION = "org.gnome.SessionManager"
INHIBITOR_PATH = "/org/gnome/SessionManager/Inhibitor1"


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

    @dbus.service.method(MONITOR, in_signature="t", out_signature="u")
    def AddIdleWatch(self, interval):
        return self.add(self.idle, f"AddIdleWatch {interval}")

    @dbus.service.method(MONITOR, in_signature="", out_signature="u")
    def AddUserActiveWatch(self):
        return self.add(self.active, "AddUserActiveWatch")

    @dbus.service.method(MONITOR, in_signature="u", out_signature="")
    def RemoveWatch(self, id):
        self.idle.discard(id)
        self.active.discard(id)
        print("RemoveWatch", flush=True)

    @dbus.service.signal(MONITOR, signature="u")
    def WatchFired(self, id):
        pass


class Lock(dbus.service.Object):
    locked = False

    @dbus.service.method(LOCK, in_signature="", out_signature="b")
    def GetActive(self):
        return self.locked

    @dbus.service.signal(LOCK, signature="b")
    def ActiveChanged(self, active):
        pass


class Session(dbus.service.Object):
    inhibited = False

    @dbus.service.method(SESSION, in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        return self.inhibited and bool(flags & 8)

    @dbus.service.method(SESSION, in_signature="", out_signature="ao")
    def GetInhibitors(self):
        return dbus.Array([INHIBITOR_PATH] if self.inhibited else [], signature="o")

    @dbus.service.signal(SESSION, signature="o")
    def InhibitorAdded(self, path):
        pass

    @dbus.service.signal(SESSION, signature="o")
    def InhibitorRemoved(self, path):
        pass


class Inhibitor(dbus.service.Object):
    @dbus.service.method(SESSION + ".Inhibitor", in_signature="", out_signature="u")
    def GetFlags(self):
        return 8

    @dbus.service.method(SESSION + ".Inhibitor", in_signature="", out_signature="s")
    def GetAppId(self):
        return "Test Player"

    @dbus.service.method(SESSION + ".Inhibitor", in_signature="", out_signature="s")
    def GetReason(self):
        return "a video is playing"


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    names = [dbus.service.BusName(MONITOR, bus)]
    monitor = Monitor(bus)
    lock = session = None
    if "--lock" in sys.argv:
        names.append(dbus.service.BusName(LOCK, bus))
        lock = Lock(bus, "/org/gnome/ScreenSaver")
    if "--session" in sys.argv:
        names.append(dbus.service.BusName(SESSION, bus))
        session = Session(bus, "/org/gnome/SessionManager")
        Inhibitor(bus, INHIBITOR_PATH)

    def command(line):
        if line == "idle":
            for id in sorted(monitor.idle):
                monitor.WatchFired(dbus.UInt32(id))
        elif line == "active":
            fired, monitor.active = monitor.active, set()
            for id in sorted(fired):
                monitor.WatchFired(dbus.UInt32(id))
        elif line in ("lock", "unlock"):
            lock.locked = line == "lock"
            lock.ActiveChanged(lock.locked)
        elif line in ("inhibit", "uninhibit"):
            session.inhibited = line == "inhibit"
            (session.InhibitorAdded if session.inhibited else session.InhibitorRemoved)(INHIBITOR_PATH)

    serve(command)
    del names


if __name__ == "__main__":
    main()
