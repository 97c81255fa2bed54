"""The target descriptions of the ARM families beyond Cortex-M, read by
gdb-multiarch from the server on simulated virtual cores (no ELF loaded):
GDB takes each document without a warning, numbers and sizes its
registers as the server does ("maint print remote-registers": name, size,
remote number), and reads and writes through the access routines reach the
probe's register, CP15 and system-register storage.

    python3 test_tdesc.py classic
"""

from rsp import RspClient, frame

from gdbtest import (NO_FILE_RX, Server, Workdir, check, check_absent, check_equal, check_ordered, main, merge_patch,
                     run_gdb)


def remote_registers(text):
    """Rows of "maint print remote-registers": name -> (size, remote number)."""
    rows = {}
    for line in text.splitlines():
        t = line.split()
        if len(t) >= 8 and t[1].isdigit() and t[4].isdigit() and t[6].isdigit():
            rows[t[0]] = (int(t[4]), int(t[6]))
    return rows


def check_rows(rows, expected):
    for name, (size, rmt) in expected.items():
        check(name in rows, "register %s in GDB's list" % name)
        check_equal(rows[name], (size, rmt), "size and remote number of %s" % name)


def session(base, device, commands, args=(), patch=None, trace=False):
    """Server on the configuration, gdb-multiarch with the commands: the
    server (ended), GDB's result (values on its standard output, monitor
    replies on its error output), GDB's register rows and the probe's trace."""
    # the target's core follows the device it names (the probe builds it once)
    patch = merge_patch({"targets": {"board": {"device": device}}}, patch or {})
    with Workdir() as w:
        srv = Server(w, base=base, device=device, args=list(args), patch=patch, trace=trace).start()
        res = run_gdb(w, srv.port, ["maint print remote-registers", "info registers pc"] + commands + ["detach"],
                      elf=None)
        srv.expect_exit(0)
        check_absent(res.stdout + res.stderr, [NO_FILE_RX, r"Architecture rejected", r"unsupported size"], "gdb output")
        return srv, res, remote_registers(res.stdout), (srv.trace() if trace else [])


def classic():
    for device in ("SIM-ARM7", "SIM-ARM9"):
        srv, res, rows, trace = session(
            "sim-arm-classic.json", device,
            ["p $f0", "p $fps", "monitor reg sp_svc", "set $r13_svc = 0x1234", "monitor reg sp_svc",
             "set $f1 = 5", "p $f1", "monitor regs"],
            args=["-ir"], trace=True)
        check_rows(rows, {"r0": (4, 0), "pc": (4, 15), "f0": (12, 16), "f7": (12, 23), "fps": (4, 24),
                          "cpsr": (4, 25), "r8_usr": (4, 26), "r8_fiq": (4, 33), "spsr_und": (4, 52)})
        check_ordered(res.stdout, [r"^\$1 = 0$", r"^\$2 = 0$", r"^\$3 = 0$"])
        check_ordered(res.stderr, [r"Reading register \(r13_svc = 0x00000000\)",
                                   r"Reading register \(r13_svc = 0x00001234\)",
                                   r"PC = [0-9A-F]{8}, CPSR = [0-9A-F]{8} \(SVC mode, ARM",
                                   r"SVC: R13=00001234"])
        # -ir: R0-R7 = 0, CPSR = 0xD3, R9-R16 = 0 (PC and user bank), SP and LR of SVC = 0, in this order
        writes = [tuple(c["args"][:2]) for c in trace if c.get("fn") == "VEZOREVI_WriteReg"][:19]
        want = [(i, 0) for i in range(8)] + [(8, 0xD3)] + [(i, 0) for i in range(9, 17)] + [(26, 0), (27, 0)]
        check_equal(writes, want, "InitRegs of a classic ARM core")


def cortex_ar():
    srv, res, rows, _ = session("sim-cortex-ar.json", "SIM-CA9",
                                ["p $d2", "set $d3 = 2", "p $d3", "monitor reg sp_svc", "p/x $cpsr"])
    check_rows(rows, {"pc": (4, 15), "cpsr": (4, 25), "fpscr": (4, 26), "d0": (8, 27), "d15": (8, 42),
                      "r8_usr": (4, 43), "spsr_und": (4, 69)})
    check("f0" not in rows, "no FPA registers")
    check_ordered(res.stdout, [r"^\$1 = 1$", r"^\$2 = 2$", r"^\$3 = 0x1d3$"])
    check_ordered(res.stderr, [r"Unsupported register !"])


def aarch64():
    srv, res, rows, _ = session("sim-aarch64.json", "SIM-A53",
                                ["p/x $v0", "set $v1 = 0x1122334455667788", "p/x $v1", "p/x $cpsr", "monitor regs"],
                                args=["-ir"])
    pos = srv.wait_for(r"Detected AArch64: Using AArch64 register set for this session\.").end()
    srv.wait_for(r"\"Init registers\" skipped: Option enabled but no InitRegs\(\) routine available for the "
                 r"connected core\.", since=pos)
    check_rows(rows, {"x0": (8, 0), "sp": (8, 31), "pc": (8, 32), "cpsr": (4, 33), "v0": (16, 34),
                      "v31": (16, 65), "fpsr": (4, 66), "fpcr": (4, 67)})
    check_ordered(res.stdout, [r"^pc +0x40000100", r"^\$1 = 0xf0e0d0c0b0a09080706050403020100$",
                               r"^\$2 = 0x1122334455667788$", r"^\$3 = 0x3c5$"])
    check_ordered(res.stderr, [r"\(AArch64, EL1h \(SP_EL1\) mode, FIQ masked, IRQ masked\)"])


