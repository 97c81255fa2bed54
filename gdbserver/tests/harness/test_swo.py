"""SWO capture and the probe's instruction trace against gdb-multiarch:
the SWO monitor commands, the target's ITM text on the raw SWO port
(decoded by the test's own decoder), a probe without SWO, and STRACE
against the PCs gdb stepped through."""

import re
import sys

from gdbtest import Server, Workdir, check, check_equal, check_ordered, finish_gdb, main, run_gdb, start_gdb
from rsp import RspClient
from swoclient import SwoClient
from termclient import TermClient
from test_mon import TRY, rcmd

SYNTAX = (r"Failed to enable SWO\. Syntax: monitor SWO EnableTarget <CPUFreqHz> <SWOFreqHz> <PortMask> <Mode>")


def monitor_rows():
    with Workdir() as w:
        srv = Server(w).start()
        res = run_gdb(w, srv.port, [
            "monitor SWO EnableTarget 0 0 1 0", "monitor SWO EnableTarget 0 0 0 1", "monitor SWO EnableTarget 0 0 0 0",
            "monitor SWO EnableTarget 72000000 2000000 0 0", "monitor SWO EnableTarget 0 0 1 1",
            "monitor SWO EnableTarget 0 0 1", "monitor SWO EnableTarget 64000000 3000000 1 0",
            "monitor SWO GetSpeedInfo", "monitor SWOSpeed 0", "monitor SWOSpeed 1",
            "monitor SWO GetMaxSpeed 64000000", "monitor SWO GetMaxSpeed x",
            "monitor SWO Start 0 1000000", "monitor SWO Start 0", "monitor SWO Start x 5",
            "monitor SWO Stop", "monitor SWO DisableTarget 1", "monitor SWO DisableTarget", "detach"])
        srv.expect_exit(0)
        check_ordered(res.stderr, [
            r"^SWO enabled successfully\.", r"^SWO enabled successfully\.", "^" + SYNTAX, "^" + SYNTAX, "^" + SYNTAX,
            "^" + SYNTAX, r"^Failed to enable SWO\.\r?$",
            r"^Base frequency: 50000000Hz, MinDiv: 1", r"^Base frequency: \d+Hz, MinDiv: \d+",
            r"^Interface not supported!",
            r"^Maximum supported SWO speed is 50000000 Hz\.",
            r"^Failed to get maximum SWO speed\. Syntax: monitor SWOMaxSpeed <CPUFrequency \[Hz\]>",
            r"^SWO started\.", r"^Failed to start SWO\. Syntax: monitor SWOStart <Enc> <Frequency>",
            r"^Expected an decimal digit \(0-9\)",
            r"^SWO stopped\.", r"^SWO disabled successfully\.",
            r"^Failed to disable SWO\. Syntax: monitor SWODisable <PortMask>"], "gdb's stderr")


def probe_without_swo():
    """Without the capability the library is not asked and the reply stays
    empty; the target's output cannot be enabled either."""
    with Workdir() as w:
        srv = Server(w, patch={"probes": {"emu_caps": 0}}, trace=True).start()
        c = RspClient.connect(srv.port)
        check_equal(rcmd(c, "SWO Start 0 1000000"), "OK", "SWO Start reply (empty output)")
        check_equal(rcmd(c, "SWO Stop"), "Failed to stop SWO.\r\n", "SWO Stop reply")
        check_equal(rcmd(c, "SWO GetSpeedInfo 0"), "OK", "speed information (empty output)")
        check_equal(rcmd(c, "SWO EnableTarget 0 0 1 0"),
                    "Failed to enable SWO. Could not determine a suitable SWO speed!\r\n", "EnableTarget reply")
        c.close()
        srv.expect_exit(0)
        check_equal(srv.calls("VEZOREVI_SWO_Control"), [], "SWO_Control calls")


