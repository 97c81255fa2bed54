"""ZelvoQuorlClient against the Quorl telnet server of the simulated probe
library, held by simhost in a second process, and against plain python
servers. Standard input is a pipe the test holds; every wait is bounded."""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tests", "support", "peers"))
from peerlib import (SANITIZER_MARKS, SLOW, Failure, OutputPump, check, free_port, read_trace,  # noqa: E402
                     run, wait_trace)

BIN_DIR = os.environ.get("ZELVO_BIN_DIR", os.path.join(HERE, "..", "..", "..", "..", "build", "bin"))
CLIENT = os.path.join(BIN_DIR, "ZelvoQuorlClient")
SIMHOST = os.path.join(BIN_DIR, "simhost")
PREFIX = "###Quorl Client: "


def config(library=None):
    up = [{"name": "Terminal", "size": 256, "chunks": ["780d0a79"], "echo_from": 0}]
    target = {"core": "virtual", "activities": [{"kind": "quorl_terminal", "ram": ["0x20000100", 2048],
                                                 "period_us": 1000, "up": up,
                                                 "down": [{"name": "Terminal", "size": 64}]}]}
    cfg = {"probes": [{"serial": 123456}], "targets": {"board": target}}
    if library:
        cfg["library"] = library
    return cfg


class Folder:
    def __init__(self, cfg):
        self.dir = tempfile.mkdtemp(prefix="quorlcli-")
        with open(self.path("sim.json"), "w") as f:
            json.dump(cfg, f)
        self.trace_path = self.path("trace.jsonl")
        self.env = dict(os.environ, SIMPROBE_CONFIG=self.path("sim.json"), SIMPROBE_TRACE=self.trace_path,
                        XDG_CONFIG_HOME=self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.dir, ignore_errors=True)


