"""ZelvoGDBServerCL side by side with QEMU's gdbstub: the same firmware, the
same gdb script, both through the logging proxy, and the normalised results
compared: loaded sections, flash and RAM words, core registers after a
breakpoint and three single steps, a watchpoint's values. QEMU runs
lm3s6965evb (256 KiB flash at 0, 64 KiB RAM at 0x20000000), ours the
simulated SIM-LM3S with the same map.

Accepted differences (shown, not failed):
- qSupported: QEMU 7.2 answers "PacketSize=1000;qXfer:features:read+;
  vContSupported+;multiprocess+" (vCont, no QStartNoAckMode, so gdb keeps
  acknowledging and reads 0x800 bytes per "m"); ours
  "PacketSize=10000;...;QStartNoAckMode+;...".
- a break-in: QEMU stops with signal 2 (T02, SIGINT), ours with T05
  (SIGTRAP, the halt request's stop record).
- a load from unmapped memory (test_mode 5): the simulated core halts at
  the faulting load (vector catch, PC in run_mode); QEMU's lm3s6965evb
  ignores failed bus transactions (a legacy board: unmapped reads give 0),
  so it runs on to the next breakpoint (break_here).

Semihosting through gdb's File-I/O (test_mode 2; QEMU with
"-semihosting-config enable=on,target=gdb", ours with IOClient 2): the
file requests and the files gdb writes are compared. Accepted differences
(listed in SEMI_ACCEPTED and shown): the open mode (QEMU 0x1a4, ours 0x1b4),
the console writes (QEMU writes SYS_WRITE0 text to descriptor 2), and
SYS_FLEN (QEMU asks "Ffstat", ours the position, the end and the position
again with three "Flseek").
"""

import os
import re
import shutil
import signal
import subprocess
import time

from gdbtest import (ELF, Server, Workdir, check, check_equal, fail, finish_gdb, free_port, main, run_gdb, start_gdb)
from rspproxy import RspProxy

QEMU = shutil.which("qemu-system-arm") or "qemu-system-arm"
REGS = ["r%d" % i for i in range(13)] + ["sp", "lr", "pc"]


def _listening(port):
    """Whether a socket listens on the loopback port (read from /proc, as
    QEMU serves a single gdb connection and a probing connect would take it)."""
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1].endswith(":%04X" % port) and fields[3] == "0A":
                return True
    return False


class Qemu:
    """qemu-system-arm (lm3s6965evb by default), halted, its gdbstub on a
    loopback port (never -s, which listens on every interface)."""

    def __init__(self, work, machine="lm3s6965evb", extra=()):
        self.port = free_port()
        self.proc = subprocess.Popen([QEMU, "-M", machine, "-nographic", "-monitor", "none", "-serial", "null",
                                      "-kernel", ELF, "-S", "-gdb", "tcp:127.0.0.1:%d" % self.port] + list(extra),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     cwd=work.path)
        deadline = time.monotonic() + 30  # as the server's start: the CI machine is shared
        while not _listening(self.port):
            if self.proc.poll() is not None:
                fail("qemu-system-arm ended: %s" % self.proc.stdout.read().decode(errors="replace"))
            if time.monotonic() > deadline:
                self.stop()
                fail("qemu-system-arm did not listen on %d" % self.port)
            time.sleep(0.05)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, signal.SIGKILL)
                self.proc.wait(5)


SCRIPT = ["load", "x/64xw 0", "break break_here", "continue", "stepi", "stepi", "stepi",
          "info registers " + " ".join(REGS), "x/64xw 0x20000000", "delete", "watch counter", "continue", "delete",
          "set var test_mode = 5", "break break_here", "continue", "continue", "info registers pc", "detach"]


def _sections(text):
    return re.findall(r"^Loading section (\S+), size (0x[0-9a-f]+) lma (0x[0-9a-f]+)$", text, re.M)


def _dumps(text):
    """Each x/64xw dump as a list of its words, in order."""
    dumps, cur = [], []
    for line in text.splitlines():
        m = re.match(r"^0x([0-9a-f]+)(?: <[^>]*>)?:\s+((?:0x[0-9a-f]+\s*)+)$", line)
        if m:
            cur.append((int(m.group(1), 16), [int(w, 16) for w in m.group(2).split()]))
        elif cur:
            dumps.append(cur)
            cur = []
    if cur:
        dumps.append(cur)
    return [[w for _, ws in d for w in ws] for d in dumps]


