"""The terminal channel and semihosting of ZelvoGDBServerCL on the
simulated probe: the terminal port with a raw client (termclient.py),
semihosting served on the terminal, with host files and through gdb's
File-I/O, and the raw File-I/O exchanges of an RSP client."""

import os
import re
import socket
import struct
import time

from gdbtest import (BIN, Server, Workdir, check, check_absent, check_equal, check_ordered, finish_gdb,
                     in_peer_namespace, main, peer_socket, run_gdb, start_gdb, symbols)
from rspproxy import RspProxy
from rsp import RspClient
from termclient import TermClient

GREETING = re.compile(rb"^.+ - Terminal output channel\r\n")


def rcmd(c, text, timeout=10.0):
    """A monitor command through qRcmd: the decoded reply text."""
    reply = c.request(b"qRcmd," + text.encode().hex().encode(), timeout)
    if reply in (b"", b"OK"):
        return reply.decode()
    return bytes.fromhex(reply.decode()).decode("latin-1").rstrip("\r\n")


def terminal_greeting():
    """Each client is greeted with the program title; with semihosting and
    SWO off nothing else is sent and typed bytes are not read (so Ctrl-C
    is not seen either); with semihosting on Ctrl-C ends the client and the
    port listens again."""
    with Workdir() as w:
        srv = Server(w).start()
        t = TermClient.connect(srv.term_port)
        t.wait_for(b"Terminal output channel\r\n")
        check(GREETING.match(t.received()), "greeting: %r" % t.received())
        check(t.received().startswith(b"Kovren Zelvo GDB Server V"), "title: %r" % t.received())
        with RspClient.connect(srv.port) as c:
            t.ctrl_c()
            time.sleep(0.3)
            check(not t.closed, "Ctrl-C was read while semihosting is off")
            check(t.received().endswith(b"channel\r\n"), "nothing after the greeting: %r" % t.received())
            check_equal(rcmd(c, "semihosting enable"), "Semi-hosting enabled (Handle on breakpoint instruction hit)",
                        "enable")
            check(t.wait_closed(5), "Ctrl-C did not end the terminal connection")
            t.close()
            with TermClient.greeted(srv.term_port) as t2:
                t2.wait_for(b"Terminal output channel\r\n")
                check(GREETING.match(t2.received()), "second greeting: %r" % t2.received())
            check_equal(rcmd(c, "semihosting disable"), "Semi-hosting disabled", "disable")
        srv.expect_exit(0)


ENABLE = ["monitor semihosting enable"]
ENABLED = r"Semi-hosting enabled \(Handle on breakpoint instruction hit\)"
EXITED = r"\[Inferior 1 \(Remote target\) exited normally\]"


def _terminal_run(mode, commands=("continue",)):
    """A server, a terminal client greeted before gdb continues, and gdb
    running the mode with semihosting on the terminal."""
    w = Workdir()
    srv = Server(w).start()
    t = TermClient.connect(srv.term_port)
    t.wait_for(b"Terminal output channel\r\n")
    gdb = start_gdb(w, srv.port, ENABLE + ["set var test_mode = %d" % mode] + list(commands))
    return w, srv, t, gdb


def terminal_road():
    """Console output of the target on the terminal port, lone LF as CR LF,
    the exit reported to gdb with its status."""
    w, srv, t, gdb = _terminal_run(1)
    with w, t:
        res = finish_gdb(gdb)
        check_ordered(res.stderr, [ENABLED], "gdb's stderr")
        check_ordered(res.stdout, [EXITED], "gdb's stdout")
        start = t.wait_for(b"Terminal output channel\r\n")
        t.wait_for(b"hello from target\r\n")
        check_equal(t.received()[start:], b"hello from target\r\n", "terminal output")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"\.\.\.Target halted for semihosting operation @ 0x[0-9A-F]{8}",
                                  r"Semihosting: Operation was handled by GDB Server\. Resuming target execution\.",
                                  r"Target Application exited normally\."])


def exit_with_error():
    w, srv, t, gdb = _terminal_run(7)
    with w, t:
        res = finish_gdb(gdb)
        check_ordered(res.stdout, [r"\[Inferior 1 \(Remote target\) exited with code 01\]"], "gdb's stdout")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"Target Application exited with error\."])


