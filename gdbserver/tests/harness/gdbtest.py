"""Drivers of the GDB server tests: the server program on the simulated
probe, gdb-multiarch running a script against it, free loopback ports,
ordered checks over texts, and a tiny runner that runs one named case per
process (each case is its own CTest entry). Standard library only; every
wait is bounded and a process that outlives its limit is killed by pid.

    with Workdir() as w:
        srv = Server(w).start()
        res = run_gdb(srv.port, ["info registers pc", "detach"])
        check_ordered(res.stdout, [r"^pc +0x"])
        srv.expect_exit(0)

Paths come from the environment: ZELVO_BIN_DIR (the build's bin folder).
ZELVO_GDBSERVER_EDITION=gui runs the same scenarios against the GUI edition
ZelvoGDBServer (offscreen, with a private settings folder): its output is
the log window's, read back from the log file ("-log"), whose console
records carry the same text.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support", "peers"))
from peerlib import free_port  # noqa: E402,F401  (the ports of the servers under test)

BIN = os.environ.get("ZELVO_BIN_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "..", "build", "bin"))
BIN = os.path.abspath(BIN)
FW = os.path.join(BIN, "gdbserver-fw")
ELF = os.path.join(FW, "gdbtest.elf")
EDITION = os.environ.get("ZELVO_GDBSERVER_EDITION", "console")
if EDITION not in ("console", "gui"):
    raise SystemExit("ZELVO_GDBSERVER_EDITION is 'console' or 'gui', not %r" % EDITION)
PROGRAMS = {"console": os.path.join(BIN, "ZelvoGDBServerCL"), "gui": os.path.join(BIN, "ZelvoGDBServer")}
SERVER = PROGRAMS[EDITION]
GDB = shutil.which("gdb-multiarch") or "gdb-multiarch"

READY = "Waiting for GDB connection..."
# The server is ready within a second on an idle machine; the CI run starts
# its heaviest cases all at once on a shared machine, where the target
# connect (the emulator's set-up) has been seen to take over ten seconds.
READY_TIMEOUT = 30.0


class TestFailure(Exception):
    pass


def fail(msg):
    raise TestFailure(msg)


# --- ports and folders ------------------------------------------------------
def ipv6_available():
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as s:
            s.bind(("::1", 0))
        return True
    except OSError:
        return False


class Workdir:
    """A temporary folder for one case, removed at the end."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="gdbsrv-")

    def file(self, name):
        return os.path.join(self.path, name)

    def write(self, name, data):
        mode = "wb" if isinstance(data, (bytes, bytearray)) else "w"
        with open(self.file(name), mode) as f:
            f.write(data)
        return self.file(name)

    def read(self, name, binary=False):
        with open(self.file(name), "rb" if binary else "r", errors=None if binary else "replace") as f:
            return f.read()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


# --- configurations -----------------------------------------------------------
def merge_patch(base, patch):
    """RFC 7386 merge patch; "devices"/"probes" given as an object patch
    their first entry."""
    if not isinstance(patch, dict):
        return patch
    out = dict(base) if isinstance(base, dict) else {}
    for k, v in patch.items():
        if v is None:
            out.pop(k, None)
        elif k in ("devices", "probes") and isinstance(v, dict) and isinstance(out.get(k), list):
            lst = list(out[k])
            lst[0] = merge_patch(lst[0], v)
            out[k] = lst
        else:
            out[k] = merge_patch(out.get(k), v)
    return out


def write_config(work, base="sim-m4f.json", patch=None, name="config.json"):
    """The base configuration with the patch, into the case's folder (paths
    of the firmware folder made absolute); its path."""
    with open(os.path.join(FW, base)) as f:
        cfg = json.load(f)
    cfg = merge_patch(cfg, patch or {})
    for t in cfg.get("targets", {}).values():
        img = t.get("flash_image")
        if img and not os.path.isabs(img) and os.path.exists(os.path.join(FW, img)):
            t["flash_image"] = os.path.join(FW, img)
    return work.write(name, json.dumps(cfg, indent=1))


# --- the GUI edition's output ------------------------------------------------------
LOG_RECORD_RX = re.compile(rb"(\d\d)-[0-9A-F]{8}-([0-9A-F]{2})-[0-9A-F]{8}-([0-9A-F]{4}): ")
NEXT_RECORD_RX = re.compile(rb"\r\n\d\d-[0-9A-F]{8}-[0-9A-F]{2}-[0-9A-F]{8}-[0-9A-F]{4}: ")


