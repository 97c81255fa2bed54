"""gdb-multiarch against ZelvoGDBServerCL on the simulated probe: the
scenarios a user runs. Each case starts a single-run server, runs one gdb
script (gdb stops a script at its first error, so a scenario that ends in
an expected error is the last of its script) and checks gdb's output, the
server's output and the exit status."""

import os
import re
import signal
import time

from gdbtest import (BIN, Server, Workdir, blob_bytes, check, check_absent, check_equal, check_ordered, finish_gdb,
                     ipv6_available, main, run_gdb, start_gdb)


def negotiation():
    with Workdir() as w:
        srv = Server(w).start()
        res = run_gdb(w, srv.port, ["maint print remote-registers", "info registers", "p $msp", "set $d0 = 1.5",
                                    "p/x $s1", "p/x $s0", "detach"], pre=["set debug remote 1"])
        srv.expect_exit(0)
        check_ordered(res.stderr, [r"\[remote\] Sending packet: \$qSupported:.*hwbreak\+",
                                   r"\[remote\] Packet received: PacketSize=10000;qXfer:memory-map:read-;"
                                   r"QStartNoAckMode\+;binary-upload\+;hwbreak\+;qXfer:features:read\+",
                                   r"\$QStartNoAckMode#b0"], "gdb's stderr")
        # gdb's own warnings start their line; the remote log's notes (such as
        # "picking first in list" after the empty qC reply) are debug output
        check_absent(res.stderr, [r"^warning:"], "gdb's stderr")
        for row in [r"^ xpsr .* 25 +64$", r"^ msp .* 26 +68$", r"^ fpscr .* 54 "]:
            check_ordered(res.stdout, [row], "gdb's stdout")
        check_ordered(res.stdout, [r"= 0x3ff80000", r"= 0x0$", r"\[Inferior 1 \(Remote target\) detached\]"],
                      "gdb's stdout")
        check_ordered(srv.out(), [r"Connected to 127\.0\.0\.1",
                                  r"GDB client \(conn\. \d+\) requested target\.xml from GDB Server"])


LOAD_LINES = [r"^Loading section \.isr_vector, size 0x[0-9a-f]+ lma 0x0$", r"^Start address 0x[0-9a-f]+, load size \d+$",
              r"^Transfer rate: "]


def _matched_sections(text):
    return re.findall(r"^Section (\.\w+), range 0x[0-9a-f]+ -- 0x[0-9a-f]+: matched\.$", text, re.M)


def load_and_verify():
    with Workdir() as w:
        os.mkdir(w.file("state"))
        patch = {"library": {"state_dir": w.file("state")}}
        srv = Server(w, patch=patch, args=["-vd"]).start()
        res = run_gdb(w, srv.port, ["load", "compare-sections", "info mem", "detach"])
        srv.expect_exit(0)
        check_ordered(res.stdout, LOAD_LINES, "gdb's stdout")
        sections = _matched_sections(res.stdout)
        check(".isr_vector" in sections and ".text" in sections, "compare-sections: %s\n%s" % (sections, res.stdout))
        check_absent(res.stdout, [r"MIS-MATCHED"], "gdb's stdout")
        check_ordered(res.stdout, [r"There are no memory regions defined\."], "gdb's stdout")
        check_ordered(srv.out(), [r"Downloading \d+ bytes @ address 0x00000000 - Verified OK"])
        check_absent(srv.out(), [r"vFlash"])
        # a second run on the same board (the flash kept in the state folder)
        srv2 = Server(w, patch=patch).start()
        res2 = run_gdb(w, srv2.port, ["compare-sections", "detach"])
        srv2.expect_exit(0)
        check_equal(sorted(_matched_sections(res2.stdout)), sorted(sections), "sections matched after a restart")


