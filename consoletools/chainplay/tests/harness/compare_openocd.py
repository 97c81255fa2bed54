"""ChainPlay side by side with OpenOCD, an independent SVF player, on the
same simulated chain (label anchor):

- file_<name>: the corpus file tests/svf/<name>.svf. Parse verdicts: OpenOCD
  on its dummy adapter with "svf <file> ignore_error" refuses a file when it
  reports "fail to parse" or "fail to run command"; ChainPlay refuses it with
  exit code 3. Where they differ, tests/README.md must list the file under
  "Parse acceptance", and only there. A file both accept is played by both
  into the chain (OpenOCD through simjtag-bitbang, "svf <file> quiet"): the
  decoded operations, the final TAP state and pass or fail must be equal,
  unless tests/README.md lists the file under "Playback".
- readme: every file the README lists exists in the corpus.
- generated: a generated file of a few hundred scans with TDO checks, played
  by both.

Every OpenOCD run is bounded by "timeout".
"""
import glob
import json
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "simprobe", "jtag"))
import tapdecode  # noqa: E402
from chainplay import BIN, CORPUS, Folder, main  # noqa: E402
from simjtag import Bridge, bitbang_commands, openocd  # noqa: E402

README = os.path.join(HERE, "..", "README.md")
CHAIN = os.path.join(CORPUS, "chain.json")
TAPS = [(4, 0x4BA00477), (5, 0x06413041), (8, 0x1234567F)]  # chain.json, nearest TDO first
QUIET = ["gdb_port disabled", "telnet_port disabled", "tcl_port disabled"]


def readme_lists():
    """The files of the README's two difference tables: {"parse": {file: row}, "playback": {...}}."""
    lists, current = {"parse": {}, "playback": {}}, None
    for line in open(README):
        if "<!-- parse-differences -->" in line:
            current = "parse"
        elif "<!-- playback-differences -->" in line:
            current = "playback"
        elif current and line.startswith("| ") and ".svf" in line.split("|")[1]:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            lists[current][cells[0]] = cells
        elif current and not line.strip():
            current = None
    return lists


def openocd_verdict(path):
    """OpenOCD on its dummy adapter: (accepts, output)."""
    cmds = ["adapter driver dummy", "transport select jtag"] + QUIET
    cmds += ["jtag newtap t%d tap -irlen %d" % (i, ir) for i, (ir, _) in enumerate(TAPS)]
    _, out = openocd(cmds + ["init", "svf %s ignore_error" % path, "shutdown"])
    return "fail to parse" not in out and "fail to run command" not in out, out


_init_ops = None


def openocd_play(tmp, path):
    """OpenOCD playing the file into the chain: (passed, operations after its own
    initialisation, final state, output)."""
    global _init_ops

    def run(commands):
        trace = os.path.join(tmp, "openocd_trace.jsonl")
        if os.path.exists(trace):
            os.remove(trace)
        with Bridge(BIN, CHAIN, trace) as b:
            rc, out = openocd(bitbang_commands(b.port, TAPS) + ["init"] + commands + ["shutdown"])
            b.stop()
        return rc, out, tapdecode.decode_file(trace)

    if _init_ops is None:
        _, _, d = run([])
        _init_ops = d.ops
    rc, out, d = run(["svf %s quiet" % path])
    n = len(_init_ops)
    if d.ops[:n] != _init_ops:
        raise RuntimeError("OpenOCD's initialisation differs from its run alone:\n%s\n%s" % (_init_ops, d.ops[:n]))
    return rc == 0, d.ops[n:], d.state, out