def terminal_echo():
    """Typed bytes reach SYS_READC and come back by SYS_WRITEC; Ctrl-C ends
    the client, the input already typed stays, and a new client is greeted
    and gets the rest of the echo."""
    w, srv, t, gdb = _terminal_run(3)
    with w:
        srv.wait_for(r"Starting target CPU")
        start = t.wait_for(b"Terminal output channel\r\n")
        t.type(b"xy")
        t.wait_for(b"xy")
        t.ctrl_c()
        check(t.wait_closed(5), "Ctrl-C did not end the terminal connection")
        check_equal(t.received()[start:], b"xy", "echo before Ctrl-C")
        t.close()
        with TermClient.greeted(srv.term_port) as t2:
            start = t2.wait_for(b"Terminal output channel\r\n")
            t2.type(b"q")
            res = finish_gdb(gdb)
            check_ordered(res.stderr, [ENABLED], "gdb's stderr")
            check_ordered(res.stdout, [EXITED], "gdb's stdout")
            t2.wait_for(b"q")
            check_equal(t2.received()[start:], b"q", "echo after the new greeting")
        check_equal(len(re.findall(r"Target halted for semihosting operation", srv.out())), 7,
                    "halts reported (three reads, three writes, the exit)")
        srv.expect_exit(0)


def bkpt_not_semihosting():
    """A BKPT with another immediate is reported to gdb, not served."""
    w, srv, t, gdb = _terminal_run(14)
    with w, t:
        res = finish_gdb(gdb)
        check_ordered(res.stdout, [r"Program received signal SIGTRAP, Trace/breakpoint trap\.", r"bkpt 0xac"],
                      "gdb's stdout")
        srv.expect_exit(0)
        check_absent(srv.out(), [r"semihosting operation"])


def sh_in_bytes():
    """sh_in.txt: 1234 printable bytes, no line feed."""
    return bytes(0x21 + (i * 7) % 90 for i in range(1234))


def _file_folder(w):
    w.write("sh_in.txt", sh_in_bytes())
    w.write("sh_out.txt", b"old contents " * 316)  # 4 KiB of which no byte may survive
    return w


FILE_MODE = ["monitor setargs a b c", "set var test_mode = 2", "continue"]


def _check_file_results(folder, out, handles):
    check_equal(folder.read("sh_out.txt", binary=True), b"line1\nline2\n", "sh_out.txt")
    m = re.search(r"handles=(\S+) (\S+) (\S+) flen=(\S+) data=(.{16})\r?\n", out)
    check(m is not None, "no handles line in\n%s" % out)
    if handles:
        check_equal(m.group(1, 2, 3), handles, "handles of the two opens and of \":tt\"")
    check_equal(m.group(4), "%x" % 1234, "SYS_FLEN")
    check_equal(m.group(5).encode("latin-1"), sh_in_bytes()[100:116], "bytes read after the seek to 100")
    check_ordered(out, [r"args=a b c\r?$"])


def gdb_road():
    """IOClient 2: console output on gdb's stdout and every file operation
    served by gdb in its own folder, with the File-I/O open flags, name
    lengths and descriptors gdb understands."""
    with Workdir() as w, Workdir() as g:
        srv = Server(w).start()
        proxy = RspProxy(srv.port).start()
        res = run_gdb(g, proxy.port, ENABLE + ["monitor semihosting IOClient 2", "set var test_mode = 1", "continue"])
        proxy.stop()
        srv.expect_exit(0)
        check_ordered(res.stderr, [ENABLED, r"Semihosting I/O set to GDB Client"], "gdb's stderr")
        # gdb writes the target's console output to its target stream, which a
        # batch gdb sends to its standard error
        check_ordered(res.stderr, [r"^hello from target$"], "gdb's stderr")
        check_ordered(res.stdout, [EXITED], "gdb's stdout")
        check_ordered(srv.out(), [r"Semihosting: Waiting for GDB handling"])

        _file_folder(g)
        srv = Server(w).start()
        proxy = RspProxy(srv.port).start()
        res = run_gdb(g, proxy.port, ENABLE + ["monitor semihosting IOClient 2"] + FILE_MODE)
        proxy.stop()
        srv.expect_exit(0)
        check_ordered(res.stdout, [EXITED], "gdb's stdout")
        _check_file_results(g, res.stderr, None)
        check(not os.path.exists(w.file("sh_out.txt")), "the server wrote a file of its own")
        check(sorted(os.listdir(g.path)) == ["scenario.gdb", "sh_in.txt", "sh_out.txt"],
              "gdb's folder: %s" % sorted(os.listdir(g.path)))
        requests = [p.decode("latin-1") for p in proxy.packets(direction="s2c") if p.startswith(b"$F")]
        check_ordered("\n".join(requests), [r"^\$Fopen,[0-9a-f]+/b,601,1b4#", r"^\$Fwrite,[0-9a-f]+,[0-9a-f]+,6#",
                                           r"^\$Fopen,[0-9a-f]+/b,209,1b4#", r"^\$Fopen,[0-9a-f]+/a,0,1b4#",
                                           r"^\$Flseek,[0-9a-f]+,64,0#", r"^\$Flseek,[0-9a-f]+,0,1#",
                                           r"^\$Flseek,[0-9a-f]+,0,2#", r"^\$Flseek,[0-9a-f]+,64,0#"], "requests")


