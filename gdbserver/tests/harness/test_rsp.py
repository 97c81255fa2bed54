"""The server against a raw RSP client: table-driven groups of rows
{bytes sent, bytes or predicate expected, server line expected}, each group
on a fresh single-run server, plus the client-slot, keep-alive, target
voltage and log cases."""

import os
import re
import socket
import struct
import threading
import time
import xml.etree.ElementTree as ET

from gdbtest import (Server, Workdir, check, check_equal, check_ordered, fail, ipv6_available, main, symbols)
from rsp import RspClient, RspError, frame, escape, monitor as rsp_monitor

TEST_AREA = 0x2000C000


class Row:
    """send: bytes written as they are (use frame() for packets), or a
    callable(client). expect: bytes that must arrive next, a callable(client)
    that checks what arrives, or None. line: a regex the server's output must
    show (after the previous row's line)."""

    def __init__(self, send, expect=None, line=None, what=None):
        self.send, self.expect, self.line, self.what = send, expect, line, what


class Reply:
    """Expect: the "+" for the packet sent and the framed reply, which is
    then acknowledged (all "+" left out in no-ack mode, and ack=False
    leaves the reply unacknowledged)."""

    def __init__(self, payload, ack=True, plus=True):
        self.payload = payload.encode("latin-1") if isinstance(payload, str) else payload
        self.ack, self.plus = ack, plus

    def __call__(self, c):
        want = (b"" if c.no_ack or not self.plus else b"+") + frame(self.payload)
        got = bytearray()
        deadline = time.monotonic() + 10
        while len(got) < len(want) and time.monotonic() < deadline:
            got.append(c.read_byte(max(0.01, deadline - time.monotonic())))
        check(bytes(got) == want, "got %r, expected %r" % (bytes(got)[:200], want[:200]))
        if self.ack and not c.no_ack:
            c.send_raw(b"+")


def reply(payload, **kw):
    return Reply(payload, **kw)


def nothing_within(seconds):
    def check_nothing(c):
        got = c.read_raw(seconds)
        check(got == b"", "expected nothing, got %r" % got)
    return check_nothing


def run_rows(srv, c, rows):
    pos = 0
    for i, r in enumerate(rows):
        what = r.what or "row %d (%r)" % (i, r.send if not callable(r.send) else r.send.__name__)
        if callable(r.send):
            r.send(c)
        elif r.send:
            c.send_raw(r.send)
        if isinstance(r.expect, (bytes, bytearray)):
            got = bytearray()
            deadline = time.monotonic() + 10
            while len(got) < len(r.expect) and time.monotonic() < deadline:
                got.append(c.read_byte(max(0.01, deadline - time.monotonic())))
            check(bytes(got) == bytes(r.expect), "%s: got %r, expected %r" % (what, bytes(got), bytes(r.expect)))
        elif callable(r.expect):
            r.expect(c)
        if r.line:
            m = srv.wait_for(r.line, 10, pos)
            pos = m.end()


class Session:
    """A single-run server and one raw client (ack mode)."""

    def __init__(self, patch=None, args=(), trace=False):
        self.work = Workdir()
        self.srv = Server(self.work, patch=patch, args=args, trace=trace).start()
        self.c = RspClient.connect(self.srv.port)

    def __enter__(self):
        return self

    def __exit__(self, exc_type, *exc):
        self.c.close()
        try:
            if exc_type is None:
                self.srv.expect_exit(0)
        finally:
            self.srv.kill()
            self.work.__exit__(None)


def framing():
    with Session() as s:
        big = b"q" + b"x" * 66559  # 66560 characters: accepted (an unknown query)

        def unacked_reply(c):
            c.send_raw(frame("?"))
            Reply("S05", ack=False)(c)
            time.sleep(5.5)  # the reply stays unacknowledged
            c.send_raw(b"x")  # a stray byte after more than 5 s ends the wait

        run_rows(s.srv, s.c, [
            Row(b"$?#3f", b"+$S05#b8"),
            Row(b"+"),
            Row(b"$?#00", b"-", r"Bad checksum in packet \(Expected: 0x3F, Found: 0x00\)"),
            Row(b"+++" + frame("?"), reply("S05")),
            Row(b"$?#zz", b"-"),
            Row(b"$?#3f", b"+$S05#b8"),
            Row(b"-", b"$S05#b8", what="a reply answered '-' comes again byte-equal"),
            Row(b"+"),
            Row(frame(big), reply(b""), r"Unknown packet received"),
            Row(b"$qKovrenSTRACE:GetInstStats:" + struct.pack("<IQ", 3, 2), struct.pack("<i", -262),
                what="the raw trace-statistics request: 39 bytes, no checksum, no '+'; type 3 answers -262 raw"),
            Row(frame("?"), reply("S05")),
            Row(unacked_reply, None),
            Row(frame("?"), reply("S05"), what="the server reads packets again"),
            Row(frame(b"q" + b"x" * 66560), lambda c: check(c.is_closed(5), "66561 characters: connection stays"),
                r"Maximum packet size \(66561\) exceeded\."),
        ])