class Proc:
    """A program with standard input a pipe and its output collected."""

    def __init__(self, args, folder):
        self.proc = subprocess.Popen(args, cwd=folder.dir, env=folder.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.pump = OutputPump(self.proc.stdout)

    def text(self):
        return self.pump.text()

    def wait_for(self, text, count=1, timeout=10.0):
        self.pump.wait_until(lambda: self.text().count(text) >= count or self.proc.poll() is not None,
                             timeout * SLOW)
        self.pump.wait_until(lambda: self.text().count(text) >= count, 0.5)
        check(self.text().count(text) >= count, "no %d x %r; output:\n%s" % (count, text, self.text()))

    def send(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def end(self, status=0, timeout=10.0, sig=None):
        if sig is not None and self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            self.proc.wait(timeout * SLOW)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise Failure("still running; output:\n" + self.text())
        self.pump.join(5)
        out = self.text()
        for mark in SANITIZER_MARKS:
            check(mark not in out, "sanitizer report:\n" + out)
        check(self.proc.returncode == status, "status %d; output:\n%s" % (self.proc.returncode, out))
        return out

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def simhost(folder, port):
    h = Proc([SIMHOST, "--port", str(port), "--device", "SIM-CM4F"], folder)
    h.wait_for("READY %d" % port)
    return h


def client(folder, args):
    return Proc([CLIENT] + list(args), folder)


def case_session_and_reconnect():
    """Dots without a server; then welcome, Enter as LF, echo, CR LF as LF;
    a lost server means reconnecting, and a new one is connected again."""
    port = free_port()
    with Folder(config()) as f:
        c = client(f, ["-quorltelnetport", str(port)])
        hosts = []
        try:
            head = PREFIX + "Connecting to Zelvo Quorl Server via localhost:%d ..." % port
            c.wait_for(head + ".")
            t0 = time.monotonic()
            c.wait_for(head + "......", timeout=10)  # a dot per attempt of half a second
            elapsed = time.monotonic() - t0
            check(elapsed >= 2.0, "five more dots in %.2f s, want one per half second" % elapsed)
            hosts.append(simhost(f, port))
            c.wait_for(PREFIX + "Connected.\r\n\r\n")
            c.wait_for("Quorl telnet server of the simulated probe\n")
            c.wait_for("x\ny")
            check("x\r\ny" not in c.text(), "a CR LF pair printed unchanged")
            c.send(b"ab\r")
            wait_trace(f.trace_path, lambda t: any(r.get("telnet") == "rx" and r.get("data") == "61620a" for r in t),
                       what="ab LF down channel 0", context=lambda: "\n" + c.text())
            c.wait_for("ab\n")  # the local echo (the target's echo comes after it)
            hosts[0].proc.kill()
            hosts[0].proc.wait()
            c.wait_for("\r\n" + PREFIX + "Connection lost. Going to reconnect.\r\n")
            c.wait_for(PREFIX + "Connecting to Zelvo Quorl Server", count=2)
            hosts.append(simhost(f, port))
            c.wait_for(PREFIX + "Connected.\r\n\r\n", count=2)
            out = c.end(0, sig=signal.SIGTERM)
            check(out.endswith("\r\n" + PREFIX + "Shutting down...\r\n"), out[-200:])
        finally:
            c.kill()
            for h in hosts:
                h.kill()


def case_no_local_echo():
    port = free_port()
    with Folder(config()) as f:
        h = simhost(f, port)
        c = client(f, ["-quorltelnetport", str(port), "-LocalEcho", "OFF"])
        try:
            c.wait_for(PREFIX + "Local echo has been disabled.\n")
            c.wait_for(PREFIX + "Connected.\r\n\r\n")
            c.wait_for("x\ny")
            c.send(b"q\r")
            wait_trace(f.trace_path, lambda t: any(r.get("telnet") == "rx" and r.get("data") == "710a" for r in t),
                       what="q LF down channel 0")
            c.wait_for("yq\n")  # only the target's echo
            check(c.text().count("q\n") == 1, c.text())
            c.end(0, sig=signal.SIGINT)
        finally:
            c.kill()
            h.kill()


def case_refused():
    port = free_port()
    with Folder(config(library={"quorl_telnet_refuse": "busy"})) as f:
        h = simhost(f, port)
        try:
            out = client(f, ["-quorltelnetport", str(port)]).end(0)
            check("\r\n\r\n\n###Quorl Client ERROR: busy" in out and out.endswith(PREFIX + "Shutting down...\r\n"), out)
        finally:
            h.kill()


def _server(port, greeting, close_first=False):
    """A one-shot python server: greets (or stays silent) and holds the
    connection until the client leaves; with close_first it first closes a
    connection without a word, as a debugger that shuts its server down."""
    ls = socket.socket()
    ls.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    ls.bind(("127.0.0.1", port))
    ls.listen(1)

    def serve():
        if close_first:
            ls.accept()[0].close()
        s, _ = ls.accept()
        if greeting:
            s.sendall(greeting)
        s.settimeout(10)
        try:
            while s.recv(100):
                pass
        except OSError:
            pass
        s.close()
        ls.close()
    threading.Thread(target=serve, daemon=True).start()


def case_plain_servers():
    for greeting, text in ((b"ERROR: no\r\n", "ERROR: no\r\n"),
                           (b"", "\n###Quorl Client ERROR: Zelvo DLL did not send welcome string in time."),
                           (b"OK", "\n###Quorl Client ERROR: Unexpected welcome string from Zelvo DLL.")):
        port = free_port()
        _server(port, greeting)
        with Folder(config()) as f:
            out = client(f, ["-quorltelnetport", str(port)]).end(0)
            want = "\n###Quorl Client ERROR: no\r\n" if greeting.startswith(b"ERROR") else text
            check(want in out, "%r: %r missing:\n%s" % (greeting, want, out))
    # closed before the welcome: the connection was lost, not refused
    port = free_port()
    _server(port, b"hello\r\n", close_first=True)
    with Folder(config()) as f:
        c = client(f, ["-quorltelnetport", str(port)])
        try:
            c.wait_for("\r\n" + PREFIX + "Connection lost. Going to reconnect.\r\n" + PREFIX + "Connecting")
            c.wait_for(PREFIX + "Connected.\r\n\r\nhello\n")
            out = c.end(0, sig=signal.SIGTERM)
            check("ERROR" not in out, out)
        finally:
            c.kill()


def case_options():
    rows = [(["-quorltelnetport", "70000"], "Given port (70000) is > 65535. \nQuorl Client will close."),
            (["-LocalEcho", "maybe"], "Invalid option \"maybe\" following command line parameter -LocalEcho."),
            (["-x"], "Unknown command line parameter -x found."),
            (["-quorltelnetport"], "Missing command line parameter after option \"-quorltelnetport\".")]
    with Folder(config()) as f:
        for args, text in rows:
            out = client(f, args).end(0)
            check("\n###Quorl Client ERROR: " + text in out and "Connecting" not in out, "%r:\n%s" % (args, out))


def case_hex_port():
    """"0x4A5D" is port 19037 (this case runs in a network namespace of its
    own, where the fixed port is free)."""
    _server(19037, b"hello\r\n")
    with Folder(config()) as f:
        c = client(f, ["-quorltelnetport", "0x4A5D"])
        try:
            c.wait_for("localhost:19037 ...")
            c.wait_for(PREFIX + "Connected.\r\n\r\nhello\n")
            c.end(0, sig=signal.SIGTERM)
        finally:
            c.kill()


def case_plain_client_of_simhost():
    """The server speaks plain bytes: nc sees the welcome and terminal 0."""
    if shutil.which("nc") is None:
        sys.exit(77)
    port = free_port()
    with Folder(config()) as f:
        h = simhost(f, port)
        try:
            n = Proc(["nc", "-q", "1", "127.0.0.1", str(port)], f)
            n.wait_for("Quorl telnet server of the simulated probe\r\n")
            n.wait_for("x\r\ny")
            n.kill()
        finally:
            h.kill()


if __name__ == "__main__":
    run(globals())