def gdb_descriptors():
    """Eleven files opened through gdb: the last descriptor is above 9 and
    the write lands in the last file."""
    with Workdir() as w, Workdir() as g:
        srv = Server(w).start()
        res = run_gdb(g, srv.port, ENABLE + ["monitor semihosting IOClient 2", "set var test_mode = 12", "continue"])
        srv.expect_exit(0)
        check_ordered(res.stdout, [EXITED], "gdb's stdout")
        check_equal(g.read("m12_10.txt", binary=True), b"eleventh file\n", "the last file")
        for i in range(10):
            check_equal(g.read("m12_%d.txt" % i, binary=True), b"", "file %d" % i)


def host_files():
    """IOClient 1: the same file operations on host files in the server's
    working folder; handles 4 and 5, ":tt" the console handle."""
    with Workdir() as w:
        _file_folder(w)
        srv = Server(w).start()
        t = TermClient.connect(srv.term_port)
        res = run_gdb(w, srv.port, ENABLE + FILE_MODE)
        srv.expect_exit(0)
        check_ordered(res.stdout, [EXITED], "gdb's stdout")
        t.wait_for(b"args=a b c\r\n")
        t.close()
        _check_file_results(w, t.received().decode("latin-1"), ("4", "5", "ffffff00"))


def _continue_into(c, mode, ioclient=2):
    """Semihosting on for GDB, the mode set, "c": the first request."""
    check_equal(rcmd(c, "semihosting enable"), "Semi-hosting enabled (Handle on breakpoint instruction hit)", "enable")
    rcmd(c, "semihosting IOClient %d" % ioclient)
    check_equal(c.write_mem(symbols()["test_mode"], struct.pack("<I", mode)), b"OK", "test_mode")
    c.send_no_reply(b"c")
    return c.read_packet(timeout=10)


def raw_requests():
    """File-I/O on the connection that resumed the core, the other one
    silent; "F" without request unanswered; a result that does not parse
    is ignored with the request still pending; call-specific data is
    ignored with a warning; an error reply reaches the firmware; ",C"
    reports a stop."""
    with Workdir() as w:
        srv = Server(w).start()
        with RspClient.connect(srv.port) as first, RspClient.connect(srv.port) as c:
            check_equal(first.request(b"?"), b"S05", "first client's stop reply")
            c.send_no_reply(b"F0")
            check_equal(c.read_raw(0.5), b"", "F without a pending request")
            req = _continue_into(c, 2)
            check(re.match(rb"^Fopen,[0-9a-f]+/b,601,1b4$", req), "first request: %r" % req)
            c.send_no_reply(b"Fzz")
            check_equal(c.read_raw(0.5), b"", "F whose result does not parse")
            c.send_no_reply(b"F-1,2")
            req = c.read_packet()
            check(req.startswith(b"Fwrite,ffffffff,"), "write after the failed open: %r" % req)
            check_equal(first.read_raw(0.5), b"", "the other client's socket")
            c.send_no_reply(b"F6;extra")
            req = c.read_packet()
            check(req.startswith(b"F"), "the request after the write: %r" % req)
            # ",C": the reply is taken, then the stop is reported
            reply = c.request(b"F6,0,C")
            check(reply.startswith(b"T05"), "stop reply after Ctrl-C: %r" % reply)
            check_equal(c.request(b"?"), b"S05", "halted")
            c.send_no_reply(b"F0")
            check_equal(c.read_raw(0.5), b"", "F after the request was cleared")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"FReply packet: Failed to parse the return code of \"Fzz\"\. Reply ignored\.",
                                  r"FReply packet: Ignored call specific data: extra"], "server output")