def no_ack():
    with Session() as s:
        s.c.start_no_ack()
        run_rows(s.srv, s.c, [
            Row(frame("?"), frame("S05"), what="a good packet: the reply only"),
            Row(b"$?#00", nothing_within(0.5), r"Bad checksum", what="a bad packet: nothing"),
            Row(frame("?"), frame("S05")),
        ])


def escapes():
    with Session() as s:
        c = s.c
        run_rows(s.srv, c, [
            Row(frame(b"X2000c000,2:}]}}"), reply("OK")),
            Row(frame("m2000c000,2"), reply("7d5d")),
            Row(frame("M2000c000,3:23417d"), reply("OK")),
            Row(frame("x2000c000,3"), reply(b"b" + bytes([0x7D, 0x03, 0x41, 0x7D, 0x5D]))),
            Row(frame(b"X2000c000,1:}#"), reply("OK"), what="an escaped '#' is data"),
            Row(frame("m2000c000,1"), reply("03")),
            Row(frame(b"M2000c000,1:}]"), reply("E01"), r"Failed to decode data of 'write memory' packet!",
                what="'}' stays data in an M packet"),
            Row(frame("m2000c000,1"), reply("03")),
        ])


def lengths():
    with Session() as s:
        c = s.c
        before = c.read_mem(TEST_AREA, 16)
        run_rows(s.srv, c, [
            Row(frame("m0,ffffffff"), reply("E01"), r"Could not read memory, failed to alloc buffer!"),
            Row(frame("x0,100000000"), reply("E01"), r"<Len> exceeds internal buffer size"),
            Row(frame("m0,10000000000000000"), reply("E01"), r"Failed to decode 'read memory' packet!"),
            Row(frame("M2000c000,10:00"), reply("E01"), r"Failed to decode data of 'write memory' packet!"),
            Row(frame("X2000c000,10:ab"), reply("E01"), r"Failed to decode 'write binary' packet!"),
            Row(frame("X2000c000,1:abc"), reply("E01")),
            Row(frame("Mzz,1:00"), reply("E01"), r"Failed to decode 'write memory' packet!"),
            Row(frame("m2000c000"), reply("E01")),
            Row(frame("p"), reply("E01")),
            Row(frame("P1=1"), reply("E01")),
            Row(frame("G00"), reply("E01")),
            Row(frame("?"), reply("S05"), what="the server is alive"),
        ])
        check_equal(c.read_mem(TEST_AREA, 16), before, "test area after the refused writes")


def _pc(c):
    return c.request(b"p0f")