def compare(failures, name, path, listed_playback):
    with open(CHAIN) as c:
        f = Folder(json.load(c))
    try:
        r = f.run([path])
        cp_accepts = r.rc != 3
        oo_accepts, oo_out = openocd_verdict(path)
        lists = readme_lists()
        differs = cp_accepts != oo_accepts
        print("%s: OpenOCD %s, ChainPlay %s (exit %d)" % (name, "accepts" if oo_accepts else "refuses",
                                                         "accepts" if cp_accepts else "refuses", r.rc))
        if differs != (name in lists["parse"]):
            failures.append("%s: the parsers %s, the README %s it as a parse difference\nOpenOCD:\n%s\nChainPlay:\n%s" % (
                name, "differ" if differs else "agree", "lists" if name in lists["parse"] else "does not list",
                oo_out, r.out))
        elif differs:
            row = lists["parse"][name]
            want = ("accepts" if oo_accepts else "refuses", "accepts" if cp_accepts else "refuses")
            if (row[1].split()[0], row[2].split()[0]) != want:
                failures.append("%s: the README's row %s says otherwise than %s" % (name, row, want))
        if not (cp_accepts and oo_accepts):
            return
        passed, ops, state, out = openocd_play(f.dir, path)
        mine, theirs = tapdecode.comparable(r.ops), tapdecode.comparable(ops)
        same = mine == theirs and state == r.decoded.state and passed == (r.rc == 0)
        print("  playback: %s; OpenOCD %s in %s, ChainPlay %s in %s" % (
            "equal" if same else "different", "passed" if passed else "failed", state,
            "passed" if r.rc == 0 else "failed (%d)" % r.rc, r.decoded.state))
        if same == listed_playback:
            failures.append("%s: playback %s, the README %s it as a playback difference\nOpenOCD: %s\n%s\n"
                            "ChainPlay: %s\n%s" % (name, "equal" if same else "different",
                                                   "lists" if listed_playback else "does not list",
                                                   theirs, out, mine, r.out))
    finally:
        f.close()


def case_readme(failures):
    files = {os.path.basename(p) for p in glob.glob(os.path.join(CORPUS, "*.svf"))}
    lists = readme_lists()
    for kind in ("parse", "playback"):
        if not lists[kind]:
            failures.append("the README lists no %s differences" % kind)
        for name in lists[kind]:
            if name not in files:
                failures.append("the README lists %s, which is not in the corpus" % name)


def generate(seed, num_commands):
    """Scans of the chain's scratch registers with their expected TDO, header
    and trailer bits, pauses and run-test clocks."""
    rnd = random.Random(seed)
    lines = ["! generated: %d commands, seed %d" % (num_commands, seed), "STATE RESET;"]
    dap, cpld = 0, 0  # scratch values: 32 bits nearest TDO, 16 bits nearest TDI
    target = None
    for _ in range(num_commands):
        k = rnd.randrange(10)
        if k < 2 or target is None:
            target = rnd.choice(["dap", "cpld"])
            if target == "dap":  # DAP scratch (2), BS and CPLD in BYPASS
                lines += ["HIR 0;", "TIR 0;", "HDR 0;", "TDR 2 TDI (3);", "SIR 17 TDI (1FFF2);"]
            else:  # CPLD scratch (0x10), DAP and BS in BYPASS
                lines += ["TIR 0;", "TDR 0;", "HDR 2 TDI (0);", "HIR 9 TDI (1FF);", "SIR 8 TDI (10);"]
        elif k < 7:
            bits = 32 if target == "dap" else 16
            value = rnd.getrandbits(bits)
            old = dap if target == "dap" else cpld
            mask = rnd.getrandbits(bits) if rnd.random() < 0.3 else (1 << bits) - 1
            lines.append("SDR %d TDI (%0*X) TDO (%0*X) MASK (%0*X);" % (bits, bits // 4, value, bits // 4, old & mask,
                                                                      bits // 4, mask))
            if target == "dap":
                dap = value
            else:
                cpld = value
        elif k < 8:
            lines.append("RUNTEST %d TCK;" % rnd.randrange(1, 40))
        elif k < 9:
            lines.append(rnd.choice(["ENDDR DRPAUSE;", "ENDDR IDLE;", "ENDIR IRPAUSE;", "ENDIR IDLE;"]))
        else:
            # (not IRPAUSE: getting there captures the IR, and the next Update-IR would take that capture)
            lines.append("RUNTEST %s %d TCK;" % (rnd.choice(["IDLE", "DRPAUSE"]), rnd.randrange(1, 9)))
    return "\n".join(lines) + "\n"


def case_generated(failures):
    f = Folder()
    try:
        path = f.write("generated.svf", generate(56, 400))
        compare(failures, "generated.svf", path, False)
    finally:
        f.close()


def corpus_cases():
    cases = {}
    lists = readme_lists()
    for p in sorted(glob.glob(os.path.join(CORPUS, "*.svf"))):
        name = os.path.basename(p)
        cases["file_" + name[:-4]] = (lambda failures, p=p, name=name:
                                      compare(failures, name, p, name in lists["playback"]))
    return cases


CASES = dict(corpus_cases(), readme=case_readme, generated=case_generated)

if __name__ == "__main__":
    sys.exit(main(CASES))