def last_client_leaves():
    """A client that leaves with a File-I/O request unanswered: being the
    last one, the request is dropped with the core halted at the trap and
    semihosting I/O goes back to the terminal, so the next client's
    continue serves the same operation there without asking its client.
    The terminal shows the string twice: console output goes to it with
    either I/O setting."""
    with Workdir() as w:
        srv = Server(w, args=["-nosinglerun"]).start()
        t = TermClient.greeted(srv.term_port)
        start = t.wait_for(b"Terminal output channel\r\n")
        with RspClient.connect(srv.port) as c:
            req = _continue_into(c, 1)
            check(req.startswith(b"Fwrite,1,"), "console request: %r" % req)
            # half-close: the server closes its end only after the client was removed
            c.sock.shutdown(socket.SHUT_WR)
            check(c.is_closed(10), "the server kept the connection")
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"?"), b"S05", "halted at the trap")
            c.send_no_reply(b"c")
            check_equal(c.read_packet(timeout=10), b"W00", "exit after the console output")
        t.wait_for(b"hello from target\r\n" * 2)
        check_equal(t.received()[start:], b"hello from target\r\n" * 2, "terminal output")
        t.close()
        srv.interrupt()
        srv.expect_exit(0)


def raw_read_char():
    """A console read through GDB: the byte written to the marker (also
    by "M"), then the reply; the echo carries the byte."""
    with Workdir() as w:
        srv = Server(w).start()
        with RspClient.connect(srv.port) as c:
            req = _continue_into(c, 3)
            check_equal(req, b"Fread,0,abababab,1", "read-character request")
            check_equal(c.request(b"MABABABAB,1:78"), b"OK", "the byte through M")
            c.send_no_reply(b"F1")
            req = c.read_packet()
            m = re.match(rb"^Fwrite,1,([0-9a-f]+),1$", req)
            check(m is not None, "echo request: %r" % req)
            check_equal(c.read_mem(int(m.group(1), 16), 1), b"\x78", "the echoed byte")
            c.send_no_reply(b"F1")
            check_equal(c.read_packet(), b"Fread,0,abababab,1", "the next read")
            check_equal(c.write_bin(0xABABABAB, b"q"), b"OK", "the byte through X")
            c.send_no_reply(b"F1")
            check(c.read_packet().startswith(b"Fwrite,1,"), "echo of q")
            c.send_no_reply(b"F1")
            check_equal(c.read_packet(), b"W00", "exit")
        srv.expect_exit(0)


def slow_terminal_client():
    """A terminal client with a small receive buffer that reads slowly gets
    all of a 48 KiB burst, byte-equal, and stays connected."""
    want = bytes(0x41 + i % 26 for i in range(49152))
    with Workdir() as w:
        srv = Server(w).start()
        t = TermClient.greeted(srv.term_port, rcvbuf=4096, read_size=512, read_pause=0.01)
        start = t.wait_for(b"Terminal output channel\r\n")
        with RspClient.connect(srv.port) as c:
            c.sock.settimeout(30)
            check_equal(_continue_into(c, 13, ioclient=1), b"W00", "exit after the burst")
            got = t.wait_len(start + len(want), timeout=30)
            check_equal(len(got) - start, len(want), "bytes received")
            check(got[start:] == want, "the burst arrived changed")
            check(not t.closed, "the slow client was dropped")
        t.close()
        srv.expect_exit(0)


def monitor_rows():
    """The semihosting rows of the monitor table: replies and the values
    they keep when the argument is refused."""
    rows = [
        ("semihosting ThumbSWI 0xAC", "Semi-hosting Thumb SWI number set to 0xAC"),
        ("semihosting ThumbSWI 0x1AB", "Semi-hosting Thumb SWI number set to 0xAC"),
        ("semihosting ThumbSWI 0xAB", "Semi-hosting Thumb SWI number set to 0xAB"),
        ("semihosting ARMSWI 0x1000000", "Semi-hosting ARM SWI number set to 0x123456"),
        ("semihosting ARMSWI 0x12", "Semi-hosting ARM SWI number set to 0x12"),
        ("semihosting AArch64SWI 0xF001", "Semi-hosting SWI number for the AArch64 HLT instruction set to 0xF001"),
        ("semihosting IOClient 0", "Wrong client mask. Semihosting I/O not changed."),
        ("semihosting IOClient 4", "Wrong client mask. Semihosting I/O not changed."),
        ("semihosting IOClient = 1", "Semihosting I/O set to TELNET Client"),
        ("semihosting IOClient=3", "Semihosting I/O set to TELNET and GDB Client"),
        ("semihosting BreakOnError 2", "Wrong parameter. Semihosting BreakOnError not changed."),
        ("semihosting BreakOnError = 1", "Semihosting BreakOnError enabled"),
        ("semihosting BreakOnError 0", "Semihosting BreakOnError disabled"),
        ("semihosting enable soft", "Semi-hosting enabled (Handle on BKPT)"),
        ("semihosting enable = 0x20001000", "Semi-hosting enabled (Break on 0x20001000)"),
        ("semihosting enable zz", "Could not parse parameter <VectorAddr>"),
        ("semihosting enable", "Semi-hosting enabled (Handle on breakpoint instruction hit)"),
        ("semihosting disable", "Semi-hosting disabled"),
    ]
    with Workdir() as w:
        srv = Server(w).start()
        with RspClient.connect(srv.port) as c:
            for cmd, want in rows:
                check_equal(rcmd(c, cmd), want, cmd)
        srv.expect_exit(0)


