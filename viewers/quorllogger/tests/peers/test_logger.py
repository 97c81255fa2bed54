"""ZelvoQuorlLogger as a test rig runs it: in a fresh folder with the
simulated probe's configuration (one quorl_terminal producer) and trace,
standard input a pipe the test holds, every wait bounded."""
import json
import os
import resource
import signal
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tests", "support", "peers"))
from peerlib import SANITIZER_MARKS, SLOW, Failure, OutputPump, check, read_trace, run  # noqa: E402

BIN_DIR = os.environ.get("ZELVO_BIN_DIR", os.path.join(HERE, "..", "..", "..", "..", "build", "bin"))
PROGRAM = os.path.join(BIN_DIR, "ZelvoQuorlLogger")
DEVICE = "SIM-CM4F"
FAST = ["-Device", DEVICE, "-if", "SWD", "-Speed", "4000"]


def config(up=None, start_us=50000, library=None, halted=False):
    up = up or [{"name": "Terminal", "size": 512, "chunks": ["48690d0a"]},
                {"name": "Data", "size": 4096, "stream": {"bytes_per_period": 1000}},
                {"name": "Extra", "size": 64}]
    target = {"core": "virtual", "activities": [{"kind": "quorl_terminal", "ram": ["0x20000100", 16384],
                                                 "period_us": 1000, "start_us": start_us, "up": up,
                                                 "down": [{"name": "Terminal", "size": 16}]}]}
    if halted:
        target["initial_state"] = "halted"
    lib = {"mru_devices": [DEVICE]}
    lib.update(library or {})
    return {"library": lib, "probes": [{"serial": 123456}], "targets": {"board": target}}