def _registers(text):
    regs = {}
    for line in text.splitlines():
        m = re.match(r"^(r\d+|sp|lr|pc)\s+(0x[0-9a-f]+)", line)
        if m and m.group(1) not in regs:
            regs[m.group(1)] = int(m.group(2), 16)
    return regs


def _watch(text):
    return re.findall(r"^Old value = (\d+)\nNew value = (\d+)$", text, re.M)


def _run(work, port, name):
    proxy = RspProxy(port).start()
    res = run_gdb(work, proxy.port, SCRIPT)
    proxy.stop()
    return res, proxy


def side_by_side():
    with Workdir() as w:
        q = Qemu(w)
        try:
            qres, qproxy = _run(w, q.port, "qemu")
        finally:
            q.stop()
        srv = Server(w, base="sim-lm3s.json", device="SIM-LM3S").start()
        ores, oproxy = _run(w, srv.port, "ours")
        srv.expect_exit(0)
        results = {}
        for name, res in (("qemu", qres), ("ours", ores)):
            text = res.stdout
            results[name] = {"sections": _sections(text), "dumps": _dumps(text), "watch": _watch(text), "text": text}
        print("qSupported replies (accepted difference):")
        for name, proxy in (("qemu", qproxy), ("ours", oproxy)):
            replies = [p for p in proxy.packets(direction="s2c") if b"PacketSize" in p]
            print("  %-5s %s" % (name, replies[0].decode(errors="replace") if replies else "?"))
        q_, o_ = results["qemu"], results["ours"]
        check(q_["sections"], "qemu: no sections loaded\n%s" % q_["text"])
        check_equal(o_["sections"], q_["sections"], "loaded sections and sizes")
        check(len(q_["dumps"]) >= 2 and len(o_["dumps"]) >= 2, "two dumps each:\n%s\n%s" % (q_["text"], o_["text"]))
        check_equal(o_["dumps"][0], q_["dumps"][0], "x/64xw of flash")
        check_equal(o_["dumps"][1], q_["dumps"][1], "x/64xw of RAM after the steps")
        regs_q = _registers(q_["text"])
        regs_o = _registers(o_["text"])
        for r in REGS:
            check(r in regs_q and r in regs_o, "register %s listed by both" % r)
        check_equal({r: regs_o[r] for r in REGS}, {r: regs_q[r] for r in REGS}, "r0-r12, sp, lr, pc after the steps")
        check(q_["watch"], "qemu: no watchpoint hit\n%s" % q_["text"])
        check_equal(o_["watch"], q_["watch"], "the watchpoint's Old/New values")
        pcs = {}
        for name, res in (("qemu", q_), ("ours", o_)):
            found = re.findall(r"^pc\s+0x[0-9a-f]+\s+0x[0-9a-f]+ <(\w+)", res["text"], re.M)
            pcs[name] = found[-1] if found else "?"
            print("test_mode 5 (accepted difference): %-5s stops in %s" % (name, pcs[name]))
        check_equal(pcs, {"qemu": "break_here", "ours": "run_mode"}, "where each stops after the bad load")
        for name, proxy in (("qemu", qproxy), ("ours", oproxy)):
            print("%-5s: %d packets from gdb, %d from the stub" % (name, len(proxy.packets(direction="c2s")),
                                                                 len(proxy.packets(direction="s2c"))))


def break_in_signals():
    with Workdir() as w:
        signals = {}
        for name in ("qemu", "ours"):
            if name == "qemu":
                stub = Qemu(w)
                port = stub.port
            else:
                stub = Server(w, base="sim-lm3s.json", device="SIM-LM3S").start()
                port = stub.port
            proxy = RspProxy(port).start()
            gdb = start_gdb(w, proxy.port, ["continue", "detach"], name="breakin-%s.gdb" % name)
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not any(p.startswith(b"$c") or p.startswith(b"$vCont;c")
                                                          for p in proxy.packets(direction="c2s")):
                time.sleep(0.05)
            time.sleep(1.0)
            os.kill(gdb.pid, signal.SIGINT)
            res = finish_gdb(gdb)
            proxy.stop()
            if name == "qemu":
                stub.stop()
            else:
                stub.expect_exit(0)
            m = re.search(r"Program received signal (\w+)", res.stdout)
            check(m, "%s: no stop after the break-in\n%s" % (name, res.stdout))
            signals[name] = m.group(1)
            stops = [p for p in proxy.packets(direction="s2c") if p[1:2] in (b"T", b"S")]
            print("break-in (accepted difference): %-5s %s %s" % (name, m.group(1), stops[-1:] if stops else ""))
        check_equal(signals, {"qemu": "SIGINT", "ours": "SIGTRAP"}, "signals of a break-in")