def itm_road():
    """Mode 4 writes "ITM hello\\n" to ITM port 0: the raw SWO client reads
    it as stimulus packets of port 0, the terminal client as text, while gdb
    is still connected (the capture ends with the probe connection)."""
    with Workdir() as w:
        srv = Server(w).start()
        term = TermClient.greeted(srv.term_port)
        swo = SwoClient(srv.swo_port)
        gdb = start_gdb(w, srv.port, [
            "break break_here", "continue", "monitor SWO EnableTarget 0 0 1 0", "set var test_mode = 4", "continue",
            "p test_mode", "monitor sleep 3000", "detach"])
        got = swo.wait_text(b"ITM hello\n", timeout=10)
        on_term = term.wait_for(b"ITM hello\n", timeout=10)
        res = finish_gdb(gdb)
        swo.close()
        term.close()
        srv.expect_exit(0)
        check(on_term, "the ITM text reached the terminal client")
        check_ordered(res.stderr, [r"^SWO enabled successfully\."], "gdb's stderr")
        check_ordered(res.stdout, [r"Breakpoint 1, .*break_here", r"Breakpoint 1, .*break_here", r"^\$1 = 0$"],
                      "gdb's stdout")
        check_equal(got, b"ITM hello\n", "port 0 text on the raw SWO port")
        check_ordered(srv.out(), [r"Connected to 127\.0\.0\.1"], "server output")


def strace():
    """Three single steps: STRACE Read 3 lists their PCs, newest first."""
    with Workdir() as w:
        srv = Server(w).start()
        pcs = ["p/x $pc", "stepi", "p/x $pc", "stepi", "p/x $pc", "stepi"]
        res = run_gdb(w, srv.port, TRY + [
            "break break_here", "continue", "monitor STRACE Config PortWidth=4", "monitor STRACE Start"] + pcs + [
            "monitor STRACE Read 3", "monitor STRACE Read 129", "monitor STRACE Read x",
            "monitor STRACE Config PortWidth=3", "monitor STRACE Stop", "detach"])
        srv.expect_exit(0)
        stepped = [int(x, 16) for x in re.findall(r"^\$\d+ = (0x[0-9a-f]+)$", res.stdout, re.M)]
        check_equal(len(stepped), 3, "PCs printed by gdb")
        check_ordered(res.stderr, [
            r"^STRACE configured\.", r"^STRACE started\.", r"^3 instructions read via STRACE:",
            r"^0x[0-9a-f]{8}\r?$", r"^0x[0-9a-f]{8}\r?$", r"^0x[0-9a-f]{8}\r?$",
            r"^Failed to read STRACE data\. NumItems should be <= 128",
            r"^Failed to read STRACE data\. Syntax: monitor STRACE Read \[<NumItems>\]",
            r"^Failed to configure STRACE\.", r"^STRACE stopped\."], "gdb's stderr")
        block = res.stderr.split("3 instructions read via STRACE:")[1]
        traced = [int(x, 16) for x in re.findall(r"^(0x[0-9a-f]{8})\r?$", block, re.M)[:3]]
        check_equal(traced, list(reversed(stepped)), "traced addresses (newest first)")
        check(all(pc != 0 for pc in stepped), "stepped PCs are real addresses")


def silent_raw_client():
    """A raw SWO client with a small receive buffer that never reads: 4 MB
    of overflow bytes from the probe (more than loopback's send buffer
    takes) leave the server's send to it stuck, and the target's ITM text
    written after that still reaches the terminal client while gdb is
    connected. The bytes come in pieces of 512 KB, so the probe's own 1 MB
    buffer never drops the text."""
    feed = ["70" * (1 << 19)] * 8
    with Workdir() as w:
        srv = Server(w, patch={"targets": {"board": {"swo_feed": feed}}}).start()
        term = TermClient.greeted(srv.term_port)
        swo = SwoClient(srv.swo_port, rcvbuf=4096, read=False)
        gdb = start_gdb(w, srv.port, [
            "break break_here", "continue", "monitor SWO EnableTarget 0 0 1 0", "monitor sleep 1000",
            "set var test_mode = 4", "continue", "p test_mode", "monitor sleep 3000", "detach"])
        try:
            term.wait_for(b"ITM hello\n", timeout=30)
            arrived = True
        except AssertionError:
            arrived = False
        res = finish_gdb(gdb)
        text = term.received()
        swo.close()
        term.close()
        srv.expect_exit(0)
        check_ordered(res.stdout, [r"Breakpoint 1, .*break_here", r"Breakpoint 1, .*break_here", r"^\$1 = 0$"],
                      "gdb's stdout")
        check(arrived, "the ITM text reached the terminal while gdb was connected; terminal got %r" % text[-200:])


CASES = {f.__name__: f for f in (monitor_rows, probe_without_swo, itm_road, silent_raw_client, strace)}

if __name__ == "__main__":
    sys.exit(main(CASES))
