"""The README's set-up of XScreenSaver, run as it stands, for a new user
without ~/.xscreensaver and for one who has it: Velmora joins the list of
savers, every other saver stays, and the daemon runs it."""

import os
import re
import subprocess

from harness import Session, Skip, run_tests, stop, wait_exit, wait_until

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SYSTEM = "/etc/X11/app-defaults/XScreenSaver"


def readme_lines():
    """The commands of the README's XScreenSaver item, as a shell script."""
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    item = text[text.index("- **XScreenSaver**"):]
    start = item.index("```") + 3
    block = item[start:item.index("```", start)]
    return "\n".join(line[2:] if line.startswith("  ") else line for line in block.strip("\n").splitlines()) + "\n"


def programs(text, key="programs:"):
    """The entries of a programs list, in their order."""
    lines = text.splitlines()
    first = next(i for i, line in enumerate(lines) if line.startswith(key))
    entries, i = [], first
    while True:
        line = lines[i]
        body = line[len(key):] if i == first else line
        entry = re.sub(r"\\n\\$|\\$", "", body).strip()
        if entry:
            entries.append(entry)
        if not line.endswith("\\"):
            return entries
        i += 1


def run_readme(home):
    r = subprocess.run(["sh", "-e", "-c", readme_lines()], env={"HOME": home, "PATH": os.environ["PATH"]},
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    with open(os.path.join(home, ".xscreensaver")) as f:
        return f.read()


def test_the_readme_adds_velmora_and_keeps_every_other_saver(args):
    if not os.path.exists(SYSTEM):
        raise Skip("XScreenSaver is not installed")
    with open(SYSTEM) as f:
        system = programs(f.read(), "*programs:")
    assert len(system) > 20, system
    s = Session(args)
    try:
        # A new user: no file yet.
        made = run_readme(s.home)
        assert programs(made) == ["velmora -root"] + system
        assert run_readme(s.home) == made, "a second run changed the file"

        # A user whose file XScreenSaver wrote: the other settings stay too.
        mine = "timeout:\t\t0:05:00\nprograms:\t\t\t\t\\\n\t\t\t\tmaze -root\t\t\\n\\\n- GL:\t\t\tgears -root\t\\n\\\n\n\nlock:\t\tFalse\n"
        with open(os.path.join(s.home, ".xscreensaver"), "w") as f:
            f.write(mine)
        changed = run_readme(s.home)
        assert programs(changed) == ["velmora -root", "maze -root", "- GL:\t\t\tgears -root"]
        assert changed.replace("  velmora -root \\n\\\n", "") == mine

        # The daemon runs it as the first in the list, in its own window.
        os.remove(os.path.join(s.home, ".xscreensaver"))
        run_readme(s.home)
        env = dict(s.env, PATH=os.path.dirname(args.qzw) + os.pathsep + s.env["PATH"])
        # The daemon runs no saver as root; in a user namespace of its own,
        # root is nobody to it.
        argv = ["xscreensaver", "-no-splash"]
        if os.geteuid() == 0:
            if subprocess.run(["unshare", "--user", "true"], capture_output=True).returncode != 0:
                raise Skip("XScreenSaver runs no saver as root, and this machine has no user namespaces")
            argv = ["unshare", "--user"] + argv
        daemon = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        s.procs.append(daemon)
        assert wait_until(lambda: subprocess.run(["xscreensaver-command", "-select", "1"], env=env,
                                                 capture_output=True).returncode == 0), "the daemon did not answer"

        def start_line_shown():
            img = s.screenshot()
            return img.count(lambda r, g, b: r > 150 and g < 80 and b < 80, (0, img.height - 40, 400, img.height)) > 50

        assert wait_until(start_line_shown, timeout=20), "no saver on the screen: " + (stop(daemon) or daemon.stderr.read().decode(errors="replace")[-3000:])
        subprocess.run(["xscreensaver-command", "-exit"], env=env, capture_output=True)
        if wait_exit(daemon, 5) is None:
            stop(daemon)
        err = daemon.stderr.read().decode(errors="replace")
        assert "velmora:" not in err, err[-2000:]   # no line of velmora's own
    finally:
        s.close()


if __name__ == "__main__":
    run_tests([test_the_readme_adds_velmora_and_keeps_every_other_saver])