def breakpoints_and_stepping():
    with Workdir() as w:
        srv = Server(w).start()
        res = run_gdb(w, srv.port, ["break break_here", "continue", "info registers pc", "p counter", "bt", "stepi",
                                    "break fib", "continue", "bt", 'python gdb.execute("finish", True)', "next", "step",
                                    "delete", "hbreak fib",
                                    "continue", "detach"])
        srv.expect_exit(0)
        check_ordered(res.stdout, [r"^Breakpoint 1, break_here \(\) at .*gdbtest\.c:\d+$",
                                   r"^pc +0x[0-9a-f]+ +0x[0-9a-f]+ <break_here\+\d+>$", r"^\$1 = \d+$",
                                   r"^#1  0x[0-9a-f]+ in main \(\) at ", r"^Breakpoint 2, fib \(n=\d+\) at ",
                                   r"^Run till exit from #0  fib", r"^Hardware assisted breakpoint \d+ at",
                                   r"\[Inferior 1 \(Remote target\) detached\]"], "gdb's stdout")
        # gdb 13 steps an ARM core with breakpoints of its own when the stub
        # offers no vCont (the "s" packet has its rows in the raw tables)
        check_ordered(srv.out(), [r"Setting breakpoint @ address 0x[0-9A-F]{8}, Kind = 2, Type = THUMB, BPHandle = 0x0001",
                                  r"\.\.\.Breakpoint \(set by 'GDB'\) reached @ address 0x",
                                  r"Removing breakpoint @ address"])


def breakpoint_left_at_disconnect():
    """A client that goes while a breakpoint is set leaves the clean-up to
    the server."""
    with Workdir() as w:
        srv = Server(w).start()
        run_gdb(w, srv.port, ["set breakpoint always-inserted on", "break fib", "info breakpoints"])
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"Setting breakpoint @ address", r"^All pending breakpoints removed$"])


def _old_new(text):
    pairs = re.findall(r"^Old value = (\d+)\nNew value = (\d+)$", text, re.M)
    return [(int(a), int(b)) for a, b in pairs]


def watchpoints():
    with Workdir() as w:
        srv = Server(w).start()
        res = run_gdb(w, srv.port, ["break break_here", "continue", "delete", "watch counter", "continue", "continue",
                                    "delete", "rwatch ro_value", "continue", "delete", "awatch aw_value", "continue",
                                    "delete", "detach"])
        srv.expect_exit(0)
        check_ordered(res.stdout, [r"^Hardware watchpoint 2: counter$", r"^Old value = \d+$", r"^Old value = \d+$",
                                   r"^Hardware read watchpoint 3: ro_value$", r"^Value = \d+$",
                                   r"^Hardware access \(read/write\) watchpoint 4: aw_value$", r"^(Value|Old value) = \d+$"],
                      "gdb's stdout")
        pairs = _old_new(res.stdout)
        check(len(pairs) >= 2 and all(b == a + 1 for a, b in pairs[:2]) and pairs[1][0] == pairs[0][1],
              "counter steps by one: %s" % pairs)
        check_ordered(srv.out(), [r"Setting watchpoint @ address 0x2000[0-9A-F]{4}, Size = 4, WPHandle =",
                                  r"\.\.\.Watchpoint \(0x2000[0-9A-F]{4}\) reached @ address 0x"])


def watchpoint_limits():
    with Workdir() as w:
        srv = Server(w).start()
        res = run_gdb(w, srv.port, ["watch counter", "watch scratch", "watch ro_value", "watch aw_value",
                                    "watch test_mode", "continue"])
        srv.expect_exit(0)
        check_ordered(res.stdout + res.stderr, [r"Could not insert hardware watchpoint"], "gdb's output")
        check_ordered(srv.out(), [r"No more watchpoint resources left"])
    with Workdir() as w:
        srv = Server(w).start()
        res = run_gdb(w, srv.port, ["watch wide", "continue"])
        srv.expect_exit(0)
        check_ordered(res.stdout + res.stderr, [r"Could not insert hardware watchpoint"], "gdb's output")
        check_ordered(srv.out(), [r"Failed to set breakpoint at 0x2000"])
        check_absent(srv.out(), [r"Setting watchpoint @ address 0x2000[0-9A-F]{4}, Size = 4"])


def memory_and_registers():
    with Workdir() as w:
        pattern = bytes((i * 7 + 3) & 0xFF for i in range(4096))
        w.write("pattern.bin", pattern)
        srv = Server(w).start()
        res = run_gdb(w, srv.port, ["set {unsigned int}&scratch = 0x12345678", "x/4xb &scratch", "set $r0 = 0xcafe",
                                    "p/x $r0", "p/x $xpsr & 0x01000000",
                                    "dump binary memory out.bin &blob[0] &blob[49152]",
                                    "restore pattern.bin binary &ram_buf",
                                    "dump binary memory back.bin &ram_buf[0] &ram_buf[4096]", "detach"])
        srv.expect_exit(0)
        check_ordered(res.stdout, [r"0x78\s+0x56\s+0x34\s+0x12", r"^\$1 = 0xcafe$", r"^\$2 = 0x1000000$"],
                      "gdb's stdout")
        check(w.read("out.bin", binary=True) == blob_bytes(), "the flash dump differs from the generator's bytes")
        check(w.read("back.bin", binary=True) == pattern, "the RAM dump differs from the restored pattern")


