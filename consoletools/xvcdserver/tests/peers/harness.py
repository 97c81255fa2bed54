"""Runs bin/ZelvoXVCDServer as a process against the simulated probe
library: the configuration and the library's trace in a fresh temporary
folder, standard output collected, standard input empty. A server that
started is ended by SIGKILL (it has no way to end of its own); its standard
error must then hold no sanitizer report. Every wait is bounded.

    with Server(config(), port=free_port()) as s:
        s.wait_for("Waiting for XVC connection...")
        c = XvcClient(s.port)
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tests", "support", "peers"))
from peerlib import SANITIZER_MARKS, SLOW, Failure, free_port, OutputPump, check, read_trace, run  # noqa: E402,F401

BIN_DIR = os.environ.get("ZELVO_BIN_DIR", os.path.join(HERE, "..", "..", "..", "..", "build", "bin"))
PROGRAM = os.path.join(BIN_DIR, "ZelvoXVCDServer")
IDCODE = 0x4BA00477
SCRATCH_IR = 2


def config(probe=None, library=None, target=None):
    """One probe (S/N 123456 unless given) with a target whose chain is one
    TAP: IDCODE 0x4BA00477, IR 4 bits, a 32-bit scratch register behind
    instruction 2."""
    t = {"core": "virtual", "jtag_chain": [
        {"name": "DAP", "irlen": 4, "idcode": hex(IDCODE), "scratch_ir": SCRATCH_IR, "scratch_bits": 32}]}
    t.update(target or {})
    p = {"serial": 123456}
    p.update(probe or {})
    c = {"probes": [p], "targets": {"board": t}}
    if library:
        c["library"] = library
    return c


class Folder:
    def __init__(self, cfg, files=None):
        self.dir = tempfile.mkdtemp(prefix="xvcd-peer-")
        for name, data in (files or {}).items():
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
        self.config = os.path.join(self.dir, "config.json")
        with open(self.config, "w") as f:
            json.dump(cfg, f)
        self.trace_path = os.path.join(self.dir, "trace.jsonl")
        self.env = dict(os.environ, SIMPROBE_CONFIG=self.config, SIMPROBE_TRACE=self.trace_path)

    def trace(self):
        return read_trace(self.trace_path)

    def calls(self, fn):
        """The argument lists of the trace's calls of fn (with its prefix)."""
        return [r.get("args", []) for r in self.trace() if r.get("fn") == fn]

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def run_once(cfg, args, files=None, timeout=30.0):
    """A run that must end by itself (a failed start): (exit code, output, folder)."""
    f = Folder(cfg, files)
    p = subprocess.run([PROGRAM] + list(args), cwd=f.dir, env=f.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout * SLOW)
    err = p.stderr.decode("latin-1")
    check(not any(m in err for m in SANITIZER_MARKS), "sanitizer report:\n" + err)
    return p.returncode, p.stdout.decode("latin-1"), f


class Server:
    def __init__(self, cfg=None, args=None, port=None, files=None):
        self.folder = Folder(cfg if cfg is not None else config(), files)
        self.port = port if port is not None else free_port()
        self.argv = [PROGRAM] + (list(args) if args is not None else ["-Port", str(self.port)])
        self.proc = subprocess.Popen(self.argv, cwd=self.folder.dir, env=self.folder.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = OutputPump(self.proc.stdout)
        self.err = OutputPump(self.proc.stderr)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        self.folder.remove()

    def output(self):
        return self.out.text()

    def wait_for(self, text, count=1, timeout=10.0):
        ok = self.out.wait_until(lambda: self.output().count(text) >= count or self.proc.poll() is not None,
                                 timeout * SLOW)
        check(ok and self.output().count(text) >= count,
              "no %d x %r within %.1f s; output:\n%s\nerrors:\n%s" % (count, text, timeout * SLOW, self.output(),
                                                                       self.err.text()))

    def ready(self):
        self.wait_for("Waiting for XVC connection...")

    def trace(self):
        return self.folder.trace()

    def calls(self, fn):
        return self.folder.calls(fn)

    def stop(self):
        """Ends the server; it must still have been running, without a sanitizer report."""
        if getattr(self, "stopped", False):
            return
        self.stopped = True
        running = self.proc.poll() is None
        if running:
            self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(10)
        self.out.join(5)
        self.err.join(5)
        err = self.err.text()
        check(not any(m in err for m in SANITIZER_MARKS), "sanitizer report:\n" + err)
        check(running, "the server ended by itself (%s); output:\n%s" % (self.proc.returncode, self.output()))
