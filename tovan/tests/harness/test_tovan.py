"""Tovan as a process against the simulated probe library: the test
applications of tests/firmware run on the executing Cortex-M core; each case
checks exit statuses, standard output and error, the log file and the
library's trace.

    python3 test_tovan.py <case>
"""
import json
import os
import resource
import signal
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tests", "support", "peers"))
import peerlib  # noqa: E402
from peerlib import check  # noqa: E402

BIN = os.environ.get("ZELVO_BIN_DIR", os.path.join(HERE, "..", "..", "..", "build", "bin"))
TOVAN = os.path.join(BIN, "Tovan")
APPS = os.path.join(BIN, "tovan-apps")
TIMEOUT = 60 * peerlib.SLOW  # seconds for one run (a hang guard)
SEP = "=" * 46 + "\n"

# The executing core with a small clock step per Quorl read: Tovan reads
# channel 0 one byte per call.
CONFIG = {"targets": {"board1": {"core": "cortex-m", "initial_state": "halted",
                                 "sampling": {"advance_per_read_us": 10}}}}


def app(name):
    return os.path.join(APPS, name + ".elf")


class Run:
    def __init__(self, rc, out, err, trace, log):
        self.rc, self.out, self.err, self.trace, self.log = rc, out, err, trace, log

    def first_error(self):
        for line in self.out.split("\n"):
            if line.startswith("ERROR: "):
                return line[len("ERROR: "):]
        return None

    def calls(self, fn):
        """Argument lists of the trace's calls of <prefix>_<fn>."""
        return [r.get("args", []) for r in self.trace if r.get("fn", "").split("_", 1)[-1] == fn]

    def writes(self, channel=0):
        """Data of the non-empty QUORLTERMINAL_Write calls on a channel."""
        return [r["data"] for r in self.trace
                if r.get("fn", "").endswith("QUORLTERMINAL_Write") and r["args"][0] == channel and r.get("data")]

    def commands(self):
        return [r["command"] for r in self.trace if "command" in r]

    def __str__(self):
        return "status %d\n--- stdout\n%s--- stderr\n%s" % (self.rc, self.out, self.err)


