"""Monitor commands and GDB init scripts: one gdb-multiarch scenario that
walks the commands a user types, init scripts run by the first or every
connection, and raw RSP rows for what gdb cannot show (keep-alive bytes
of a long erase, fake-halt, refusals for remote peers)."""

import os
import re
import signal
import sys
import time

from gdbtest import (Server, Workdir, check, check_absent, check_equal, check_ordered, in_peer_namespace, main,
                     peer_socket, run_gdb, symbols)
from rsp import RspClient, RspError

# gdb stops a script at its first error: commands that end in one run
# through this helper, which prints the error and goes on.
TRY = ["python", "def t(c):",
       "    try:",
       "        gdb.execute(c)",
       "    except gdb.error as e:",
       "        print('ERR: %s' % e)",
       "end"]


def pattern_bytes(n=1024):
    return bytes((i * 7 + 3) & 0xFF for i in range(n))


def rcmd(c, text, timeout=10.0):
    """A monitor command through qRcmd: the decoded reply (None for the
    empty reply, "OK" for an empty output)."""
    reply = c.request(b"qRcmd," + text.encode().hex().encode(), timeout)
    if reply == b"":
        return None
    if reply == b"OK":
        return "OK"
    return bytes.fromhex(reply.decode()).decode("latin-1")


