"""Xtensa semihosting in xt-gdb mode (after "qxtn"), with the simulated
probe's scripted halts at BREAK 1, 14: a call forwarded through GDB's
File-I/O and its reply in a2/a3, an unsupported call number, and a WRITE
served by the terminal client alone; the forms of "semihosting enable"."""

from gdbtest import Server, Workdir, check, check_equal, check_ordered, main
from rsp import RspClient, monitor
from termclient import TermClient

BREAK_1_14 = "e04100"
XTENSA = {"devices": {"core_id": "0x16000000", "family": 22, "ram": ["0x3FFF0000", "0x10000"], "banks": None},
          "targets": {"board": {"core": "virtual", "flash_image": None, "initial_state": "halted",
                                "regs": {"0": "0x3FFF0800"}}}}


def _event(pc, regs, mem=None):
    m = {hex(pc): BREAK_1_14}
    m.update(mem or {})
    return {"pc": pc, "regs": {str(k): v for k, v in regs.items()}, "mem": m}


def calls():
    script = [
        _event(0x3FFF1000, {3: 0xFFFFFFFE, 4: 0x3FFF2000, 5: 0x241, 6: 0x1B6, 7: 6},
               {"0x3FFF2000": b"/tmp/x\0".hex()}),
        _event(0x3FFF1010, {3: 0xFFFFFFFF}),
        _event(0x3FFF1020, {3: 0xFFFFFFFB, 4: 1, 5: 0x3FFF2100, 6: 5}, {"0x3FFF2100": b"hello".hex()}),
        {"pc": 0x3FFF1030, "mem": {"0x3FFF1030": "000000"}},
    ]
    patch = {"devices": XTENSA["devices"],
             "targets": {"board": dict(XTENSA["targets"]["board"], halt_script=script)}}
    with Workdir() as w:
        srv = Server(w, patch=patch, args=["-nosinglerun"], trace=True).start()
        term = TermClient.greeted(srv.term_port)
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"qxtn"), b"XOCD", "xt-gdb")
            srv.wait_for(r"Automatically enabling semihosting")
            check_equal(c.request(b"c", timeout=20), b"Fopen,3fff2000/6,241,1b6", "OPEN forwarded")
            pos = srv.wait_for(r"Semihosting \(Xtensa\) XOCD_TARGET_SYSCALL_OPEN: AddrPath = 0x3FFF2000, "
                               r"Len = 0x00000006, Flags = 0x00000241, Mode = 0x000001B6").end()
            reply = c.request(b"F3", timeout=20)
            check(reply.startswith(b"T05"), "call -1 keeps the core halted: %r" % reply)
            srv.wait_for(r"Unsupported semihosting functionality \(0xFF\)", since=pos)
            check_equal(c.request(b"p20"), b"1010ff3f", "halted at the unsupported call")
            check_equal(monitor(c, "semihosting IOClient 1"), "Semihosting I/O set to TELNET Client", "IOClient")
            reply = c.request(b"c", timeout=20)
            check(reply.startswith(b"T05"), "halted at a plain instruction: %r" % reply)
            term.wait_for(b"hello")
            check_equal(c.request(b"p2"), b"05000000", "a2 = bytes written")
            check_equal(c.request(b"p3"), b"00000000", "a3 = 0")
            check_equal(c.request(b"p20"), b"3010ff3f", "pc")
            check_equal(c.request(b"D"), b"OK", "detach")
        srv.kill()
        out = srv.out()
        check("not supported yet" not in out, "a served terminal WRITE is no 'not supported' case")
        pcs = [r["regs"][0][1] for r in srv.calls("ZELVO_WriteRegs_64") if r.get("regs", [[1]])[0][0] == 0]
        check_equal(pcs[:2], [0x3FFF1003, 0x3FFF1023], "pc behind each served BREAK")
        writes = [r["args"][:2] for r in srv.calls("ZELVO_WriteReg")]
        check([3, 3] in writes and [4, 0] in writes, "a2 = 3, a3 = 0 from GDB's reply: %r" % writes)
        check_ordered(out, [r"\.\.\.Target halted for semihosting operation @ 0x3FFF1000",
                            r"Semihosting: Waiting for GDB handling",
                            r"\.\.\.Target halted for semihosting operation @ 0x3FFF1020",
                            r"Semihosting \(Xtensa\) XOCD_TARGET_SYSCALL_WRITE: hFile = 0x00000001"])


def monitor_enable():
    """"semihosting enable" on an Xtensa core (no xt-gdb): its three forms,
    and the trap breakpoint of a vector address set on the core."""
    rows = [("semihosting enable", "Semi-hosting enabled (Handle on breakpoint instruction hit)"),
            ("semihosting enable zz", "Could not parse parameter <VectorAddr>"),
            ("semihosting enable soft", "Semi-hosting enabled (Handle on BKPT)"),
            ("semihosting disable", "Semi-hosting disabled"),
            ("semihosting enable = 0x40000400", "Semi-hosting enabled (Break on 0x40000400)")]
    with Workdir() as w:
        srv = Server(w, patch=XTENSA, trace=True).start()
        with RspClient.connect(srv.port) as c:
            for cmd, want in rows:
                check_equal(monitor(c, cmd), want, cmd)
        srv.expect_exit(0)
        sets = [r["args"][:2] for r in srv.calls("VEZOREVI_SetBPEx")]
        check_equal(sets, [[0x40000400, 1]], "the trap breakpoint")
        check(all(r["result"] > 0 for r in srv.calls("VEZOREVI_SetBPEx")), "the core took the breakpoint")


def unreadable_block():
    """A WRITE to the console whose data lie outside the target's memory:
    a warning, and the core stays halted at the BREAK."""
    script = [_event(0x3FFF1000, {3: 0xFFFFFFFB, 4: 1, 5: 0x50000000, 6: 5})]
    patch = {"devices": XTENSA["devices"],
             "targets": {"board": dict(XTENSA["targets"]["board"], halt_script=script)}}
    with Workdir() as w:
        srv = Server(w, patch=patch, trace=True).start()
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"qxtn"), b"XOCD", "xt-gdb")
            check_equal(monitor(c, "semihosting IOClient 1"), "Semihosting I/O set to TELNET Client", "IOClient")
            check(c.request(b"c", timeout=20).startswith(b"T05"), "the failed call is reported")
            check_equal(c.request(b"p20"), b"0010ff3f", "halted at the BREAK")
            check_equal(c.request(b"D"), b"OK", "detach")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"Semihosting write file \(hFile = 1\): Failed to get 5 bytes file data from "
                                  r"target memory @ 0x50000000\."])
        check_equal([r for r in srv.calls("ZELVO_WriteRegs_64") if r.get("regs", [[1]])[0][0] == 0], [],
                    "no resume address written")


CASES = {f.__name__: f for f in [calls, monitor_enable, unreadable_block]}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
