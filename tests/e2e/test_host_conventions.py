"""velmora as the hosts start it: a message wrapped by XScreenSaver's
settings, the options every hack takes, started by process 1, its own
window destroyed by another program, and -root without an X11 display."""

import os
import shutil
import subprocess
import tempfile

from harness import Session, Skip, alive_after, run_tests, wait_exit, wait_until
from x11window import HostWindow, drawn, velmora

BANNER_HEIGHT = 49   # the banner's strip along the top of a 640 x 480 window


def banner(img, host):
    x0, y0, x1, _ = host.box()
    return b"".join(img.data[(y * img.width + x0) * 3:(y * img.width + x1) * 3] for y in range(y0, y0 + BANNER_HEIGHT))


def test_a_wrapped_message_shows_as_the_one_line_it_was(args):
    s = Session(args, 1300, 500)
    try:
        wrapped = HostWindow(s.display.name, 0, 0, 640, 480)
        plain = HostWindow(s.display.name, 650, 0, 640, 480)
        # As xscreensaver-settings wraps a long message over two lines of
        # ~/.xscreensaver; the two leading blanks are the user's own.
        message = "  Back at two, said the note on the door"
        shown = [s.start("-window-id", hex(wrapped.id), "-speed", "1", "-message",
                         message.replace(" said", "\n\t\t\t  said"), program=velmora(args)),
                 s.start("-window-id", hex(plain.id), "-speed", "1", "-message", message, program=velmora(args))]
        assert wait_until(lambda: all(drawn(s.screenshot(), h) for h in (wrapped, plain)))

        def same_banner():
            img = s.screenshot()
            a = banner(img, wrapped)
            return a == banner(img, plain) and any(a)

        # Both banners step every 200 ms from nearly the same start: most
        # screenshots catch them at the same step.
        assert wait_until(same_banner, timeout=6, step=0.1), "the wrapped message does not show as one line"
        assert all(p.poll() is None for p in shown)
    finally:
        s.close()


def test_the_options_every_hack_takes(args):
    s = Session(args)
    try:
        host = HostWindow(s.display.name, 0, 0, 640, 480)
        # -display names the display over a DISPLAY that names none; the
        # others are taken and ignored, in both spellings.
        p = s.start("--display", s.display.name, "--window-id", hex(host.id), "-install", "--visual", "default",
                    "-visual", "TrueColor", "--install", "--no-clock", env={"DISPLAY": ":9999"}, program=velmora(args))
        assert wait_until(lambda: drawn(s.screenshot(), host)), p.stderr.read1().decode() if p.poll() is not None else ""
        assert p.poll() is None
    finally:
        s.close()


def launchers():
    """(name, argv prefix) of the ways that leave velmora's parent process 1,
    and the names of those that this machine cannot run (no namespaces)."""
    ways, missing = [("detached by a shell", None)], []
    unshare = ["unshare", "--user", "--map-root-user", "--fork", "--pid"]
    if subprocess.run(unshare + ["true"], capture_output=True).returncode == 0:
        # The shell, process 1 in the new namespace, waits for velmora.
        ways.append(("a PID namespace", unshare + ["--kill-child", "sh", "-c", '"$0" "$@"; exit $?']))
    else:
        missing.append("a PID namespace")
    bwrap = ["bwrap", "--dev-bind", "/", "/", "--unshare-pid"]
    if shutil.which("bwrap") and subprocess.run(bwrap + ["true"], capture_output=True).returncode == 0:
        ways.append(("bubblewrap", bwrap + ["--die-with-parent"]))
    else:
        missing.append("bubblewrap")
    return ways, missing


def test_started_by_process_1_it_draws_until_its_window_goes(args):
    ways, missing = launchers()
    s = Session(args)
    try:
        for name, prefix in ways:
            host = HostWindow(s.display.name, 0, 0, 640, 480)
            argv = [velmora(args), "-window-id", hex(host.id)]
            if prefix is None:
                # (velmora &): the subshell ends at once and leaves velmora to process 1.
                shell = subprocess.run(["sh", "-c", '("$0" "$@" >/dev/null 2>&1 & echo $!)', *argv], env=s.env,
                                       capture_output=True, text=True, check=True)
                pid = int(shell.stdout)
                running = lambda: os.path.exists(f"/proc/{pid}")
            else:
                p = subprocess.Popen(prefix + argv, env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                s.procs.append(p)
                running = lambda: p.poll() is None
            assert wait_until(lambda: drawn(s.screenshot(), host)), f"{name}: velmora did not draw"
            assert running(), f"{name}: velmora ended"
            host.destroy()
            assert wait_until(lambda: not running(), timeout=5, step=0.1), f"{name}: velmora outlived its window"
            host.close()
    finally:
        s.close()
    if missing:
        raise Skip(f"this machine cannot start {' or '.join(missing)}; the others passed")


def test_its_own_window_destroyed_by_another_program_ends_it(args):
    s = Session(args)
    try:
        p = s.start("-window", program=velmora(args))
        window = s.wait_window(name="^Velmora$", pid=p.pid)
        assert alive_after(p, 0.3)
        s.xdo("windowclose", str(window))
        assert wait_exit(p, 3) == 0, "velmora goes on without its window"
    finally:
        s.close()


def test_hosts_windows_without_an_x11_display_are_refused_plainly(args):
    s = Session(args)
    try:
        for argv in (["-root"], ["-window-id", "0x400001"]):
            p = s.start(*argv, env={"DISPLAY": "", "WAYLAND_DISPLAY": "wayland-0"}, program=velmora(args))
            assert wait_exit(p, 5) == 1
            lines = p.stderr.read().decode().splitlines()
            assert len(lines) == 1 and "-root and -window-id need an X11 display" in lines[0], (argv, lines)
    finally:
        s.close()


def test_xsecurelocks_module_passes_one_root(args):
    # The module, beside a velmora two folders up that shows what it was given.
    work = tempfile.mkdtemp(prefix="velmora-module-")
    try:
        module = os.path.join(work, "libexec", "xsecurelock", "saver_velmora")
        os.makedirs(os.path.dirname(module))
        os.makedirs(os.path.join(work, "bin"))
        shutil.copy(os.path.join(os.path.dirname(__file__), "..", "..", "app", "hosts", "saver_velmora"), module)
        with open(os.path.join(work, "bin", "velmora"), "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$@"\n')
        os.chmod(os.path.join(work, "bin", "velmora"), 0o755)
        # As its multiplexer starts it (with -root), as it may start it alone,
        # and with a hack's other options after it.
        for given, passed in ((["-root"], ["-root"]), ([], ["-root"]), (["-root", "-fps"], ["-root", "-fps"])):
            r = subprocess.run([module, *given], capture_output=True, text=True, check=True)
            assert r.stdout.split() == passed, (given, r.stdout)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run_tests([test_a_wrapped_message_shows_as_the_one_line_it_was, test_the_options_every_hack_takes,
               test_started_by_process_1_it_draws_until_its_window_goes,
               test_its_own_window_destroyed_by_another_program_ends_it,
               test_hosts_windows_without_an_x11_display_are_refused_plainly,
               test_xsecurelocks_module_passes_one_root])