def scenario():
    syms = symbols()
    bp = syms["break_here"] & ~1
    scratch = syms["scratch"]
    with Workdir() as w:
        w.write("pattern.bin", pattern_bytes())
        srv = Server(w).start()
        cmds = TRY + [
            "monitor help", "monitor help reset", "monitor help resetx", "python t('monitor resetx')",
            "monitor reset", "monitor reg r13", "maintenance flush register-cache", "info symbol $pc",
            "monitor reset 0",
            "monitor MemU32 0x2000C000 = 0x12345678", "monitor memu32 0x2000C000",
            "monitor MemU8 0x2000C000 = 0x1FF", "monitor MemU16 0x70000000",
            "monitor reg r0 = 0x55", "maintenance flush register-cache", "p/x $r0", "monitor reg foo",
            "monitor regs", "monitor IsHalted",
            "monitor setbp 0x%x 1" % bp, "continue", "monitor clrbp",
            "monitor bd W 0x%x 0x12" % (scratch + 3), "set var test_mode = 11", "continue", "p scratch",
            "monitor clrwp", "set var test_mode = 0",
            "monitor speed 4000000", "monitor speed 50000", "monitor interface swd", "monitor endian little",
            "monitor ReadDP 0", "monitor WriteDP 1,50000000", "monitor ReadDP 1", "monitor ReadAPEx 0,0xFC",
            "monitor ReadMemAP 0,0x2000C000,2,0", "monitor memu32 0x2000C000",
            "monitor ReadMemAP 0,0x20000000,65,0", "monitor ReadMemAP 0,0x20000000,1,1", "monitor ReadCSR 0x301",
            "monitor loadbin pattern.bin 0x2000C400", "x/4xb 0x2000C400", "monitor loadbin nosuch.bin",
            "monitor setargs a b c", "monitor getargs",
            "monitor step 3", "monitor step 0", "monitor go", "monitor waithalt 100", "monitor halt",
            "monitor exec SetAllowSimulation 0", "monitor exec Foo", "monitor exec DisableFlashDL",
            "python t('load')", "detach"]
        res = run_gdb(w, srv.port, cmds)
        srv.expect_exit(0)
        out = res.stdout + res.stderr
        # gdb prints the monitor replies on its standard error, its own results on standard output
        check_ordered(res.stderr, [
            r"Available remote commands are:", r"^  cp15 +clrbp +ci +clrwp",
            r"Syntax: reset \[<Type> \[<Delay>\]\]", r"Resets and halts the target CPU\.",
            r"This is an unknown remote command\.",
            r"Resetting target", r"Reading register \(sp = 0x20010000\)", r"Resetting target \(0 = Normal: ",
            r"Writing 0x12345678 @ address 0x2000C000", r"Reading from address 0x2000C000 \(Data = 0x12345678\)",
            r"ERROR: Value out of range", r"Reading from address 0x70000000 \(Failed\)",
            r"Unsupported register !", r"R0 = ", r"Security extension regs:", r"^Halted",
            r"^\d+\r?$", r"^\d+\r?$",
            r"ERROR: Target interface speed too high\. Unit is kHz, not Hz\. Target interface speed set to 4000 kHz",
            r"Target interface speed set to \d+ kHz", r"Select SWD as target interface",
            r'Target endianess set to "little endian"',
            r"O\.K\.:0x2BA01477", r"^O\.K\.\r?$", r"O\.K\.:0xF0000000", r"O\.K\.:0x24770011",
            r"O\.K\.:0x[0-9A-F]{8},0x[0-9A-F]{8}", r"Reading from address 0x2000C000 \(Data = 0x[0-9A-F]{8}\)",
            r"ERROR:Invalid <NumItems>\. Must be <= 64\.", r"ERROR:Invalid settings for <Flags>",
            r"ReadCSR: Failed to read CSR\. Error code: -1",
            r"Binary file loaded successfully \(1024 bytes downloaded\)", r"ERROR: Could not open file",
            r"Arguments: a b c", r"Arguments: a b c",
            r"Timeout while waiting for target to halt",
            r"Executed SetAllowSimulation 0", r"Unknown command", r"Executed DisableFlashDL"], "gdb's stderr")
        check_ordered(res.stdout, [r"ERR: Target does not support this command\.", r"Reset_Handler in section \.text",
                                   r"= 0x55$", r"Program received signal SIGTRAP", r"Program received signal SIGTRAP",
                                   r"^\$\d+ = 18$", r"0x2000c400:"], "gdb's stdout")
        check_ordered(out, [r"Memory access error|Load failed"], "gdb's output")
        # the MEM-AP read shows the word memu32 reads
        ap = re.search(r"O\.K\.:0x([0-9A-F]{8}),0x[0-9A-F]{8}", res.stderr).group(1)
        word = re.findall(r"Reading from address 0x2000C000 \(Data = 0x([0-9A-F]{8})\)", res.stderr)[-1]
        check_equal(ap, word, "MEM-AP item and memu32")
        dump = re.search(r"0x2000c400:\s+((?:0x[0-9a-f]{2}\s+){4})", res.stdout).group(1).split()
        check_equal([int(x, 16) for x in dump], list(pattern_bytes()[:4]), "bytes loaded by loadbin")
        check_ordered(srv.out(), [r'Unsupported remote command "resetx"', r"set by 'unknown'",
                                  r"All pending breakpoints removed", r"Loading binary file \[pattern\.bin\] \.\.\."])
        steps = srv.out().split("Received monitor command: step 3")[1].split("Received monitor command: step 0")
        check_equal(steps[0].count("Performing single step..."), 3, "steps of 'step 3'")
        check_equal(steps[1].split("Received monitor command:")[0].count("Performing single step..."), 0,
                    "steps of 'step 0'")


def hidden_entries():
    with Workdir() as w:
        srv = Server(w, patch={"library": {"hide_entries": [57, 58]}}).start()
        res = run_gdb(w, srv.port, ["monitor ReadAPEx 0,0xFC", "monitor ReadMemAP 0,0x20000000,1,0", "detach"])
        srv.expect_exit(0)
        check_ordered(res.stderr, [r"ERROR:Reading DAP register failed", r"ERROR:Error while reading memory"],
                      "gdb's stderr")


INIT = ("// c\n/* a\nb */ reset\nhalt ; x\r\nMemU32 0x2000C200 = 0xA5A5A5A5\n"
        + ("MemU32 0x2000C204 = 0x5A5A5A5A".ljust(511) + "MemU32 0x2000C208 = 0x11111111" * 3) + "\n")


