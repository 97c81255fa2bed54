"""The harness of the remote server's peer tests: starts
bin/ZelvoRemoteServerCL in a fresh temporary folder (its log lands there)
with the simulated probe's configuration and trace, standard input a pipe
and standard output captured, and ends every server it starts ("q", then
SIGKILL after a bound). Every wait has a time-out; clients connect to
127.0.0.1 only.

    with Server() as s:
        s.wait_for("Waiting for client connections... ")
        c = s.client(); c.connect()
        ...
        s.quit()          # "q", exit 0, no sanitizer report

A test script names its cases as functions case_<name>; run(globals())
runs the one named on the command line.
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time

from lanclient import LanClient

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support", "peers"))
from peerlib import SANITIZER_MARKS, SLOW, UNDER_TSAN, Failure, free_port, check, read_trace, run, wait_trace  # noqa: E402,F401

HERE = os.path.dirname(os.path.abspath(__file__))
BIN_DIR = os.environ.get("ZELVO_BIN_DIR", os.path.join(HERE, "..", "..", "..", "build", "bin"))
PROGRAM = os.path.join(BIN_DIR, "ZelvoRemoteServerCL")

RAM = 0x20000000
RAM_SIZE = 0x100000



def config(**probe):
    """The simulated probe's configuration: one probe (S/N 123456) with a
    device of 1 MiB RAM, so that clients can use separate areas; probe keys
    as given."""
    p = {"serial": 123456, "firmware": "Zelvo SIM V11 compiled Mar 21 2024 14:05:33"}
    p.update(probe)
    return {"probes": [p], "devices": [{"name": "RAM1M", "ram": [hex(RAM), hex(RAM_SIZE)]}]}


class Server:
    def __init__(self, cfg=None, args=None, trace=True, port=None, stdin="pipe", library_config=None):
        self.dir = tempfile.mkdtemp(prefix="rsrv-peer-")
        self.port = port if port is not None else free_port()
        cfg = dict(cfg if cfg is not None else config())
        if library_config:
            cfg["library"] = library_config
        with open(os.path.join(self.dir, "config.json"), "w") as f:
            json.dump(cfg, f)
        self.trace_path = os.path.join(self.dir, "trace.jsonl")
        env = dict(os.environ, SIMPROBE_CONFIG=os.path.join(self.dir, "config.json"))
        if trace:
            env["SIMPROBE_TRACE"] = self.trace_path
        else:
            env.pop("SIMPROBE_TRACE", None)
        self.argv = [PROGRAM, "-Port", str(self.port)] + list(args or [])
        self._out = bytearray()
        self._err = bytearray()
        self._cond = threading.Condition()
        stdin_arg = subprocess.PIPE
        self._devnull = None
        self.pty = None  # (master, slave) descriptors with stdin="pty"
        self.pty_mode = None  # the terminal's attributes before the program started
        if stdin == "devnull":
            self._devnull = open(os.devnull, "rb")
            stdin_arg = self._devnull
        elif stdin == "pty":
            self.pty = os.openpty()
            self.pty_mode = termios.tcgetattr(self.pty[1])
            stdin_arg = self.pty[1]
        self.proc = subprocess.Popen(self.argv, cwd=self.dir, env=env, stdin=stdin_arg, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self._readers = [threading.Thread(target=self._pump, args=(self.proc.stdout, self._out), daemon=True),
                         threading.Thread(target=self._pump, args=(self.proc.stderr, self._err), daemon=True)]
        for t in self._readers:
            t.start()
        self.returncode = None

    def _pump(self, stream, buf):
        while True:
            b = stream.read1(65536)
            if not b:
                break
            with self._cond:
                buf.extend(b)
                self._cond.notify_all()
        with self._cond:
            self._cond.notify_all()

    # -- output ---------------------------------------------------------
    def output(self):
        with self._cond:
            return self._out.decode("latin-1")

    def errors(self):
        with self._cond:
            return self._err.decode("latin-1")

    def wait_for(self, text, count=1, timeout=10.0):
        """Waits until standard output holds text count times; the time it took."""
        start = time.monotonic()
        deadline = start + timeout * SLOW
        with self._cond:
            while self._out.decode("latin-1").count(text) < count:
                left = deadline - time.monotonic()
                if left <= 0 or (self.proc.poll() is not None and not any(t.is_alive() for t in self._readers)):
                    raise Failure("no %d x %r on standard output within %.1f s; output:\n%s\nerrors:\n%s" %
                                  (count, text, timeout * SLOW, self._out.decode("latin-1"),
                                   self._err.decode("latin-1")))
                self._cond.wait(min(left, 0.1))
        return time.monotonic() - start

    def ready(self, count=None, timeout=10.0):
        """Waits for the listener of the count-th cycle (of the cycle after
        the last one waited for, when not given)."""
        self.cycles = count if count is not None else getattr(self, "cycles", 0) + 1
        return self.wait_for("Waiting for client connections... ", self.cycles, timeout)

    # -- input ----------------------------------------------------------
    def key(self, text):
        if self.pty is not None:
            os.write(self.pty[0], text.encode())
            return
        self.proc.stdin.write(text.encode())
        self.proc.stdin.flush()

    # -- clients --------------------------------------------------------
    def client(self, timeout=10.0):
        return LanClient(self.port, timeout=timeout * SLOW).open()

    def session(self, timeout=10.0):
        """A connected client whose greeting opened a session."""
        c = self.client(timeout)
        g = c.connect()
        check(g["code"] == 0, "greeting code %r" % g)
        return c

    # -- the simulated probe's trace ------------------------------------
    def trace(self):
        return read_trace(self.trace_path)

    def calls(self, name=None):
        """Call records of the trace, all or of one function (VEZOREVI_ or ZELVO_ name)."""
        return [r for r in self.trace() if "fn" in r and (name is None or r["fn"] == name)]

    def wait_trace(self, pred, timeout=10.0, what="a trace record"):
        return wait_trace(self.trace_path, pred, timeout, what)

    def log(self):
        try:
            with open(os.path.join(self.dir, "ZelvoRemoteServer.log"), "rb") as f:
                return f.read().decode("latin-1")
        except FileNotFoundError:
            return None

    # -- the end --------------------------------------------------------
    def wait_exit(self, timeout=5.0):
        try:
            self.returncode = self.proc.wait(timeout * SLOW)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failure("the server did not end within %.1f s; output:\n%s" % (timeout * SLOW, self.output()))
        for t in self._readers:
            t.join(5)
        return self.returncode

    def check_clean(self, expected=0):
        err = self.errors()
        for mark in SANITIZER_MARKS:
            check(mark not in err, "sanitizer report:\n" + err)
        check(self.returncode == expected, "exit code %r, expected %r; errors:\n%s" % (self.returncode, expected, err))

    def quit(self, timeout=5.0):
        """"q", then the exit within the time: 0 and no sanitizer report."""
        self.key("q")
        self.wait_exit(timeout)
        self.check_clean(0)
        return self.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait(10)

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = os.sysconf("SC_CLK_TCK")
        return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr, self._devnull):
            if stream is not None:
                stream.close()
        if self.pty is not None:
            for fd in self.pty:
                os.close(fd)
            self.pty = None
        shutil.rmtree(self.dir, ignore_errors=True)
        return False


def thread_of(records, fn):
    return [r["thread"] for r in records if r.get("fn") == fn]
