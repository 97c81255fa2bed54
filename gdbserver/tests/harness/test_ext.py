"""The maker's extension queries with gdb-multiarch ("maint packet") and
as raw rows (unframed answers, size limits, error texts)."""

import re
import struct
import time

from gdbtest import Server, Workdir, check, check_equal, check_ordered, main, run_gdb, symbols
from rsp import RspClient, frame, monitor, unescape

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


XTENSA = {"devices": {"core_id": "0x16000000", "family": 22, "ram": ["0x3FFF0000", "0x10000"], "banks": None},
          "targets": {"board": {"core": "virtual", "flash_image": None, "initial_state": "halted",
                                "regs": {"0": "0x40000400"}}}}


def xtgdb():
    with Workdir() as w:
        srv = Server(w, patch=XTENSA, args=["-nosinglerun"], trace=True).start()
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"qxtn"), b"XOCD", "qxtn")
            srv.wait_for(r"Xtensa: xt-gdb client recognized\.")
            srv.wait_for(r"Xtensa: Automatically enabling semihosting and setting mode to 'GDB file I/O'\.")
            check("qXfer:features:read+" not in c.request(b"qSupported:hwbreak+").decode(), "no target description")
            check_equal(c.request(b"M3fff0000,3:aabbcc"), b"OK", "spill bytes")
            mark = len(srv.calls("VEZOREVI_WriteDebugReg"))
            too_many = b"qxtreg=10:4" + b":1:00" * 33
            rows = [
                (b"qxtocdversion", b"6000", None),
                (b"qxtgdbversion=7.1", b"", r"Xtensa: xt-gdb client version: 7\.1"),
                (b"Qxtspill=3fff0000:100", b"OK", r"Xtensa: Setting spill area to 0x3FFF0000 - 0x3FFF00FF"),
                (b"Qxtspill=zz", b"Error", r"Error while parsing 'Qxtspill' command"),
                (b"Qxtiram=1000,40000000,0,0,0,0,0,0,0,0,0,0,0", b"OK", r"Setting IRAM0: Addr=0x40000000 Size=0x00001000"),
                (b"Qxtiram=1000,40000000,0,0,0,0,0,0,0,0,0,0,0,2000,50000000,0,0,0,0,0,0,0,0,0,0,0", b"OK",
                 r"Setting IRAM1: Addr=0x50000000 Size=0x00002000"),
                (b"Qxtiram=1000,40000000,0,0,0,0,0,0,0,0,0,0", b"OK",
                 r"Malformatted 'Qxtiram' packet\. Ignoring IRAM0 info sent by xt-gdb"),
                (b"Qxtexe=1", b"E02", r"Unsupported packet 'Qxtexe=1'\. Ignored command"),
                (b"Qxtsis", b"OK", r"Unsupported set command 'Qxtsis'"),
                (b"Qxtdensity", b"OK", None),
                (b"Qxtfoo", b"OK", None),
                (b"qxtreg=10:3:3:01:02:03", b"ccbbaa", r"Xtensa: Reading TIE reg 0x10 \(3 bytes\)"),
                (b"Qxtreg=10:21:3:01:02:03=" + b"00" * 33, b"ERROR", r"<NumBytesVal> \(33\) exceeds buffer capabilities"),
                (b"Qxtreg=10:4:3:01:02:03", b"Error", r"Expected '=' in command sequence"),
                (b"Qxtreg=10:4:3:01:02:03=zz", b"Error", r"'Qxtreg'\. Illegal value"),
                (b"Qxtreg=10:4", b"ERROR", None),
                (b"qxtreg=10:4:0", b"ERROR", r"<NumBytesInst> == 0"),
                (b"qxtreg=10:4:11" + b":00" * 17, b"ERROR", r"<NumBytesInst> \(17\) exceeds buffer capabilities"),
                (too_many, b"ERROR", r"<NumInst> \(33\) exceeds buffer capabilities"),
                (b"qxtreg=10:4:3:01:02", b"ERROR", r"Expected ':' in stream"),
                (b"qxtreg=10:4:2:01:0z", b"ERROR", r"Incomplete instruction payload bytes"),
                (b"Qxtreg=10:4:3:01:02:03=11223344", b"OK", r"Xtensa: Writing TIE reg 0x10 \(4 bytes\)"),
                (b"m3fff0000,4", b"44332211", None),
                (b"g", b"E02", None),
                (b"p20", b"00040040", None),
                (b"p10", b"E01", None),
                (b"qfThreadInfo", b"", None),
                (b"s", b"T05", None),  # a stop reply without thread part
            ]
            pos = 0
            for sent, want, line in rows:
                check_equal(c.request(sent), want, sent.decode()[:60])
                if line:
                    pos = srv.wait_for(line, 10, pos).end()
            regs = [r["args"][0] for r in srv.calls("VEZOREVI_WriteDebugReg")[mark:]]
            # spill (2, 3), the read (4, 6, 8, 7, 5), the write of the value (4, 6, 8, 7, 5)
            check_equal(regs, [2, 3, 4, 6, 8, 7, 5, 4, 6, 8, 7, 5], "debug registers in order")
            commands = [r["command"] for r in srv.trace() if "command" in r]
            check("XTENSA_SetIRAM0 0x40000000, 0x00001000" in commands, "IRAM0 command %r" % commands)
            check("XTENSA_SetIRAM1 0x50000000, 0x00002000" in commands, "IRAM1 command")
            check_equal(monitor(c, "bi on"), "Command not implemented (ignored by Zelvo GDB Server)", "bi on")
            check_equal(monitor(c, "reset x"), "ERROR: Expected a numerical (decimal or hexadecimal) value!",
                        "reset reaches the Xtensa row")
            monitor(c, "default-reset core")
            check([r["args"] for r in srv.calls("VEZOREVI_SetResetType")][-1:] == [[100]], "reset type 100")
            check_equal(c.request(b"D"), b"OK", "detach")
        srv.expect_exit(0)  # single-run after D: the server ends with this client
    with Workdir() as w:
        srv = Server(w).start()
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"qxtn"), b"", "qxtn on a Cortex-M core")
            check_equal(c.request(b"Qxtexe=1"), b"OK", "Qxt on a Cortex-M core")
        srv.expect_exit(0)