def dispatch():
    syms = symbols()
    bp = syms["break_here"] + 2  # behind break_here's prologue
    with Session(trace=True) as s:
        c, srv = s.c, s.srv

        def c05_keeps_pc(c):
            check(c.request(b"Z0,%x,2" % bp) == b"OK", "Z0 at break_here")
            c.send_raw(frame("c"))
            c.expect_ack()
            check(c.read_packet().startswith(b"T05"), "stop at break_here")
            pc0 = _pc(c)
            c.read_mem(0x100, 4)  # leaves "00000100" behind the next packet's NUL
            c.send_raw(frame("C05"))
            c.expect_ack()
            check(c.read_packet().startswith(b"T05"), "C05: stop at break_here again")
            check_equal(_pc(c), pc0, "PC after C05")
            check(c.request(b"z0,%x,2" % bp) == b"OK", "z0")

        def break_in_then_step(c):
            steps = len(srv.calls("VEZOREVI_Step"))
            c.send_raw(b"\x03")
            time.sleep(0.2)
            check_equal(c.request(b"s"), b"T02thread:0000dead;", "s after a break-in while halted")
            check_equal(len(srv.calls("VEZOREVI_Step")), steps, "Step calls")

        def x_break_word(c):
            check_equal(c.write_bin(TEST_AREA + 0x100, bytes([0xF0, 0x01, 0xF0, 0xE7])), b"OK", "X of the word")
            calls = srv.calls("ZELVO_SetBPEx_64")
            check(calls and calls[-1]["args"][0] == TEST_AREA + 0x100, "SetBPEx_64 at 0x2000C100: %s" % calls[-1:])
            check_equal(c.request(b"m2000c100,4"), b"f001f0e7", "m of the break word")
            # every road reads the same bytes: the word was written, the breakpoint added
            check_equal(c.request(b"m2000c0fc,c")[8:16], b"f001f0e7", "m of 12 bytes around the word")
            check_equal(rsp_monitor(c, "memu32 0x2000C100"), "Reading from address 0x2000C100 (Data = 0xE7F001F0)",
                        "memu32 of the word")
            check_equal(c.write_bin(TEST_AREA + 0x100, bytes([1, 2, 3, 4])), b"OK", "X putting back the word")
            check_equal(c.request(b"m2000c0fc,c")[8:16], b"01020304", "m of 12 bytes after the write back")

        def tbit_client(c):
            check_equal(c.request(b"P19=20000001"), b"OK", "P19")
            v = struct.unpack("<I", bytes.fromhex(c.request(b"p19").decode()))[0]
            check(v & 0x20 and v & 0x01000000, "xPSR of a kind-1 client: 0x%08x" % v)

        run_rows(srv, c, [
            Row(frame("vCont?"), reply("")),
            Row(frame("vMustReplyEmpty"), reply("")),
            Row(frame("vFlashErase:0,400"), reply("")),
            Row(frame("vFlashWrite:0:ab"), reply("")),
            Row(frame("qXfer:memory-map:read::0,fff"), reply("")),
            Row(c05_keeps_pc),
            Row(frame("Z0,8000000,2"), reply("OK")),
            Row(frame("z0,8000000,2"), reply("OK")),
            Row(frame("Z5,0,4"), reply("E01"), r'Bad "z" or "Z" packet'),
            Row(frame("Z2,20000001,3"), reply("E01"), r"Failed to set breakpoint at 0x20000001"),
            Row(frame("Z2,20000000,8"), reply("E01"), r"Failed to set breakpoint at 0x20000000"),
            Row(frame("Z2,20000000,2"), reply("OK"), r"Setting watchpoint @ address 0x20000000, Size = 2"),
            Row(frame("z2,20000000,2"), reply("OK")),
            Row(break_in_then_step),
            Row(frame("s"), lambda c: check(c.read_packet().startswith(b"T05"), "s: stop reply"),
                r"Performing single step\.\.\."),
            Row(frame("vKill;1"), reply("")),
            Row(frame("k"), b"+"),
            Row(frame("g"), lambda c: check(len(c.read_packet()) > 100, "g reply"), r"Reset target CPU\.\.\."),
            Row(frame("?"), reply("X09")),
            Row(x_break_word),
            Row(tbit_client),
        ])


def _read_target_xml(c, length):
    doc = bytearray()
    for _ in range(20000):
        r = c.request(b"qXfer:features:read:target.xml:%x,%x" % (len(doc), length))
        check(r[:1] in (b"m", b"l"), "length %x: reply %r" % (length, r[:20]))
        from rsp import unescape
        doc += unescape(r[1:])
        if r[:1] == b"l":
            return bytes(doc)
    fail("length %x: the document does not end" % length)