class Folder:
    """A temporary folder with a copy of the configuration; runs Tovan in it."""

    def __init__(self, config=None, extra=None):
        self.dir = tempfile.mkdtemp(prefix="tovan_")
        cfg = json.loads(json.dumps(config or CONFIG))
        if extra:
            cfg["targets"]["board1"].update(extra.get("target", {}))
            if "library" in extra:
                cfg["library"] = extra["library"]
        self.config = os.path.join(self.dir, "config.json")
        with open(self.config, "w") as f:
            json.dump(cfg, f)
        self.trace = os.path.join(self.dir, "trace.jsonl")

    def path(self, name):
        return os.path.join(self.dir, name)

    def env(self):
        e = dict(os.environ)
        e["SIMPROBE_CONFIG"] = self.config
        e["SIMPROBE_TRACE"] = self.trace
        return e

    def start(self, args, stdin=subprocess.DEVNULL, preexec=None):
        return subprocess.Popen([TOVAN] + args, cwd=self.dir, env=self.env(), stdin=stdin,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec)

    def run(self, args, stdin_data=None, log=None, preexec=None):
        p = self.start(args, stdin=subprocess.PIPE if stdin_data is not None else subprocess.DEVNULL,
                       preexec=preexec)
        try:
            out, err = p.communicate(stdin_data, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            p.kill()
            out, err = p.communicate()
            raise peerlib.Failure("Tovan %s did not end within %d s:\n%s" % (args, TIMEOUT, out.decode("latin-1")))
        log_text = None
        if log is not None and os.path.exists(self.path(log)):
            with open(self.path(log), "rb") as f:
                log_text = f.read().decode("latin-1")
        text_err = err.decode("latin-1")
        for mark in peerlib.SANITIZER_MARKS:
            check(mark not in text_err, "sanitizer report:\n" + text_err)
        return Run(p.returncode, out.decode("latin-1"), text_err, peerlib.read_trace(self.trace), log_text)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def once(args, extra=None, **kw):
    f = Folder(extra=extra)
    try:
        return f.run(args, **kw)
    finally:
        f.close()


def run_app(name, more=(), extra=None, **kw):
    return once(["--device", "SIM-CM4F"] + list(more) + [app(name)], extra=extra, **kw)


def elf_words(path):
    """Entry point and the first two words of the lowest PT_LOAD segment (SP, PC)."""
    with open(path, "rb") as f:
        data = f.read()
    entry, phoff = struct.unpack_from("<II", data, 24)
    phnum = struct.unpack_from("<H", data, 44)[0]
    segs = [struct.unpack_from("<8I", data, phoff + 32 * i) for i in range(phnum)]
    low = min((s for s in segs if s[0] == 1 and s[4] > 0), key=lambda s: s[3])
    sp, pc = struct.unpack_from("<II", data, low[1])
    return entry, sp, pc


def case_options():
    """Every refused command line with its text and status 255; the accepted forms."""
    a = app("stop42")
    rows = [
        (["--device"], "--device requires an argument"),
        (["--DEVICE", "-x", a], "--device requires an argument"),
        (["-if"], "-if requires an argument"),
        (["--if", "usb", a], "Unknown argument usb to -if"),
        (["--args", "x" * 128, a], "Arguments exceed 127."),
        (["--send", "", a], "--send string too long"),
        (["--send", "y" * 128, a], "--send string too long"),
        (["-USB"], "--usb requires an argument"),
        (["--usb", "0", a], "Unknown argument 0 to --usb"),
        (["--usb", "99999999999", a], "Unknown argument 99999999999 to --usb"),
        (["--pc", "vecx", a], "Unknown argument vecx to -pc"),
        (["--sp", "elf", a], "Unknown argument elf to -sp"),
        (["--pc", "-1", a], "--pc requires an argument"),
        (["--redirect-quorl", "1"], "--redirect-quorl requires two arguments"),
        (["--redirect-quorl", "1", "-2", a], "--redirect-quorl requires two arguments"),
        (["--redirect-quorl", "x", "2", a], "Channel and port must be numbers."),
        (["--redirect-quorl", " 1", "7x", a], "Channel and port must be numbers."),
        (["--redirect-quorl", "1", "70000", a], "Error parsing channel and port."),
        (["--redirect-quorl", "256", "7000", a], "Error parsing channel and port."),
        (["--bogus", a], "Unknown option --bogus"),
        (["--log"], "--log requires an argument"),
        (["--dryrun"], "No ELF input file provided"),
        (["--dryrun", "--trigger", "READY", a], "--trigger specified, but no --send"),
        (["--dryrun", os.path.join(BIN, "no-such.elf")], "cannot open '%s' for reading." % os.path.join(BIN, "no-such.elf")),
    ]
    for args, want in rows:
        r = once(args)
        check(r.rc == 255 and r.first_error() == want, "%s: want %r:\n%s" % (args, want, r))
        check(not any("fn" in t for t in r.trace), "%s: no library call: %s" % (args, r.trace))
    entry, sp, pc = elf_words(a)
    accepted = [
        (["--args", "-x"], "(SP 0x%08X, PC 0x%08X)..." % (sp, pc)),
        (["--send", "z" * 127], "(SP 0x%08X, PC 0x%08X)..." % (sp, pc)),
        (["--pc", "ELF"], "(SP 0x%08X, PC 0x%08X)..." % (sp, entry)),
        (["--pc", "0x100", "--sp", "4096"], "(SP 0x00001000, PC 0x00000100)..."),
        (["--PC", "off", "--sp", "OFF"], "(SP <noinit>, PC <noinit>)..."),
    ]
    for args, want in accepted:
        r = once(["--dryrun"] + args + [a])
        check(r.rc == 0 and "Dry run passed." in r.out, "%s:\n%s" % (args, r))
        check(want in r.out, "%s: want %r:\n%s" % (args, want, r))
    r = run_app("stop42", ["--if", "JTAG"])
    check(r.rc == 42 and r.calls("TIF_Select") == [[0]], "%s\n%s" % (r.calls("TIF_Select"), r))
    check("Select JTAG interface...OK\n" in r.out, r)
    r = run_app("stop42", ["--speed", " 12x"])
    check(r.calls("SetSpeed") == [[12]], r.calls("SetSpeed"))


def case_help():
    """No argument: banner, build date, syntax and the option lines in order; status 0."""
    r = once([])
    check(r.rc == 0, r)
    with open(os.path.join(HERE, "help.txt")) as f:
        want = f.read().split("\n")
    got = r.out.split("\n")
    check(len(got) == len(want), "%d lines, not %d:\n%s" % (len(got), len(want), r.out))
    for g, w in zip(got, want):
        if w == "Compiled <date and time>":
            check(re.fullmatch(r"Compiled [A-Z][a-z]{2} [ \d]\d \d{4} \d\d:\d\d:\d\d", g), g)
        elif w != "<any line>":
            check(g == w, "line %r, not %r" % (g, w))
    check(not r.trace, "no library call")


def case_dry_run():
    """--dryrun: the ELF checked, symbols and addresses found, no library call at all."""
    a = app("stop42")
    r = once(["--dryrun", "--device", "SIM-CM4F", a])
    check(r.rc == 0, r)
    nm = subprocess.run(["arm-none-eabi-nm", a], capture_output=True, text=True).stdout
    syms = {l.split()[2]: int(l.split()[0], 16) for l in nm.splitlines() if len(l.split()) == 3}
    _, sp, pc = elf_words(a)
    for want in ["Open application...OK\n",
                 "Set Quorl control block at 0x%08X...OK\n" % syms["_KOVREN_QUORL"],
                 "KOVREN_SEMIHOST_DebugHalt found at 0x%08X\n" % (syms["KOVREN_SEMIHOST_DebugHalt"] & ~1),
                 "Determine application addresses (SP 0x%08X, PC 0x%08X)...OK\n" % (sp, pc),
                 "Dry run passed.\n"]:
        check(want in r.out, "want %r:\n%s" % (want, r))
    check(r.out.index("Open application") < r.out.index("Set Quorl") < r.out.index("Dry run passed"), r)
    check(not any("fn" in t for t in r.trace), "no library call: %s" % r.trace[:3])


def subsequence(have, want):
    """True when want's items occur in have in order (each a predicate)."""
    i = 0
    for h in have:
        if i < len(want) and want[i](h):
            i += 1
    return i == len(want)


def case_startup_order():
    """The start-up calls in order, with their arguments; OK after each step."""
    a = app("stop42")
    _, sp, pc = elf_words(a)
    nm = subprocess.run(["arm-none-eabi-nm", a], capture_output=True, text=True).stdout
    quorl = int([l for l in nm.splitlines() if l.endswith(" _KOVREN_QUORL")][0].split()[0], 16)

    def fn(name, args=None):
        return lambda r: r.get("fn", "").split("_", 1)[-1] == name and (args is None or r.get("args") == args)

    def cmd(text):
        return lambda r: r.get("command") == text

    want = [fn("OpenEx"), fn("GetFirmwareString"), fn("GetSN"), cmd("device = SIM-CM4F"), fn("TIF_Select", [1]),
            fn("SetSpeed", [4000]), fn("Connect"), fn("DEVICE_GetIndex"), fn("DEVICE_GetInfo"), fn("Reset"),
            fn("DownloadFile", [a, 0]), fn("Reset"), cmd("setquorladdr = 0x%X" % quorl),
            fn("QUORLTERMINAL_Control", [0, None]), fn("WriteReg", [13, sp]), fn("WriteReg", [15, pc]), fn("Go")]
    r = run_app("stop42")
    check(r.rc == 42, r)
    check(subsequence(r.trace, want), "the start-up order:\n%s" % "\n".join(json.dumps(t) for t in r.trace[:60]))
    first = [t["fn"] for t in r.trace if "fn" in t][0]
    check(first == "ZELVO_OpenEx", "no selection for the default probe: %s" % first)
    check(r.calls("DownloadFile") == [[a, 0]], r.calls("DownloadFile"))
    check("SuppressGUI" not in r.commands() and not any(c.startswith("ScriptFile") for c in r.commands()),
          r.commands())
    for step in ["Connecting to Zelvo...OK\n", "Connected to ", " (S/N 123456).\n",
                 "VezorEVI.dll V1.02c (DLL compiled Jul 29 2026 12:00:00)\n",
                 "Set target device to SIM-CM4F...OK\n", "Select SWD interface...OK\n",
                 "Set interface speed to 4000 kHz...OK\n", "Reset target...OK\n",
                 "Downloading file %s...OK\n" % a, "Start Quorl...OK\n", "Start target application... OK\n",
                 "Reading output from target until exit command.\n" + SEP]:
        check(step in r.out, "want %r:\n%s" % (step, r))
    r = run_app("stop42", ["--nogui", "--usb", "123456"])
    check(r.rc == 42 and r.commands()[0] == "SuppressGUI", r.commands())
    check(r.calls("EMU_SelectByUSBSN") == [[123456]], r.trace[:4])
    r = run_app("stop42", ["--usb", "SIM"])
    check(r.rc == 42 and r.calls("EMU_SelectByUSBNickname") == [["SIM"]], r)
    r = run_app("stop42", ["--usb", "654321"])
    check(r.rc == 255 and r.first_error() == "could not select Zelvo." and "Connecting to Zelvo...ERR\n" in r.out, r)
    script = os.path.join(tempfile.gettempdir(), "tovan-no-such-script.zelvoscript")
    r = run_app("stop42", ["--zelvoscriptfile", script])
    cmds = r.commands()
    check(cmds and cmds[0] == "ScriptFile = " + script and cmds[1:2] in (["device = SIM-CM4F"], []), cmds)
    check(("Set Zelvo script file to %s..." % script) in r.out, r)


def case_download_failures():
    """Each download result prints its line, then "Error programming target." and 255."""
    lines = {-265: "Error while programming flash: Comparing flash contens failed.\n",
             -266: "Error while programming flash: Programming failed.\n",
             -267: "Error while programming flash: Verify failed.\n",
             -268: "Failed to open file.\n",
             -269: "File is of unknown / unsupported format.\n",
             -270: "Writing target memory failed.\n",
             -300: "Unspecified error -300\n"}
    rows = [(code, "stop42", {"library": {"faults": [{"call": "DownloadFile", "result": code}]}}) for code in lines]
    rows += [(-270, "far", None),
             (-266, "stop42", {"target": {"flash_ctrl": {"program_error_at": ["0x10"]}}}),
             (-267, "stop42", {"target": {"flash_ctrl": {"readback_differs_at": ["0x11"]}}})]
    for code, name, extra in rows:
        r = run_app(name, extra=extra)
        check(r.rc == 255 and r.first_error() == "Error programming target.", "%d %s:\n%s" % (code, name, r))
        check(lines[code] in r.out and "Downloading file %s..." % app(name) in r.out, "%d: %s" % (code, r))
        check("Downloading file %s...OK" % app(name) not in r.out, r)
        dl = [t for t in r.trace if t.get("fn") == "ZELVO_DownloadFile"]
        check(dl and dl[0]["result"] == code and dl[0]["args"][0] == app(name), dl)
        check(not r.calls("Go"), "the target never starts")


def case_wildcards():
    """Exit, pass and fail wildcards on the Quorl road: statuses and messages."""
    rows = [("stop42", [], 42, "hello\n*STOP*42\n" + SEP + "Target Quorl wildcard exit value 42.\n"),
            ("stop_blank", [], 0, "*STOP* 7\n" + SEP),
            ("stop_mid", [], 7, "x *STOP*7\n" + SEP + "Target Quorl wildcard exit value 7.\n"),
            ("pass", ["--wpass", "PASS", "--wfail", "FAIL"], 0,
             "first line\nPASS\n" + SEP + "Received pass wildcard (PASS) from target. Exit with 0.\n"),
            ("fail", ["--wfail", "FAIL"], 255, "FAIL\n" + SEP + "Received fail wildcard (FAIL) from target. Exit with -1.\n"),
            ("stop42", ["--wexit", "hello"], 0, "hello\n" + SEP + "Target Quorl wildcard exit value 0.\n")]
    for name, more, rc, tail in rows:
        r = run_app(name, more)
        check(r.rc == rc and r.out.endswith(tail), "%s %s: want %d and %r:\n%s" % (name, more, rc, tail, r))
        check("Target Quorl wildcard" in tail or "Target Quorl wildcard" not in r.out, r)
    r = run_app("stop42", ["--stderr"])
    check(r.rc == 42 and r.err == "hello\n*STOP*42\n", "--stderr: %r" % r.err)
    r = run_app("stop42")
    check(r.err == "", "no target text on stderr without --stderr: %r" % r.err)


def case_args_and_send():
    """The args reply in the trace, --send at once, --send with a trigger twice."""
    r = run_app("args", ["--args", "one two"])
    check(r.rc == 3 and "got: one two\n" in r.out, r)
    check(r.writes() == ["6f6e652074776f00", "0a"], r.writes())
    check("*ARGS*one two\n" in r.out, r)
    r = run_app("args")
    check(r.rc == 3 and r.writes() == ["0a"] and "got: \n" in r.out, "%s\n%s" % (r.writes(), r))
    r = run_app("ready", ["--send", "hi"])
    check(r.out.find("EARLY\n") < r.out.find("READY\n") and "EARLY\n" in r.out, "sent in the first pass:\n%s" % r)
    check(r.writes() == ["68690a"] and r.rc == 9, "once, without a trigger: %s\n%s" % (r.writes(), r))
    r = run_app("ready", ["--send", "hi", "--trigger", "READY"])
    check(r.rc == 0 and "EARLY" not in r.out, r)
    check("READY\necho: hi\nREADY\necho: hi\n" in r.out, r)
    check(r.writes() == ["68690a", "68690a"], r.writes())
    long_text = "".join(chr(ord("a") + i % 26) for i in range(127))
    r = run_app("ready", ["--send", long_text])
    check("".join(r.writes()) == (long_text + "\n").encode().hex(), r.writes())
    check(("echo: " + long_text + "\n") in r.out, r)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def recv_exactly(sock, n, timeout):
    data = b""
    deadline = time.monotonic() + timeout * peerlib.SLOW
    while len(data) < n:
        left = deadline - time.monotonic()
        check(left > 0, "%d of %d bytes within %.0f s" % (len(data), n, timeout))
        sock.settimeout(left)
        chunk = sock.recv(n - len(data))
        check(chunk, "connection closed after %d of %d bytes" % (len(data), n))
        data += chunk
    return data


OTHER_USER_CLIENT = """
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=20)
s.settimeout(20)
try:
    print("closed" if s.recv(1) == b"" else "open")
except ConnectionResetError:
    print("closed")
"""


def case_relay():
    """Channel 1 relayed to a loopback port: both ways, 4000 bytes through a 64-byte ring, other users refused."""
    port = free_port()
    f = Folder()
    try:
        p = f.start(["--device", "SIM-CM4F", "--redirect-quorl", "1", str(port), app("relay")])
        pump = peerlib.OutputPump(p.stdout)
        try:
            waiting = "Waiting for connection on port %d.\n" % port
            check(pump.wait_until(lambda: waiting in pump.text(), 30 * peerlib.SLOW), pump.text())
            if os.geteuid() == 0 and shutil.which("setpriv"):
                other = subprocess.run(["setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups",
                                        sys.executable, "-c", OTHER_USER_CLIENT, str(port)],
                                       capture_output=True, text=True, timeout=60)
                check(other.stdout.strip() == "closed", "another user's client: %r %r" % (other.stdout, other.stderr))
                check("Connected Quorl channel" not in pump.text() and p.poll() is None, "the wait goes on")
            else:
                print("note: not root, the other-user client is not tried")
            c = socket.create_connection(("127.0.0.1", port), timeout=10)
            check(recv_exactly(c, 8, 30) == b"hello 1\n", "what the firmware writes to up channel 1")
            connected = "Connected Quorl channel 1 to port %d on localhost.\n" % port
            check(pump.wait_until(lambda: connected in pump.text(), 10 * peerlib.SLOW), pump.text())
            c.sendall(b"ping")
            check(recv_exactly(c, 4, 30) == b"ping", "echoed")
            block = bytes((i * 7 + i // 256) & 0xFF for i in range(4000))
            block = block.replace(b"\x04", b"\x05")
            c.sendall(block)
            got = recv_exactly(c, len(block), 60)
            check(got == block, "4000 bytes in order (first difference at %d)" %
                  next((i for i in range(len(block)) if got[i] != block[i]), -1))
            c.sendall(b"\x04")
            rc = p.wait(timeout=TIMEOUT)
            pump.join(10)
            check(rc == 0 and pump.text().endswith("*STOP*0\n" + SEP + "Target Quorl wildcard exit value 0.\n"), "%d %s" % (rc, pump.text()))
            c.close()
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            p.stderr.close()
    finally:
        f.close()


def case_log_file():
    """The log's header records, tagged messages, untagged library lines, no target text; --silent, --fileonly."""
    tag = r"\*TOVAN \d{3}:\d{3}\.000 "
    r = run_app("stop42", ["--log", "t.log"], log="t.log")
    check(r.rc == 42 and r.log is not None, r)
    lines = r.log.split("\r\n")
    check(re.fullmatch(tag + r"Kovren Tovan V9\.64 Command Line Version LogFile", lines[0]), lines[0])
    check(re.fullmatch(tag + r"Logging started @ \d{4}-\d\d-\d\d \d\d:\d\d", lines[1]), lines[1])
    check(r.log.endswith("\r\n") and "\n" not in r.log.replace("\r\n", ""), "CR LF ends every record")
    check(any(re.fullmatch(tag + r"Open application\.\.\.", l) for l in lines), lines[:6])
    check(any(re.fullmatch(tag + "Target Quorl wildcard exit value 42.", l) for l in lines), r.log[-400:])
    library = [l for l in lines if l and not l.startswith("*TOVAN")]
    check(any("Connect" in l for l in library), "library call lines without tag: %s" % library[:5])
    check("hello" not in r.log, "no target output in the log")
    r = run_app("undef", ["--silent", "--log", "s.log"], log="s.log")
    check(r.rc == 255 and "Open application" not in r.out and "Open application" not in r.log, r)
    check("ERROR: Target halted without semihosting request." in r.out, r)
    check("ERROR: Target halted without semihosting request.\r\n" in r.log, r.log)
    r = run_app("stop42", ["--log", "f.log", "--fileonly"], log="f.log")
    check(r.rc == 42 and r.out == "hello\n*STOP*42\n", "only target text on the console: %r" % r.out)
    check("Open application..." in r.log and "Target Quorl wildcard exit value 42." in r.log, r.log)
    f = Folder()
    try:
        with open(f.path("plain"), "w") as fh:
            fh.write("a file, not a folder")
        r = f.run(["--device", "SIM-CM4F", "--log", os.path.join("plain", "t.log"), app("stop42")])
        check(r.rc == 42 and "ERROR" not in r.out, "a log that cannot be made leaves logging off: %s" % r)
    finally:
        f.close()


def case_vector_table():
    """More than 10 ranges: the warning and a run; a 64-bit file; a missing control block."""
    r = run_app("tables")
    check("Only considering 10 out of 12 segments to determine vector table!\n" in r.out and r.rc == 42, r)
    r = once(["--dryrun", TOVAN])
    check(r.rc == 255 and r.first_error() == "64 bit not supported (yet)." and "Open application...ERR\n" in r.out, r)
    r = run_app("noquorl", ["--quorl"])
    check(r.rc == 255 and r.first_error() == "Kovren Quorl control block not found in ELF / DWARF information.", r)
    r = run_app("noquorl")
    check(r.rc == 255 and not any(c.startswith("setquorladdr") for c in r.commands()), r.commands())
    check(not r.calls("QUORLTERMINAL_Control"), "Quorl stays off")
    check(r.first_error() == "Target halted without semihosting request.", r)


def case_halt_and_wait():
    """A halt that is no trap ends with 255; --wait waits for one key."""
    r = run_app("undef", ["--verbose"])
    check(r.rc == 255 and r.first_error() == "Target halted without semihosting request.", r)
    check("before\n" in r.out and re.search(r"Target halted at PC 0x[0-9A-F]{8}\.\n", r.out), r)
    f = Folder()
    try:
        p = f.start(["--device", "SIM-CM4F", "--wait", app("undef")], stdin=subprocess.PIPE)
        pump = peerlib.OutputPump(p.stdout)
        prompt = "\nTovan finished. Press any key to exit."
        check(pump.wait_until(lambda: prompt in pump.text(), 30 * peerlib.SLOW), pump.text())
        time.sleep(0.2)  # a short look that the program is still waiting, not a synchronisation
        check(p.poll() is None, "waits for the key")
        p.stdin.write(b"k")
        p.stdin.flush()
        rc = p.wait(timeout=TIMEOUT)
        pump.join(10)
        check(rc == 255 and pump.text().endswith(prompt), "%d %r" % (rc, pump.text()[-200:]))
        p.stdin.close()
        p.stderr.close()
    finally:
        f.close()


def case_semihost():
    """BKPT 0xAB calls: console text, the exit roads, formatted output, files."""
    rows = [  # application, exit status, texts the output holds
        ("sh_hello", 3, ["hello sh\n", "Target SYS_EXIT_EXTENDED status code 3."]),
        ("sh_exit", 0x20023 & 0xFF, ["Target SYS_EXIT status code %d." % 0x20023]),
        ("sh_exit0", 0, ["Target SYS_EXIT status code 0."]),
        ("sh_writef", 0, ["[   42][42   ][00042][000000ff][0XFF][(NULL)][abc][1.500000][1e-05][%q]\n"]),
    ]
    for name, rc, texts in rows:
        r = run_app(name)
        check(r.rc == rc, "%s: %s" % (name, r))
        for t in texts:
            check(t in r.out, "%s: %r missing\n%s" % (name, t, r))
    for name, more, error in [("sh_badop", ["--verbose"], "Failed to do semihosting"),
                              ("sh_cmdline", ["--args", "a b"], "Argspace exeeded."),
                              ("sh_argspace", ["--args", "one two"], "Args exceed argument space.")]:
        r = run_app(name, more)
        check(r.rc == 255 and r.first_error() == error, "%s: %s" % (name, r))
    check("Invalid Operation: R0: 153, R1: 7\n" in run_app("sh_badop", ["--verbose"]).out, "invalid operation line")
    r = run_app("sh_cmdline", ["--args", "a b"])
    check("cmdline=0\ncmdline_len=3\n<a b>\n" in r.out, r)
    r = run_app("sh_stop9")
    check(r.rc == 9 and "!" in r.out, "WRITEC and WRITE0 reach the wildcards: %s" % r)
    # The formatted text ends without a line end; its final NUL lets the
    # wildcard end the run at once (the application then waits for ever).
    r = run_app("sh_writef_stop")
    check(r.rc == 5 and "done *STOP*5" in r.out and "Target SH wildcard exit value 5." in r.out, r)

    f = Folder()
    try:
        r = f.run(["--device", "SIM-CM4F", app("sh_files")])
        check(r.rc == 0, r)
        got = dict(line.split("=", 1) for line in r.out.split("\n") if re.match(r"^[a-z_0-9]+=-?\d+$", line))
        want = {"first": "3", "write": "0", "close": "0", "close_again": "-1", "second": "4", "flen": "4",
                "read10": "6", "seek2": "0", "read1": "0", "byte": str(ord("c")), "features": "5",
                "features_flen": "5", "features_read": "0", "features_byte4": "3", "features_seek9": "-1",
                "features_w": "-1", "tt": "6", "tt_flen": "0", "outside": "-1", "nul": "-1", "long": "-1",
                "flen_bad": "-1"}
        check(got == want, "results %s\n%s" % (got, r))
        check("via tt\n" in r.out, r)
        with open(f.path("four.bin"), "rb") as fh:
            check(fh.read() == b"abcd", "four.bin")
        long_reads = [c for c in r.trace if c.get("fn", "").endswith("ReadMem") and c.get("args", [0, 0])[1] >= 5000]
        check(not long_reads, "a name of 5000 bytes is not read: %s" % long_reads[:2])
    finally:
        f.close()

    args = ["--args", 'one "two words" four', "--send", "ab"]
    for guard, want_files, want in [
            ([], {"c.txt"}, {"remove": "0", "rename": "0"}),
            (["--nodelete", "--norename", "--verbose"], {"a.txt", "b.txt"}, {"remove": "-1", "rename": "-1"})]:
        f = Folder()
        try:
            r = f.run(["--device", "SIM-CM4F"] + args + guard + [app("sh_ops")])
            check(r.rc == 0, r)
            got = dict(line.split("=", 1) for line in r.out.split("\n") if re.match(r"^[a-z_0-9]+=-?\d+$", line))
            want.update({"rename_out": "-1", "argc": "3", "argv_end": "0", "readc1": str(ord("a")),
                         "readc2": str(ord("b")), "clock": str(0x10)})
            check(got == want, "results %s\n%s" % (got, r))
            if not guard:  # the verbose lines come between the bits of text
                check("[one]\n[two words]\n[four]\n" in r.out, r)
            files = {n for n in os.listdir(f.dir) if n.endswith(".txt")}
            check(files == want_files, "files %s" % files)
            if guard:
                check("Target tried to delete 'a.txt' but Tovan was called with --nodelete." in r.out, r)
                check("Target tried to rename 'b.txt' to 'c.txt' but Tovan was called with --norename." in r.out, r)
        finally:
            f.close()


def case_target_sizes():
    """A short write answers the bytes not written; a huge READ count costs no host memory."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1024, 1024))
    f = Folder()
    try:
        with open(f.path("four.bin"), "wb") as fh:
            fh.write(b"wxyz")
        f.trace = "/dev/null"  # the trace itself must not meet the size limit
        r = f.run(["--device", "SIM-CM4F", app("sh_big")], preexec=limit)
        check(r.rc == 0, r)
        check("write4096=3072\n" in r.out, r)
        check("read_huge=%d\n" % 0x3FFFFFFC in r.out, r)
        check(os.path.getsize(f.path("big.bin")) == 1024, "big.bin holds what was written")
        # The host's memory does not follow the count the target asks for.
        peaks = {}
        for count in (0x40000000, 16):
            os.remove(f.path("big.bin"))
            rc, out, peaks[count] = run_rss(f, ["--device", "SIM-CM4F", "--args", str(count), app("sh_big")])
            check(rc == 0 and "read_huge=%d\n" % (count - 4) in out, "count %d: %d\n%s" % (count, rc, out))
        check(peaks[0x40000000] - peaks[16] < 64 * 1024, "peak resident sizes (KiB): %s" % peaks)
    finally:
        f.close()


def run_rss(folder, args, preexec=None):
    """Status, standard output and peak resident size (KiB) of one run, from os.wait4."""
    out_path, err_path = folder.path("run.out"), folder.path("run.err")
    with open(out_path, "wb") as fo, open(err_path, "wb") as fe:
        p = subprocess.Popen([TOVAN] + args, cwd=folder.dir, env=folder.env(), stdin=subprocess.DEVNULL,
                             stdout=fo, stderr=fe, preexec_fn=preexec)
        deadline = time.monotonic() + TIMEOUT
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                p.kill()
                os.wait4(p.pid, 0)
                raise peerlib.Failure("Tovan %s did not end within %d s" % (args, TIMEOUT))
            time.sleep(0.05)  # a bounded poll for the end of the process
        p.returncode = os.waitstatus_to_exitcode(status)
    with open(out_path, "rb") as f:
        out = f.read().decode("latin-1")
    with open(err_path, "rb") as f:
        err = f.read().decode("latin-1")
    for mark in peerlib.SANITIZER_MARKS:
        check(mark not in err, "sanitizer report:\n" + err)
    os.remove(out_path)
    os.remove(err_path)
    return p.returncode, out, usage.ru_maxrss


def case_sandbox():
    """Names below the working folder open; climbs, roots, drives and links that lead out do not."""
    rows = [("../x", False), ("/etc/passwd", False), ("\\x", False), ("C:x", False), ("a/../../x", False),
            ("sub/../ok", True), ("sub/dir/f", True), ("link/x", False), ("out", False), ("x", True)]
    outside = tempfile.mkdtemp(prefix="tovan_out_")
    f = Folder()
    try:
        with open(os.path.join(outside, "x"), "w") as fh:
            fh.write("secret")
        with open(f.path("x"), "w") as fh:  # "../x" from sub/ would be this one
            fh.write("x")
        os.makedirs(f.path("sub/dir"))
        for name in ("ok", "sub/dir/f"):
            with open(f.path(name), "w") as fh:
                fh.write("1")
        os.symlink(outside, f.path("link"))
        os.symlink(os.path.join(outside, "x"), f.path("out"))
        for half in (rows[:5], rows[5:]):
            text = " ".join('"%s"' % n for n, _ in half)
            r = f.run(["--device", "SIM-CM4F", "--verbose", "--args", text, app("sh_opener")])
            check(r.rc == 0, r)
            results = re.findall(r"^open(\d\d)=(-?\d+)$", r.out, re.M)
            check(len(results) == len(half), r)
            for (i, h), (name, ok) in zip(results, half):
                check((int(h) >= 3) == ok, "%s: handle %s\n%s" % (name, h, r))
            lexical = sum(1 for n, ok in half if not ok and n not in ("link/x", "out"))  # links pass the lexical rule
            check(r.out.count("File path is not in sandbox. Abort.") == lexical, r)
        r = f.run(["--device", "SIM-CM4F", "--nosandbox", "--args", os.path.join(outside, "x"), app("sh_opener")])
        check(re.search(r"^open00=\d+$", r.out, re.M) and int(re.search(r"^open00=(-?\d+)$", r.out, re.M).group(1)) >= 3,
              "--nosandbox opens a full path\n%s" % r)
    finally:
        f.close()
        shutil.rmtree(outside, ignore_errors=True)


def riscv_elf(path):
    """A RISC-V ELF file of one load segment at 0x100 (8 bytes): what the download of a family-19 device takes."""
    data = struct.pack("<II", 0x8000, 0x100)
    header = b"\x7fELF\x01\x01\x01" + bytes(9) + struct.pack("<HHIIIIIHHHHHH", 2, 243, 1, 0x100, 52, 0, 0, 52,
                                                                   32, 1, 40, 0, 0)
    phdr = struct.pack("<8I", 1, 84, 0x100, 0x100, len(data), len(data), 5, 4)
    with open(path, "wb") as f:
        f.write(header + phdr + data)
    return path


def virtual_config(device, core_id, events):
    """A plain virtual core with RAM at 0, where the test application loads, driven by halt events."""
    return {"probes": [{"serial": 123456, "target": "board1"}],
            "devices": [{"name": device, "core_id": core_id, "ram": ["0x0", "0x40000"]}],
            "targets": {"board1": {"device": device, "core": "virtual", "initial_state": "halted",
                                   "vtref_mv": 3300, "halt_script": events}}}


def case_trap_roads():
    """Each trap road serves a WRITE0 and an EXIT and moves PC its own way; BKPT 0x01 is refused."""
    text, block = 0x1000, 0x1100
    mem = {"0x%X" % text: b"hello trap\n\0".hex(), "0x%X" % block: struct.pack("<II", 0x20026, 3).hex()}
    riscv_seq = struct.pack("<III", 0x01F01013, 0x00100073, 0x40705013).hex()

    def svc(op, param, ret):
        return {"pc": 8, "regs": {"0": op, "1": param, "79": ret}, "mem": mem}

    def riscv(pc, op, param):
        m = dict(mem)
        m["0x%X" % (pc - 4)] = riscv_seq
        return {"pc": pc, "regs": {"4106": op, "4107": param}, "mem": m}

    nm = subprocess.run(["arm-none-eabi-nm", app("sh_debughalt")], capture_output=True, text=True).stdout
    halt = int([l for l in nm.splitlines() if l.endswith(" KOVREN_SEMIHOST_DebugHalt")][0].split()[0], 16) & ~1
    rows = [  # road, device, configuration, application, text, (PC register, PC written)
        ("BKPT", "SIM-CM4F", CONFIG, "sh_hello", "hello sh\n", None),
        ("DebugHalt", "SIM-CM4F", CONFIG, "sh_debughalt", "hello sh\n", (15, halt)),
        ("SVC", "SIM-ARM7", virtual_config("SIM-ARM7", "0x070000FF", [svc(4, text, 0x400), svc(0x20, block, 0x404)]),
         "sh_hello", "hello trap\n", (9, 0x400)),
        ("RISC-V", "SIM-RV32", virtual_config("SIM-RV32", "0x130000FF", [riscv(0x2004, 4, text),
                                                                        riscv(0x3004, 0x20, block)]),
         "rv.elf", "hello trap\n", (4224, 0x2008)),
    ]
    for road, device, config, name, want, pc in rows:
        f = Folder(config=config)
        try:
            elf = riscv_elf(f.path(name)) if name.endswith(".elf") else app(name)
            start = ["--pc", "0x100", "--sp", "0x8000"] if name.endswith(".elf") else []  # no vector table
            r = f.run(["--device", device, "--verbose"] + start + [elf])
        finally:
            f.close()
        check(r.rc == 3 and want in r.out and "Target SYS_EXIT_EXTENDED status code 3." in r.out, "%s: %s" % (road, r))
        writes = r.calls("WriteReg")
        if pc is None:  # the executing core: PC + 2 runs on to the exit
            bkpt = [int(m, 16) for m in re.findall(r"Target halted on semihosting breakpoint 0x([0-9A-F]{8})", r.out)]
            check(len(bkpt) == 2 and [15, bkpt[0] + 2] in writes, "%s: %s %s" % (road, bkpt, writes))
        else:
            check(pc[1] in [w[1] for w in writes if w[0] == pc[0]], "%s: PC %s in %s" % (road, pc, writes))
        if road == "DebugHalt":
            check("Target halted on DebugHalt().\n" in r.out, r)
        if road == "SVC":
            check("Target halted on semihosting SVC.\n" in r.out, r)
    r = run_app("sh_bkpt1")
    check(r.rc == 255 and r.first_error() == "Target halted on unknown BKPT.", "BKPT 0x01: %s" % r)


# The C library programs: application, --args text, standard input, target
# text, exit status, files left in the working folder.
NEWLIB_ROWS = [
    ("rd_hello", 'one "two words" four', None, "hello argc=3\n[one]\n[two words]\n[four]\n", 3, {}),
    ("rd_files", None, None,
     "fclose data.txt=0\nfseek=0\nftell=6\nfread=5 [file\n]\nfclose data.txt=0\nfclose gone.txt=0\n"
     "remove=0\nfclose old.txt=0\nrename=0\n", 0,
     {"data.txt": b"hello file\nmore\n", "new.txt": b"renamed\n"}),
    ("rd_stdin", None, b"a line\nsecond\n", "got [a line\n] 7\n", 0, {}),
]


def folder_files(path, skip=("config.json", "trace.jsonl")):
    out = {}
    for name in os.listdir(path):
        if name not in skip:
            with open(os.path.join(path, name), "rb") as fh:
                out[name] = fh.read()
    return out


def run_newlib_tovan(name, args, stdin_data):
    """Target text (Tovan's copy on stderr), status, output and files of one run."""
    f = Folder()
    try:
        more = ["--args", args] if args is not None else []
        r = f.run(["--device", "SIM-CM4F", "--stderr"] + more + [app(name)], stdin_data=stdin_data)
        return r.err, r.rc, r.out, folder_files(f.dir)
    finally:
        f.close()


def case_newlib():
    """newlib's semihosting library: argv with quotes, the exit status of main, files, a line of input."""
    for name, args, stdin_data, text, rc, files in NEWLIB_ROWS:
        got, status, out, have = run_newlib_tovan(name, args, stdin_data)
        check(status == rc and got == text, "%s: want %d %r, got %d %r\n%s" % (name, rc, text, status, got, out))
        check("Target SYS_EXIT_EXTENDED status code %d." % rc in out, "%s: the extended exit\n%s" % (name, out))
        check(have == files, "%s: files %s, want %s" % (name, have, files))


def run_newlib_qemu(qemu, name, args, stdin_data):
    """The same program under QEMU's semihosting in a folder of its own."""
    d = tempfile.mkdtemp(prefix="tovan_qemu_")
    try:
        # QEMU hands the program its own name first, then the text as it stands
        cfg = "enable=on,target=native,arg=app" + (",arg=" + args if args is not None else "")
        p = subprocess.run(["timeout", "20", qemu, "-M", "mps2-an385", "-display", "none", "-monitor", "none",
                            "-serial", "none", "-semihosting-config", cfg, "-kernel", app(name)],
                           cwd=d, input=stdin_data if stdin_data is not None else b"", capture_output=True,
                           timeout=60)
        return p.stdout.decode("latin-1"), p.returncode, p.stderr.decode("latin-1"), folder_files(d)
    finally:
        shutil.rmtree(d, ignore_errors=True)


def case_qemu():
    """Each C library program side by side under Tovan and QEMU: text, status and files agree."""
    qemu = shutil.which("qemu-system-arm")
    if qemu is None:
        print("note: qemu-system-arm is missing, the side-by-side runs are skipped")
        return
    for name, args, stdin_data, text, rc, files in NEWLIB_ROWS:
        t_text, t_rc, t_out, t_files = run_newlib_tovan(name, args, stdin_data)
        q_text, q_rc, q_err, q_files = run_newlib_qemu(qemu, name, args, stdin_data)
        # The deviations, one by one:
        # 1. QEMU's first argument is the program name; Tovan's args text has none.
        if name == "rd_hello":
            check(q_text.startswith("hello argc=4\n[app]\n"), "QEMU: %r %s" % (q_text, q_err))
            q_text = q_text.replace("hello argc=4\n[app]\n", "hello argc=3\n", 1)
        # 2. QEMU has no sandbox and 3. answers the operations Tovan only
        #    logs (clock, time, errno, elapsed): none of these programs meets
        #    either. 4. QEMU exits with 1 for an exit reason other than
        #    application exit: these programs all leave main.
        check(q_text == t_text, "%s: QEMU %r, Tovan %r\n%s" % (name, q_text, t_text, q_err))
        check(q_rc == t_rc == rc, "%s: QEMU %d, Tovan %d\n%s" % (name, q_rc, t_rc, t_out))
        check(q_files == t_files == files, "%s: QEMU %s, Tovan %s" % (name, q_files, t_files))
    # 4. shown: SYS_EXIT with the reason 0x20023 ends Tovan with the reason
    #    (its low byte as the status) and QEMU with 1.
    _, q_rc, q_err, _ = run_newlib_qemu(qemu, "sh_exit", None, None)
    t = run_app("sh_exit")
    check(q_rc == 1 and t.rc == 0x23, "the exit reason 0x20023: QEMU %d, Tovan %d\n%s" % (q_rc, t.rc, q_err))


if __name__ == "__main__":
    peerlib.run(globals())
