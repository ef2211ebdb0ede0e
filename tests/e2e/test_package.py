"""The Debian package, made by cpack from this build: its files, its
dependencies, and hosts' files that agree with the program they start."""

import os
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ET

from harness import Skip, run_tests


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
        # The X11 plugin comes with libqt6gui6; qt6-qpa-plugins holds others.
        for needed in ("libqt6core6", "libqt6gui6", "libqt6widgets6", "libxcb1",
                       "fonts-dejavu-core", "fonts-liberation2"):
            assert needed in depends, f"{needed} missing from {sorted(depends)}"
        assert "qt6-qpa-plugins" not in depends
        recommends = {d.strip() for d in field(deb, "Recommends").split(",")}
        assert recommends == {"qt6-wayland", "fonts-noto-cjk", "fonts-noto-color-emoji"}, recommends

        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        for path in ("usr/bin/QZW", "usr/bin/velmora", "usr/libexec/xsecurelock/saver_velmora"):
            assert os.access(os.path.join(root, path), os.X_OK), path
        hack = os.path.join(root, "usr/libexec/xscreensaver/velmora")
        assert os.path.islink(hack) and os.path.realpath(hack) == os.path.realpath(os.path.join(root, "usr/bin/velmora"))
        # XScreenSaver's Documentation button runs man velmora.
        for page in ("usr/share/man/man1/QZW.1.gz", "usr/share/man/man6/velmora.6.gz"):
            r = subprocess.run(["man", "-l", os.path.join(root, page)], capture_output=True, text=True,
                               env=dict(os.environ, MANPAGER="cat", MANWIDTH="80"))
            assert r.returncode == 0 and "SYNOPSIS" in r.stdout, page
        for path in ("usr/share/doc/velmora/copyright", "usr/share/doc/velmora/changelog.gz",
                     "usr/share/applications/velmora-settings.desktop",
                     "usr/share/applications/screensavers/velmora.desktop",
                     "usr/share/xscreensaver/config/velmora.xml"):
            assert os.path.isfile(os.path.join(root, path)), path

        # Every option that XScreenSaver's description can pass, velmora takes,
        # at each end of every slider.
        saver = ET.parse(os.path.join(root, "usr/share/xscreensaver/config/velmora.xml")).getroot()
        assert saver.get("name") == "velmora" and saver.get("_label") == "Velmora"
        assert saver.find("command").get("arg") == "-root"
        velmora = os.path.join(root, "usr/bin/velmora")
        for end in ("low", "high"):
            passed = ["-root"]
            for e in saver.iter():
                if e.get("arg-set"):
                    passed += e.get("arg-set").split()
                if e.get("arg"):
                    value = e.get(end) if e.tag == "number" else "A message with blanks"
                    passed += [value if word == "%" else word for word in e.get("arg").split()]
            assert {"-message", "-speed", "-step", "-clock", "-no-clock", "-fps"} <= set(passed), passed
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


def test_lintian_finds_nothing_to_warn_of(args):
    if not shutil.which("lintian"):
        raise Skip("lintian is not installed")
    work = tempfile.mkdtemp(prefix="velmora-deb-")
    try:
        deb = build_package(args, work)
        r = subprocess.run(["lintian", "--pedantic", "--tag-display-limit", "0", deb], capture_output=True, text=True)
        # Errors and warnings only: pedantic, informational and experimental notes may stand.
        found = [line for line in r.stdout.splitlines() if line[:2] in ("E:", "W:")]
        assert r.returncode == 0 and not found, r.stdout + r.stderr
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    run_tests([test_package_holds_both_programs_and_the_hosts_files, test_lintian_finds_nothing_to_warn_of])