def _limit_files(size):
    """A disk that is full after size bytes: writes beyond fail (EFBIG)
    instead of raising SIGXFSZ."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))


class Logger:
    def __init__(self, args=(), cfg=None, file_limit=None):
        self.dir = tempfile.mkdtemp(prefix="quorllog-")
        with open(os.path.join(self.dir, "sim.json"), "w") as f:
            json.dump(cfg or config(), f)
        self.trace_path = os.path.join(self.dir, "trace.jsonl")
        env = dict(os.environ, SIMPROBE_CONFIG=os.path.join(self.dir, "sim.json"),
                   SIMPROBE_TRACE=self.trace_path, XDG_CONFIG_HOME=self.dir)
        self.proc = subprocess.Popen([PROGRAM] + list(args), cwd=self.dir, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     preexec_fn=(lambda: _limit_files(file_limit)) if file_limit else None)
        self.pump = OutputPump(self.proc.stdout)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def text(self):
        return self.pump.text()

    def wait_for(self, text, timeout=15.0):
        """Waits until standard output holds text (or the program ended)."""
        self.pump.wait_until(lambda: text in self.text() or self.proc.poll() is not None, timeout * SLOW)
        self.pump.wait_until(lambda: text in self.text(), 0.5)  # the last output of an ended program
        check(text in self.text(), "no %r on standard output; output:\n%s" % (text, self.text()))

    def send(self, data):
        self.proc.stdin.write(data.encode("latin-1"))
        self.proc.stdin.flush()

    def close_input(self):
        self.proc.stdin.close()

    def end(self, status, timeout=20.0):
        try:
            self.proc.wait(timeout * SLOW)
        except subprocess.TimeoutExpired:
            raise Failure("still running after %.0f s; output:\n%s" % (timeout * SLOW, self.text()))
        self.pump.join(5)
        out = self.text()
        for mark in SANITIZER_MARKS:
            check(mark not in out, "sanitizer report:\n" + out)
        check(self.proc.returncode == status, "status %d, want %d; output:\n%s" % (self.proc.returncode, status, out))
        return out

    def calls(self, name):
        return [r for r in read_trace(self.trace_path) if r.get("fn", "").endswith("_" + name)]


def case_prompts_keep_the_defaults():
    """Six empty answers: the library's default device, SWD, 4000 kHz, auto
    detection, channel 1 and the default file in the log folder."""
    with Logger() as g:
        g.send("\n" * 6)
        g.wait_for("Getting Quorl data from target. Press any key to quit.\n")
        g.send("q")
        out = g.end(0)
        for prompt in ("Device name. Default: %s > " % DEVICE, "Target interface. > ",
                       "Interface speed [kHz]. Default: 4000 kHz > ",
                       "Quorl Control Block address. Default: auto-detection > ",
                       "Quorl Channel name or index. Default: channel 1 > ",
                       "Output file. Default: Quorl_<ChannelName>_<Time>.log > "):
            check(prompt in out, "prompt %r missing:\n%s" % (prompt, out))
        check([c["args"] for c in g.calls("TIF_Select")] == [[1]], "interface SWD")
        check([c["args"] for c in g.calls("SetSpeed")] == [[4000]], "speed 4000")
        check(any(c["args"][0] == "device = " + DEVICE for c in g.calls("ExecCommand")), "the default device")
        starts = [c for c in g.calls("QUORLTERMINAL_Control") if c.get("cmd") == 0]
        check(len(starts) == 1 and starts[0]["args"][1] is None, "Quorl started without address: %r" % starts)
        check("Selected Quorl Channel description: \n  Index: 1\n  Name:  Data\n" in out, out)
        check(os.path.isfile(g.path("Kovren", "QuorlLogger_Channel_Data.log")), "the default file")
        check(out.endswith("\nShutting down... Done."), out[-80:])


def case_options_ask_nothing():
    """Device, interface and speed on the command line: no prompt at all."""
    with Logger(FAST) as g:
        g.wait_for("Press any key to quit.\n")
        g.send("x")
        out = g.end(0)
        check("> " not in out, "a prompt was shown:\n" + out)


def case_end_of_input_at_a_prompt():
    with Logger() as g:
        g.close_input()
        out = g.end(255)
        check("Device name. Default: " in out and "Connected to:" not in out, out)


OPTION_ERRORS = [
    (["-Device"], "\nERROR: Missing command line parameter after option \"-Device\".\n"),
    (["-if"], "\nERROR: Missing command line parameter after option \"-If\".\n"),
    (["-Speed"], "\nERROR: Missing command line parameter after option \"-Speed\".\n"),
    (["-USB"], "\nERROR: Missing command line parameter after option \"-USB\".\n"),
    (["-IP"], "\nERROR: Missing command line parameter after option \"-IP\".\n"),
    (["-QuorlAddress"], "\nERROR: Missing command line parameter after option \"-QuorlAddress\".\n"),
    (["-QuorlSearchRanges"], "\nERROR: Missing command line parameter after option \"-QuorlSearchRange\".\n"),
    (["-QuorlChannel"], "\nERROR: Missing command line parameter after option \"-QuorlChannel\".\n"),
    (["-ZelvoScriptFile"], "\nERROR: Missing command line parameter after option \"-ZelvoScriptFile\".\n"),
    (["-if", "SWDX"], "\nERROR: Could not parse target interface.\n"),
    (["-Speed", "4k"], "Expected a dec value\n\nERROR: Could not parse interface speed.\n"),
    (["-USB", ""], "Expected a dec value\n\nERROR: Could not parse serial number.\n"),
    (["-QuorlAddress", "2000G"], "Expected a hex value\n\nERROR: Could not parse Quorl address.\n"),
]


def case_option_table():
    for args, text in OPTION_ERRORS:
        with Logger(args) as g:
            out = g.end(255)
            check(text in out, "%r: no %r in:\n%s" % (args, text, out))
            check(not g.calls("OpenEx"), "%r opened the probe" % args)
    with Logger(["-?"]) as g:
        out = g.end(1)
        check("Available options:\n-Device <devicename>\n-If <ifname>\n" in out and "<OutFilename>\n" in out, out)


def case_address_and_ranges():
    with Logger(FAST + ["-QuorlAddress", "20000100", "-QuorlChannel", "Data"]) as g:
        g.wait_for("Press any key to quit.\n")
        g.send("x")
        out = g.end(0)
        check("Selected Quorl Channel description:\n  Index: 1\n  Name:  Data\n  Size:  4096 bytes.\n" in out, out)
        starts = [c for c in g.calls("QUORLTERMINAL_Control") if c.get("cmd") == 0]
        check(len(starts) == 1 and starts[0].get("addr") == 0x20000100, "start record: %r" % starts)
    with Logger(FAST + ["-QuorlSearchRanges", "0x20000000 0x8000"]) as g:
        g.wait_for("Press any key to quit.\n")
        g.send("x")
        g.end(0)
        check(any(c["args"][0] == "SetQuorlSearchRanges 0x20000000 0x8000" for c in g.calls("ExecCommand")),
              "the range command")
    with Logger(FAST + ["-QuorlSearchRanges", "nonsense"]) as g:
        out = g.end(255)
        check("Wrong syntax for \"-QuorlSearchRange\".\n" in out, out)


def case_search_and_selection():
    with Logger(FAST) as g:
        g.wait_for("Press any key to quit.\n")
        g.send("x")
        out = g.end(0)
        check("Searching for Quorl Control Block...OK.\n3 up-channels found:\n0: Terminal\n1: Data\n2: Extra\n" in out,
              out)
        # the producer writes its block 50 ms of probe time in: until then
        # the count of up channels is not available, then it is 3
        counts = [(c.get("direction"), c.get("result")) for c in g.calls("QUORLTERMINAL_Control") if c.get("cmd") == 3]
        check(len(counts) >= 2 and counts[0] == (0, -2) and counts[-1] == (0, 3) and set(counts[:-1]) == {(0, -2)},
              "count answers: %r" % counts)
    with Logger(FAST, cfg=config(start_us=3600 * 1000000)) as g:
        g.wait_for("Searching for Quorl Control Block...")
        g.send("k")
        out = g.end(255)
        check("Quorl Control Block not found. Cannot get data.\n" in out, out)
    for channel, text in (("data", "Could not find Quorl Channel data. Cannot get data.\n"),
                          ("9", "Quorl Channel 9 not found. Cannot get data.\n")):
        with Logger(FAST + ["-QuorlChannel", channel]) as g:
            out = g.end(255)
            check(text in out, out)


def case_logging_bytes():
    """The file holds the producer's stream byte for byte; rate lines at
    most twice a second."""
    with Logger(FAST + ["out.bin"]) as g:
        g.wait_for("Press any key to quit.\n")
        t0 = time.monotonic()
        g.pump.wait_until(lambda: g.text().count("Data written: ") >= 2, 10 * SLOW)
        g.send("x")
        out = g.end(0)
        elapsed = time.monotonic() - t0
        data = open(g.path("out.bin"), "rb").read()
        check(len(data) > 0, "nothing logged")
        bad = next((k for k, b in enumerate(data) if b != (k & 0xFF)), None)
        check(bad is None, "byte %r of %d differs" % (bad, len(data)))
        lines = out.count("Transfer rate: ")
        check(lines >= 2 and lines <= 2 * elapsed + 2, "%d rate lines in %.1f s" % (lines, elapsed))
        check("\nShutting down... Done." in out, out)


def case_channel_name_stays_in_the_folder():
    up = [{"name": "Terminal", "size": 64}, {"name": "../x", "size": 64, "stream": {"bytes_per_period": 10}}]
    with Logger(FAST, cfg=config(up=up)) as g:
        g.wait_for("Press any key to quit.\n")
        g.send("x")
        g.end(0)
        check(os.path.isfile(g.path("Kovren", "QuorlLogger_Channel_.._x.log")), os.listdir(g.path("Kovren")))
        check(not os.path.exists(g.path("x.log")) and not os.path.exists(g.path("Kovren", "..", "x.log")),
              "a file outside the folder")


def case_full_disk_and_read_fault():
    # The device files (/dev/full) are no files to the system layer; a file
    # size limit makes the same full disk out of a regular file.
    with Logger(FAST + ["out.bin"], file_limit=100000) as g:
        out = g.end(255)
        check("\nERROR: Could not write to log file.\n" in out and "Shutting down... Done." in out, out)
        check("Data written: " not in out or os.path.getsize(g.path("out.bin")) <= 100000, out)
    cfg = config(library={"faults": [{"call": "QUORLTERMINAL_Read", "result": -1, "after": 3}]})
    with Logger(FAST, cfg=cfg) as g:
        out = g.end(1)
        check("\nERROR: Failed to read data.\n" in out, out)


if __name__ == "__main__":
    run(globals())
