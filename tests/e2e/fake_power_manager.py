"""Plasma's power manager's part that the idle watch reads, on the session
bus: HasInhibition and ListInhibitions of its policy agent, and the
InhibitionsChanged signal. It prints a line for each
HasInhibition it is asked, and takes the commands "hold" and "release" (an
inhibition of the screen's state), "garbage" (HasInhibition answered with a
string) and "mute" (HasInhibition left unanswered)."""

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop

from fake_commands import serve

AGENT = "org.kde.Solid.PowerManagement.PolicyAgent"
PATH = "/org/kde/Solid/PowerManagement/PolicyAgent"
APP, REASON = "Test Player", "a video is playing"


class Agent(dbus.service.Object):
    mode = "free"

    @dbus.service.method(AGENT, in_signature="u", async_callbacks=("reply", "error"))
    def HasInhibition(self, policies, reply, error):
        print(f"HasInhibition {policies}", flush=True)
        if self.mode == "mute":
            return
        if self.mode == "garbage":
            # Sent as a plain reply with the wrong type.
            reply(dbus.String("yes"))
            return
        reply(dbus.Boolean(self.mode == "hold" and policies & 4))

    @dbus.service.method(AGENT, in_signature="", out_signature="a(ss)")
    def ListInhibitions(self):
        return [(APP, REASON)] if self.mode == "hold" else []

    @dbus.service.signal(AGENT, signature="a(ss)as")
    def InhibitionsChanged(self, added, removed):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(AGENT, bus)
    agent = Agent(bus, PATH)

    def command(line):
        before, agent.mode = agent.mode, line
        if line == "hold":
            agent.InhibitionsChanged(dbus.Array([(APP, REASON)], signature="(ss)"), dbus.Array([], signature="s"))
        elif line == "release" or before == "hold":
            agent.InhibitionsChanged(dbus.Array([], signature="(ss)"), dbus.Array([APP], signature="s"))

    serve(command)
    del name


if __name__ == "__main__":
    main()
