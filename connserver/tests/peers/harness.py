"""The harness of the connection server's peer tests. Each case runs in a
private network namespace (the CTest entry starts it through
tests/support/netns_run.sh), so the fixed port 19700 is the case's own.

    with Master(config()) as m:
        m.wait_for("Waiting for incoming connections and commands...")
        c = m.client()              # a connected client.Client
        ...

Master starts bin/ZelvoConnServer in a fresh temporary folder with the
simulated probe's configuration and trace, standard output captured, and
the children's output appended to child.txt there. This process is made
the subreaper of everything it starts, so children that outlive their
master are reaped (and their exit codes read) here. Every wait is bounded;
at the end every process is killed and no sanitizer report may have been
written.

A test script names its cases as functions case_<name>; run(globals())
(tests/support/peers/peerlib.py) runs the one named on the command line;
skip() ends a case that cannot run here with CTest's skip code 77.
"""
import ctypes
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import client as wire

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support", "peers"))
from peerlib import SANITIZER_MARKS, SLOW, Failure, OutputPump, check, read_trace, run  # noqa: E402,F401

HERE = os.path.dirname(os.path.abspath(__file__))
BIN_DIR = os.environ.get("ZELVO_BIN_DIR", os.path.join(HERE, "..", "..", "..", "build", "bin"))
PROGRAM = os.path.join(BIN_DIR, "ZelvoConnServer")


def skip(reason):
    """Ends the case as one that cannot run here (CTest's skip code)."""
    print("skipped: " + reason)
    sys.exit(77)


def config(library=None, **probe):
    """One USB probe (S/N 123456) and one IP probe "lab" (S/N 777) on the
    built-in device; library keys and keys of the USB probe as given."""
    p = {"serial": 123456}
    p.update(probe)
    cfg = {"probes": [p, {"serial": 777, "connection": "ip", "ip": "10.0.0.7", "hosts": ["lab"]}]}
    if library:
        cfg["library"] = library
    return cfg


def become_subreaper():
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def reap():
    """Reaps every ended process of ours; their exit statuses by pid."""
    out = {}
    while True:
        try:
            pid, status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return out
        if pid == 0:
            return out
        out[pid] = status


def _stat(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None


def process_state(pid):
    """'S', 'Z' ... of /proc/<pid>/stat, or None when there is no such process."""
    st = _stat(pid)
    return st[0] if st else None


def parent_of(pid):
    st = _stat(pid)
    return int(st[1]) if st else None


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return [a.decode("latin-1") for a in f.read().split(b"\0")[:-1]]
    except OSError:
        return None


def children_of_program(master=None):
    """{pid: argv} of every live child server of this test: started by its
    master (master.proc.pid), or left to this process when the master ended."""
    parents = {os.getpid()} | ({master.proc.pid} if master is not None else set())
    out = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        pid = int(name)
        argv = cmdline(pid)
        if argv and os.path.basename(argv[0]) == "ZelvoConnServer" and "-IsChildServer" in argv \
                and process_state(pid) not in (None, "Z") and parent_of(pid) in parents:
            out[pid] = argv
    return out


def run_workers(work, count):
    """Runs work(0) .. work(count - 1) on threads of their own and waits
    (bounded); fails when one hangs or raised (all their errors told)."""
    import threading
    errors = []

    def guarded(k):
        try:
            work(k)
        except Exception as e:  # reported here, by the caller's thread
            errors.append("worker %d: %r" % (k, e))

    threads = [threading.Thread(target=guarded, args=(k,)) for k in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(30 * SLOW)
    check(not any(t.is_alive() for t in threads), "a worker hangs")
    check(not errors, "\n".join(errors))


class Master:
    def __init__(self, cfg=None, args=(), program=None, trace=True, env=None):
        become_subreaper()
        self.dir = tempfile.mkdtemp(prefix="connsrv-peer-")
        with open(os.path.join(self.dir, "config.json"), "w") as f:
            json.dump(cfg if cfg is not None else config(), f)
        self.trace_path = os.path.join(self.dir, "trace.jsonl")
        self.child_output = os.path.join(self.dir, "child.txt")
        e = dict(os.environ, SIMPROBE_CONFIG=os.path.join(self.dir, "config.json"),
                 ZELVO_CONNSRV_CHILD_OUTPUT=self.child_output)
        if trace:
            e["SIMPROBE_TRACE"] = self.trace_path
        else:
            e.pop("SIMPROBE_TRACE", None)
        e.update(env or {})
        self.env = e
        self.argv = [program or PROGRAM] + list(args)
        self.proc = subprocess.Popen(self.argv, cwd=self.dir, env=e, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self._pump = OutputPump(self.proc.stdout)
        self.clients = []

    # -- output ---------------------------------------------------------
    def output(self):
        return self._pump.text()

    def child_text(self):
        try:
            with open(self.child_output, encoding="latin-1") as f:
                return f.read()
        except OSError:
            return ""

    def wait_for(self, text, count=1, timeout=10.0, where=None):
        """Waits until the output (or where(): another text) holds text count times."""
        source = where or self.output
        if not self._pump.wait_until(lambda: source().count(text) >= count, timeout * SLOW):
            raise Failure("no %d x %r within %.1f s; output:\n%s\nchildren:\n%s" %
                          (count, text, timeout * SLOW, self.output(), self.child_text()))
        return source()

    def ready(self):
        return self.wait_for("Waiting for incoming connections and commands...")

    def exit_code(self, timeout=10.0):
        try:
            return self.proc.wait(timeout * SLOW)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end; output:\n%s" % self.output())

    # -- clients --------------------------------------------------------
    def client(self, port=19700, string=None, raw=False, **kw):
        """A client of the master (or of a child's port), connected with both
        strings exchanged (string: ours instead of the default), or with raw
        only the socket open. The port is tried until it listens: the master
        says it waits before its listener is up."""
        deadline = time.monotonic() + 10 * SLOW
        while True:
            c = wire.Client(port, timeout=15 * SLOW, **kw)
            try:
                c.open_socket()
                break
            except ConnectionRefusedError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)
        self.clients.append(c)
        if not raw:
            c.server = wire.parse_feature_string(c.read_cstring())
            c.send(string if string is not None else wire.feature_string(c.pairs))
        return c

    def child_client(self, ident=("USB", "123456"), **kw):
        """Asks the master for the child of the probe and connects to it: (client, port)."""
        m = self.client()
        status, port = m.request_child(*ident)
        check(status >= 0 and port != 0, "child for %r: status %d, port %d\n%s" %
              (ident, status, port, self.output()))
        return self.client(port, **kw), port

    # -- trace ----------------------------------------------------------
    def trace(self, pid=None):
        """The simulated library's trace records so far, of one process when pid is given."""
        return [r for r in read_trace(self.trace_path) if pid is None or r.get("pid") == pid]

    # -- end ------------------------------------------------------------
    def stop(self):
        for c in self.clients:
            c.close()
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self._pump.join(5)
        # children end when their back channel breaks; bounded, then killed
        deadline = time.monotonic() + 5 * SLOW
        while children_of_program(self) and time.monotonic() < deadline:
            reap()
            time.sleep(0.02)
        for pid in children_of_program(self):
            os.kill(pid, signal.SIGKILL)
        time.sleep(0.05)
        reap()

    def check_clean(self):
        text = self.output() + self.child_text()
        for mark in SANITIZER_MARKS:
            check(mark not in text, "a sanitizer report:\n" + text)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        self.stop()
        if kind is None:
            self.check_clean()
            shutil.rmtree(self.dir, ignore_errors=True)
        else:
            print("kept for a look: %s" % self.dir)
        return False