def console_records(data):
    """The text of the console records (type 03) of a server log file, in
    order: what the console edition prints, and the GUI edition's log window
    shows. Each record is "TT-GGGGGGGG-BB-MMMMMMMM-LLLL: body\r\n"."""
    out = bytearray()
    pos = data.find(b"\r\n", data.find(b"Logging started @"))  # behind the two header lines
    pos = 0 if pos < 0 else pos + 2
    while True:
        m = LOG_RECORD_RX.match(data, pos)
        if not m:
            break
        start = m.end()
        if m.group(2) == b"00":
            end = start + int(m.group(3), 16)
        else:  # a binary body has its own form: up to the next record
            n = NEXT_RECORD_RX.search(data, start)
            end = n.start() if n else len(data)
        if end > len(data):
            break  # a record still being written
        if m.group(1) == b"03":
            out += data[start:end]
        pos = end + 2
    return bytes(out)


# --- the server ---------------------------------------------------------------
class Server:
    """The server program on the simulated probe (the edition of
    ZELVO_GDBSERVER_EDITION unless given). Its standard output and error are
    collected by threads; wait_for looks at what came so far. The GUI
    edition's output is its log file's (gui_log False: no log file, for
    measurements)."""

    def __init__(self, work, base="sim-m4f.json", patch=None, args=(), device="SIM-CM4F", trace=False,
                 standard=True, env=None, config=None, port=None, stdout_file=None, edition=None, gui_log=True):
        self.work = work
        self.edition = edition or EDITION
        self.with_gui_log = self.edition == "gui" and gui_log
        self.config = config or write_config(work, base, patch)
        self.args = list(args)
        self.device = device
        self.trace_path = work.file("trace.jsonl") if trace else None
        self.standard = standard
        self.extra_env = env or {}
        self.proc = None
        self.fixed_port = port
        self.stdout_file = stdout_file  # standard output into this file instead of the collector
        self.port = self.swo_port = self.term_port = None
        self._out = bytearray()
        self._err = bytearray()
        self._lock = threading.Lock()
        self._threads = []

    def command(self):
        cmd = [PROGRAMS[self.edition]]
        if self.standard:
            cmd += ["-port", str(self.port), "-SWOPort", str(self.swo_port), "-TelnetPort", str(self.term_port),
                    "-device", self.device, "-if", "SWD", "-speed", "4000", "-nogui", "-singlerun"]
        if self.with_gui_log:
            cmd += ["-log", self.gui_log()]
        return cmd + self.args

    def gui_log(self):
        return self.work.file("gui-edition.log")

    def _reader(self, stream, buf):
        while True:
            chunk = stream.read1(65536) if hasattr(stream, "read1") else stream.read(4096)
            if not chunk:
                break
            with self._lock:
                buf += chunk

    def launch(self):
        self.port, self.swo_port, self.term_port = self.fixed_port or free_port(), free_port(), free_port()
        env = dict(os.environ)
        env["SIMPROBE_CONFIG"] = self.config
        if self.trace_path:
            env["SIMPROBE_TRACE"] = self.trace_path
        else:
            env.pop("SIMPROBE_TRACE", None)
        if self.edition == "gui":
            # a settings folder of the case's own (the edition saves its
            # settings at the end) and no display
            env["XDG_CONFIG_HOME"] = self.work.file("gui-config")
            env["XDG_RUNTIME_DIR"] = self.work.file("gui-runtime")
            os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
            env["QT_QPA_PLATFORM"] = "offscreen"
            if os.path.exists(self.gui_log()):
                os.remove(self.gui_log())
        env.update(self.extra_env)
        self._out.clear()
        self._err.clear()
        out = open(self.stdout_file, "wb") if self.stdout_file else subprocess.PIPE
        self.proc = subprocess.Popen(self.command(), stdin=subprocess.DEVNULL, stdout=out,
                                     stderr=subprocess.PIPE, env=env, cwd=self.work.path)
        if self.stdout_file:
            out.close()
        self._threads = [threading.Thread(target=self._reader, args=(self.proc.stderr, self._err), daemon=True)]
        if not self.stdout_file:
            self._threads.append(threading.Thread(target=self._reader, args=(self.proc.stdout, self._out), daemon=True))
        for t in self._threads:
            t.start()
        return self

    def start(self, ready=READY, timeout=READY_TIMEOUT):
        """Launches and waits for the ready text; a port taken meanwhile
        (status 254 before the ready text) is retried once."""
        for attempt in range(2):
            self.launch()
            if ready is None:
                return self
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                if ready in self.out():
                    return self
                if self.proc.poll() is not None:
                    break
                time.sleep(0.02)
            if self.proc.poll() == 254 and attempt == 0:
                continue
            self.kill()
            fail("server not ready within %.0f s (status %s)\n--- stdout\n%s\n--- stderr\n%s"
                 % (timeout, self.proc.poll(), self.out(), self.err()))
        return self

    def out(self):
        return self.out_bytes().decode("latin-1")

    def out_bytes(self):
        if self.with_gui_log:
            try:
                with open(self.gui_log(), "rb") as f:
                    return console_records(f.read())
            except OSError:
                return b""
        with self._lock:
            return bytes(self._out)

    def err(self):
        with self._lock:
            return self._err.decode("latin-1")

    def wait_for(self, pattern, timeout=10.0, since=0):
        """The first match of the regex in the output (from offset since)."""
        rx = re.compile(pattern, re.M)
        deadline = time.monotonic() + timeout
        while True:
            m = rx.search(self.out(), since)
            if m:
                return m
            if time.monotonic() > deadline or (self.proc.poll() is not None and not self._alive_readers()):
                m = rx.search(self.out(), since)
                if m:
                    return m
                fail("server output lacks %r\n--- stdout\n%s\n--- stderr\n%s" % (pattern, self.out(), self.err()))
            time.sleep(0.02)

    def _alive_readers(self):
        return any(t.is_alive() for t in self._threads)

    def wait_exit(self, timeout=15.0):
        try:
            rc = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            fail("server did not end within %.0f s\n--- stdout\n%s\n--- stderr\n%s" % (timeout, self.out(), self.err()))
        for t in self._threads:
            t.join(5)
        return rc

    def expect_exit(self, status, timeout=15.0):
        rc = self.wait_exit(timeout)
        if rc != status:
            fail("server status %s, expected %s\n--- stdout\n%s\n--- stderr\n%s" % (rc, status, self.out(), self.err()))
        return rc

    def interrupt(self, sig=signal.SIGINT):
        if self.proc and self.proc.poll() is None:
            os.kill(self.proc.pid, sig)

    def end_by_client(self, status=0):
        """A single-run server ends when its (only) client goes."""
        from rsp import RspClient
        with RspClient.connect(self.port) as c:
            c.request(b"?")
        return self.expect_exit(status)

    def kill(self):
        if self.proc and self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait(5)

    def trace(self):
        """The simulated probe's trace so far, one record per line."""
        if not self.trace_path or not os.path.exists(self.trace_path):
            return []
        out = []
        with open(self.trace_path, errors="replace") as f:
            for line in f:
                try:
                    out.append(json.loads(line))
                except ValueError:
                    pass
        return out

    def calls(self, fn):
        return [r for r in self.trace() if r.get("fn") == fn]