def queries():
    with Session() as s:
        c, srv = s.c, s.srv
        run_rows(srv, c, [
            Row(frame("qSupported:multiprocess+;swbreak+;hwbreak+"),
                reply("PacketSize=10000;qXfer:memory-map:read-;QStartNoAckMode+;binary-upload+;hwbreak+;"
                      "qXfer:features:read+")),
            Row(frame("qSymbol::"), reply("OK")),
            Row(frame("qfThreadInfo"), reply("m0000dead")),
            Row(frame("qsThreadInfo"), reply("l")),
            Row(frame("T0000dead"), reply("OK")),
            Row(frame("T-1"), reply("OK")),
            Row(frame("Tabc"), reply("E01")),
            Row(frame("Tzz"), reply("E01"), r"Got invalid thread id: zz"),
            Row(frame("Hg0"), reply("OK")),
            Row(frame("Hc-1"), reply("OK")),
            Row(frame("Hxq"), reply("ENN"), r"Got invalid thread id: q"),
            Row(frame("qC"), reply("")),
            Row(frame("qAttached"), reply("")),
            Row(frame("qTStatus"), reply("")),
            Row(frame("qKovrenDisconnect"), b"+"),
            Row(None, nothing_within(0.5), what="qKovrenDisconnect: no reply"),
            Row(frame("qKovrenVersion"), reply("00017890")),
            Row(frame("qRcmd,6"), reply(""), r"Invalid hex-encoded data"),
            Row(frame("qRcmd,787878"), reply(""), what="no such command"),
            Row(frame("QNonStop:1"), reply("OK")),
            Row(frame(b'qKovrenGDBClient:"a\x1bb"'), reply("OK"), r"GDB client 'a\.b' registered"),
        ])
        docs = [_read_target_xml(c, n) for n in (0xFFB, 0x100, 0x20, 0x11, 0x10, 0x1)]
        for d in docs[1:]:
            check(d == docs[0], "target.xml differs between chunk lengths")
        ET.fromstring(docs[0].decode())  # the whole document parses


def log_file():
    with Workdir() as w:
        srv = Server(w, args=["-log", "run.log"]).start()
        with RspClient.connect(srv.port) as c:
            c.send_raw(b"$g#67")
            c.expect_ack()
            c.read_packet()
            time.sleep(0.2)  # the "+" of the reply in a receive of its own
            c.send_raw(b"\x03")  # while halted: only noted
            time.sleep(0.2)
            c.send_raw(frame(b'qKovrenGDBClient:"a\x1bb"'))
            c.expect_ack()
            c.read_packet()
        srv.expect_exit(0)
        text = w.read("run.log", binary=True).decode("latin-1")
        check_ordered(text, [r"\AKovren Zelvo GDB Server V\d+\.\d\d LogFile\r$",
                             r"^Logging started @ \d{4}-\d\d-\d\d \d\d:\d\d\r$",
                             r"^00-[0-9A-F]{8}-00-\d{8}-0005: \$g#67\r$", r"Binary: 03 ASCII: \.",
                             r"^03-00000000-01-\d{8}-[0-9A-F]{4}: Binary: .*1b.* ASCII: GDB client 'a\.b' registered"],
                      "the log")


def clients():
    """Five idle connections (none ever sends "+") hold the five slots: a
    sixth is refused at once with the reason, and so are twenty at a time
    (the acceptor does not pace them); when one of the five goes, the next
    client is served. A client that resumed the core and dropped leaves it
    running: the next client's first "?" halts it and reports the halt."""
    refusal = b"All 5 client slots are in use"
    with Workdir() as w:
        srv = Server(w, args=["-nosinglerun"]).start()
        five = [RspClient.connect(srv.port) for _ in range(5)]
        try:
            _wait_done(srv, accepted=5, seated=5)
            sixth = RspClient.connect(srv.port)
            check(refusal in sixth.read_raw(2.0), "the sixth client got no refusal")
            check(sixth.is_closed(1.0), "the sixth connection stays open")
            t0 = time.monotonic()
            crowd = [RspClient.connect(srv.port) for _ in range(20)]
            for c in crowd:
                check(refusal in c.read_raw(2.0), "a client of the crowd got no refusal")
                c.close()
            took = time.monotonic() - t0
            check(took < 3.0, "twenty refusals took %.1f s" % took)
            five.pop().close()
            c, _ = _seat(srv.port)
            five.append(c)
            c.send_no_reply(b"c")
            time.sleep(0.2)
            five.pop().close()  # leaves the core running
            _wait_done(srv, accepted=27, seated=4)
            c, _ = _seat(srv.port)  # its "?" is the first of the connection
            five.append(c)
            check_equal(c.request(b"?"), b"S05", "second ? of the new client")
            pc1 = c.request(b"p0f")
            time.sleep(0.2)
            check_equal(c.request(b"p0f"), pc1, "the core stays halted after the first ?")
        finally:
            for c in five:
                c.close()
        srv.interrupt()
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"GDB closed TCP/IP connection", r"\.\.\.Target halted \(PC = "], "server")