def _init_script(option, second_reads):
    with Workdir() as w:
        w.write("init.txt", INIT)
        srv = Server(w, args=[option, w.file("init.txt")])
        srv.standard = True
        srv.command_orig = srv.command
        srv.command = lambda: [a for a in srv.command_orig() if a != "-singlerun"]
        srv.start()
        first = run_gdb(w, srv.port, ["x/1xw 0x2000C200", "x/1xw 0x2000C204", "x/1xw 0x2000C208",
                                      "set {unsigned int}0x2000C200 = 0", "detach"])
        check_ordered(first.stdout, [r"0x2000c200:\s+0xa5a5a5a5", r"0x2000c204:\s+0x5a5a5a5a"], "first gdb")
        check_absent(first.stdout, [r"0x2000c208:\s+0x11111111"], "first gdb")
        second = run_gdb(w, srv.port, ["x/1xw 0x2000C200", "detach"])
        check_ordered(second.stdout, [r"0x2000c200:\s+" + second_reads], "second gdb")
        srv.interrupt(signal.SIGTERM)
        srv.expect_exit(0)
        out = srv.out()
        check_ordered(out, [r"Executing script file \[.*init\.txt\] \.\.\.", r"Received monitor command: reset",
                            r"Received monitor command: halt ; x", r"Received monitor command: MemU32 0x2000C200"])
        check_absent(out, [r"monitor command: .*0x2000C208", r"Received monitor command: c$"])
        return out


def init_script_first_connection():
    out = _init_script("-x", "0x00000000")
    check_equal(out.count("Executing script file"), 1, "script runs")


def init_script_every_connection():
    out = _init_script("-xc", "0xa5a5a5a5")
    check_equal(out.count("Executing script file"), 2, "script runs")


def rsp_monitor():
    with Workdir() as w:
        srv = Server(w, patch={"library": {"faults": [{"call": "EraseChip", "delay_ms": 2000, "once": True}]}}).start()
        with RspClient.connect(srv.port) as c:
            reply = c.request(b"qRcmd,68656c70")
            check(reply.lower().endswith(b"0d0a"), "help reply ends in CR LF: %r" % reply[-8:])
            text = bytes.fromhex(reply.decode()).decode()
            check_ordered(text, [r"Available remote commands are:", r"cp15"], "help")
            check_equal(c.request(b"qRcmd,787878"), b"", "unknown command")
            c.keepalive_count = 0
            text = rcmd(c, "flash erase", timeout=20)
            check(c.keepalive_count >= 2, "keep-alive bytes during the erase: %d" % c.keepalive_count)
            check_equal(text, "Flash erase: O.K.\r\n", "erase reply")
            check_equal(c.read_mem(0, 16), b"\xff" * 16, "flash after the erase")
            check_equal(c.read_mem(0x4000, 16), b"\xff" * 16, "second sector after the erase")
            c.request(b"D")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"Erasing flash \(may take a while\)\.\.\.", r"Flash erase: O\.K\."])


def fake_halt():
    syms = symbols()
    with Workdir() as w:
        srv = Server(w, trace=True).start()
        with RspClient.connect(srv.port) as c:
            check_equal(rcmd(c, "fake-halt"), "Ignored. Target already halted\r\n", "fake-halt while halted")
            c.send_no_reply(b"c")
            time.sleep(0.3)
            check_equal(rcmd(c, "fake-halt"), "O.K.\r\n", "fake-halt while running")
            check_equal(c.read_packet(10), b"T05thread:0000dead;", "fake stop reply")
            a = int.from_bytes(c.read_mem(syms["counter"], 4), "little")
            time.sleep(0.3)
            b = int.from_bytes(c.read_mem(syms["counter"], 4), "little")
            check(b > a, "counter keeps rising in fake-halt mode: %d then %d" % (a, b))
            check_equal(rcmd(c, "fake-halt"), "Ignored. Fake halt mode already active\r\n", "fake-halt twice")
            resumes = len(srv.calls("VEZOREVI_Go")) + len(srv.calls("ZELVO_Go"))
            c.send_no_reply(b"c")  # ends fake-halt: no resume, the stop reply comes when it halts
            time.sleep(0.3)
            check_equal(len(srv.calls("VEZOREVI_Go")) + len(srv.calls("ZELVO_Go")), resumes, "resumes after fake-halt")
            c.send_raw(b"\x03")
            check(c.read_packet(10).startswith(b"T"), "stop reply after the break-in")
            c.request(b"D")
        srv.expect_exit(0)
        log_only = srv.out()
        check_absent(log_only, [r"Received monitor command: fake-halt"], "console")