def thumb_trap_number():
    """With ThumbSWI 0xAC the program's BKPT 0xAC is the trap: served (R0
    holds what the firmware left there), the core runs on."""
    w, srv, t, gdb = _terminal_run(14, ["monitor semihosting ThumbSWI 0xAC", "set var test_mode = 14",
                                        "break break_here", "continue", "continue"])
    with w, t:
        res = finish_gdb(gdb)
        check_ordered(res.stdout, [r"Breakpoint \d+, break_here", r"Breakpoint \d+, break_here"], "gdb's stdout")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"semihosting operation @ 0x"])


def shutdown_with_clients():
    """A shutdown (SIGINT) while a gdb client, a terminal client and a raw
    SWO client are connected and semihosting is on: every thread ends in
    its time (the log has none of the "did not close itself correctly"
    lines) and the terminal client sees the connection end."""
    from swoclient import SwoClient
    with Workdir() as w:
        srv = Server(w, args=["-nosinglerun", "-log", "run.log"]).start()
        t = TermClient.greeted(srv.term_port)
        swo = SwoClient(srv.swo_port)
        with RspClient.connect(srv.port) as c:
            check_equal(rcmd(c, "semihosting enable"), "Semi-hosting enabled (Handle on breakpoint instruction hit)",
                        "enable")
            srv.interrupt()
            srv.expect_exit(0)
        check(t.wait_closed(5), "the terminal connection ended")
        swo.close()
        t.close()
        log = w.read("run.log", binary=True).decode("latin-1")
        check_absent(log, [r"did not close itself correctly"], "the log")
        check_ordered(srv.out(), [r"^Shutting down\.\.\.$"], "server output")


# --- who may reach host files ---------------------------------------------------
REFUSED_ERRNO = 129  # what semihosting's refused operations leave in SYS_ERRNO
REMOTE_WARNING = r"WARNING: Semihosting host file access is not allowed for remote connections \(peer 10\.200\.0\.1\)"


def _halt_in_loop(c):
    """Semihosting on, the core halted at break_here and a Z0 at the end of
    mode 16 (host_file_done)."""
    syms = symbols()
    check_equal(rcmd(c, "semihosting enable"), "Semi-hosting enabled (Handle on breakpoint instruction hit)", "enable")
    check_equal(c.request(b"Z0,%x,2" % (syms["break_here"] + 2)), b"OK", "Z0 at break_here")
    c.send_no_reply(b"c")
    check(c.read_packet(timeout=10).startswith(b"T05"), "stop at break_here")
    check_equal(c.request(b"z0,%x,2" % (syms["break_here"] + 2)), b"OK", "z0 at break_here")
    check_equal(c.request(b"Z0,%x,2" % (syms["host_file_done"] + 2)), b"OK", "Z0 at host_file_done")
    return syms


def _host_file(c, syms, path, mode):
    """Mode 16 from a halt: SYS_OPEN of path in mode, then a write or read
    and SYS_CLOSE; the firmware's {handle, errno, result}."""
    check_equal(c.write_mem(syms["host_path"], path.encode() + b"\0"), b"OK", "host_path")
    check_equal(c.write_mem(syms["host_open_mode"], struct.pack("<I", mode)), b"OK", "host_open_mode")
    check_equal(c.write_mem(syms["test_mode"], struct.pack("<I", 16)), b"OK", "test_mode")
    c.send_no_reply(b"c")
    check(c.read_packet(timeout=10).startswith(b"T05"), "stop behind the open of %s" % path)
    return struct.unpack("<iii", c.read_mem(syms["host_result"], 12))


