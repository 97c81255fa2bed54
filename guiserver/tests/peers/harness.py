"""The harness of the GUI server's peer tests. Each case runs in a private
network namespace (the CTest entry starts it through
tests/support/netns_run.sh), so the fixed port 19022 is the case's own.

    with Server() as s:
        c = s.client()        # connected, handshake done
        ...
    s.exit_code               # after the server ended by itself

Server starts bin/ZelvoGUIServer on the offscreen platform in a fresh
temporary folder with its output captured; every wait is bounded, and no
sanitizer report may have been written.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import client as wire

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support", "peers"))
from peerlib import SANITIZER_MARKS, SLOW, Failure, OutputPump, check, run  # noqa: E402,F401

HERE = os.path.dirname(os.path.abspath(__file__))
BIN_DIR = os.environ.get("ZELVO_BIN_DIR", os.path.join(HERE, "..", "..", "..", "build", "bin"))
PROGRAM = os.path.join(BIN_DIR, "ZelvoGUIServer")


def skip(reason):
    print("skipped: " + reason)
    sys.exit(77)


def listening(port=wire.PORT):
    """True while a socket listens on 127.0.0.1:port (read from the
    namespace's socket table, so the check itself connects nothing)."""
    want = ":%04X" % port
    try:
        with open("/proc/net/tcp") as f:
            next(f)
            for line in f:
                parts = line.split()
                if parts[1].endswith(want) and parts[3] == "0A":
                    return True
    except OSError:
        pass
    return False


def wait_until(pred, timeout, what):
    deadline = time.monotonic() + timeout * SLOW
    while not pred():
        if time.monotonic() > deadline:
            raise Failure("%s not within %.1f s" % (what, timeout * SLOW))
        time.sleep(0.01)


class Server:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="guisrv-")
        env = dict(os.environ)
        env.update({"QT_QPA_PLATFORM": "offscreen", "HOME": self.dir, "XDG_CONFIG_HOME": self.dir,
                    "XDG_RUNTIME_DIR": self.dir})
        os.chmod(self.dir, 0o700)
        if "TSAN_OPTIONS" in env:  # the uninstrumented Qt's own locking is not seen
            env["TSAN_OPTIONS"] += ":suppressions=" + os.path.join(HERE, "qt-tsan.supp")
        self.proc = subprocess.Popen([PROGRAM], cwd=self.dir, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        self.out = OutputPump(self.proc.stdout)
        self.exit_code = None
        self.clients = []

    def __enter__(self):
        try:
            wait_until(lambda: listening() or self.proc.poll() is not None, 10.0, "the listening socket")
            self.bound_at = time.monotonic()
            check(self.proc.poll() is None, "the server ended at start: %s" % self.out.text())
        except BaseException:
            self.__exit__(None, None, None)  # no server and no folder left behind
            raise
        return self

    def __exit__(self, *exc):
        for c in self.clients:
            c.close()
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(10)
        self.out.join(5)
        text = self.out.text()
        shutil.rmtree(self.dir, ignore_errors=True)
        if exc[0] is None:
            for mark in SANITIZER_MARKS:
                check(mark not in text, "sanitizer report:\n" + text)
        elif text:
            sys.stderr.write("--- the server's output:\n" + text)
        return False

    def client(self, handshake=True):
        c = wire.Client()
        self.clients.append(c)
        if handshake:
            hello = c.handshake()
            check(hello == "Zelvo GUI server;V9.64;", "handshake %r" % hello)
        return c

    def wait_exit(self, timeout):
        """The exit code once the server ended by itself within timeout s."""
        try:
            self.exit_code = self.proc.wait(timeout * SLOW)
        except subprocess.TimeoutExpired:
            raise Failure("the server still runs after %.1f s" % (timeout * SLOW))
        return self.exit_code
