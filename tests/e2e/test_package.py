"""The Debian package, made by cpack from this build: its files, its
dependencies, hosts' files that agree with the program they start, and the
distribution's own checks (lintian, AppStream, desktop entries)."""

import atexit
import os
import re
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ET

from harness import Skip, run_tests

_built = {}


def package(args):
    """The .deb and the folder it is unpacked in, made once for every test here."""
    if not _built:
        work = tempfile.mkdtemp(prefix="velmora-deb-")
        atexit.register(shutil.rmtree, work, ignore_errors=True)
        # The manifest of a `sudo cmake --install` from the same build is
        # root's: the package's own install must leave it as it is.
        manifest = os.path.join(args.build, "install_manifest.txt")
        before = state_of(manifest)
        r = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(args.build, "CPackConfig.cmake"),
                            "-B", work], capture_output=True, text=True)
        assert r.returncode == 0, r.stdout + r.stderr
        assert state_of(manifest) == before, "making the package wrote the build folder's install_manifest.txt"
        debs = [f for f in os.listdir(work) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        deb = os.path.join(work, debs[0])
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        _built.update(deb=deb, root=root)
    return _built["deb"], _built["root"]


def state_of(path):
    """A file's bytes and time of change, or None when there is none."""
    try:
        with open(path, "rb") as f:
            return f.read(), os.stat(path).st_mtime_ns
    except FileNotFoundError:
        return None


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True, check=True).stdout.strip()


def names(deb, name):
    return {d.strip().split(" ")[0] for d in field(deb, name).split(",")}


def man(page):
    r = subprocess.run(["man", "-l", page], capture_output=True, text=True,
                       env=dict(os.environ, MANPAGER="cat", MANWIDTH="80", LC_ALL="C.UTF-8"))
    assert r.returncode == 0 and "SYNOPSIS" in r.stdout, page
    return r.stdout


def test_package_holds_both_programs_and_the_hosts_files(args):
    deb, root = package(args)
    assert field(deb, "Package") == "velmora"
    depends = names(deb, "Depends")
    # The X11 plugin comes with libqt6gui6; qt6-qpa-plugins holds others.
    for needed in ("libqt6core6", "libqt6gui6", "libqt6widgets6", "libxcb1",
                   "fonts-dejavu-core", "fonts-liberation2"):
        assert needed in depends, f"{needed} missing from {sorted(depends)}"
    assert "qt6-qpa-plugins" not in depends
    # The large fonts for a few users' messages are only suggested.
    assert names(deb, "Recommends") == {"qt6-wayland"}, field(deb, "Recommends")
    assert {"fonts-noto-cjk", "fonts-noto-color-emoji"} <= names(deb, "Suggests"), field(deb, "Suggests")
    assert "example.org" not in field(deb, "Maintainer")

    for path in ("usr/bin/QZW", "usr/bin/velmora", "usr/libexec/xsecurelock/saver_velmora"):
        assert os.access(os.path.join(root, path), os.X_OK), path
    hack = os.path.join(root, "usr/libexec/xscreensaver/velmora")
    assert os.path.islink(hack) and os.path.realpath(hack) == os.path.realpath(os.path.join(root, "usr/bin/velmora"))
    for path in ("usr/share/doc/velmora/copyright", "usr/share/doc/velmora/changelog.gz",
                 "usr/share/applications/velmora-settings.desktop",
                 "usr/share/applications/screensavers/velmora.desktop",
                 "usr/share/xscreensaver/config/velmora.xml",
                 "usr/share/icons/hicolor/scalable/apps/velmora.svg",
                 "usr/share/icons/hicolor/48x48/apps/velmora.png"):
        assert os.path.isfile(os.path.join(root, path)), path
    with open(os.path.join(root, "usr/share/doc/velmora/copyright")) as f:
        assert "License: Expat" in f.read()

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
        assert r.returncode == 0 and "\nusage: velmora" in r.stdout, (passed, r.stdout, r.stderr)

    # The MATE entry starts velmora -root, and xsecurelock's module finds the installed velmora.
    with open(os.path.join(root, "usr/share/applications/screensavers/velmora.desktop")) as f:
        entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
    assert entry["Exec"] == "velmora -root" and entry["Categories"] == "Screensaver;"
    r = subprocess.run([os.path.join(root, "usr/libexec/xsecurelock/saver_velmora"), "-version"],
                       capture_output=True, text=True)
    assert r.returncode == 0 and r.stdout.startswith("velmora "), r.stdout + r.stderr