def remote_host_files():
    """A remote peer's firmware reaches no host file: SYS_OPEN fails with
    -1 and the refused error number, one warning per connection names the
    peer; the console handle still writes to the terminal. A loopback client
    after it reads and writes files in the server's folder."""
    if not in_peer_namespace(__file__, "remote_host_files"):
        return
    with Workdir() as w:
        w.write("in.txt", b"host file bytes!")
        srv = Server(w, args=["-noLocalhostOnly", "-nosinglerun"]).start()
        t = TermClient.greeted(srv.term_port)
        with RspClient(peer_socket(srv.port)) as remote:
            syms = _halt_in_loop(remote)
            check_equal(_host_file(remote, syms, "in.txt", 0), (-1, REFUSED_ERRNO, 0), "remote read")
            check_equal(_host_file(remote, syms, "out.txt", 4), (-1, REFUSED_ERRNO, 0), "remote write")
            check_equal(_host_file(remote, syms, w.file("out.txt"), 4), (-1, REFUSED_ERRNO, 0), "absolute path")
            check(not os.path.exists(w.file("out.txt")), "a remote peer created a host file")
            check_equal(len(re.findall(REMOTE_WARNING, srv.out())), 1, "warnings of the connection")
            h, _, left = _host_file(remote, syms, ":tt", 4)
            check_equal((h & 0xFFFFFFFF, left), (0xFFFFFF00, 0), "the console handle and its write")
            t.wait_for(b"planted\r\n")
            remote.request(b"D")
        t.close()
        with RspClient.connect(srv.port) as local:
            syms = _halt_in_loop(local)
            h, _, left = _host_file(local, syms, "in.txt", 0)
            check(h > 0 and left == 0, "local read: handle %d, %d bytes left" % (h, left))
            check_equal(bytes(local.read_mem(syms["ram_buf"], 16)), b"host file bytes!", "bytes read")
            h, _, left = _host_file(local, syms, "out.txt", 4)
            check(h > 0 and left == 0, "local write: handle %d, %d bytes left" % (h, left))
            local.request(b"D")
        check_equal(w.read("out.txt", binary=True), b"planted\n", "the file the local client's firmware wrote")
        check_equal(len(re.findall(REMOTE_WARNING, srv.out())), 1, "warnings after the local client")
        srv.interrupt()
        srv.expect_exit(0)


def program_folders():
    """No peer's firmware creates, truncates or changes a file in the
    program's folder or its plug-in folder, also through a link; reading
    there and writing elsewhere stay allowed."""
    plugins = os.path.join(BIN, "RTOSPlugins")
    planted = os.path.join(plugins, "planted_%d.so" % os.getpid())
    with Workdir() as w:
        os.symlink(plugins, w.file("link"))
        srv = Server(w, args=["-nosinglerun"]).start()
        with RspClient.connect(srv.port) as c:
            syms = _halt_in_loop(c)
            for path, mode in [(planted, 4), (planted, 8), (os.path.join(BIN, "planted_%d.txt" % os.getpid()), 6),
                               ("link/planted_%d.so" % os.getpid(), 4), (os.path.join(plugins, "librtos_fake.so"), 2),
                               (os.path.join(plugins, "..", "ZelvoGDBServerCL"), 4)]:
                check_equal(_host_file(c, syms, path, mode), (-1, REFUSED_ERRNO, 0), "%s in mode %d" % (path, mode))
                srv.wait_for(r"WARNING: Semihosting: SYS_OPEN of %s refused" % re.escape(path))
            h, _, _ = _host_file(c, syms, os.path.join(plugins, "librtos_fake.so"), 0)
            check(h > 0, "a plug-in is read: handle %d" % h)
            h, _, left = _host_file(c, syms, w.file("elsewhere.txt"), 4)
            check(h > 0 and left == 0, "a file elsewhere is written: handle %d" % h)
            c.request(b"D")
        check(not os.path.exists(planted), "planted into the plug-in folder")
        check(not os.path.exists(os.path.join(BIN, "planted_%d.txt" % os.getpid())), "planted into the program folder")
        check_equal(w.read("elsewhere.txt", binary=True), b"planted\n", "the file elsewhere")
        srv.interrupt()
        srv.expect_exit(0)


CASES = {f.__name__: f for f in [monitor_rows, thumb_trap_number, slow_terminal_client, terminal_greeting, terminal_road, exit_with_error, terminal_echo,
                                 bkpt_not_semihosting, gdb_road, gdb_descriptors, host_files, raw_requests,
                                 raw_read_char, last_client_leaves, shutdown_with_clients, remote_host_files,
                                 program_folders]}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