def swo_rows():
    feed = bytes((i * 7) & 0xFF for i in range(300))
    patch = {"targets": {"board": {"swo_feed": [feed.hex()]}}}
    with Workdir() as w:
        srv = Server(w, patch=patch).start()
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"qKovrenSWO:GetNumBytes"), b"00000000", "nothing captured yet")
            reply = c.request(b"qRcmd," + b"SWO Start 0 1000000".hex().encode())
            check(reply != b"", "SWO Start: %r" % reply)
            deadline = time.monotonic() + 10
            count = b""
            while time.monotonic() < deadline:
                count = c.request(b"qKovrenSWO:GetNumBytes")
                if count == b"0000012c":
                    break
                time.sleep(0.05)
            check_equal(count, b"0000012c", "300 bytes waiting")
            data = c.request(b"qKovrenSWO:read:12c")
            check_equal(len(data), 600, "600 hex characters")
            check_equal(bytes.fromhex(data.decode()), feed, "the fed bytes")
            check_equal(c.request(b"qKovrenSWO:GetNumBytes"), b"00000000", "taken")
            check_equal(c.request(b"qKovrenSWO:read:4000001"), b"", "more than the limit")
            check_equal(c.request(b"qKovrenSWO:read:zz"), b"", "no number")
            check_equal(c.request(b"qKovrenSWO:GetSpeedInfo:1"), b"", "only interface 0")
            check(re.match(rb"^[0-9a-f]{8},[0-9a-f]{8}$", c.request(b"qKovrenSWO:GetSpeedInfo:0")), "speed info")
            check_equal(c.request(b"qKovrenSWO:start:0:f4240"), b"OK", "start")
            check_equal(c.request(b"qKovrenSWO:start:0"), b"", "start without frequency")
            check_equal(c.request(b"qKovrenSWO:stop"), b"00000000", "stop")
            check_equal(c.request(b"qKovrenSWO:foo"), b"", "other")
        srv.expect_exit(0)
    with Workdir() as w:
        srv = Server(w, patch={"probes": {"emu_caps": 0}}).start()
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"qKovrenSWO:start:0:f4240"), b"", "no SWO capability")
            check_equal(c.request(b"qKovrenSWO:stop"), b"", "no SWO capability: stop")
        srv.expect_exit(0)


def strace_stats():
    syms = symbols()
    fib = syms["fib"] & ~1
    with Workdir() as w:
        srv = Server(w).start()
        with RspClient.connect(srv.port) as c:
            check_equal(c.request(b"qKovrenSTRACE:config:PortWidth=4"), b"00000000", "config")
            check_equal(c.request(b"qKovrenSTRACE:start"), b"00000000", "start")
            c.send_raw(frame(b"c"))
            c.expect_ack()
            time.sleep(0.3)
            c.send_raw(b"\x03")
            c.read_packet(timeout=20)
            check_equal(c.request(b"qKovrenSTRACE:stop"), b"00000000", "stop")
            c.send_raw(b"$qKovrenSTRACE:GetInstStats:" + struct.pack("<IQ", 0, (2 << 32) | fib))
            answer = raw_bytes(c, 4 + 2 * 8)
            result, first, second = struct.unpack("<iQQ", answer)
            check_equal(result, 2, "items filled")
            check(first > 0 and second > 0, "fib's first instructions ran: %d, %d" % (first, second))
            c.send_raw(b"$qKovrenSTRACE:GetInstStats:" + struct.pack("<IQ", 0, (1 << 32) | 0x1FFFFFF0))
            check_equal(struct.unpack("<iQ", raw_bytes(c, 12)), (1, 0), "an address that never ran")
            reply = c.request(b"qKovrenSTRACE:read:4")
            check(len(reply) == 40 and reply[:8] == b"00000004", "read: count and 4 items %r" % reply)
        srv.expect_exit(0)


if __name__ == "__main__":
    raise SystemExit(main({"maint_packets": maint_packets, "ext_rows": ext_rows, "xtgdb": xtgdb, "swo_rows": swo_rows,
                           "strace_stats": strace_stats}))