def aarch32():
    srv, res, rows, _ = session("sim-aarch32.json", "SIM-A32",
                                ["p/x $MIDR", "p/x $TTBR0_64", "set $SCTLR = 0x00c50839", "monitor cp15 1, 0, 0, 0",
                                 "set $TTBR1_64 = 0x123456789a", "p/x $TTBR1_64", "set $s5 = 1.5", "p $s5",
                                 "p/x $cpsr", "monitor reg sp_svc"])
    srv.wait_for(r"Detected AArch32: Using AArch32 register set for this session\.")
    check_rows(rows, {"pc": (4, 15), "cpsr": (4, 25), "fpscr": (4, 26), "s0": (4, 32), "d0": (8, 64),
                      "r8_usr": (4, 96), "spsr_und": (4, 122), "MIDR": (4, 123), "TTBR0": (4, 175),
                      "TTBR0_64": (8, 176), "CNTVCTSS": (8, 549)})
    check("PRSELR" not in rows, "no Cortex-R52 feature on another core")
    check_ordered(res.stdout, [r"^pc +0x40000100", r"^\$1 = 0x410fd034$", r"^\$2 = 0x40004000$",
                               r"^\$3 = 0x123456789a$", r"^\$4 = 1\.5$", r"^\$5 = 0x1d3$"])
    check_ordered(res.stderr, [r"Reading CP15 register \(1,0,0,0 = 0x00C50839\)",
                               r"Reading register \(r13_svc = 0x40008000\)"])


def cortex_r52():
    srv, res, rows, _ = session("sim-aarch32.json", "SIM-R52", ["set $PRLAR3 = 0x2000003f", "monitor cp15 6, 9, 0, 5"])
    check_rows(rows, {"MIDR": (4, 123), "CNTVCTSS": (8, 549), "PRSELR": (4, 550), "PRBAR0": (4, 553),
                      "HPRENR": (4, 601), "HPRLAR23": (4, 652)})
    check_ordered(res.stderr, [r"Reading CP15 register \(6,9,0,5 = 0x2000003F\)"])


def aarch32_state_unread():
    """The status register cannot be read for the detection: a warning, then the AArch64 set."""
    srv, _, rows, _ = session("sim-aarch32.json", "SIM-A32", [],
                                patch={"library": {"faults": [{"call": "ReadRegs_64", "result": -1, "once": True}]}})
    srv.wait_for(r"WARNING: Could not read the status register for the AArch64/AArch32 detection\. "
                 r"Using the AArch64 register set\.")
    srv.wait_for(r"Detected AArch64: Using AArch64 register set for this session\.")
    check_rows(rows, {"pc": (8, 32), "cpsr": (4, 33)})


def armv8_running():
    """A core left running at connect (-nohalt) is halted for the detection."""
    with Workdir() as w:
        srv = Server(w, base="sim-aarch64.json", device="SIM-A53", args=["-nohalt"],
                     patch={"targets": {"board": {"initial_state": "running"}}}).start()
        pos = srv.wait_for(r"Halting core for AArch64/AArch32 detection\.").end()
        srv.wait_for(r"Detected AArch64: Using AArch64 register set", since=pos)
        srv.kill()


def armv8_halt_fails():
    with Workdir() as w:
        srv = Server(w, base="sim-aarch64.json", device="SIM-A53", args=["-nohalt"],
                     patch={"targets": {"board": {"initial_state": "running"}},
                            "library": {"faults": [{"call": "Halt", "result": 1}]}}).start(ready=None)
        pos = srv.wait_for(r"Halting core for AArch64/AArch32 detection\.", timeout=30).end()
        pos = srv.wait_for(r"Failed to halt core\.", timeout=30, since=pos).end()
        srv.wait_for(r"Could not connect to target\.", timeout=30, since=pos)
        srv.kill()


def aarch64_break_in():
    """A running AArch64 core above 4 GB, interrupted: the halt line shows the 64-bit PC and "p" reads pc."""
    with Workdir() as w:
        srv = Server(w, base="sim-aarch64.json", device="SIM-A53",
                     patch={"targets": {"board": {"device": "SIM-A53", "regs": {"33": "0x100000000"}}}}).start()
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"p20"), b"0000000001000000", "pc (GDB 32) in target byte order")
            c.send_raw(frame("c"))
            c.expect_ack()
            c.send_raw(b"\x03")
            stop = c.read_packet()
            check(stop.startswith(b"T"), "stop reply after the break-in: %r" % stop)
            srv.wait_for(r"\.\.\.Target halted \(PC = 0x0000000100000000\)")
            check_equal(c.request(b"p21"), b"c5030000", "cpsr (GDB 33) as 4 bytes")
            check_equal(c.request(b"p44"), b"E01", "no register 68")
            check_equal(c.request(b"D"), b"OK", "detach")
        srv.expect_exit(0)


CASES = {
    "classic": classic,
    "cortex_ar": cortex_ar,
    "aarch64": aarch64,
    "aarch32": aarch32,
    "cortex_r52": cortex_r52,
    "aarch32_state_unread": aarch32_state_unread,
    "armv8_running": armv8_running,
    "armv8_halt_fails": armv8_halt_fails,
    "aarch64_break_in": aarch64_break_in,
}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
