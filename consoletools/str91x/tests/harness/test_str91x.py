"""ZelvoSTR91x as a process against simprobe's STR91x: one case per run,
named on the command line. The program gets its script through standard
input or a file; the trace and state_dir are the witnesses."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

BIN = os.environ["ZELVO_BIN_DIR"]
CHAIN = [
    {"name": "flash", "irlen": 8, "idcode": "0x04570041", "idcode_ir": 254, "model": "str91x-flash"},
    {"name": "arm9", "irlen": 4, "idcode": "0x05966041"},
    {"name": "bscan", "irlen": 5, "idcode": "0x0457F041", "model": "str91x-bscan"},
]


def run(stdin, args=(), str91x=None, chain=None, probe=None, files=None):
    d = tempfile.mkdtemp(prefix="str91x-")
    try:
        for name, text in (files or {}).items():
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
        cfg = {"library": {"state_dir": "state"},
               "targets": {"board": {"core": "virtual", "str91x": str91x or {"layout": 1},
                                     "jtag_chain": chain or CHAIN}}}
        if probe:
            cfg["probes"] = [probe]
        with open(os.path.join(d, "config.json"), "w") as f:
            json.dump(cfg, f)
        env = dict(os.environ, SIMPROBE_CONFIG=os.path.join(d, "config.json"),
                   SIMPROBE_TRACE=os.path.join(d, "trace.jsonl"))
        p = subprocess.run([os.path.join(BIN, "ZelvoSTR91x")] + list(args), input=stdin.encode(),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, timeout=60, cwd=d)
        out = p.stdout.decode(errors="replace")
        bits = []
        trace = os.path.join(d, "trace.jsonl")
        with open(trace if os.path.exists(trace) else os.devnull) as f:
            for line in f:
                j = json.loads(line)
                if "jtag" in j:
                    bits.append(j["jtag"]["bits"])
        conf = None
        path = os.path.join(d, "state", "board_str91x_conf.bin")
        if os.path.exists(path):
            conf = open(path, "rb").read()
        return p.returncode, out, bits, conf
    finally:
        shutil.rmtree(d, ignore_errors=True)


def check(cond, what, out=""):
    if not cond:
        print("FAILED:", what)
        print(out)
        sys.exit(1)


def case_connect():
    rc, out, bits, _ = run("")
    check(rc == 0, "exit 0", out)
    check("Connecting to STR9: O.K.\n" in out and "Found 512K flash device\n" in out, "connect texts", out)
    check(6 in bits and 4 + 17 + 1 in bits, "TAP reset and reduction scans", str(bits[:10]))
    check(out.count("Available commands are:") == 0, "no help at the end of input", out)


def case_irpost_refused():
    rc, out, bits, _ = run("", ["-IRPost", "8"])
    check(rc == 0 and "ERROR while parsing value for -IRPost. Value has to be >= 9.\n" in out, "refused", out)
    check(bits == [], "the probe was not touched", str(bits))


def case_reset_stuck_high():
    rc, out, _, _ = run("", probe={"serial": 123456, "reset_stuck_high": True})
    check("Reset pin is high but should be low.\n" in out, "reset text", out)
    check("(R) for retry, anything else for quit\n" in out and rc == 0, "retry prompt", out)


def case_config_recovery():
    rc, out, _, conf = run("protect 0x3, 0x1\nsetb 1\n", str91x={"layout": 1, "faults": {"config_status_1e": 1}})
    check("Writing O.K. CS1 is set to main flash.\n" in out, "setb text", out)
    check(conf is not None and conf[:8] == bytes([3, 0, 0, 0, 1, 0, 1, 0]), "register kept", repr(conf))


def case_beq_stops():
    script = ":Loop\nerase 1, 0\nBEQ\n"
    rc, out, _, _ = run("", ["-CommandFile", "loop.txt"], files={"loop.txt": script + "q\n"},
                        str91x={"layout": 1, "faults": {"erase_fails_at": 3}})
    check(rc == 0 and out.count("Erasing sector: ") == 3, "three rounds", out)


def case_never_ready():
    rc, out, _, _ = run("erase 1, 0\nshowconf\n", str91x={"layout": 1, "faults": {"never_ready": True}})
    check("Error: Flash does not report ready.\n" in out and "ISC-CONFIGURATION" in out, "bounded wait", out)


if __name__ == "__main__":
    globals()["case_" + sys.argv[1]]()
    print("ok")
