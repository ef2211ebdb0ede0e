"""A program that inhibits the screen saver through org.freedesktop.ScreenSaver
on the session bus, as a video player does, and stays connected: it prints
its cookie, then reads commands from its standard input, one a line:
"uninhibit COOKIE" lifts an inhibition (its own or, to try, another's), and
the end of the input ends it, leaving the bus. With --own it takes the
service's name itself instead, and prints "owned"."""

import sys

import dbus


def main():
    bus = dbus.SessionBus()
    if sys.argv[1:] == ["--own"]:
        bus.request_name("org.freedesktop.ScreenSaver", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
        print("owned", flush=True)
    else:
        saver = dbus.Interface(bus.get_object("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"),
                               "org.freedesktop.ScreenSaver")
        print(int(saver.Inhibit("Test Player", "a video is playing")), flush=True)
    for line in sys.stdin:
        words = line.split()
        if words[:1] == ["uninhibit"]:
            saver.UnInhibit(dbus.UInt32(int(words[1])))
            print("done", flush=True)


if __name__ == "__main__":
    main()