def test_manual_pages_list_what_the_programs_take(args):
    _, root = package(args)
    velmora = os.path.join(root, "usr/bin/velmora")
    usage = subprocess.run([velmora, "-help"], capture_output=True, text=True, check=True).stdout
    version = subprocess.run([velmora, "-version"], capture_output=True, text=True, check=True).stdout.split()[1]
    page = man(os.path.join(root, "usr/share/man/man6/velmora.6.gz"))
    # man may hyphenate a long word at the end of a line.
    flat = re.sub(r"\u2010\n\s*", "", page)
    options = set(re.findall(r"(?<![\w-])-[a-z][a-z-]*", usage))
    assert {"-root", "-display", "-install", "-visual", "-version"} <= options, options
    missing = [o for o in sorted(options) if not re.search(rf"(?<![\w-]){o}(?![\w-])", flat)]
    assert not missing, f"velmora(6) lacks {missing}"
    for section in ("FILES", "EXIT STATUS", "ENVIRONMENT"):
        assert f"\n{section}\n" in page, f"velmora(6) lacks {section}"
    assert "mate-screensaver(1)" in flat and f"Velmora {version}" in page
    qzw = man(os.path.join(root, "usr/share/man/man1/QZW.1.gz"))
    for section in ("EXIT STATUS", "ENVIRONMENT", "FILES"):
        assert f"\n{section}\n" in qzw, f"QZW(1) lacks {section}"
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "swayidle"):
        assert name in qzw, f"QZW(1) does not name {name}"


def sanitizer_build(args):
    with open(os.path.join(args.build, "CMakeCache.txt")) as f:
        return "VELMORA_SANITIZE:BOOL=ON" in f.read()


