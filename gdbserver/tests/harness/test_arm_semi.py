"""ARM semihosting on the ARM families beyond Cortex-M, with scripted halts
of the simulated probe's plain virtual core: a classic ARM core trapping
through its SVC exception entry (the operation served, the resume at the
link register with the SPSR as status word, a foreign SVC warned about
once), the same after GDB's File-I/O reply, and an AArch64 core trapping
with HLT 0xF000 (with the 64-bit parameter blocks).

    python3 test_arm_semi.py classic_svc
"""

from gdbtest import Server, Workdir, check, check_equal, check_ordered, main
from rsp import RspClient, monitor
from termclient import TermClient

RAM = 0x00200000  # the classic ARM configuration's RAM
SVC_SEMI = "563412ef"  # SVC 0x123456 (little-endian word)
SVC_OTHER = "110000ef"  # SVC 0x11


def _events(*events):
    return {"targets": {"board": {"halt_script": list(events)}}}


def _svc_event(svc_at, op, param, mem):
    """A halt at the SVC vector in SVC mode, entered from user mode by the SVC at svc_at."""
    mem = dict(mem)
    mem["0x%X" % svc_at] = mem.get("0x%X" % svc_at, SVC_SEMI)
    return {"pc": 8, "regs": {"8": "0xD3", "25": "0x10", "27": svc_at + 4, "0": op, "1": param}, "mem": mem}


# a plain halt in user mode on an instruction that is no trap: the stop GDB sees
PLAIN_HALT = {"pc": RAM + 0x400, "regs": {"8": "0x10"}, "mem": {"0x%X" % (RAM + 0x400): "00000000"}}


def _writes_then_go(srv):
    """The register writes (index, value) and resumes of the trace, in order."""
    seq = []
    for r in srv.trace():
        if r.get("fn") == "ZELVO_WriteRegs_64":
            seq += [tuple(p) for p in r.get("regs", [])]
        elif r.get("fn") in ("VEZOREVI_GoEx", "VEZOREVI_Go"):
            seq.append("go")
    return seq


def classic_svc():
    text = b"Hello from SVC mode\n\0"
    events = _events(_svc_event(RAM + 0x100, 4, RAM + 0x200, {"0x%X" % (RAM + 0x200): text.hex()}),
                     _svc_event(RAM + 0x110, 4, RAM + 0x200, {"0x%X" % (RAM + 0x110): SVC_OTHER}),
                     _svc_event(RAM + 0x120, 4, RAM + 0x200, {"0x%X" % (RAM + 0x120): SVC_OTHER}),
                     PLAIN_HALT)
    with Workdir() as w:
        srv = Server(w, base="sim-arm-classic.json", device="SIM-ARM7", patch=events, trace=True).start()
        term = TermClient.greeted(srv.term_port)
        with RspClient.connect(srv.port) as c:
            check_equal(monitor(c, "semihosting enable 8"), "Semi-hosting enabled (Break on 0x00000008)", "enable")
            reply = c.request(b"c", timeout=20)
            check(reply.startswith(b"T05"), "the plain halt after the traps: %r" % reply)
            term.wait_for(b"Hello from SVC mode\r\n")
            check_equal(c.request(b"pf"), b"00042000", "halted at the plain halt")
        srv.expect_exit(0)
        out = srv.out()
        check_ordered(out, [r"\.\.\.Target halted for semihosting operation @ 0x00000008",
                            r"Semihosting: Operation was handled by GDB Server\. Resuming target execution\.",
                            r"Software interrupt \(SWI\) 0x11 occured in ARM mode @ address 0x00200110\."])
        check_equal(out.count("Software interrupt (SWI)"), 1, "the foreign SVC warned about once")
        seq = _writes_then_go(srv)
        i = seq.index((8, 0x10))
        check_equal(seq[i:i + 3], [(8, 0x10), (9, RAM + 0x104), "go"],
                    "CPSR = SPSR_svc, PC = LR_svc, then the resume")


