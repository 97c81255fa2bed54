"""Toskel as a process against simprobe's script engine. Each run copies the
program and the library into a temporary folder that has its own Script/
folder, so the lookup beside the executable is real; the exit status, the
output and the library's trace are the witnesses.

    python3 test_toskel.py <case>
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "tests", "support", "peers"))
import peerlib  # noqa: E402
from peerlib import check  # noqa: E402

BIN = os.environ["ZELVO_BIN_DIR"]
TIMEOUT = 60 * peerlib.SLOW
NEW_ST = "PCode_Toskel_ST_STM32F72_F73_F74_F75.pex"
OLD_ST = "PCode_Toskel_ST_STM32F74_F75.pex"

SCRIPTS = {
    NEW_ST: "int Prog() { return 0; }\n",
    "ops.pex": "int Pass() { return 7; }\n"
               "int Fail() { return 0 - 5; }\n"
               "int Blame() { Error(\"target refused\"); return 0; }\n"
               "int GetA() { return 0 - 100 - ConfigInt(\"A\"); }\n"
               "int GetB() { return 0 - 100 - ConfigInt(\"B\"); }\n"
               "int Loop() { while (1) { } return 0; }\n",
    "broken.pex": "int Prog() {\n  return 0\n}\n",
}
PROBE = {"serial": 123456, "nickname": "Bench3", "interfaces": [0, 1, 4], "adaptive": True,
         "firmware": "Zelvo sim compiled Jan 01 2026"}
BASE = ["-TIF", "swd", "-Speed", "4000"]


class Run:
    def __init__(self, rc, out, trace, folder):
        self.rc, self.out, self.trace, self.folder = rc, out, trace, folder

    def fns(self, name):
        """Argument lists of the calls of <prefix>_<name>."""
        return [t.get("args", []) for t in self.trace if t.get("fn", "").split("_", 1)[-1] == name]

    def entries(self, number):
        return [t.get("args", []) for t in self.trace if t.get("entry") == number]

    def __str__(self):
        return "status %d\n%s" % (self.rc, self.out)


def toskel(args, probe=None):
    d = tempfile.mkdtemp(prefix="toskel-")
    try:
        shutil.copy(os.path.join(BIN, "Toskel"), d)
        shutil.copy(os.path.join(BIN, "libZelvo_x64.so"), d)
        os.mkdir(os.path.join(d, "Script"))
        for name, text in SCRIPTS.items():
            with open(os.path.join(d, "Script", name), "w") as f:
                f.write(text)
        cfg = {"probes": [probe or PROBE], "targets": {"board": {"core": "virtual"}}}
        with open(os.path.join(d, "config.json"), "w") as f:
            json.dump(cfg, f)
        env = dict(os.environ, SIMPROBE_CONFIG=os.path.join(d, "config.json"),
                   SIMPROBE_TRACE=os.path.join(d, "trace.jsonl"))
        args = [a.replace("<dir>", d) for a in args]
        p = subprocess.run([os.path.join(d, "Toskel")] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, env=env, timeout=TIMEOUT, cwd=tempfile.gettempdir())
        out = p.stdout.decode(errors="replace")
        for mark in peerlib.SANITIZER_MARKS:
            check(mark not in out, "sanitizer report:\n" + out)
        return Run(p.returncode, out, peerlib.read_trace(os.path.join(d, "trace.jsonl")), d)
    finally:
        shutil.rmtree(d, ignore_errors=True)


def ends_cleanly(r):
    """The script released (when loaded) and the probe closed, in that order."""
    names = [t.get("fn", "").split("_", 1)[-1] if "fn" in t else t.get("entry") for t in r.trace]
    check("Close" in names, "the probe is closed:\n%s" % r)
    if 62 in names:
        check(63 in names and names.index(63) < len(names) - 1 - names[::-1].index("Close"),
              "the script is released before the close: %r" % names)


def case_alias():
    for name in (OLD_ST, OLD_ST.lower(), NEW_ST):
        r = toskel(["-ScriptFile", name, "-Operation", "Prog"] + BASE)
        check(r.rc == 0, "%s runs the new file:\n%s" % (name, r))
        check(r.out.startswith("Kovren Toskel V9.64\nCompiled "), "the banner:\n%s" % r)
        ends_cleanly(r)
    # an absolute name is used as it is; any other is looked up in Script/
    r = toskel(["-ScriptFile", "<dir>/Script/ops.pex", "-Operation", "Pass"] + BASE)
    check(r.rc == 0, "an absolute path:\n%s" % r)
    r = toskel(["-ScriptFile", "missing.pex", "-Operation", "Prog"] + BASE)
    check(r.rc == 255 and "Failed to compile script file: '" in r.out and "missing.pex" in r.out,
          "a missing file names itself:\n%s" % r)


def case_config_values():
    r = toskel(["-ScriptFile", "ops.pex", "-Operation", "GetA", "-SetConfigVal", "A=1", "-SetConfigVal", "B=2"] + BASE)
    check([a[1:] for a in r.entries(71)] == [["B", "2"], ["A", "1"]], "B=2 before A=1: %r" % r.entries(71))
    check("Script file function 'GetA' returned with error code -101\n" in r.out and r.rc == 255,
          "the script sees A=1:\n%s" % r)
    r = toskel(["-ScriptFile", "ops.pex", "-Operation", "GetB", "-SetConfigVal", "B=0x10"] + BASE)
    check("returned with error code -116\n" in r.out, "hexadecimal values:\n%s" % r)


def case_interfaces():
    for args, tif, speed in ((["-TIF", "swd"], 1, 4000), (["-If", "2-wire-JTAG-PIC32"], 4, 4000),
                             (["-TIF", "JTAG", "-Speed", "adaptive"], 0, 0xFFFF)):
        r = toskel(["-ScriptFile", "ops.pex", "-Operation", "Pass", "-Speed", "4000"] + args)
        check(r.rc == 0, "%s passes:\n%s" % (args, r))
        check(r.fns("TIF_Select") == [[tif]] and r.fns("SetSpeed") == [[speed]],
              "%s: %r %r" % (args, r.fns("TIF_Select"), r.fns("SetSpeed")))
    r = toskel(["-ScriptFile", "ops.pex", "-Operation", "Pass", "-TIF", "SPI", "-Speed", "4000"])
    check(r.rc == 255 and "Failed to select TIF\n" in r.out, "an interface the probe lacks:\n%s" % r)
    ends_cleanly(r)


def case_option_errors():
    for args, message in ((["-SetConfigVal", "=1"], "-SetConfigVal: Syntax error\n"),
                          (["-SetConfigVal", "A="], "-SetConfigVal: Syntax error\n"),
                          (["-TIF", "swdx"], "Option '-TIF': Unknown interface 'swdx'\n"),
                          (["-Operation"], "Missing parameter after command line option '-Operation'\n"),
                          (["-Speed", "fast"], "Option '-Speed': Invalid value\n")):
        r = toskel(args)
        check(r.rc == 255, "%s: exit -1:\n%s" % (args, r))
        check(r.out.endswith("Command line: %s \n%sError while parsing command line\n" % (" ".join(args), message)),
              "%s: the message:\n%s" % (args, r))
        check(not r.fns("OpenEx"), "%s: the probe is not opened" % args)


def case_run_failures():
    cases = (
        (["-ScriptFile", "ops.pex", "-Operation", "Pass", "-Speed", "4000"], "No TIF selected\n"),
        (["-ScriptFile", "ops.pex", "-Operation", "Pass", "-TIF", "swd"], "No TIF speed selected\n"),
        (["-Operation", "Pass"] + BASE, "Failed to open script file: '<Empty>'\n"),
        (["-ScriptFile", "broken.pex", "-Operation", "Prog"] + BASE, "Failed to compile script file: '"),
        (["-ScriptFile", "ops.pex", "-Operation", "Absent"] + BASE,
         "Specified script file does not have an entry point with name 'Absent'\n"),
        (["-ScriptFile", "ops.pex", "-Operation", "Fail"] + BASE,
         "Script file function 'Fail' returned with error code -5\n"),
        (["-ScriptFile", "ops.pex", "-Operation", "Loop"] + BASE, "Failed to execute function 'Loop' from script file\n"),
        (["-ScriptFile", "ops.pex", "-Operation", "Blame"] + BASE, "Zelvo error: "),
        (["-USB", "654321", "-ScriptFile", "ops.pex", "-Operation", "Pass"] + BASE, "Failed to select the probe\n"),
    )
    for args, message in cases:
        r = toskel(args)
        check(r.rc == 255, "%s: exit -1:\n%s" % (args, r))
        check(message in r.out, "%s: %r:\n%s" % (args, message, r))
        if "-USB" not in args:
            ends_cleanly(r)
    r = toskel(["-ScriptFile", "ops.pex", "-Operation", "Pass", "-Speed", "4000"])
    check("Firmware: Zelvo sim compiled Jan 01 2026\nS/N: 123456\n\nNo TIF selected\n" in r.out,
          "the firmware line comes first:\n%s" % r)
    r = toskel(["-ScriptFile", "broken.pex", "-Operation", "Prog"] + BASE)
    check("Failed to compile script file: '%s:3: " % os.path.join(r.folder, "Script", "broken.pex") in r.out,
          "the compiler's file and line:\n%s" % r)
    check(not r.entries(62), "nothing loaded after a failed compile")


def case_passing():
    for args in ([], ["-USB", "123456"], ["-USB", "Bench3"]):
        r = toskel(args + ["-ScriptFile", "ops.pex", "-Operation", "Pass"] + BASE)
        check(r.rc == 0, "%s: exit 0:\n%s" % (args, r))
        ends_cleanly(r)
    r = toskel(["-USB", "Bench3", "-ScriptFile", "ops.pex", "-Operation", "Pass"] + BASE)
    check(r.fns("EMU_SelectByUSBNickname") == [["Bench3"]], "by nickname: %r" % r.trace[:5])


def case_module_first():
    r = toskel(["-Module", "2", "-ScriptFile", "ops.pex", "-Operation", "Pass"] + BASE)
    check(r.rc == 0, "exit 0:\n%s" % r)
    order = [("command", t["command"]) if "command" in t else t.get("fn", "").split("_", 1)[-1] for t in r.trace]
    check(("command", "SelectModule=2") in order and "OpenEx" in order
          and order.index(("command", "SelectModule=2")) < order.index("OpenEx"), "sent before the open: %r" % order)


if __name__ == "__main__":
    try:
        globals()["case_" + sys.argv[1]]()
    except peerlib.Failure as e:
        print("FAILED:", e)
        sys.exit(1)
    print("ok")
