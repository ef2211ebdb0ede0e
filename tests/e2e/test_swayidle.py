"""The saver in a Wayland session started by the compositor's idle tool, as
the README's recipe has it: sway on its headless back end with swayidle.
The saver starts on idle, swayidle goes on serving its other timeouts while
the saver runs, and a key ends the saver."""

import glob
import json
import os
import shlex
import shutil
import signal
import subprocess
import tempfile

from harness import PATIENCE, Skip, run_tests, stop, wait_until


def savers(qzw, runtime):
    """The QZW processes of this session: swayidle leaves its commands to
    process 1, so they are known by their runtime folder."""
    found = []
    for proc in glob.glob("/proc/[0-9]*"):
        try:
            if os.path.realpath(proc + "/exe") != qzw:
                continue
            with open(proc + "/environ", "rb") as f:
                if f"XDG_RUNTIME_DIR={runtime}".encode() in f.read().split(b"\0"):
                    found.append(int(proc[6:]))
        except OSError:
            pass
    return found


class Sway:
    """sway on its headless back end, with one output and only a virtual
    keyboard, in a runtime folder of its own."""

    def __init__(self):
        for tool in ("sway", "swayidle", "swaymsg", "wtype"):
            if not shutil.which(tool):
                raise Skip(f"{tool} is not installed")
        self.root = tempfile.mkdtemp(prefix="velmora-sway-")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        config = os.path.join(self.root, "config")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution 1024x768\nxwayland disable\n")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.root, "LANG": "C.UTF-8",
                    "XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": os.path.join(self.root, "config-home")}
        for k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
            if k in os.environ:
                self.env[k] = os.environ[k]
        # sway refuses to run as root; in a user namespace of its own, root
        # is nobody to it and keeps its access to the files.
        argv = ["sway", "-c", config]
        if os.geteuid() == 0:
            argv = ["unshare", "--user"] + argv
        self.log = os.path.join(self.root, "sway.log")
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(argv, env=dict(self.env, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                                                        WLR_LIBINPUT_NO_DEVICES="1"),
                                         stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        sockets = wait_until(self.sockets, timeout=20, step=0.1)
        if not sockets:
            self.close()
            raise RuntimeError("sway did not start:\n" + self.log_tail())
        self.env["WAYLAND_DISPLAY"], self.env["SWAYSOCK"] = sockets
        # A keyboard in the seat from the start, as in a session: without
        # one, the saver asks for its keyboard only when wtype's comes, and
        # a key typed before it has one reaches nobody. This one only waits.
        self.keyboard = subprocess.Popen(["wtype", "-s", "3600000"], env=self.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_until(self.has_keyboard, timeout=20, step=0.1):
            self.close()
            raise RuntimeError("the seat got no keyboard:\n" + self.log_tail())

    def has_keyboard(self):
        r = subprocess.run(["swaymsg", "-t", "get_seats"], env=self.env, capture_output=True, text=True)
        return r.returncode == 0 and any(seat.get("capabilities", 0) & 2 for seat in json.loads(r.stdout))

    def sockets(self):
        """(Wayland socket name, IPC socket path) once sway has made both."""
        wayland = [n for n in os.listdir(self.runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        return (wayland[0], ipc[0]) if wayland and ipc else None

    def log_tail(self):
        with open(self.log, errors="replace") as f:
            return f.read()[-3000:]

    def views(self):
        """The tree's windows as (app_id, fullscreen_mode)."""
        r = subprocess.run(["swaymsg", "-t", "get_tree"], env=self.env, capture_output=True, text=True)
        found = []

        def walk(node):
            if node.get("app_id"):
                found.append((node["app_id"], node.get("fullscreen_mode", 0)))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        if r.returncode == 0:
            walk(json.loads(r.stdout))
        return found

    def close(self):
        if getattr(self, "keyboard", None) and self.keyboard.poll() is None:
            self.keyboard.kill()
            self.keyboard.wait()
        if self.proc.poll() is None:
            stop(self.proc)
        shutil.rmtree(self.root, ignore_errors=True)


def test_swayidle_starts_the_saver_and_a_key_ends_it(args):
    sway = Sway()
    idle = None
    try:
        qzw = os.path.realpath(args.qzw)
        marker = os.path.join(sway.root, "later-timeout")
        # The recipe's shape: no -w, the saver first, a later timeout beside it.
        idle = subprocess.Popen(["swayidle", "timeout", "2", f"{shlex.quote(qzw)} /S",
                                 "timeout", "4", f"touch {shlex.quote(marker)}"],
                                env=sway.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        pids = wait_until(lambda: savers(qzw, sway.runtime), timeout=10, step=0.1)
        assert len(pids) == 1, f"swayidle started {len(pids)} savers"
        pid = pids[0]
        # The saver's window, full screen and named after the settings' entry.
        assert wait_until(lambda: ("velmora-settings", 1) in sway.views(), timeout=8, step=0.2), sway.views()
        # swayidle is not held up while the saver runs.
        assert wait_until(lambda: os.path.exists(marker), timeout=6, step=0.2), "the later timeout never ran"
        assert pid in savers(qzw, sway.runtime), "the saver ended by itself"
        subprocess.run(["wtype", "-k", "space"], env=sway.env, check=True, capture_output=True)
        assert wait_until(lambda: pid not in savers(qzw, sway.runtime), timeout=PATIENCE, step=0.1), \
            "a key did not end the saver"
    finally:
        if idle:
            idle.kill()
            idle.wait()
        for p in savers(os.path.realpath(args.qzw), sway.runtime):
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        sway.close()


if __name__ == "__main__":
    run_tests([test_swayidle_starts_the_saver_and_a_key_ends_it])