# --- remote peers ---------------------------------------------------------------
def remote_peers():
    if not in_peer_namespace(__file__, "remote_peers"):
        return
    with Workdir() as w:
        w.write("pattern.bin", pattern_bytes())
        srv = Server(w, trace=True, args=["-noLocalhostOnly"]).start()
        with RspClient(peer_socket(srv.port)) as remote:
            check_equal(rcmd(remote, "loadbin pattern.bin 0x2000C400"),
                        "ERROR: 'loadbin' is not allowed for remote connections\r\n", "remote loadbin")
            check_equal(rcmd(remote, "exec SetAllowSimulation 0"),
                        "ERROR: 'exec' is not allowed for remote connections\r\n", "remote exec")
            check(rcmd(remote, "MemU32 0x2000C000").startswith("Reading from address 0x2000C000"), "remote MemU32")
            check_absent(srv.out(), [r"Loading binary file"], "server output")
            check(not any("SetAllowSimulation" in str(r.get("args")) for r in srv.calls("VEZOREVI_ExecCommand")),
                  "no library command from the remote peer")
            check_ordered(srv.out(), [r"WARNING: Monitor command 'loadbin' from 10\.200\.0\.1 refused",
                                      r"WARNING: Monitor command 'exec' from 10\.200\.0\.1 refused"])
            # the same commands from 127.0.0.1 are served
            with RspClient.connect(srv.port) as local:
                check_equal(rcmd(local, "loadbin pattern.bin 0x2000C400"),
                            "Binary file loaded successfully (1024 bytes downloaded)\r\n", "local loadbin")
                check_equal(rcmd(local, "exec SetAllowSimulation 0"), "Executed SetAllowSimulation 0\r\n",
                            "local exec")
                check(any("SetAllowSimulation" in str(r.get("args")) for r in srv.calls("VEZOREVI_ExecCommand")),
                      "library command from the local peer")
                check_equal(local.read_mem(0x2000C400, 8), pattern_bytes()[:8], "bytes loaded")
                local.request(b"D")
        srv.expect_exit(0)


# --- monitor waits ----------------------------------------------------------------
def _hex_rcmd(text):
    return b"qRcmd," + text.encode().hex().encode()


def waits():
    """waithalt: a short wait times out, a halt by another client ends a
    long one, and while one waits the other clients are served; SIGINT
    during the longest wait (and during a sleep) ends the server at once
    through its normal shutdown (a few seconds at most on a loaded
    machine, against waits of days)."""
    with Workdir() as w:
        srv = Server(w, args=["-nosinglerun"]).start()
        with RspClient.connect(srv.port) as c, RspClient.connect(srv.port) as other:
            check_equal(rcmd(c, "go"), "OK", "go")
            t0 = time.monotonic()
            check_equal(rcmd(c, "waithalt 50"), "Timeout while waiting for target to halt\r\n", "short wait")
            check(time.monotonic() - t0 < 5, "the short wait took %.1f s" % (time.monotonic() - t0))
            c.send_no_reply(_hex_rcmd("waithalt 20000"))
            check_equal(rcmd(other, "halt"), "OK", "halt from the other client")
            reply = c.read_packet(timeout=5)
            check_equal(bytes.fromhex(reply.decode()).decode(), "Target halted\r\n", "the wait ended by the halt")
            check_equal(rcmd(c, "go"), "OK", "go again")
            c.send_no_reply(_hex_rcmd("waithalt 0xFFFFFFFF"))
            for _ in range(3):
                check_equal(len(other.request(b"m20000000,4", timeout=2)), 8, "a read while the other client waits")
            check_equal(rcmd(other, "waithalt 0x100000000"), "ERROR: Value out of range\r\n", "a wait beyond 32 bits")
            other.send_no_reply(_hex_rcmd("sleep 0xFFFFFFFF"))
            time.sleep(0.3)
            t0 = time.monotonic()
            srv.interrupt()
            rc = srv.wait_exit(timeout=10)
            took = time.monotonic() - t0
        check_equal(rc, 0, "status after SIGINT")
        check(took < 5.0, "SIGINT during the waits ended the server after %.1f s" % took)
        check_ordered(srv.out(), [r"Shutting down\.\.\."], "server")
        check_absent(srv.err(), [r"AddressSanitizer|ThreadSanitizer|runtime error|Segmentation"], "stderr")


