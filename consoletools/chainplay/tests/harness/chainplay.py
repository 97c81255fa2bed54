"""Runs build/bin/ChainPlay as a process against simprobe: a configuration
and a trace file in a temporary folder, the SVF files written there, the
exit code, the console output and the decoded trace."""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import tapdecode  # noqa: E402

BIN = os.environ.get("ZELVO_BIN_DIR", os.path.join(HERE, "..", "..", "..", "..", "build", "bin"))
CORPUS = os.path.join(HERE, "..", "svf")
TIMEOUT = 60  # seconds for one run

# One TAP with a scratch register behind instruction 2.
ONE_TAP = {"targets": {"board": {"core": "virtual", "jtag_chain": [
    {"name": "DAP", "irlen": 4, "idcode": "0x4BA00477", "scratch_ir": 2, "scratch_bits": 32}]}}}


class Run:
    """One ChainPlay run: rc, out, the trace lines and their decoding."""

    def __init__(self, rc, out, trace, seconds):
        self.rc, self.out, self.trace, self.seconds = rc, out, trace, seconds
        self.decoded = tapdecode.decode_lines(trace)
        self.ops = self.decoded.ops
        self.jtag = tapdecode.jtag_lines(trace)

    def calls(self, fn):
        """The argument lists of the trace's calls of VEZOREVI_<fn>."""
        out = []
        for line in self.trace:
            if line.startswith('{"fn"'):
                j = json.loads(line)
                if j["fn"] == "VEZOREVI_" + fn:
                    out.append(j["args"])
        return out


class Folder:
    """A temporary folder with the configuration; runs ChainPlay in it."""

    def __init__(self, config=ONE_TAP):
        self.tmp = tempfile.TemporaryDirectory(prefix="chainplay_")
        self.dir = self.tmp.name
        self.config = self.path("config.json")
        with open(self.config, "w") as f:
            json.dump(config, f)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def run(self, args, stdin="", timeout=TIMEOUT):
        trace = self.path("trace.jsonl")
        if os.path.exists(trace):
            os.remove(trace)
        env = dict(os.environ, SIMPROBE_CONFIG=self.config, SIMPROBE_TRACE=trace)
        import time
        t0 = time.monotonic()
        p = subprocess.run([os.path.join(BIN, "ChainPlay")] + args, cwd=self.dir, env=env, input=stdin,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=timeout)
        seconds = time.monotonic() - t0
        lines = open(trace).read().splitlines() if os.path.exists(trace) else []
        return Run(p.returncode, p.stdout, lines, seconds)

    def close(self):
        self.tmp.cleanup()


def main(cases):
    """Runs the case named by the first argument (a function of cases)."""
    name = sys.argv[1] if len(sys.argv) > 1 else ""
    fn = cases.get(name)
    if fn is None:
        print("unknown case %r; cases: %s" % (name, " ".join(sorted(cases))))
        return 2
    failures = []
    fn(failures)
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else "%d failures" % len(failures))
    return 1 if failures else 0
