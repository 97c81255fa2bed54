"""The harness of the console SWO viewer's tests: starts bin/ZelvoSWOViewerCL
in a fresh temporary folder with the simulated probe's configuration and
trace, standard input a pipe the test holds and standard output captured.
Every wait has a time-out; every viewer it starts is ended (its input
closed, then SIGKILL after a bound).

    with Viewer(config(feed=["01 48 01 69"]), ["-device", "SIM-CM4F"]) as v:
        v.wait_for("Showing data from stimulus port(s): ")
        v.key("0")
        ...
        v.quit()          # "x", exit 0, no sanitizer report

A test script names its cases as functions case_<name>; run(globals())
runs the one named on the command line.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tests", "support", "peers"))
from peerlib import SANITIZER_MARKS, SLOW, Failure, check, read_trace, run, wait_trace  # noqa: E402,F401

BIN_DIR = os.environ.get("ZELVO_BIN_DIR", os.path.join(HERE, "..", "..", "..", "..", "build", "bin"))
PROGRAM = os.path.join(BIN_DIR, "ZelvoSWOViewerCL")
TARGET_DIR = os.path.join(BIN_DIR, "simprobe-target")

HEADER_END = "\n-----------------------------------------------\n"


def check_equal(got, want, what):
    if got != want:
        raise Failure("%s: got %r, want %r" % (what, got, want))


def config(core="virtual", feed=None, flash_image=None, probe=None, library=None):
    """One probe (S/N 123456, SWO base 50 MHz) and target "board" of the
    default device SIM-CM4F at 64 MHz; the core stated, as every test here
    depends on it."""
    target = {"core": core, "cpu_hz": 64000000}
    if feed is not None:
        target["swo_feed"] = feed
    if flash_image is not None:
        target["flash_image"] = os.path.join(TARGET_DIR, flash_image)
    p = {"serial": 123456, "nickname": "Lab", "swo_base_freq": 50000000}
    p.update(probe or {})
    cfg = {"probes": [p], "targets": {"board": target}}
    if library:
        cfg["library"] = library
    return cfg


def printed(chunk):
    """What the viewer shows of one delivered chunk: up to its first zero
    byte, without the CRs that start a CR LF pair, start the chunk or
    follow another CR."""
    chunk = chunk.split(b"\0")[0]
    out = bytearray()
    for i, c in enumerate(chunk):
        if c == 13 and (i == 0 or chunk[i - 1] == 13 or chunk[i + 1:i + 2] == b"\n"):
            continue
        out.append(c)
    return bytes(out)


class Viewer:
    def __init__(self, cfg, args=(), trace=True):
        self.dir = tempfile.mkdtemp(prefix="swoviewcl-")
        with open(os.path.join(self.dir, "config.json"), "w") as f:
            json.dump(cfg, f)
        self.trace_path = os.path.join(self.dir, "trace.jsonl")
        env = dict(os.environ, SIMPROBE_CONFIG=os.path.join(self.dir, "config.json"))
        env["XDG_CONFIG_HOME"] = self.dir  # nothing of the user's
        if trace:
            env["SIMPROBE_TRACE"] = self.trace_path
        else:
            env.pop("SIMPROBE_TRACE", None)
        self._out = bytearray()
        self._cond = threading.Condition()
        self.proc = subprocess.Popen([PROGRAM] + list(args), cwd=self.dir, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self._reader = threading.Thread(target=self._pump, daemon=True)
        self._reader.start()
        self.returncode = None

    def _pump(self):
        while True:
            b = self.proc.stdout.read1(65536)
            if not b:
                break
            with self._cond:
                self._out.extend(b)
                self._cond.notify_all()
        with self._cond:
            self._cond.notify_all()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    # -- output ---------------------------------------------------------
    def output(self):
        """Standard output so far, as bytes."""
        with self._cond:
            return bytes(self._out)

    def text(self):
        return self.output().decode("latin-1")

    def wait_for(self, text, count=1, timeout=10.0):
        """Waits until standard output holds text count times."""
        want = text.encode("latin-1") if isinstance(text, str) else text
        deadline = time.monotonic() + timeout * SLOW
        with self._cond:
            while self._out.count(want) < count:
                left = deadline - time.monotonic()
                if left <= 0 or (self.proc.poll() is not None and not self._reader.is_alive()):
                    raise Failure("no %d x %r on standard output within %.1f s; output:\n%s" %
                                  (count, want, timeout * SLOW, self._out.decode("latin-1")))
                self._cond.wait(min(left, 0.1))

    def body(self, header_count=1):
        """What came after the header_count-th port list, up to the next one
        or the end."""
        out = self.output()
        if b"\nShutting down..." in out and out.endswith(b"\n"):
            out = out[:-1]  # the line feed that ends the program's last line
        parts = out.split(HEADER_END.encode())
        check(len(parts) > header_count, "no port list %d in %r" % (header_count, out))
        body = parts[header_count].split(b"\nShowing data from stimulus port(s): ")[0]
        return body.replace(b"\nShutting down...", b"", 1)  # target text may still follow it

    # -- input ----------------------------------------------------------
    def key(self, text):
        self.proc.stdin.write(text.encode())
        self.proc.stdin.flush()

    def close_input(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass

    # -- the end --------------------------------------------------------
    def wait_exit(self, timeout=15.0):
        try:
            self.returncode = self.proc.wait(timeout * SLOW)
        except subprocess.TimeoutExpired:
            raise Failure("the viewer did not end within %.1f s; output:\n%s" % (timeout * SLOW, self.text()))
        self._reader.join(5)
        for mark in SANITIZER_MARKS:
            check(mark not in self.text(), "sanitizer report:\n" + self.text())
        return self.returncode

    def quit(self, key="x"):
        """Ends the viewer with a key; it must say so and end with 0."""
        self.key(key)
        check_equal(self.wait_exit(), 0, "exit status")
        check("\nShutting down..." in self.text(), "no shutdown in %r" % self.text()[-200:])

    def stop(self):
        if self.proc.poll() is None:
            self.close_input()
            try:
                self.proc.wait(5 * SLOW)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.close_input()

    # -- the simulated probe's trace ------------------------------------
    def trace(self):
        return read_trace(self.trace_path)

    def calls(self, base=None):
        """Call records, all or of one function by its name without prefix."""
        return [r for r in self.trace() if "fn" in r and (base is None or r["fn"].split("_", 1)[1] == base)]

    def names(self):
        """The names of all calls without prefix, in order."""
        return [r["fn"].split("_", 1)[1] for r in self.calls()]

    def wait_trace(self, pred, timeout=10.0, what="a trace record"):
        return wait_trace(self.trace_path, pred, timeout, what, lambda: "; output:\n" + self.text())

    def delivered(self):
        """(port, bytes) of every read of a stimulus port that delivered bytes, in order."""
        return [(r["args"][0], bytes.fromhex(r.get("rd", ""))) for r in self.calls("SWO_ReadStimulus")
                if r.get("result", 0) > 0]

