"""ChainPlay as a process against simprobe's chain: what reaches the chain,
judged by the bit-stream trace and its decoding (tapdecode, written from the
TAP state diagram), the exit codes and the command line.

    python3 test_chainplay.py <case>
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chainplay import Folder, ONE_TAP, main  # noqa: E402

RUNTEST_BOUND_S = 90  # a hang guard for RUNTEST 2 SEC at 4000 kHz (8,000,000 clocks), not a speed goal


def check(failures, cond, what):
    if not cond:
        failures.append(what)


def shape(run):
    """Each bit-stream call as (bits, TMS, TDI[, "tdo"][, repeat])."""
    out = []
    for j in run.jtag:
        t = (j["bits"], j["tms"], j["tdi"])
        if "tdo" in j:
            t += ("tdo",)
        if j.get("repeat", 1) > 1:
            t += (j["repeat"],)
        out.append(t)
    return out


def ops(run):
    return [(o["op"],) + ((o["reg"], o["bits"], o["tdi"], o["tdo"]) if o["op"] == "scan" else
                          (o["state"], o["clocks"]) if o["op"] == "wait" else ()) for o in run.ops]


def play(failures, text, want_rc=0, config=ONE_TAP):
    f = Folder(config)
    try:
        r = f.run([f.write("t.svf", text)])
    finally:
        f.close()
    check(failures, r.rc == want_rc, "exit code %d, not %d:\n%s" % (r.rc, want_rc, r.out))
    return r


def case_first_sdr(failures):
    """Five TMS ones, 0,1,0,0 into Shift-DR, the data with TMS 1 on its last bit, 1,0 to Idle."""
    r = play(failures, "SDR 8 TDI (A5);\n")
    check(failures, shape(r) == [(5, "1f", "00"), (4, "02", "00"), (8, "80", "a5"), (2, "01", "00")], shape(r))
    check(failures, ops(r) == [("reset",), ("scan", "DR", 8, "a5", None)], ops(r))
    check(failures, r.decoded.state == "IDLE", r.decoded.state)
    check(failures, "Download successful.\n" in r.out, r.out)


def case_header_bits(failures):
    """HDR 4 with SDR 8: a 4-bit shift with TMS 0, then 8 bits ending with TMS 1, one pass of 12 bits."""
    r = play(failures, "HDR 4 TDI (5);\nSDR 8 TDI (A5);\n")
    check(failures, shape(r)[2:4] == [(4, "00", "05"), (8, "80", "a5")], shape(r))
    check(failures, ops(r) == [("reset",), ("scan", "DR", 12, "a55", None)], ops(r))


def case_runtest_clocks(failures):
    """RUNTEST 10 TCK at Idle: calls of 8 and 2 clocks with TMS 0; RUNTEST RESET 3 TCK clocks TMS 1."""
    r = play(failures, "STATE IDLE;\nRUNTEST 10 TCK;\n")
    check(failures, shape(r) == [(5, "1f", "00"), (1, "00", "00"), (8, "00", "00"), (2, "00", "00")], shape(r))
    check(failures, ops(r) == [("reset",), ("wait", "IDLE", 10)], ops(r))
    r = play(failures, "RUNTEST RESET 3 TCK;\n")
    check(failures, shape(r) == [(5, "1f", "00"), (3, "07", "00")], shape(r))
    check(failures, r.decoded.state == "RESET", r.decoded.state)
    r = play(failures, "RUNTEST DRPAUSE 4 TCK ENDSTATE IDLE;\n")
    check(failures, ops(r) == [("reset",), ("wait", "DRPAUSE", 4)] and r.decoded.state == "IDLE", ops(r))


def case_frequency(failures):
    """The default 1000 kHz, FREQUENCY 12E6 HZ as 12000 kHz, 500 HZ as 1000 kHz."""
    r = play(failures, "FREQUENCY 12E6 HZ;\nFREQUENCY 500 HZ;\nFREQUENCY;\n")
    check(failures, r.calls("SetSpeed") == [[1000], [12000], [1000], [1000]], r.calls("SetSpeed"))


def case_runtest_seconds(failures):
    """RUNTEST 2 SEC at 4000 kHz: 8,000,000 clocks, one trace line with its repeat count, in time."""
    r = play(failures, "FREQUENCY 4E6 HZ;\nRUNTEST 2 SEC;\nSDR 8 TDI (1);\n")
    check(failures, (8, "00", "00", 1000000) in shape(r), shape(r))
    check(failures, ops(r) == [("reset",), ("wait", "IDLE", 8000000), ("scan", "DR", 8, "01", None)], ops(r))
    check(failures, r.seconds < RUNTEST_BOUND_S, "took %.1f s" % r.seconds)
    print("RUNTEST 2 SEC at 4000 kHz: %.2f s" % r.seconds)


def case_tdo_check(failures):
    """The scratch register written and read back: a matching TDO plays (0), a wrong one stops the file (4)."""
    write = "SIR 4 TDI (2);\nSDR 32 TDI (DEADBEEF);\n"
    r = play(failures, write + "SDR 32 TDI (00000000) TDO (DEADBEEF);\n", 0)
    check(failures, ops(r)[-1] == ("scan", "DR", 32, "00000000", "deadbeef"), ops(r))
    check(failures, "ERROR" not in r.out, r.out)
    r = play(failures, write + "SDR 32 TDI (0) TDO (DEADBE00) MASK (FFFFFF0F);\nSDR 8 TDI (FF);\n", 4)
    want = "\nERROR:\n  Received wrong TDO data from target! (Expected: 0x00, Found: 0x0F)\n"
    check(failures, want in r.out and r.out.count("ERROR") == 1, r.out)
    check(failures, ops(r)[-1] == ("scan", "DR", 32, "00000000", "deadbeef"), "nothing after the failing SDR: %s" % ops(r))
    check(failures, r.decoded.state == "IDLE", "the failing SDR still ends in its end state: %s" % r.decoded.state)
    check(failures, "Download successful" not in r.out, r.out)
    # the mask hides what it masks
    r = play(failures, write + "SDR 32 TDI (0) TDO (DEADBE00) MASK (FFFFFF00);\n", 0)


def case_syntax_error_second_command(failures):
    """A syntax error in the second command: the first runs, one error, exit 3."""
    r = play(failures, "SDR 8 TDI (A5);\nSDR x;\nSDR 8 TDI (FF);\n", 3)
    check(failures, ops(r) == [("reset",), ("scan", "DR", 8, "a5", None)], ops(r))
    check(failures, r.out.count("ERROR:") == 1 and "line 2, column 5:\n  \"SDR x;\"" in r.out, r.out)


def case_exit_codes(failures):
    """1 for an unknown option and a failed open, 2 for a file that cannot be opened."""
    f = Folder()
    try:
        r = f.run(["-foo"])
        check(failures, r.rc == 1 and "ERROR: Unknown command line option -foo.\n" in r.out, r.out)
        check(failures, not r.calls("OpenEx"), "nothing connected after a command-line error")
        r = f.run([], stdin="missing.svf\n")
        check(failures, r.rc == 2 and "Could not open SVF file [missing.svf]" in r.out, r.out)
        r = f.run(["-usb", "0"])
        check(failures, r.rc == 2 and "Executing file []" in r.out, "only options: an empty path\n" + r.out)
        r = f.run([], stdin=f.dir + "\n")
        check(failures, r.rc == 2 and "Could not open SVF file [%s]" % f.dir in r.out, "a folder:\n" + r.out)
        # a pipe is no regular file: refused at its open, not played as an empty file
        r = f.run(["/dev/stdin"], stdin="SDR 8 TDI (A5);\n")
        check(failures, r.rc == 2 and "Could not open SVF file [/dev/stdin]" in r.out and not r.jtag, "a pipe:\n" + r.out)
    finally:
        f.close()
    faulty = json.loads(json.dumps(ONE_TAP))
    faulty["library"] = {"faults": [{"call": "OpenEx"}]}
    r = play(failures, "SDR 8 TDI (A5);\n", 1, faulty)
    check(failures, "Connecting to Zelvo failed\n" in r.out and not r.jtag, r.out)


PROBES = dict(ONE_TAP, probes=[{"serial": 111, "usb_address": 0}, {"serial": 222, "usb_address": 3},
                               {"serial": 4, "usb_address": 1},
                               {"serial": 333, "connection": "ip", "ip": "127.0.0.1"}])


def case_command_line(failures):
    """Probe selection, the log option's place, missing values, the path from standard input."""
    f = Folder(PROBES)
    try:
        svf = f.write("t.svf", "SDR 8 TDI (A5);\n")
        table = [
            # arguments, calls that must appear, the probe opened, text that must appear
            (["-usb", "3", svf], ("SelectUSB", [3]), 222, ""),
            (["-usb", "4", svf], ("EMU_SelectByUSBSN", [4]), 4, ""),
            (["SelectEmuBySN", "222", svf], ("EMU_SelectByUSBSN", [222]), 222, ""),
            (["-USB", "x", svf], None, 111, "ERROR while parsing value for usb.\n"),
            (["-ip", "127.0.0.1", svf], ("SelectIP", ["127.0.0.1", 0]), 333, ""),
            (["-?", svf], None, 111, "  -USB         \t  Connect to Zelvo via USB <Serial number>\n"),
        ]
        for args, call, serial, text in table:
            r = f.run(args)
            check(failures, r.rc == 0, "%s: exit %d\n%s" % (args, r.rc, r.out))
            if call:
                check(failures, call[1] in r.calls(call[0]), "%s: no %s%s" % (args, call[0], call[1]))
            check(failures, "Info: Connected to probe S/N %d\n" % serial in r.out, "%s opened another probe\n%s" % (args, r.out))
            check(failures, text in r.out, "%s: %r missing\n%s" % (args, text, r.out))
        r = f.run([svf, "-LogFile", f.path("after.log")])
        check(failures, r.rc == 0 and not os.path.exists(f.path("after.log")), "options after the file are not read")
        r = f.run(["-LogFile"])
        check(failures, r.rc == 1 and "ERROR: Missing parameter after command line option -LogFile.\n" in r.out, r.out)
        r = f.run(["-logfile"])
        check(failures, "option -logfile.\n" in r.out, "the option as typed: " + r.out)
        r = f.run([], stdin=svf + "\r\n")
        check(failures, r.rc == 0 and "Executing file [%s]...\n" % svf in r.out, r.out)
        check(failures, "No file has been passed. Please select a file manually: " in r.out and "USAGE:\n" in r.out, r.out)
        r = f.run(["-NoAutoExit", svf], stdin="")
        check(failures, r.rc == 0 and r.out.endswith("Press <Return> to exit..."), repr(r.out[-80:]))
        r = f.run(["-NoAutoExit", "-foo"], stdin="")
        check(failures, r.rc == 1 and r.out.endswith("Press <Return> to exit..."), repr(r.out[-80:]))
    finally:
        f.close()


