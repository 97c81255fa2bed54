"""ZelvoSTR91x as a process against simprobe's STR91x: one case per run,
named on the command line. The program gets its script through standard
input or a file; the trace and state_dir are the witnesses."""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

BIN = os.environ["ZELVO_BIN_DIR"]
CHAIN = [
    {"name": "flash", "irlen": 8, "idcode": "0x04570041", "idcode_ir": 254, "model": "str91x-flash"},
    {"name": "arm9", "irlen": 4, "idcode": "0x05966041"},
    {"name": "bscan", "irlen": 5, "idcode": "0x0457F041", "model": "str91x-bscan"},
]

LAST = {}  # the last run's library calls ("fns": (name, args)) and state files ("conf", "otp", "flash")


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
        LAST["fns"] = []
        with open(trace if os.path.exists(trace) else os.devnull) as f:
            for line in f:
                j = json.loads(line)
                if "jtag" in j:
                    bits.append(j["jtag"]["bits"])
                if "fn" in j:
                    LAST["fns"].append((j["fn"].split("_", 1)[-1], j.get("args", [])))
        for kind in ("conf", "otp", "flash"):
            path = os.path.join(d, "state", "board_str91x_%s.bin" % kind)
            LAST[kind] = open(path, "rb").read() if os.path.exists(path) else None
        return p.returncode, out, bits, LAST["conf"]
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


def words(conf):
    return struct.unpack("<II", conf[:8])


def case_commands():
    """Command lines with the output they must give and the state they leave."""
    cases = [
        # (layout, stdin, texts in the output, texts not in it, check of LAST)
        (1, "showconf\n", ["Bit 0 = ", "Bit 7 = ", "Bit 32 = ", "Bit 35 = ", "Bit 48 = ", "Bit 51 = ", "Bit 63 = "],
         ["Bit 8 = ", "Bit 36 = ", "Bit 47 = "], None),
        (3, "erase bank1\n", ["Erasing sector: 32, 33, 34, 35, 36, 37, 38, 39, Finished erase operation\n"], [], None),
        (1, "protect 0x3, 0x1\nerase 0, 20000\n", ["Erasing sector: 49, Finished erase operation\n"], [],
         lambda: words(LAST["conf"]) == (0, 0)),
        (0, "mem 0x80000, 0x10\nmem 0x0, 0x10001\n", ["Addr 00080000 is out of range\n",
                                                       "NumBytes should be <= 0x10000\n"], [], None),
        (1, "writeotp 1, 2, 3\n", ["Writing 00000003 -> OTP-Sector 2\nWriting FFFFFFFF -> OTP-Sector 3\n"], [],
         lambda: LAST["otp"][:16] == struct.pack("<IIII", 1, 2, 3, 0xFFFFFFFF)),
        (1, "writeotp 1, 2, 3, 4, 5, 6, 7, 8, 9\n", ["This function can max. handle up to 8 items"], ["Writing "],
         lambda: LAST["otp"] is None or LAST["otp"][:28] == b"\xff" * 28),
        (1, "protect 0x3, 0x1\nsecure\nmem 0x0, 0x4\nunsecure\nshowconf\n",
         ["Device is secured.\n", "ERROR: Device is secured.\n", "Security Status: Device is not secured\n"],
         ["00000000 = "], lambda: words(LAST["conf"]) == (3, 1)),
        (1, "protect 0xF, 0x3\nunprotect 0x5, 0x1\n", [], [], lambda: words(LAST["conf"]) == (0xA, 0x2)),
        (1, "protect 0x1, 0x0\nblank\n", ["Flash Bank 0 Sector 7: is blank\n", "Flash Bank 1 Sector 3: is blank\n",
                                          "Configuration sector, is not blank\n", "User-Code sector, is blank\n",
                                          "OTP sector, is blank\n"],
         ["Flash Bank 0 Sector 8:", "Flash Bank 1 Sector 4:"], None),
        (1, "fsize 4\n?\n", ["Unsupported flash size.\n", "Bits 0-7 mask sectors 0-7 of bank 0\n",
                              "Bits 0-3 mask sectors 0-3 of bank 1\n"], [], None),
        (1, "fsize 3\n?\n", ["Set new flash size to 2048 KBytes\n", "Bits 0-31 mask sectors 0-31 of bank 0\n",
                              "Bits 0-7 mask sectors 0-7 of bank 1\n"], [], None),
        (1, "mem 123456789, 1\nfrob\n", ["Syntax: mem <Addr>, <NumBytes>\n", "Unknown command. '?' for help.\n"], [],
         None),
    ]
    for layout, stdin, want, unwanted, state in cases:
        rc, out, _, _ = run(stdin, str91x={"layout": layout})
        check(rc == 0, "exit 0 for %r" % stdin, out)
        for w in want:
            check(w in out, "%r gives %r" % (stdin, w), out)
        for w in unwanted:
            check(w not in out, "%r does not give %r" % (stdin, w), out)
        check(state is None or state(), "%r leaves the state %r" % (stdin, {k: LAST[k] and LAST[k][:16]
                                                                          for k in ("conf", "otp")}), out)


