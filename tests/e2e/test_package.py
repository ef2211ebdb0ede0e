"""The Debian package, made by cpack from this build: its files, its
dependencies, and hosts' files that agree with the program they start."""

import os
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ET

from harness import run_tests


def build_package(args, into):
    r = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-B", into],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    debs = [f for f in os.listdir(into) if f.endswith(".deb")]
    assert len(debs) == 1, debs
    return os.path.join(into, debs[0])


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True, check=True).stdout.strip()


def test_package_holds_both_programs_and_the_hosts_files(args):
    work = tempfile.mkdtemp(prefix="velmora-deb-")
    try:
        deb = build_package(args, work)
        assert field(deb, "Package") == "velmora"
        depends = {d.strip().split(" ")[0] for d in field(deb, "Depends").split(",")}
        for needed in ("libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins", "libxcb1",
                       "fonts-dejavu-core", "fonts-liberation2"):
            assert needed in depends, f"{needed} missing from {sorted(depends)}"

        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        for path in ("usr/bin/QZW", "usr/bin/velmora", "usr/libexec/xsecurelock/saver_velmora"):
            assert os.access(os.path.join(root, path), os.X_OK), path
        hack = os.path.join(root, "usr/libexec/xscreensaver/velmora")
        assert os.path.islink(hack) and os.path.realpath(hack) == os.path.realpath(os.path.join(root, "usr/bin/velmora"))
        for path in ("usr/share/applications/velmora-settings.desktop",
                     "usr/share/applications/screensavers/velmora.desktop",
                     "usr/share/xscreensaver/config/velmora.xml"):
            assert os.path.isfile(os.path.join(root, path)), path

        # Every option that XScreenSaver's description can pass, velmora takes.
        saver = ET.parse(os.path.join(root, "usr/share/xscreensaver/config/velmora.xml")).getroot()
        assert saver.get("name") == "velmora" and saver.get("_label") == "Velmora"
        passed = [saver.find("command").get("arg")] + [e.get("arg-set") for e in saver.iter() if e.get("arg-set")]
        assert passed[0] == "-root"
        velmora = os.path.join(root, "usr/bin/velmora")
        r = subprocess.run([velmora, *passed, "-help"], capture_output=True, text=True)
        assert r.returncode == 0 and r.stdout.startswith("usage: velmora"), (passed, r.stdout, r.stderr)

        # The MATE entry starts velmora -root, and xsecurelock's module finds the installed velmora.
        with open(os.path.join(root, "usr/share/applications/screensavers/velmora.desktop")) as f:
            entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
        assert entry["Exec"] == "velmora -root" and entry["Categories"] == "Screensaver;"
        r = subprocess.run([os.path.join(root, "usr/libexec/xsecurelock/saver_velmora"), "-help"],
                           capture_output=True, text=True)
        assert r.returncode == 0 and r.stdout.startswith("usage: velmora"), r.stdout + r.stderr
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run_tests([test_package_holds_both_programs_and_the_hosts_files])
