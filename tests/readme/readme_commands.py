"""Runs every command block of the README that is marked as runnable and
checks that it exits as the README says.

A runnable block is an indented code block whose first line is
"# runs as written" (exit status 0) or "# runs as written, exits with N".
Each block runs in bash (-e, -o pipefail) in a fresh temporary folder that
holds what the block names: build/bin is the tree under test (a link, and
the block must not change it), every other build/ path is the folder's
own, and the source folders it names are copies. HOME and the
configuration folder lie inside the temporary folder; no variable of the
simulated probe library is set, so the blocks run with its defaults. The
ports of the servers come from GDB_PORT and RSRV_PORT, set to free ports.

    python3 readme_commands.py <README.md> <source folder> <build folder>
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "peers"))
from peerlib import free_port  # noqa: E402  (ports nobody else is handed)

MARK = re.compile(r"^# runs as written(?:, exits with (\d+))?$")
TIMEOUT_S = 180


def blocks(text):
    """The runnable blocks: (line number, expected status, script)."""
    lines = text.split("\n")
    found = []
    i = 0
    while i < len(lines):
        if lines[i].startswith("    ") and (i == 0 or not lines[i - 1].strip()):
            start = i
            body = []
            while i < len(lines) and (lines[i].startswith("    ") or
                                      (not lines[i].strip() and i + 1 < len(lines) and lines[i + 1].startswith("    "))):
                body.append(lines[i][4:])
                i += 1
            m = MARK.match(body[0].strip())
            if m:
                found.append((start + 1, int(m.group(1) or 0), "\n".join(body) + "\n"))
            continue
        i += 1
    return found


def prepare(work, script, source, build):
    """The folder the block runs in: build/bin linked, the named source folders copied."""
    os.makedirs(os.path.join(work, "build"))
    os.symlink(os.path.join(build, "bin"), os.path.join(work, "build", "bin"))
    for top in sorted(set(re.findall(r"(?<![\w./$-])([a-z][\w-]*)/", script))):
        if top != "build" and os.path.isdir(os.path.join(source, top)):
            shutil.copytree(os.path.join(source, top), os.path.join(work, top), symlinks=True,
                            ignore=shutil.ignore_patterns("__pycache__"))


def listing(folder):
    out = []
    for root, dirs, files in os.walk(folder):
        for f in files:
            p = os.path.join(root, f)
            st = os.lstat(p)
            out.append((os.path.relpath(p, folder), st.st_size, st.st_mtime_ns))
    return sorted(out)


def run(name, line, status, script, source, build):
    work = tempfile.mkdtemp(prefix="readme-")
    try:
        prepare(work, script, source, build)
        home = os.path.join(work, "home")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items() if not k.startswith("SIMPROBE_") and k != "KOVREN_REGISTRY_DIR"}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), GDB_PORT=str(free_port()),
                   RSRV_PORT=str(free_port()))
        before = listing(os.path.join(build, "bin"))
        p = subprocess.Popen(["bash", "-e", "-o", "pipefail", "-c", script], cwd=work, env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True)
        try:
            out, _ = p.communicate(timeout=TIMEOUT_S)
            got = p.returncode
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            out, _ = p.communicate()
            got = "killed after %d s" % TIMEOUT_S
        finally:
            try:  # what the block left running (a server whose client failed)
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        out = out.decode("utf-8", "replace")
        changed = listing(os.path.join(build, "bin")) != before
        ok = got == status and not changed
        print("%s %s line %d: exit %s (expected %d)%s" %
              ("ok  " if ok else "FAIL", name, line, got, status, ", it changed build/bin" if changed else ""))
        if not ok:
            print("---- the block\n" + script + "---- its output\n" + out)
        return ok
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().split("\n\n")[-1].strip())
        return 2
    readme, source, build = argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3])
    with open(readme, encoding="utf-8") as f:
        found = blocks(f.read())
    if not found:
        print("FAIL: no block of %s is marked \"# runs as written\"" % readme)
        return 1
    name = os.path.basename(readme)
    results = [run(name, line, status, script, source, build) for line, status, script in found]
    print("%d of %d blocks ran as written" % (sum(results), len(results)))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