def case_log_file(failures):
    """The log traces every step, and replaces a longer log of an earlier run."""
    f = Folder()
    try:
        svf = f.write("t.svf", "SDR 8 TDI (A5);\n")
        log = f.write("run.log", "stale line of an earlier, longer run\n" * 400)
        r = f.run(["-LogFile", log, svf])
        text = open(log).read()
        check(failures, r.rc == 0 and "stale" not in text, "the old log's tail stayed:\n" + text[-200:])
        lines = text.splitlines()
        want_in_order = ["Executing file [%s]" % svf, "Selecting JTAG as target interface",
                         "Resetting internal SVF data state", "FreeScanParams()", "Setting default JTAG speed: 1000 kHz",
                         "Handling SDR", "Parsing scan parameters",
                         "ScanParams: 8 bits, pTDI = valid, pTDO = NULL, pMASK = NULL, pSMASK = NULL",
                         "HandleScanParams()", "HandleScanParams(): Re-assigning pTDI", "ExecSDR()",
                         "ExecSDR(): ??? -> ... -> Shift-DR", "ExecSDR(): Shift 0 bits HDR", "ExecSDR(): Shift 8 bits data",
                         "ExecSDR(): Shift 0 bits TDR", "ExecSDR() end state: Exit1-DR -> ... -> Idle",
                         "Flushing JTAG buffer", "Download successful"]
        pos = 0
        for w in want_in_order:
            try:
                pos = lines.index(w, pos) + 1
            except ValueError:
                failures.append("log line %r missing after line %d:\n%s" % (w, pos, text))
                break
        r = f.run(["-LogFile", log, f.write("bad.svf", "SDR x;\n")])
        text = open(log).read()
        check(failures, r.rc == 3 and text.splitlines()[-1] == "Download failed", text)
        check(failures, text.count("Executing file") == 1, "one run per log: " + text)
        r = f.run(["-LogFile", f.path("no/such/folder/x.log"), svf])
        check(failures, r.rc == 0, "a log that cannot be opened is no error")
        # a path of more than 259 characters is not cut to another file's name
        short = f.path("k" * (259 - len(f.path(""))))
        keep = f.write(os.path.basename(short), "a file whose name is the first 259 characters\n")
        r = f.run(["-LogFile", keep + ".log", svf])
        check(failures, r.rc == 0 and open(keep).read() == "a file whose name is the first 259 characters\n",
              "the log emptied %s" % keep)
        check(failures, not os.path.exists(keep + ".log"), "a log that does not fit was opened anyway")
    finally:
        f.close()


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(main(CASES))