def big_endian():
    with Workdir() as w:
        image = bytes([0x20, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01]) + bytes(248)
        img = w.write("be.bin", image)
        patch = {"devices": {"endian": 1}, "targets": {"board": {"core": "virtual", "flash_image": img}}}
        srv = Server(w, patch=patch, args=["-endian", "big"]).start()
        res = run_gdb(w, srv.port, ["p/x $sp", "detach"], pre=["set endian big"])
        srv.expect_exit(0)
        check_ordered(res.stdout, [r"^\$1 = 0x20010000$"], "gdb's stdout")


def break_in():
    with Workdir() as w:
        srv = Server(w).start()
        gdb = start_gdb(w, srv.port, ["continue", "info registers pc", "detach"])
        srv.wait_for(r"Starting target CPU\.\.\.", 30)
        time.sleep(1.0)
        os.kill(gdb.pid, signal.SIGINT)
        res = finish_gdb(gdb)
        srv.expect_exit(0)
        check_ordered(res.stdout, [r"Program received signal SIGTRAP"], "gdb's stdout")
        check_ordered(srv.out(), [r"Debugger requested to halt target\.\.\.", r"\.\.\.Target halted \(PC = 0x"])


def ipv6():
    if not ipv6_available():
        print("::1 cannot be bound here: nothing to test")
        return
    with Workdir() as w:
        srv = Server(w).start()
        res = run_gdb(w, srv.port, ["info registers pc", "detach"], host="::1")
        srv.expect_exit(0)
        check_ordered(res.stdout, [r"^pc +0x"], "gdb's stdout")
        check_ordered(srv.out(), [r"Connected to 0000:0000:0000:0000:0000:0000:0000:0001"])


def fault():
    with Workdir() as w:
        srv = Server(w).start()
        res = run_gdb(w, srv.port, ["set var test_mode = 5", "continue", "detach"])
        srv.expect_exit(0)
        check_ordered(res.stdout, [r"Program received signal SIGTRAP"], "gdb's stdout")
        check_ordered(srv.out(), [r"\.\.\.Target halted \(Vector catch, PC = 0x"])


def defaults():
    """The README's session: the library without a configuration (its
    built-in SIM-CM4F executes code), the simulated probe's test firmware
    loaded, reset, a breakpoint on the function its loop calls, continue,
    one instruction and the registers."""
    firmware = os.path.join(BIN, "simprobe-target", "firmware.elf")
    with Workdir() as w:
        srv = Server(w, env={"SIMPROBE_CONFIG": ""}).start()
        res = run_gdb(w, srv.port, ["load", "monitor reset", "break Fw_Tick", "continue", "stepi", "info registers",
                                    "detach"], elf=firmware)
        srv.expect_exit(0)
        check_ordered(res.stdout, [r"^Loading section \.text, size 0x[0-9a-f]+ lma 0x0$",
                                   r"^Start address 0x[0-9a-f]+, load size \d+$",
                                   r"^Breakpoint 1 at 0x[0-9a-f]+: file .*firmware\.c, line \d+\.$",
                                   r"^Breakpoint 1, Fw_Tick \(\) at .*firmware\.c:\d+$",
                                   r"^0x[0-9a-f]+\s+\d+\s",  # stepi: one instruction on, the same line
                                   r"^pc +0x[0-9a-f]+ +0x[0-9a-f]+ <Fw_Tick\+\d+>$",
                                   r"^\[Inferior 1 \(Remote target\) detached\]"], "gdb's stdout")
        check_absent(res.stdout + res.stderr, [r"Cannot insert breakpoint", r"^Error", r"Remote failure"], "gdb's output")
        check_ordered(srv.out(), [r"^Downloading \d+ bytes @ address 0x00000000$", r"^Resetting target$",
                                  r"Breakpoint \(set by 'GDB'\) reached @ address 0x"])


CASES = {f.__name__: f for f in [negotiation, load_and_verify, breakpoints_and_stepping, breakpoint_left_at_disconnect,
                                 watchpoints, watchpoint_limits, memory_and_registers, big_endian, break_in, ipv6,
                                 fault, defaults]}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