def test_the_distributions_checks_find_nothing(args):
    for tool in ("lintian", "appstreamcli", "desktop-file-validate"):
        if not shutil.which(tool):
            raise Skip(f"{tool} is not installed")
    if sanitizer_build(args):
        # Built without the distribution's hardening, which the sanitizers rule out.
        raise Skip("a sanitizer build is not one the distribution would ship")
    deb, root = package(args)
    r = subprocess.run(["lintian", "--pedantic", "--display-info", "--tag-display-limit", "0", deb],
                       capture_output=True, text=True)
    # Pedantic and experimental notes may stand; errors, warnings and
    # informational tags (an unstripped section among them) may not.
    found = [line for line in r.stdout.splitlines() if line[:2] in ("E:", "W:", "I:")]
    assert r.returncode == 0 and not found, r.stdout + r.stderr

    metainfo = os.listdir(os.path.join(root, "usr/share/metainfo"))
    assert len(metainfo) == 1, metainfo
    path = os.path.join(root, "usr/share/metainfo", metainfo[0])
    # As a packager validates: with the network checks, so that every address
    # the file gives (a screenshot, a home page) must really be there.
    r = subprocess.run(["appstreamcli", "validate", "--pedantic", path], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    with open(path) as f:
        text = f.read()
    # Nothing that stands in for an address the project does not have.
    assert not re.search(r"\.invalid\b|\binvalid\.|example\.(org|com|net)", text), text
    component = ET.parse(path).getroot()
    assert metainfo[0] == component.findtext("id") + ".metainfo.xml"
    assert component.findtext("project_license") == "MIT"
    launchable = component.findtext("launchable")
    assert os.path.isfile(os.path.join(root, "usr/share/applications", launchable)), launchable

    applications = os.path.join(root, "usr/share/applications")
    for entry in ("velmora-settings.desktop", "screensavers/velmora.desktop"):
        r = subprocess.run(["desktop-file-validate", os.path.join(applications, entry)], capture_output=True, text=True)
        # Hints may stand: MATE lists its savers under a category of its own.
        complaints = [line for line in r.stdout.splitlines() if ": hint: " not in line]
        assert r.returncode == 0 and not complaints, r.stdout + r.stderr
    with open(os.path.join(applications, "velmora-settings.desktop")) as f:
        entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
    assert os.path.isfile(os.path.join(root, f"usr/share/icons/hicolor/scalable/apps/{entry['Icon']}.svg"))
    assert not entry["Comment"].startswith("SCRNSAVE"), entry["Comment"]


def test_the_idle_watch_comes_as_a_user_unit_and_an_autostart_entry(args):
    _, root = package(args)

    def keys(path):
        with open(os.path.join(root, path)) as f:
            return dict(line.strip().split("=", 1) for line in f if "=" in line and not line.startswith("#"))

    # Both start the packaged program, not the one of the build's prefix.
    unit = keys("usr/lib/systemd/user/velmora-watch.service")
    assert unit["ExecStart"] == "/usr/bin/velmora -watch", unit
    assert unit["WantedBy"] == unit["PartOf"] == "graphical-session.target", unit
    assert unit["Restart"] == "on-failure", unit
    entry_path = "usr/share/velmora/velmora-watch.desktop"
    entry = keys(entry_path)
    assert entry["Exec"] == "/usr/bin/velmora -watch" and entry["X-systemd-skip"] == "true", entry
    if shutil.which("desktop-file-validate"):
        r = subprocess.run(["desktop-file-validate", os.path.join(root, entry_path)], capture_output=True, text=True)
        assert r.returncode == 0 and not r.stdout.strip(), r.stdout + r.stderr
def test_the_uninstall_takes_back_what_the_install_put_and_no_more(args):
    manifest = os.path.join(args.build, "install_manifest.txt")
    kept_manifest = state_of(manifest)
    work = tempfile.mkdtemp(prefix="velmora-uninstall-")
    try:
        prefix = os.path.join(work, "usr")
        # Before: a host's own saver and another program's theme entry, in
        # folders that velmora's install shares with them.
        neighbours = ["libexec/xsecurelock/saver_blank", "share/applications/screensavers/other.desktop"]
        for n in neighbours:
            os.makedirs(os.path.dirname(os.path.join(prefix, n)), exist_ok=True)
            open(os.path.join(prefix, n), "w").close()
        r = subprocess.run(["cmake", "--install", args.build, "--prefix", prefix], capture_output=True, text=True)
        assert r.returncode == 0, r.stdout + r.stderr
        with open(manifest) as f:
            installed = f.read().split()
        assert len(installed) > 10 and all(p.startswith(prefix + "/") for p in installed), installed
        # After: one of velmora's files is a folder now, and a package has
        # taken over another (a fake dpkg-query says so).
        folder_now = os.path.join(prefix, "share/applications/velmora-settings.desktop")
        os.remove(folder_now)
        os.makedirs(os.path.join(folder_now, "inside"))
        claimed = os.path.join(prefix, "share/man/man6/velmora.6.gz")
        fake = os.path.join(work, "bin")
        os.makedirs(fake)
        with open(os.path.join(fake, "dpkg-query"), "w") as f:
            f.write(f'#!/bin/sh\n[ "$2" = "{claimed}" ] && {{ echo "velmora: $2"; exit 0; }}\nexit 1\n')
        os.chmod(os.path.join(fake, "dpkg-query"), 0o755)
        r = subprocess.run(["cmake", "-P", os.path.join(args.build, "uninstall.cmake")], capture_output=True, text=True,
                           env=dict(os.environ, PATH=fake + os.pathsep + os.environ.get("PATH", "")))
        assert r.returncode == 0, r.stdout + r.stderr

        left = set()
        for root, dirs, files in os.walk(work):
            for name in dirs + files:
                path = os.path.join(root, name)
                if not path.startswith(fake):
                    left.add(os.path.relpath(path, prefix))
        # What stays: the neighbours, the folder, the package's file, and the
        # folders above them; the folders made for velmora and the hosts go.
        for n in neighbours + ["share/applications/velmora-settings.desktop/inside", "share/man/man6/velmora.6.gz"]:
            assert n in left, f"{n} was removed"
        for gone in installed:
            rel = os.path.relpath(gone, prefix)
            if rel not in ("share/applications/velmora-settings.desktop", "share/man/man6/velmora.6.gz"):
                assert rel not in left, f"{rel} stayed"
        for folder in ("share/doc/velmora", "share/velmora", "lib/systemd", "share/xscreensaver", "libexec/xscreensaver"):
            assert folder not in left, f"the empty folder {folder} stayed"
        assert "Kept, a package's now: " + claimed in r.stdout + r.stderr, r.stdout + r.stderr
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if kept_manifest is None:
            os.remove(manifest)
        else:
            with open(manifest, "wb") as f:
                f.write(kept_manifest[0])


if __name__ == "__main__":
    run_tests([test_package_holds_both_programs_and_the_hosts_files, test_manual_pages_list_what_the_programs_take,
               test_the_distributions_checks_find_nothing,
               test_the_idle_watch_comes_as_a_user_unit_and_an_autostart_entry,
               test_the_uninstall_takes_back_what_the_install_put_and_no_more])