def case_script_file():
    # a name without -CommandFile is a script; its "q" ends the program before the prompt
    rc, out, _, conf = run("protect 0x1, 0x0\n", ["job.txt"], files={"job.txt": "; bench job\nprotect 0x2, 0x0\nq\n"})
    check(rc == 0 and "Script file read successfully.\n" in out and words(conf) == (2, 0), "script only", out)
    # a first line naming the probe selects it and is not run as a command
    rc, out, _, _ = run("", ["-CommandFile", "job.txt"], files={"job.txt": "usb 123456\nshowconf\nq\n"},
                        probe={"serial": 123456})
    check(("EMU_SelectByUSBSN", [123456]) in LAST["fns"] and "Unknown command" not in out, "preselected", out)
    rc, out, _, _ = run("", ["-CommandFile", "absent.txt"])
    check("\nERROR: Could not open script file 'absent.txt'" in out and not LAST["fns"], "missing script", out)


def case_bne_retries():
    script = ":Loop\nerase 1, 0\nBNE\nq\n"
    rc, out, _, _ = run("", ["-CommandFile", "loop.txt"], files={"loop.txt": script},
                        str91x={"layout": 1, "faults": {"erase_fails_at": 1}})
    check(rc == 0 and out.count("Erasing sector: ") == 2 and out.count("Finished erase operation") == 1,
          "retried once", out)


def case_chain_variants():
    turbo = [dict(CHAIN[0]), dict(CHAIN[1], idcode="0x0457F041"), dict(CHAIN[2])]
    rc, out, _, _ = run("", chain=turbo)
    check("Turbo Mode is enabled.\n\nIds okay, found STR9x\n" in out and "Found 512K flash device\n" in out,
          "turbo mode", out)
    extra = [{"name": "other", "irlen": 4, "idcode": "0x4BA00477"}] + CHAIN
    rc, out, bits, _ = run("4\n1\nshowconf\n", chain=extra)
    check("Auto-detection of JTAG chain failed.\n" in out and "Found 512K flash device\n" in out, "asked", out)
    check(4 + 4 + 17 + 1 in bits and "ISC-CONFIGURATION" in out, "the reduction scan with 4 bypass bits", str(bits))
    rc, out, _, _ = run("", chain=extra)
    check("Found 512K flash device" not in out and "(R) for retry" in out, "no answer fails the connect", out)
    rc, out, _, _ = run("", ["-IRPre", "0", "-IRPost", "9", "-DRPre", "0", "-DRPost", "2"])
    names = [n for n, _ in LAST["fns"]]
    check("Found 512K flash device\n" in out and "GetIdData" not in names and "JTAG_GetDeviceId" not in names,
          "four options skip the detection", out)
    check(names[-5:] == ["ClrRESET", "SetRESET", "ClrTRST", "SetTRST", "Close"], "release order %r" % names[-8:])
    few = CHAIN[:2]
    rc, out, _, _ = run("", chain=few)
    check("Too few devices on JTAG chain. Expected 3, found 2.\n" in out, "too few", out)


if __name__ == "__main__":
    globals()["case_" + sys.argv[1]]()
    print("ok")
