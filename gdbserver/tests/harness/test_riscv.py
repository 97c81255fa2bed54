"""RISC-V targets (the simulated probe's plain virtual core, family 19):
gdb-multiarch takes each register set without an ELF and numbers it as the
server does, CSRs through the monitor and through gdb meet in the probe's
storage; raw RSP for the register gdb never asks; semihosting with
scripted halts (the slli/ebreak/srai frame, the resume address, File-I/O
replies, the 64-bit parameter blocks of RV64)."""

import re

from gdbtest import NO_FILE_RX, Server, Workdir, check, check_absent, check_equal, check_ordered, main, run_gdb
from rsp import RspClient, monitor
from termclient import TermClient

TRAP = "1310f001" "73001000" "13507040"  # slli x0,x0,0x1f; ebreak; srai x0,x0,7 (little-endian words)


def _rows(text):
    """maint print remote-registers: name -> (size, remote number, g/G offset or None)."""
    rows = {}
    for line in text.splitlines():
        m = re.match(r"^ (\S+) +\d+ +\d+ +\d+ +(\d+) +\S+ +(\d+)(?: +(\d+))?\s*$", line)
        if m:
            rows.setdefault(m.group(1), (int(m.group(2)), int(m.group(3)),
                                         int(m.group(4)) if m.group(4) else None))
    return rows


def _gdb_case(config, device, server_line, expect, extra=(), regs_out=()):
    with Workdir() as w:
        srv = Server(w, base=config, device=device, trace=True).start()
        cmds = ["maint print remote-registers", "info registers pc"] + list(extra) + ["detach"]
        res = run_gdb(w, srv.port, cmds, elf=None)
        srv.expect_exit(0)
        out = res.stdout + res.stderr
        check_absent(out, [NO_FILE_RX], "gdb's output")
        check_ordered(srv.out(), [server_line], "server output")
        rows = _rows(res.stdout)
        for name, want in expect.items():
            got = rows.get(name)
            check(got is not None, "gdb lacks register %s\n%s" % (name, res.stdout))
            for i, v in enumerate(want):
                if v is not None:
                    check_equal(got[i], v, "%s (size, remote number, g offset)[%d]" % (name, i))
        check_ordered(res.stdout, [r"^pc +0x80000100"] + list(regs_out), "gdb's stdout")
        return srv, res


CSR_STEPS = ["monitor ReadCSR 0x340", "monitor WriteCSR 0x340,0x12345678", "p/x $mscratch", "set $mscratch = 0xcafe",
             "monitor ReadCSR 0x340", "p/x $misa"]


def gdb_rv32():
    srv, res = _gdb_case("sim-rv32.json", "SIM-RV32", r"Core implements no FPU",
                         {"zero": (4, 0, 0), "pc": (4, 32, 128), "ustatus": (4, 33, None),
                          "mhcounteren": (4, 272, None)},
                         CSR_STEPS, [r"= 0x12345678$", r"= 0x40001100$"])
    check_ordered(res.stderr, [r"O\.K\.:0x00000000", r"O\.K\.", r"O\.K\.:0x0000CAFE"], "gdb's stderr")
    check("ft0" not in _rows(res.stdout), "no FPU registers")
    check_ordered(srv.out(), [r"Writing register 'mscratch' to hardware = 0x0000CAFE"])


def gdb_rv32_f():
    _gdb_case("sim-rv32f.json", "SIM-RV32F", r"Core implements single precision FPU",
              {"ft0": (4, 33, None), "ft11": (4, 64, None), "ustatus": (4, 69, None), "mhcounteren": (4, 308, None)},
              ["monitor WriteCSR 0x3,0x65", "p $fcsr", "p $frm"], [r"^\$1 = 101$", r"^\$2 = 0$"])


def gdb_rv32_df():
    _gdb_case("sim-rv32df.json", "SIM-RV32DF", r"Core implements double precision FPU",
              {"ft0": (8, 33, None), "fa0": (8, 43, None), "ustatus": (4, 69, None)},
              ["monitor WriteCSR 0x1,0x1f", "p $fflags", "p $ft0"], [r"^\$1 = 31$", r"float = 0, double = 0"])


def gdb_rv64():
    _gdb_case("sim-rv64.json", "SIM-RV64", r"RISC-V RV64 detected\. Using RV64 register set",
              {"ra": (8, 1, 8), "pc": (8, 32, 256), "ft0": (8, 33, None), "ustatus": (8, 69, None)},
              CSR_STEPS[:3] + ["p/x $misa", "p/x $sp"], [r"= 0x12345678$", r"= 0x800000000014112d$",
                                                         r"= 0x80008000$"])