def clients_race():
    """The IPv4 and IPv6 acceptors racing for the last slot never seat a
    sixth client: with four clients seated, a client of each family
    connects at once, 50 times: one of them is served, the other refused
    (or both, while the slot of the round before is not free yet)."""
    if not ipv6_available():
        print("::1 cannot be bound here: nothing to test")
        return
    with Workdir() as w:
        srv = Server(w, args=["-nosinglerun"]).start()
        four = [RspClient.connect(srv.port) for _ in range(4)]
        for c in four:
            check_equal(c.request(b"?"), b"S05", "one of four")
        accepted = 4
        one_served = 0  # both are refused while the slot of the last round is not free yet
        for i in range(50):
            pair = [RspClient.connect(srv.port, host=h, family=f)
                    for f, h in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1"))]
            for c in pair:
                c.send_raw(frame("?"))
            got = [b"", b""]
            deadline = time.monotonic() + 5.0
            while time.monotonic() < deadline and not all(b"$S05" in g or b"slots are in use" in g for g in got):
                for k, c in enumerate(pair):
                    try:
                        got[k] += c.read_raw(0.01)
                    except Exception:
                        pass
            served = [b"$S05" in g for g in got]
            check(sum(served) <= 1, "race %d: both clients served: %r" % (i, got))
            one_served += sum(served)
            for c in pair:
                c.close()
            accepted += 2
            _wait_done(srv, accepted=accepted, seated=4)
            time.sleep(0.05)  # the slot is released just after the line that the connection ended
        check(one_served >= 10, "only %d of 50 races seated a client" % one_served)
        for c in four:
            check_equal(c.request(b"?"), b"S05", "the four after the races")
            c.close()
        srv.interrupt()
        srv.expect_exit(0)


def _seat(port, timeout=20.0):
    """A client that got a slot (an acceptor that finds none closes the new
    connection, and the client tries again): the client and its tries."""
    deadline = time.monotonic() + timeout
    tries = 0
    while time.monotonic() < deadline:
        c = RspClient.connect(port)
        tries += 1
        try:
            if c.request(b"?") == b"S05":
                return c, tries
        except (EOFError, OSError, RspError):
            pass  # refused for want of a slot: the client tries again
        c.close()
        time.sleep(0.05)
    fail("no client slot within %.0f s" % timeout)


def _wait_done(srv, accepted, seated, timeout=10.0):
    """Waits until the server accepted that many connections and all but
    `seated` of them ended (or were refused for want of a slot)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = srv.out()
        n = len(re.findall(r"Connected to [0-9a-f.:]+\n", out))
        gone = len(re.findall(r"GDB closed TCP/IP connection|client slots are in use", out))
        if n >= accepted and n - gone <= seated:
            return
        time.sleep(0.01)
    fail("the server has not ended the racers' connections\n%s" % srv.out()[-2000:])


def keep_alive():
    patch = {"library": {"faults": [{"call": "ReadRegs", "delay_ms": 2000, "once": True}]}}
    with Session(patch=patch) as s:
        c = s.c
        reply_g = c.request(b"g")
        check(len(reply_g) > 100, "g reply %r" % reply_g[:20])
        check(c.keepalive_count >= 2, "%d keep-alive bytes before the g reply" % c.keepalive_count)
        check_equal(c.request(b"?"), b"S05", "after the acknowledged reply")


def _control(work, text):
    work.write("ctl.tmp", text)
    os.replace(work.file("ctl.tmp"), work.file("ctl.txt"))


def vtref_lost_while_waiting():
    with Workdir() as w:
        patch = {"library": {"control_file": w.file("ctl.txt")}}
        srv = Server(w, patch=patch).start()
        _control(w, "vtref 0\n")
        srv.expect_exit(252, 20)
        check_ordered(srv.out(), [r"Target connection lost\. Resetting server\.",
                                  r"^ERROR: Failed to open remote socket\. GDBServer will be closed\.$"])
        check_equal(srv.err(), "Remote connection failed.\n", "stderr")


def vtref_lost_while_connected():
    with Workdir() as w:
        patch = {"library": {"control_file": w.file("ctl.txt")}}
        srv = Server(w, patch=patch).start()
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"?"), b"S05", "connected")
            _control(w, "vtref 0\n")
            srv.wait_for(r"^WARNING: Target connection lost\.$", 10)
            check_equal(c.request(b"?"), b"S05", "the connection goes on")
        srv.expect_exit(0)
        check(re.search(r"Resetting server", srv.out()) is None, "reset while a client was connected")


CASES = {f.__name__: f for f in [framing, no_ack, escapes, lengths, dispatch, queries, log_file, clients, clients_race,
                                 keep_alive, vtref_lost_while_waiting, vtref_lost_while_connected]}

if __name__ == "__main__":
    raise SystemExit(main(CASES))
