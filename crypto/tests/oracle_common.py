#!/usr/bin/env python3
"""The frame shared by the comparison scripts of the crypto library
(oracle_*.py): running ciphratool and the outside programs, the report of
one section, running work in parallel and the one command line
(run_main: --tool, --oracle where needed, section or group names; exit 0
when every section matched, 1 on a mismatch, 2 when an outside program
failed). Not a script of its own.
"""
import argparse
import concurrent.futures
import os
import subprocess
import tempfile

TOOL = None
JOBS = max(2, (os.cpu_count() or 2))


class OracleError(Exception):
    pass


def run_bin(args, data=None):
    """Runs a command with bytes on stdin; returns its stdout as bytes."""
    p = subprocess.run(args, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    if p.returncode != 0:
        raise OracleError("%s: exit %d: %s" % (" ".join(args[:6]), p.returncode, p.stderr.decode(errors="replace")))
    return p.stdout


def run(args, data=None):
    """Runs a command with bytes on stdin; returns its stdout as text (stripped)."""
    return run_bin(args, data).decode().strip()

# Leak checking at exit doubles the start-up cost of a sanitizer build and
# has nothing to find in a one-shot command; memory errors are still caught.
TOOL_ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", ""))


def tool(*args, stdin=None):
    p = subprocess.run([TOOL] + list(args), input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=120, env=TOOL_ENV)
    if p.returncode != 0:
        raise OracleError("ciphratool %s: exit %d: %s" % (" ".join(args[:3]), p.returncode,
                                                          p.stderr.decode(errors="replace")))
    return p.stdout.decode().strip()


def parallel(jobs):
    """Runs (label, function) pairs in parallel; returns [(label, result)]."""
    with concurrent.futures.ThreadPoolExecutor(JOBS) as ex:
        futs = [(label, ex.submit(fn)) for label, fn in jobs]
        return [(label, f.result()) for label, f in futs]


class Report:
    def __init__(self, name):
        self.name, self.cases, self.bad = name, 0, []

    def check(self, label, got, want, data=None):
        """Compares one result; on a mismatch, data (the input) is kept in a file to reproduce it."""
        self.cases += 1
        if got != want:
            if data is not None:
                fd, path = tempfile.mkstemp(prefix="ciphra_mismatch_", suffix=".hex")
                with os.fdopen(fd, "w") as f:
                    f.write(data.hex())
                label += " (input in %s)" % path
            self.bad.append("%s\n    ours:   %s\n    oracle: %s" % (label, got, want))

    def done(self):
        status = "ok" if not self.bad else "%d MISMATCHES" % len(self.bad)
        print("%s: %d comparisons, %s" % (self.name, self.cases, status))
        for b in self.bad[:20]:
            print("  " + b)
        return not self.bad


def random_split(rng, n):
    sizes, total = [], 0
    while total < n or not sizes:
        s = rng.choice([0, 1, 2, 3, 7, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 200])
        sizes.append(s)
        total += s
    if total == 0 or all(s == 0 for s in sizes):
        sizes.append(1)
    return ",".join(str(s) for s in sizes)


def run_main(doc, sections, groups=None, with_oracle=False, on_args=None):
    """The command line of every comparison script: --tool (and --oracle when
    with_oracle), then section or group names (default: every section).
    on_args(args) runs after parsing. Exit code 0 when every section matched,
    1 on a mismatch, 2 when an outside program failed."""
    global TOOL
    groups = groups or {}
    ap = argparse.ArgumentParser(description=doc.splitlines()[0])
    ap.add_argument("--tool", required=True, help="path of ciphratool")
    if with_oracle:
        ap.add_argument("--oracle", required=True, help="path of oracle_lib")
    ap.add_argument("sections", nargs="*", help="sections (default: all)")
    a = ap.parse_args()
    TOOL = a.tool
    if on_args:
        on_args(a)
    names = []
    for name in a.sections or list(sections):
        if name not in sections and name not in groups:
            ap.error("unknown section '%s'; known: %s" % (name, " ".join(list(groups) + list(sections))))
        names += groups.get(name, [name])
    ok = True
    try:
        for name in names:
            ok = sections[name]() and ok
    except (OracleError, OSError, subprocess.TimeoutExpired) as e:
        print("oracle failure: %s" % e)
        return 2
    return 0 if ok else 1