# --- gdb ---------------------------------------------------------------------------
# gdb without an ELF says once that it cannot tell the executable; any other
# warning line is a fault of the description or the server.
NO_FILE_RX = r"warning:(?! No executable has been specified and target does not support)"

PRELUDE = ["set pagination off", "set confirm off", "set remotetimeout 10", "set tcp connect-timeout 10"]


class GdbResult:
    def __init__(self, stdout, stderr, rc):
        self.stdout, self.stderr, self.rc = stdout, stderr, rc


def gdb_script(work, port, commands, pre=(), host="127.0.0.1", name="scenario.gdb"):
    target = "[%s]:%d" % (host, port) if ":" in host else "%s:%d" % (host, port)
    lines = PRELUDE + list(pre) + ["target remote " + target] + list(commands)
    return work.write(name, "\n".join(lines) + "\n")


def start_gdb(work, port, commands, pre=(), host="127.0.0.1", elf=ELF, name="scenario.gdb"):
    script = gdb_script(work, port, commands, pre, host, name)
    return subprocess.Popen([GDB, "-nx", "-batch", "-x", script] + ([elf] if elf else []), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=work.path)


def finish_gdb(proc, timeout=60.0):
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.kill(proc.pid, signal.SIGKILL)
        out, err = proc.communicate(timeout=5)
        fail("gdb did not end within %.0f s\n--- stdout\n%s\n--- stderr\n%s"
             % (timeout, out.decode("latin-1"), err.decode("latin-1")))
    return GdbResult(out.decode("latin-1"), err.decode("latin-1"), proc.returncode)


