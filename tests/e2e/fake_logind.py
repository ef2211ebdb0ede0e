"""logind's part that the idle watch reads, on the bus that
DBUS_SYSTEM_BUS_ADDRESS names: the LockedHint of the caller's session
(/org/freedesktop/login1/session/auto). It prints "ready", then reads
"lock" and "unlock" from its standard input, one a line."""

import os

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop

from fake_commands import serve

PROPERTIES = "org.freedesktop.DBus.Properties"


class Session(dbus.service.Object):
    locked = False

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != "org.freedesktop.login1.Session" or name != "LockedHint":
            raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")
        return dbus.Boolean(self.locked)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    name = dbus.service.BusName("org.freedesktop.login1", bus)
    session = Session(bus, "/org/freedesktop/login1/session/auto")

    def command(line):
        session.locked = line == "lock"

    serve(command)
    del name


if __name__ == "__main__":
    main()