SEMI_SCRIPT = ["break main", "continue", "delete", "set var test_mode = 2", "continue"]  # past the RAM clearing
SEMI_OURS = ["monitor semihosting enable", "monitor semihosting IOClient 2", "monitor setargs a b c"]
SEMI_ACCEPTED = ["open mode 0x1a4/0x1b4", "console writes to descriptor 2/1", "SYS_FLEN as Ffstat/three Flseek"]


def _file_requests(proxy):
    """The File-I/O requests of the file round trip as numbers, without
    buffer addresses and the open mode: (call, fields); the console writes
    and SYS_FLEN's requests left out."""
    out = []
    after_end = False  # the lseek that follows one to the end restores SYS_FLEN's position
    for p in proxy.packets(direction="s2c"):
        m = re.match(rb"^\$F(\w+),([^#]*)#", p)
        if not m:
            continue
        call = m.group(1).decode()
        args = [int(a, 16) for a in re.split(r"[,/]", m.group(2).decode())]
        skip, after_end = after_end, call == "lseek" and args[2] == 2
        if skip:
            continue
        if call == "open":
            out.append((call, args[1], args[2]))  # name length, flags
        elif call in ("write", "read") and args[0] > 2:
            out.append((call, args[0], args[2]))  # descriptor, count
        elif call == "close":
            out.append((call, args[0]))
        elif call == "lseek" and args[2] == 0:
            out.append((call, args[0], args[1], args[2]))
    return out


def semihosting_files():
    with Workdir() as w:
        results = {}
        for name in ("qemu", "ours"):
            g = Workdir()
            g.write("sh_in.txt", bytes(0x21 + (i * 7) % 90 for i in range(1234)))
            g.write("sh_out.txt", b"old contents " * 316)
            if name == "qemu":
                stub = Qemu(w, extra=["-semihosting-config", "enable=on,target=gdb,arg=a,arg=b,arg=c"])
                script = SEMI_SCRIPT
            else:
                stub = Server(w, base="sim-lm3s.json", device="SIM-LM3S").start()
                script = SEMI_OURS + SEMI_SCRIPT
            proxy = RspProxy(stub.port).start()
            res = run_gdb(g, proxy.port, script)
            proxy.stop()
            if name == "qemu":
                stub.stop()
            else:
                stub.expect_exit(0)
            check(re.search(r"^\[Inferior 1 \(.*\) exited normally\]$", res.stdout, re.M),
                  "%s: no normal exit\n%s\n%s" % (name, res.stdout, res.stderr))
            results[name] = {"requests": _file_requests(proxy), "out": g.read("sh_out.txt", binary=True),
                             "text": res.stderr,
                             "opens": [p for p in proxy.packets(direction="s2c") if p.startswith(b"$Fopen")],
                             "other": [p for p in proxy.packets(direction="s2c")
                                       if re.match(rb"^\$F(write,0*[12],|fstat|lseek)", p)]}
            g.__exit__()
        for name in ("qemu", "ours"):
            print("%-5s opens: %s" % (name, b" ".join(results[name]["opens"]).decode(errors="replace")))
            print("%-5s console and length requests: %s" % (name, b" ".join(results[name]["other"]).decode(errors="replace")))
        print("accepted differences: " + "; ".join(SEMI_ACCEPTED))
        check(results["qemu"]["requests"], "qemu: no File-I/O requests")
        check_equal(results["ours"]["requests"], results["qemu"]["requests"], "file requests")
        check_equal(results["ours"]["out"], results["qemu"]["out"], "sh_out.txt")
        check_equal(results["qemu"]["out"], b"line1\nline2\n", "sh_out.txt of QEMU")
        for name in ("qemu", "ours"):
            check(re.search(r"args=a b c", results[name]["text"]), "%s: command line\n%s" % (name, results[name]["text"]))


CASES = {f.__name__: f for f in [side_by_side, break_in_signals, semihosting_files]}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