def raw_registers():
    with Workdir() as w:
        srv = Server(w, base="sim-rv32f.json", device="SIM-RV32F").start()
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"p41"), b"E01", "register 65: the gap between ft11 and fflags")
            check_equal(c.request(b"p20"), b"00010080", "pc (number 32)")
            check_equal(len(c.request(b"g")), 33 * 8, "g: x0..x31 and pc")
            check_equal(c.request(b"pa1"), b"20110040", "misa (number 161 in the csr feature)")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"Unsupported register \(RegIndexGDB = 65\)"])


def halt_fails():
    with Workdir() as w:
        patch = {"library": {"faults": [{"call": "Halt", "result": 1}]},
                 "targets": {"board": {"initial_state": "running"}}}
        srv = Server(w, base="sim-rv32.json", device="SIM-RV32", patch=patch, args=["-nohalt"]).start(ready=None)
        srv.wait_exit()
        check_ordered(srv.out(), [r"Halting core for FPU detection\.", r"Failed to halt core\.",
                                  r"Could not connect to target\."], "server output")


def _events(*events):
    return {"targets": {"board": {"halt_script": list(events)}}}


def _pc_writes(srv):
    return [r["regs"] for r in srv.calls("ZELVO_WriteRegs_64") if r.get("regs", [[0]])[0][0] == 0x1080]


def semihosting_terminal():
    trap = 0x80000104
    hello = b"Hello, RISC-V\n\0"
    events = _events({"pc": trap, "regs": {"0x100A": 4, "0x100B": "0x80000200"},
                      "mem": {"0x80000100": TRAP, "0x80000200": hello.hex()}},
                     {"pc": "0x80000304", "mem": {"0x80000300": "0000000073001000" + "00000000"}})
    with Workdir() as w:
        srv = Server(w, base="sim-rv32.json", device="SIM-RV32", patch=events, trace=True).start()
        term = TermClient.greeted(srv.term_port)
        with RspClient.connect(srv.port) as c:
            check_equal(monitor(c, "semihosting enable"),
                        "Semi-hosting enabled (Handle on EBREAK instruction sequence hit)", "enable")
            reply = c.request(b"c", timeout=20)
            check(reply.startswith(b"T05"), "a lone ebreak is a plain halt: %r" % reply)
            term.wait_for(b"Hello, RISC-V\r\n")
            check_equal(c.request(b"p20"), b"04030080", "halted at the lone ebreak")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"\.\.\.Target halted for semihosting operation @ 0x80000104",
                                  r"Semihosting: Operation was handled by GDB Server\. Resuming target execution\."])
        check_equal(_pc_writes(srv)[:1], [[[0x1080, trap + 4]]], "the pc written before the resume")
        seq = [r for r in srv.trace() if r.get("fn") in ("VEZOREVI_GoEx", "ZELVO_WriteRegs_64")]
        i = next(i for i, r in enumerate(seq) if r.get("regs") == [[0x1080, trap + 4]])
        check(i + 1 < len(seq) and seq[i + 1]["fn"] == "VEZOREVI_GoEx" and seq[i + 1]["args"] == [0, 1],
              "pc written, then the resume: %r" % seq)


def semihosting_rv64_blocks():
    heap = 0x80000400
    events = _events({"pc": "0x80000104", "regs": {"0x100A": "0x16", "0x100B": "0x80000200"},
                      "mem": {"0x80000100": TRAP, "0x80000200": "0004008000000000",
                              "0x80000400": "aa" * 40}},
                     {"pc": "0x80000104", "regs": {"0x100A": "0x18", "0x100B": "0x80000300"},
                      "mem": {"0x80000300": "2600020000000000" + "0000000000000000"}})
    with Workdir() as w:
        srv = Server(w, base="sim-rv64.json", device="SIM-RV64", patch=events).start()
        with RspClient.connect(srv.port) as c:
            monitor(c, "semihosting enable")
            reply = c.request(b"c", timeout=20)
            check_equal(reply[:3], b"W00", "SYS_EXIT from the {reason, subcode} block")
        srv.wait_for(r"Target Application exited normally\.")
        srv.kill()
    # the heap block again, read back while the core is halted after it
    events["targets"]["board"]["halt_script"][1] = {"pc": "0x80000500", "mem": {"0x80000500": "00000000"}}
    with Workdir() as w:
        srv = Server(w, base="sim-rv64.json", device="SIM-RV64", patch=events).start()
        with RspClient.connect(srv.port) as c:
            monitor(c, "semihosting enable")
            check(c.request(b"c", timeout=20).startswith(b"T05"), "halted behind SYS_HEAPINFO")
            check_equal(c.request(b"m%x,28" % heap), b"00" * 32 + b"aa" * 8, "four 8-byte words zeroed")
            check_equal(c.request(b"pa"), b"0000000000000000", "a0 = 0")
        srv.expect_exit(0)


