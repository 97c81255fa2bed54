"""RISC-V targets (the simulated probe's plain virtual core, family 19):
gdb-multiarch takes each register set without an ELF and numbers it as the
server does, CSRs through the monitor and through gdb meet in the probe's
storage; raw RSP for the register gdb never asks."""

import re

from gdbtest import NO_FILE_RX, Server, Workdir, check, check_absent, check_equal, check_ordered, main, run_gdb
from rsp import RspClient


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


CASES = {f.__name__: f for f in [gdb_rv32, gdb_rv32_f, gdb_rv32_df, gdb_rv64, raw_registers, halt_fails]}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
