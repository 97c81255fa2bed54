"""The maker's extension queries with gdb-multiarch ("maint packet") and
as raw rows (unframed answers, size limits, error texts)."""

import struct
import time

from gdbtest import Server, Workdir, check, check_equal, check_ordered, main, run_gdb, symbols
from rsp import RspClient, frame, unescape

CAPS_HSS = {"probes": {"caps_ex": [53]}, "targets": {"board": {"trace_hz": 1000000}}}


def raw_bytes(c, n, timeout=10.0):
    deadline = time.monotonic() + timeout
    out = bytearray()
    while len(out) < n:
        out.append(c.read_byte(max(0.01, deadline - time.monotonic())))
    return bytes(out)


def _maint(w, srv, packets):
    res = run_gdb(w, srv.port, ["maint packet " + p for p in packets] + ["detach"])
    return res.stdout + res.stderr


def maint_packets():
    bp = symbols()["break_here"] & ~1
    with Workdir() as w:
        srv = Server(w).start()
        out = _maint(w, srv, ["qKovrenRdDummyData:00000004", "qKovrenSTRACE:caps", "qKovrenSTRACE:capsx",
                              "qKovrenHSS:Read:0", "qKovrenZELVO:GetProbeInfo",
                              "qKovrenZELVO:disassemble:%x" % bp, "qKovrenRAWTRACE:Supported",
                              "qKovrenRAWTRACE:start", "qKovrenHSS:Supported"])
        check_ordered(out, [r'received: "OK:00010203"', r'received: "config;start;stop;read;GetInstStats"',
                            r'received: ""', r"Error:Invalid <MaxNumSamples>",
                            r"ProdName=Zelvo SIM;HWVer=11\.00;SN=123456", r"received: \"2,DCW 0x[0-9A-F]{4}\"",
                            r'received: "OK"', r"Error:Not trace frequency measured",
                            r"Error:Supported by GDBServer but not by connected probe"], "gdb")
        srv.expect_exit(0)
    with Workdir() as w:
        srv = Server(w, patch=CAPS_HSS).start()
        out = _maint(w, srv, ["qKovrenRAWTRACE:start", "qKovrenHSS:Supported", "qKovrenRAWTRACE:stop"])
        check_ordered(out, [r'received: "OK,1000000"', r'received: "OK"', r'received: "OK,00000000"'], "gdb")
        srv.expect_exit(0)


def ext_rows():
    syms = symbols()
    with Workdir() as w:
        srv = Server(w, patch=CAPS_HSS).start()
        with RspClient.connect(srv.port) as c:
            rows = [
                ("qKovrenWrDummyData:00000002:abcd", "OK"),
                ("qKovrenWrDummyData:00000002:abc", "ERROR:Invalid packet length"),
                ("qKovrenWrDummyData:00000002:", "ERROR:Invalid packet length"),
                ("qKovrenWrDummyData:00000002", "ERROR:Invalid packet syntax"),
                ("qKovrenWrDummyData:00000002:zz12", "ERROR:Invalid hex-encoded data"),
                ("qKovrenWrDummyData:0002", "ERROR:Invalid packet length"),
                ("qKovrenWrDummyData:x0000002:abcd", "ERROR:Invalid packet length"),
                ("qKovrenWrDummyBinData:00000002:a}]", "OK"),
                ("qKovrenWrDummyBinData:00000002:a}", "ERROR:Invalid escaped binary stream detected"),
                ("qKovrenRdDummyData:08000001", "ERROR:Too many bytes requested"),
                ("qKovrenRdDummyData:0000", "ERROR:Invalid packet length"),
                ("qKovrenRdDummyData:00000000", "OK:"),
                ("qKovrenSTRACE:read:40000000", "FFFFFFFF"),
                ("qKovrenSTRACE:read:zz", "ffffffff"),
                ("qKovrenSTRACE:capsx", ""),
                ("qKovrenSTRACE:foo", ""),
                ("qKovrenHSS:Start:0,1000,ffffffff,0,4,0", "Error:Invalid <NumVar>"),
                ("qKovrenHSS:Start:0,1000,401,0,4,0", "Error:Invalid <NumVar>"),
                ("qKovrenHSS:Start:0,1000,0", "Error:Invalid <NumVar>"),
                ("qKovrenHSS:Start:zz", "Error:Invalid <HSSFlags>"),
                ("qKovrenHSS:Start:0,zz", "Error:Invalid <PeriodUs>"),
                ("qKovrenHSS:Start:0,1000,2,20000000,4,0", "Error:Invalid <Addr>/<NumBytes>/<Flags>"),
                ("qKovrenHSS:Start:0,1000,1,60000000,4,0", "Error:Failed to start HSS"),
                ("qKovrenHSS:Start", "Error:Invalid packet"),
                ("qKovrenHSS:Read", "Error:Invalid packet"),
                ("qKovrenHSS:Foo", ""),
                ("qKovrenRAWTRACE:read:10", "Error: Could not read trace data"),
                ("qKovrenZELVO:disassemble:60000000", ""),
                ("qKovrenZELVO:foo", ""),
            ]
            for sent, want in rows:
                check_equal(c.request(sent.encode()), want.encode(), sent)
            binary = c.request(b"qKovrenRdDummyBinData:00000100")
            check(binary.startswith(b"OK:"), "binary dummy data %r" % binary[:20])
            check_equal(unescape(binary[3:]), bytes(range(256)), "the unescaped pattern")
            check_equal(len(c.request(b"qKovrenRdDummyData:00001000")), 3 + 2 * 0x1000, "4 KiB of hex")

            # the statistics request: "$", 27 bytes of text and 12 binary bytes (no checksum), answered raw
            def stats(kind, value):
                c.send_raw(b"$qKovrenSTRACE:GetInstStats:" + struct.pack("<IQ", kind, value))
            stats(0, (2 << 32) | syms["fib"] & ~1)
            answer = raw_bytes(c, 4 + 2 * 8)
            check(len(answer) == 20, "result and two items")
            for kind, value in ((0, 0xFFFFFFFF << 32), (3, 0), (12, 0), (11, 0x100001 << 32)):
                stats(kind, value)
                check_equal(raw_bytes(c, 4), struct.pack("<i", -262), "type %d" % kind)
            check_equal(c.read_raw(0.3), b"", "nothing more")
            check_equal(c.request(b"qKovrenVersion"), b"00017890", "alive after the raw answers")

            # sampling one 4-byte variable while the target runs, read raw after "OK,<count>"
            check_equal(c.request(b"qKovrenHSS:Start:0,3e8,1,%x,4,0" % syms["counter"]), b"OK", "HSS start")
            c.send_raw(frame(b"c"))
            c.expect_ack()
            time.sleep(0.5)
            c.send_raw(b"\x03")
            c.read_packet(timeout=20)
            head = c.request(b"qKovrenHSS:Read:10")
            check(head.startswith(b"OK,") and len(head) == 11, "HSS read reply %r" % head)
            n = int(head[3:], 16)
            check(1 <= n <= 0x10, "samples %d" % n)
            records = raw_bytes(c, 8 * n)
            stamps = [struct.unpack_from("<I", records, 8 * k)[0] for k in range(n)]
            check(all(b - a == 1000 for a, b in zip(stamps, stamps[1:])), "time stamps one period apart: %r" % stamps)
            check_equal(c.request(b"qKovrenHSS:Stop"), b"OK", "HSS stop")
        srv.expect_exit(0)


if __name__ == "__main__":
    raise SystemExit(main({"maint_packets": maint_packets, "ext_rows": ext_rows}))