def semihosting_gdb_fileio():
    events = _events({"pc": "0x80000104", "regs": {"0x100A": 5, "0x100B": "0x80000200"},
                      "mem": {"0x80000100": TRAP, "0x80000200": "01000000" "00030080" "0a000000",
                              "0x80000300": b"0123456789".hex()}},
                     {"pc": "0x80000504", "mem": {"0x80000500": "00000000"}})
    with Workdir() as w:
        srv = Server(w, base="sim-rv32.json", device="SIM-RV32", patch=events, trace=True).start()
        with RspClient.connect(srv.port) as c:
            monitor(c, "semihosting enable")
            check_equal(monitor(c, "semihosting IOClient 2"), "Semihosting I/O set to GDB Client", "IOClient")
            check_equal(c.request(b"c", timeout=20), b"Fwrite,1,80000300,a", "the request")
            check(c.request(b"Fa", timeout=20).startswith(b"T05"), "resumed, then halted")
            check_equal(c.request(b"pa"), b"00000000", "a0 = bytes not written")
        srv.expect_exit(0)
        check_equal(_pc_writes(srv)[:1], [[[0x1080, 0x80000108]]], "pc behind the ebreak")


def semihosting_rv64_reply():
    """A failed open answered by GDB: a0 is -1 in all 64 bits on RV64."""
    path = b"log.txt"
    events = _events({"pc": "0x80000104", "regs": {"0x100A": 1, "0x100B": "0x80000200"},
                      "mem": {"0x80000100": TRAP,
                              "0x80000200": "0003008000000000" "0400000000000000" "0700000000000000",
                              "0x80000300": path.hex()}},
                     {"pc": "0x80000504", "mem": {"0x80000500": "00000000"}})
    with Workdir() as w:
        srv = Server(w, base="sim-rv64.json", device="SIM-RV64", patch=events, trace=True).start()
        with RspClient.connect(srv.port) as c:
            monitor(c, "semihosting enable")
            monitor(c, "semihosting IOClient 2")
            check_equal(c.request(b"c", timeout=20), b"Fopen,80000300/8,601,1b4", "the request")
            check(c.request(b"F-1,2", timeout=20).startswith(b"T05"), "resumed, then halted")
            check_equal(c.request(b"pa"), b"ff" * 8, "a0 = -1 in 64 bits")
        srv.expect_exit(0)
        check_equal(_pc_writes(srv)[:1], [[[0x1080, 0x80000108]]], "pc behind the ebreak")


def csr_entries_missing():
    """A probe library without the CSR entries: the monitor says the commands are not implemented."""
    with Workdir() as w:
        srv = Server(w, base="sim-rv32.json", device="SIM-RV32",
                     patch={"library": {"hide_entries": [37, 38]}}).start()
        with RspClient.connect(srv.port) as c:
            check_equal(monitor(c, "ReadCSR 0x340"),
                        "ERROR: ReadCSR is not implemented for this version of the Zelvo software\n", "ReadCSR")
            check_equal(monitor(c, "WriteCSR 0x340,1"),
                        "ERROR:WriteCSR is not implemented for this version of the Zelvo software\n", "WriteCSR")
        srv.expect_exit(0)


def semihosting_unreadable():
    """SYS_WRITE0 whose string lies outside the target's memory: the
    operation fails as on ARM and the core stays halted at the trap."""
    events = _events({"pc": "0x80000104", "regs": {"0x100A": 4, "0x100B": "0x90000000"},
                      "mem": {"0x80000100": TRAP}})
    with Workdir() as w:
        srv = Server(w, base="sim-rv32.json", device="SIM-RV32", patch=events, trace=True).start()
        with RspClient.connect(srv.port) as c:
            monitor(c, "semihosting enable")
            check(c.request(b"c", timeout=20).startswith(b"T05"), "the failed operation is reported")
            check_equal(c.request(b"p20"), b"04010080", "halted at the ebreak")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"\.\.\.Target halted for semihosting operation @ 0x80000104",
                                  r"Semihosting SYS_WRITE0 operation: Failed to read \d+ bytes @ 0x90000000"])
        check_equal(_pc_writes(srv), [], "no resume address written")


CASES = {f.__name__: f for f in [gdb_rv32, gdb_rv32_f, gdb_rv32_df, gdb_rv64, raw_registers, halt_fails,
                                 semihosting_terminal, semihosting_rv64_blocks, semihosting_gdb_fileio,
                                 semihosting_rv64_reply, csr_entries_missing, semihosting_unreadable]}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