# A value that does not fit its field, or is not one of the row's choices,
# is refused and changes nothing; a write the target refuses is no success.
REFUSED = [
    ("sleep 0x100000001", "ERROR: Value out of range"),
    ("waithalt 0x100000000", "ERROR: Value out of range"),
    ("MemU8 0x2000C000 = 0x1FF", "ERROR: Value out of range"),
    ("MemU16 0x2000C000 = 0x10000", "ERROR: Value out of range"),
    ("MemU32 0x2000C000 = 0x100000000", "ERROR: Value out of range"),
    ("MemU32 0x60000000 = 0x1", "ERROR: Could not write memory @ address 0x60000000"),
    ("MemU8 0x60000000 = 0x1", "ERROR: Could not write memory @ address 0x60000000"),
    ("reg pc = 0xFFFFFFFFFFFFFFFF", "ERROR: Value out of range"),
    ("jtagconf 0xFFFFFFFF,0", "ERROR: Value out of range"),
    ("flash cpuclock = 0xFFFFFFFF", "ERROR: Value out of range"),
    ("ReadClocks 0x80000000", "ERROR: Value out of range"),
    ("interface 99", "Syntax: interface JTAG|cJTAG|SWD|FINE"),
    ("endian zz", "Syntax: endian BIG|LITTLE"),
    ("select zz", "Syntax: select USB|IP = <Hostname>"),
    ("select IP 1.2.3.4", "Syntax: select USB|IP = <Hostname>"),
    ("port 65536", "ERROR: Value out of range"),
]


def refused_values():
    with Workdir() as w:
        srv = Server(w).start()
        with RspClient.connect(srv.port) as c:
            check_equal(rcmd(c, "MemU32 0x2000C000 = 0x11223344"), "Writing 0x11223344 @ address 0x2000C000\r\n",
                        "a fitting write")
            pc = c.request(b"p0f")
            os.mkfifo(w.file("fifo.bin"))
            check_equal(rcmd(c, "loadbin fifo.bin 0x2000C000"),
                        "ERROR: Could not open file (fifo.bin is not a regular file)\r\n", "loadbin of a FIFO")
            for text, reply in REFUSED:
                check_equal(rcmd(c, text), reply + "\r\n", text)
            check_equal(c.read_mem(0x2000C000, 4), bytes.fromhex("44332211"), "memory after the refused writes")
            check_equal(c.request(b"p0f"), pc, "PC after the refused write")
            check_equal(rcmd(c, "port 2331"), "OK", "a port that fits")
            c.request(b"D")
        srv.expect_exit(0)
        check_absent(srv.out(), [r"Select .* as target interface", r"endianess set", r"CPU clock frequency set",
                                 r"JTAG configuration changed", r"Writing 0x.* @ address 0x60000000"], "server")


CASES = {
    "scenario": scenario,
    "hidden_entries": hidden_entries,
    "init_script_first_connection": init_script_first_connection,
    "init_script_every_connection": init_script_every_connection,
    "rsp_monitor": rsp_monitor,
    "fake_halt": fake_halt,
    "remote_peers": remote_peers,
    "waits": waits,
    "refused_values": refused_values,
}

if __name__ == "__main__":
    sys.exit(main(CASES))