def classic_fileio():
    """Plain "semihosting enable" on a classic or Cortex-A/R core breaks on
    the SVC vector, and GDB's reply restores the saved status word as a
    local operation does, whichever form of enable armed the vector."""
    text = b"via GDB\n\0"
    events = _events(_svc_event(RAM + 0x100, 4, RAM + 0x200, {"0x%X" % (RAM + 0x200): text.hex()}), PLAIN_HALT)
    for config, device, enable, reply in (
            ("sim-arm-classic.json", "SIM-ARM9", "semihosting enable", "Semi-hosting enabled (SVC Addr = 0x00000008)"),
            ("sim-arm-classic.json", "SIM-ARM9", "semihosting enable 8", "Semi-hosting enabled (Break on 0x00000008)"),
            ("sim-cortex-ar.json", "SIM-CA9", "semihosting enable", "Semi-hosting enabled (SVC Addr = 0x00000008)")):
        with Workdir() as w:
            srv = Server(w, base=config, device=device, patch=events, trace=True).start()
            with RspClient.connect(srv.port) as c:
                check_equal(monitor(c, enable), reply, enable)
                check_equal(monitor(c, "semihosting IOClient 2"), "Semihosting I/O set to GDB Client", "IOClient")
                request = c.request(b"c", timeout=20)
                check(request.startswith(b"Fwrite,1,200200,"), "SYS_WRITE0 forwarded: %r" % request)
                check(c.request(b"F8", timeout=20).startswith(b"T05"), "resumed, then halted")
            srv.expect_exit(0)
            check(any(r.get("args", [None])[0] == 8 for r in srv.calls("VEZOREVI_SetBPEx")),
                  "the trap breakpoint on the SVC vector")
            seq = _writes_then_go(srv)
            check((8, 0x10) in seq, "%s: CPSR restored after the reply: %r" % (enable, seq))
            i = seq.index((8, 0x10))
            check_equal(seq[i:i + 3], [(8, 0x10), (9, RAM + 0x104), "go"],
                        "after the reply: CPSR = SPSR_svc, PC = LR_svc, then the resume")


def aarch64_hlt():
    pc = 0x40000200
    text = b"Hello, AArch64\n\0"
    events = _events({"pc": pc, "regs": {"0": 4, "1": "0x40000300"},
                      "mem": {"0x40000200": "00005ed4", "0x40000300": text.hex()}},  # HLT 0xF000
                     {"pc": "0x40000400", "mem": {"0x40000400": "00000000"}})
    with Workdir() as w:
        srv = Server(w, base="sim-aarch64.json", device="SIM-A53", patch=events, trace=True).start()
        term = TermClient.greeted(srv.term_port)
        with RspClient.connect(srv.port) as c:
            check_equal(monitor(c, "semihosting enable"), "Semi-hosting enabled (Handle on HLT instruction hit)", "enable")
            check(c.request(b"c", timeout=20).startswith(b"T05"), "the plain halt after the trap")
            term.wait_for(b"Hello, AArch64\r\n")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"\.\.\.Target halted for semihosting operation @ 0x40000200"])
        seq = _writes_then_go(srv)
        i = seq.index((33, pc + 4))
        check_equal(seq[i:i + 2], [(33, pc + 4), "go"], "PC behind the HLT, then the resume")
        check((41, 0) not in seq, "no status word written on AArch64")


def aarch64_blocks():
    """The 64-bit parameter blocks on AArch64: SYS_HEAPINFO zeroes four
    8-byte words, SYS_EXIT takes its reason from the {reason, subcode}
    block X1 points to."""
    hlt = {"0x40000200": "00005ed4"}
    heap = 0x40000400
    heapinfo = {"pc": "0x40000200", "regs": {"0": "0x16", "1": "0x40000300"},
                "mem": dict(hlt, **{"0x40000300": "0004004000000000", "0x40000400": "aa" * 40})}
    plain = {"pc": "0x40000500", "mem": {"0x40000500": "00000000"}}
    exit_block = {"pc": "0x40000200", "regs": {"0": "0x18", "1": "0x40000600"},
                  "mem": dict(hlt, **{"0x40000600": "2600020000000000" "0000000000000000"})}
    with Workdir() as w:
        srv = Server(w, base="sim-aarch64.json", device="SIM-A53", patch=_events(heapinfo, plain)).start()
        with RspClient.connect(srv.port) as c:
            monitor(c, "semihosting enable")
            check(c.request(b"c", timeout=20).startswith(b"T05"), "halted behind SYS_HEAPINFO")
            check_equal(c.request(b"m%x,28" % heap), b"00" * 32 + b"aa" * 8, "four 8-byte words zeroed")
            check_equal(c.request(b"p0"), b"00" * 8, "X0 = 0")
        srv.expect_exit(0)
    with Workdir() as w:
        srv = Server(w, base="sim-aarch64.json", device="SIM-A53", patch=_events(exit_block)).start()
        with RspClient.connect(srv.port) as c:
            monitor(c, "semihosting enable")
            check_equal(c.request(b"c", timeout=20)[:3], b"W00", "SYS_EXIT from the {reason, subcode} block")
        srv.wait_for(r"Target Application exited normally\.")
        srv.kill()


CASES = {f.__name__: f for f in [classic_svc, classic_fileio, aarch64_hlt, aarch64_blocks]}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