def run_gdb(work, port, commands, pre=(), host="127.0.0.1", elf=ELF, timeout=60.0):
    return finish_gdb(start_gdb(work, port, commands, pre, host, elf), timeout)


# --- checks ---------------------------------------------------------------------
def check_ordered(text, patterns, what="output"):
    """Each regex (multi-line) must match after the previous one's match."""
    pos = 0
    for p in patterns:
        m = re.compile(p, re.M).search(text, pos)
        if not m:
            fail("%s lacks %r after offset %d\n--- %s\n%s" % (what, p, pos, what, text))
        pos = m.end()


def check_absent(text, patterns, what="output"):
    for p in patterns:
        m = re.search(p, text, re.M)
        if m:
            fail("%s holds %r: %r\n--- %s\n%s" % (what, p, m.group(0), what, text))


def check_equal(got, expected, what):
    if got != expected:
        fail("%s: got %r, expected %r" % (what, got, expected))


def check(cond, msg):
    if not cond:
        fail(msg)


def blob_bytes(n=49152):
    """The firmware's blob: byte i = ((i * 0x9E3779B1) mod 2^32) >> 24."""
    return bytes((((i * 0x9E3779B1) & 0xFFFFFFFF) >> 24) for i in range(n))


def symbols(elf=ELF):
    """Addresses of the firmware's symbols (from the ELF's symbol table)."""
    nm = shutil.which("arm-none-eabi-nm") or "nm"
    out = subprocess.run([nm, elf], capture_output=True, text=True, timeout=30).stdout
    syms = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3:
            syms[parts[2]] = int(parts[0], 16)
    return syms


# --- remote peers -------------------------------------------------------------------
PEER_ADDR = "10.200.0.1"  # the peer address of the private network namespace
SKIP = 77  # CTest SKIP_RETURN_CODE of the remote-peer cases


def _namespace_tools():
    ip = shutil.which("ip") or "/usr/sbin/ip"
    unshare = shutil.which("unshare")
    if unshare is None or not os.path.exists(ip):
        return None, "unshare or ip is missing"
    r = subprocess.run([unshare, "-rn", "sh", "-c", "%s link set lo up && %s addr add %s/32 dev lo" %
                        (ip, ip, PEER_ADDR)], capture_output=True, text=True, timeout=20)
    if r.returncode != 0:
        return None, "no private network namespace here: %s" % r.stderr.strip()
    return (unshare, ip), None


def in_peer_namespace(script, case):
    """A case with a remote peer runs in a private network namespace whose
    loopback device also holds PEER_ADDR (a non-loopback address): outside
    it, this runs the case there and returns False (failing when it failed);
    inside, it returns True and the case goes on. Where no namespace can be
    made the case reports itself skipped."""
    if os.environ.get("GDBSRV_IN_NAMESPACE") == "1":
        return True
    tools, why = _namespace_tools()
    if tools is None:
        print("SKIP %s: %s" % (case, why))
        sys.exit(SKIP)
    unshare, ip = tools
    env = dict(os.environ, GDBSRV_IN_NAMESPACE="1")
    r = subprocess.run([unshare, "-rn", "sh", "-c", "%s link set lo up && %s addr add %s/32 dev lo && exec %s %s %s"
                        % (ip, ip, PEER_ADDR, sys.executable, os.path.abspath(script), case)], env=env, timeout=85)
    if r.returncode != 0:
        fail("the case inside the namespace failed (status %d)" % r.returncode)
    return False


def peer_socket(port, timeout=10):
    """A TCP connection from PEER_ADDR to the server's port (inside the namespace)."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind((PEER_ADDR, 0))
    s.settimeout(timeout)
    s.connect((PEER_ADDR, port))
    return s


# --- runner -----------------------------------------------------------------------
def main(cases):
    """Runs the case named by the first argument (all without one)."""
    names = sys.argv[1:] or list(cases)
    failed = 0
    for name in names:
        if name not in cases:
            print("unknown case %r; cases: %s" % (name, ", ".join(cases)))
            return 2
        t0 = time.monotonic()
        try:
            cases[name]()
            print("PASS %s (%.1f s)" % (name, time.monotonic() - t0))
        except Exception:  # any failure of the case, with its story
            failed += 1
            print("FAIL %s (%.1f s)" % (name, time.monotonic() - t0))
            traceback.print_exc(file=sys.stdout)
    sys.stdout.flush()
    return 1 if failed else 0
