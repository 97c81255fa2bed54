"""The XVC commands through an independent client on a real loopback
socket, judged by the simulated chain's registers (the TDO they give) and
the library's trace:

    python3 test_protocol.py <case>
"""
import random
import struct
import time

from harness import IDCODE, SCRATCH_IR, Server, check, config, run
from xvcclient import Tap, XvcClient, pack_bits, shift_request, unpack_bits

INFO = b"xvcServer_v1.0:2048\n"


def _serve(cfg=None):
    s = Server(cfg)
    s.ready()
    return s


def case_getinfo():
    """Exactly the 20 bytes, for the name in any case; nothing follows them."""
    with _serve() as s:
        c = XvcClient(s.port)
        for name in (b"getinfo", b"GETINFO", b"GetInfo"):
            r = c.getinfo(name)
            check(r == INFO, "%r answered %r" % (name, r))
        check(c.nothing_within(0.2), "more than 20 bytes")


def case_settck():
    """100 ns asks for 10000 kHz; the probe (at most 4000 kHz) sets 4000, so
    the answer is 1,000,000 / 4000 = 250 ns. Without a limit the period comes
    back as asked."""
    for max_khz, want in ((4000, 250), (50000, 100)):
        with _serve(config({"max_speed_khz": max_khz})) as s:
            c = XvcClient(s.port)
            got = c.settck(100)
            check(got == want, "max %d kHz: answered %r, not %d" % (max_khz, got, want))
            s.wait_for("Target interface speed: 10000kHz\n")
            check(s.calls("ZELVO_SetSpeed") == [[10000]], s.calls("ZELVO_SetSpeed"))


def case_settck_zero():
    """A period of 0 (no clock has one) answers the period of the speed in
    effect (4000 kHz: 250 ns) and changes nothing: no division by zero, no
    SetSpeed; the connection goes on."""
    with _serve() as s:
        c = XvcClient(s.port)
        check(c.settck(0) == 250, "settck 0")
        check(c.getinfo() == INFO, "the connection goes on")
        check(s.calls("ZELVO_SetSpeed") == [], s.calls("ZELVO_SetSpeed"))
        check("Target interface speed" not in s.output(), s.output())


def case_idcode():
    """A TAP reset and a 32-bit DR scan give the IDCODE in TDO."""
    with _serve() as s:
        c = XvcClient(s.port)
        t = Tap()
        t.reset()
        scan = t.dr_scan(0, 32)
        tdo = c.shift_bits(t.tms, t.tdi)
        check(tdo is not None and scan.value(tdo) == IDCODE, "TDO %r" % (tdo and hex(scan.value(tdo))))


def case_scratch():
    """An IR scan selecting the scratch register, a DR scan writing
    0xA5A5A5A5 and, in a later shift, a second one reading it back."""
    with _serve() as s:
        c = XvcClient(s.port)
        t = Tap()
        t.reset()
        ir = t.ir_scan(SCRATCH_IR, 4)
        t.dr_scan(0xA5A5A5A5, 32)
        tdo = c.shift_bits(t.tms, t.tdi)
        check(tdo is not None and ir.value(tdo) & 3 == 1, "Capture-IR gives 0b..01: %r" % tdo)
        t = Tap()
        back = t.dr_scan(0, 32)
        tdo = c.shift_bits(t.tms, t.tdi)
        check(tdo is not None and back.value(tdo) == 0xA5A5A5A5, "read back %s" % (tdo and hex(back.value(tdo))))


def _idcode_shift():
    t = Tap()
    t.reset()
    scan = t.dr_scan(0, 32)
    n = len(t.tms)
    return shift_request(n, pack_bits(t.tms), pack_bits(t.tdi)), n, scan


def case_split_segments():
    """One shift in two TCP segments (cut inside the count, then inside the
    vectors) is answered once, after the second."""
    req, n, scan = _idcode_shift()
    for cut in (8, len(req) - 3):
        with _serve() as s:
            c = XvcClient(s.port)
            c.send(req[:cut])
            check(c.nothing_within(0.3), "answered after %d of %d bytes" % (cut, len(req)))
            c.send(req[cut:])
            tdo = c.recv_exact((n + 7) // 8)
            check(scan.value(unpack_bits(tdo, n)) == IDCODE, "cut at %d: TDO %r" % (cut, tdo))
            check(c.nothing_within(0.2), "answered twice")


def case_two_in_one():
    """getinfo and a shift in one segment: both answered, in order."""
    req, n, scan = _idcode_shift()
    with _serve() as s:
        c = XvcClient(s.port)
        c.send(b"getinfo:" + req)
        check(c.recv_exact(20) == INFO, "getinfo first")
        tdo = c.recv_exact((n + 7) // 8)
        check(scan.value(unpack_bits(tdo, n)) == IDCODE, "then the shift: %r" % tdo)


def case_shift_2048_bytes():
    """A shift of 2048 x 8 bits: a reset into Shift-DR with IDCODE selected,
    then bits that leave the 32-bit register 32 clocks later, unchanged."""
    rnd = random.Random(91)
    n = 2048 * 8
    head = [1, 1, 1, 1, 1, 0, 1, 0, 0]  # reset, Idle, Select-DR, Capture-DR, Shift-DR
    tms = head + [0] * (n - len(head))
    tdi = [0] * len(head) + [rnd.getrandbits(1) for _ in range(n - len(head))]
    with _serve() as s:
        c = XvcClient(s.port)
        tdo = c.shift_bits(tms, tdi)
        check(tdo is not None, "no 2048-byte answer")
        k = len(head)
        got_id = sum(tdo[k + i] << i for i in range(32))
        check(got_id == IDCODE, "IDCODE first: %x" % got_id)
        check(tdo[k + 32:] == tdi[k:n - 32], "TDI comes back 32 clocks later")


def case_shift_zero_bits():
    """A shift of 0 bits takes its four count bytes, clocks nothing and
    answers nothing: the getinfo behind it is answered alone."""
    with _serve() as s:
        c = XvcClient(s.port)
        c.send(b"shift:" + struct.pack("<I", 0) + b"getinfo:")
        check(c.recv_exact(20) == INFO, "getinfo behind the empty shift")
        check(c.nothing_within(0.2), "more than the getinfo")
        check(not any("jtag" in r for r in s.trace()), "nothing clocked")


def case_not_commands():
    """Names that are no command consume nothing and get no answer: an
    unknown name, one without ":", one of 16 characters; the connection
    stays open."""
    for junk in (b"foo:", b"getinfo ", b"getinfoextrachar:", b":"):
        with _serve() as s:
            c = XvcClient(s.port)
            c.send(junk + b"getinfo:")
            check(c.nothing_within(0.3), "%r got an answer" % junk)


run(globals())
