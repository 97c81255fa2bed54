"""What the python drivers of the suite's programs share (the harness.py
of a module's tests/peers imports it): failures and checks, the case
runner, the time-out factor under ThreadSanitizer, the marks of a sanitizer
report, and the simulated probe library's trace (SIMPROBE_TRACE) read as
records.

    import peerlib                      # after putting this folder on sys.path
    recs = peerlib.read_trace(path)     # one dict per JSON line
    peerlib.wait_trace(path, lambda t: any("fn" in r for r in t))
    port = peerlib.free_port()          # this process's own port, see there
"""
import fcntl
import json
import os
import random
import socket
import sys
import threading
import time

UNDER_TSAN = "TSAN_OPTIONS" in os.environ
SLOW = 3.0 if UNDER_TSAN else 1.0  # time-outs grow under ThreadSanitizer

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                   "runtime error:", "LeakSanitizer has encountered")


_FIRST_PORT = 20000
_held_ports = []  # the lock files of the ports handed out, open until the process ends


def _ephemeral_low():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def _can_listen(port, family, host):
    try:
        with socket.socket(family, socket.SOCK_STREAM) as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind((host, port))
            s.listen(1)
            return True
    except OSError:
        return False


def free_port(family=socket.AF_INET):
    """A port nobody listens on right now, kept for this process alone.

    The kernel hands ports of its ephemeral range to every "bind 0" and every
    outgoing connection of all the tests running at once, so a port found
    free there can be gone before the server under test listens. These ports
    lie below that range, each held by a lock file (the same files the C++
    tests' TestFreeTcpPort uses) until this process ends."""
    folder = os.path.join(os.environ.get("TMPDIR") or "/tmp", "zelvo-test-ports-%d" % os.getuid())
    os.makedirs(folder, mode=0o700, exist_ok=True)
    hosts = [("::", "::1")] if family == socket.AF_INET6 else [("0.0.0.0", "127.0.0.1")]
    count = min(_ephemeral_low(), 65536) - _FIRST_PORT
    start = random.SystemRandom().randrange(count) if count > 0 else 0
    for i in range(max(count, 0)):
        port = _FIRST_PORT + (start + i) % count
        f = open(os.path.join(folder, "%d.lock" % port), "a")
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            f.close()
            continue
        if all(_can_listen(port, family, h) for pair in hosts for h in pair):
            _held_ports.append(f)
            return port
        f.close()
    with socket.socket(family, socket.SOCK_STREAM) as s:  # no room below the ephemeral range
        s.bind(("::1" if family == socket.AF_INET6 else "127.0.0.1", 0))
        return s.getsockname()[1]


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def read_trace(path):
    """The trace's records so far (a line still being written is left out)."""
    records = []
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return records
    for line in data.split(b"\n"):
        if not line:
            continue
        try:
            records.append(json.loads(line))
        except ValueError:
            pass  # the line being written
    return records


def wait_trace(path, pred, timeout=10.0, what="a trace record", context=lambda: ""):
    """Polls the trace until pred(records) holds; the records. The time-out
    grows under ThreadSanitizer; context() is added to the failure."""
    deadline = time.monotonic() + timeout * SLOW
    while True:
        recs = read_trace(path)
        if pred(recs):
            return recs
        if time.monotonic() > deadline:
            raise Failure("no %s in the trace within %.1f s%s" % (what, timeout * SLOW, context()))
        time.sleep(0.02)


class OutputPump:
    """Collects what a program writes to a pipe (its standard output) on a
    thread of its own, so the program never blocks on a full pipe.

        pump = OutputPump(proc.stdout)
        pump.wait_until(lambda text: "ready" in text, 10.0)
    """

    def __init__(self, stream):
        self._stream = stream
        self._data = bytearray()
        self._cond = threading.Condition()
        self._ended = False
        self._thread = threading.Thread(target=self._pump, daemon=True)
        self._thread.start()

    def _pump(self):
        while True:
            b = self._stream.read1(65536)
            if not b:
                break
            with self._cond:
                self._data.extend(b)
                self._cond.notify_all()
        with self._cond:
            self._ended = True
            self._cond.notify_all()

    def text(self):
        with self._cond:
            return self._data.decode("latin-1")

    def wait_until(self, pred, timeout):
        """Waits (woken by new output, else every 20 ms) until pred() holds or
        timeout seconds have passed; pred's last value."""
        deadline = time.monotonic() + timeout
        while True:
            value = pred()
            if value or time.monotonic() >= deadline:
                return value
            with self._cond:
                self._cond.wait(0.02)

    def join(self, timeout):
        self._thread.join(timeout)


def run(namespace):
    """Runs the case named by the first argument (case_<name>)."""
    if len(sys.argv) != 2 or "case_" + sys.argv[1] not in namespace:
        names = sorted(k[5:] for k in namespace if k.startswith("case_"))
        sys.stderr.write("usage: %s <case>, one of: %s\n" % (sys.argv[0], " ".join(names)))
        sys.exit(2)
    try:
        namespace["case_" + sys.argv[1]]()
    except Failure as e:
        sys.stderr.write("FAILED: %s\n" % e)
        sys.exit(1)
    print("ok")
