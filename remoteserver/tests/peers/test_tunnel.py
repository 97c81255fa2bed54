"""The tunnel connection from outside, against tunnelsim (a test tunnel
server written from the protocol) and lanclient's tunnel side: the
registration bytes (one table), refusals and the pause between cycles,
keep-alive, the password challenge, the encrypted stream, and that no
secret shows up anywhere."""
import random
import re
import struct
import time

from harness import RAM, SLOW, Server, check, run
from lanclient import Closed, Keystream, read_mem_request, tunnel_key, write_mem_request
from tunnelsim import LEGACY_OPENER, TAG_END, TLV_OPENER, TunnelSim

PASSWORD = "s3cret tunnel pw"
FIRMWARE = "Zelvo SIM V11 compiled Mar 21 2024 14:05:33"


def _server(sim, *args, **kw):
    return Server(args=["-TunnelServer", "127.0.0.1", "-TunnelPort", str(sim.port)] + list(args), **kw)


def _works(c):
    """A few commands through the session, each reply checked."""
    pattern = bytes(random.Random(5).randrange(256) for _ in range(4096))
    c.write(write_mem_request(RAM + 0x1000, pattern))   # command 2
    check(c.read(1) == b"\x00", "status of the write")  # command 1
    got = c.write_read(read_mem_request(RAM + 0x1000, 4096), 4097)  # command 3
    check(got == b"\x00" + pattern, "pattern read back with command 3")
    got = c.fw(read_mem_request(RAM + 0x1000, 100), 101)  # command 7
    check(got == b"\x00" + pattern[:100], "pattern read back with command 7")
    got = c.write_read(b"\x01", 114)
    check(got.rstrip(b"\x00") == FIRMWARE.encode(), "firmware text %r" % got)


def _quit(s, sim):
    """Ends the server (a registration it cuts short is no fault of the bytes
    before) and the tunnel server."""
    errors = list(sim.errors)
    s.quit()
    sim.close()
    check(not errors, "tunnel server saw: %r" % errors)


# -- registration ---------------------------------------------------------
def _rec(tag, data=b""):
    return struct.pack("<II", tag, len(data)) + data


END = _rec(TAG_END)
SN = struct.pack("<I", 123456)

REGISTRATIONS = [
    # what, options, tunnel server version, expected opener and records
    ("by S/N", [], 10000, LEGACY_OPENER, None),
    ("by name, V0.99.99", ["-TunnelByName", "lab1"], 9999, TLV_OPENER, _rec(1, b"lab1") + END),
    ("by name, V1.0.0", ["-TunnelByName", "lab1"], 10000, TLV_OPENER, _rec(1, b"lab1") + _rec(3) + END),
    ("by name with password", ["-TunnelByName", "lab1", "-TunnelPW", PASSWORD], 9999, TLV_OPENER,
     _rec(1, b"lab1") + _rec(2) + END),
    ("by S/N with password", ["-TunnelPW", PASSWORD], 9999, TLV_OPENER, _rec(0, SN) + _rec(2) + END),
]


def case_registration():
    for what, opts, version, opener, records in REGISTRATIONS:
        with TunnelSim(version=version, keepalive=[("end", 0.05)]) as sim, _server(sim, *opts) as s:
            reg = sim.wait_registrations(1)[0]
            if opener == LEGACY_OPENER:
                check(bytes(reg["bytes"]) == bytes.fromhex("44332211" "40E20100"), "%s: bytes %s" %
                      (what, reg["bytes"].hex()))
            else:
                check(bytes(reg["bytes"][:4]) == bytes.fromhex("99102700"), "%s: opener %s" % (what, reg["bytes"].hex()))
                check(bytes(reg["bytes"][4:]) == records, "%s: records %s" % (what, reg["bytes"][4:].hex()))
                check(reg["first_piece"] == records, "%s: records not in one piece" % what)
            for line in ("Resolving tunnel server name (127.0.0.1)...", "Tunnel server IP: 127.0.0.1",
                         "Registered at tunnel server", "Waiting for client connection"):
                s.wait_for(line)
            warned = s.output().count("WARNING: Tunnel mode without password protection: anyone who knows the "
                                      "probe's S/N or registered name can use the probe through the tunnel server.")
            check(warned == (0 if "-TunnelPW" in opts else 1), "%s: the warning %d times" % (what, warned))
            c = sim.client()
            if "-TunnelPW" in opts:
                c.answer_challenge(PASSWORD)
                s.wait_for("Client authenticated successfully")
            g = c.connect()
            check(g["code"] == 0, "%s: greeting %r" % (what, g))
            check(c.read(0) == b"", "%s: an empty read" % what)
            c.close()
            s.wait_for("Client connection closed")
            if opener == TLV_OPENER:
                shown = "V0.99.99 " if version == 9999 else "V1.0.0 "
                log = s.log()
                check("Tunnel Server TLV Protocol: " + shown in log, "%s: version in the log:\n%s" % (what, log))
                check(re.search(r"TLV round-trip time: ~\d+ ms", log), "%s: round trip in the log" % what)
                check(("Begin periodic keep alive" in log) == (version >= 10000), "%s: keep-alive phase" % what)
            _quit(s, sim)


def case_refused():
    with TunnelSim(result=-1) as sim, _server(sim, "-TunnelByName", "lab1") as s:
        regs = sim.wait_registrations(3, timeout=10 * SLOW)
        first, second = regs[1]["time"] - regs[0]["time"], regs[2]["time"] - regs[1]["time"]
        check(0.8 <= first <= 1.8 * SLOW, "second registration after %.2f s" % first)
        check(1.8 <= second <= 3.0 * SLOW, "third registration after %.2f s" % second)
        s.wait_for("Retrying in 2 seconds...")
        time.sleep(0.5)
        check(len(sim.registrations) <= 3, "registrations: %d" % len(sim.registrations))
        calls = [r["fn"] for r in s.calls() if r["fn"] in ("VEZOREVI_Open", "VEZOREVI_Close")]
        check(calls[:6] == ["VEZOREVI_Open", "VEZOREVI_Close"] * 3, "probe opened and closed per cycle: %r" % calls)
        _quit(s, sim)


# -- keep-alive -----------------------------------------------------------
def case_keepalive():
    # status packets 0, 4.9 and 11.2 s after the registration: a second one
    # sent at 5.0 s would arrive a little later than that
    script = [("status", 0.0), ("status", 4.9), ("status", 6.3), ("end", 0.1)]
    with TunnelSim(keepalive=script) as sim, _server(sim, "-TunnelByName", "lab1") as s:
        c = sim.client(timeout=20)
        g = c.connect()
        check(g["code"] == 0, "greeting %r" % g)
        _works(c)
        log = s.log()
        delays = re.findall(r"  Received keep alive status packet \(TS: \d+\)\. Transmission delay: ~(\d+) ms", log)
        check(len(delays) == 3 and delays[:2] == ["0", "0"], "delays %r" % delays)
        check(1250 <= int(delays[2]) <= 1900 * SLOW, "third delay %r" % delays)
        check(re.search(r"  Received keep alive end packet \(TS: \d+\)", log), "end packet in the log")
        check(log.index("End periodic keep alive") > log.index("end packet"), "end of keep-alive logged")
        c.close()
        _quit(s, sim)


def case_keepalive_invalid():
    with TunnelSim(keepalive=[("status", 0.0), ("type", 0.1, 0x42)]) as sim, \
            _server(sim, "-TunnelByName", "lab1") as s:
        s.wait_for("Invalid keep alive packet received")
        sim.wait_registrations(2, timeout=5)
        _quit(s, sim)


def case_keepalive_silent():
    with TunnelSim(keepalive=[("status", 0.0), ("silence", 14.0)]) as sim, \
            _server(sim, "-TunnelByName", "lab1") as s:
        sim.wait_registrations(1)
        start = time.monotonic()
        s.wait_for("ERROR: Timeout during periodic keep alive handling", timeout=15)
        took = time.monotonic() - start
        check(9.5 <= took <= 12.0 * SLOW, "time-out after %.1f s" % took)
        _quit(s, sim)


def case_keepalive_closed():
    with TunnelSim(keepalive=[("status", 0.0), ("close", 0.2)]) as sim, _server(sim, "-TunnelByName", "lab1") as s:
        sim.wait_registrations(1)
        took = s.wait_for("ERROR: Unspecified error during periodic keep alive handling", timeout=3)
        check(took < 1.5 * SLOW, "the closed connection was seen after %.1f s" % took)
        _quit(s, sim)


def case_keepalive_quit():
    with TunnelSim(keepalive=[("status", 0.0)]) as sim, _server(sim, "-TunnelByName", "lab1") as s:
        sim.wait_registrations(1)
        time.sleep(0.3)
        start = time.monotonic()
        s.quit(timeout=0.5 * SLOW + 0.2)
        check(time.monotonic() - start < 0.5 * SLOW + 0.2, "quit took too long")
        sim.close()


# -- the password challenge -----------------------------------------------
def case_challenge():
    rows = [  # what, password the client uses, split answer, close instead, expected line
        ("right", PASSWORD, False, False, "Client authenticated successfully"),
        ("split", PASSWORD, True, False, "Client authenticated successfully"),
        ("wrong", "not the password", False, False, "Client authentication failed"),
        ("closed", None, False, True, "Timeout during client authentication"),
    ]
    for what, pw, split, close, line in rows:
        with TunnelSim(version=9999) as sim, _server(sim, "-TunnelByName", "lab1", "-TunnelPW", PASSWORD) as s:
            c = sim.client()
            if close:
                c.recv_exact(8)
                c.close()
            else:
                c.answer_challenge(pw, split=split)
            s.wait_for("Waiting for client authentication")
            s.wait_for(line)
            if line.endswith("successfully"):
                g = c.connect()
                check(g["code"] == 0, "%s: greeting %r (password, no encryption: plain)" % (what, g))
                _works(c)
                c.close()
            else:
                sim.wait_registrations(2, timeout=5)  # after the pause, a new registration
            _quit(s, sim)


# -- the encrypted stream ---------------------------------------------------
def _encrypted_session(sim, s):
    c = sim.relay_client()
    ch = c.answer_challenge(PASSWORD)
    g = c.connect()
    check(g["code"] == 2, "greeting %r" % g)
    c.enable_ofb(ch, PASSWORD)
    return c, ch


def case_encrypted():
    with TunnelSim(version=10000, relay=True) as sim, \
            _server(sim, "-TunnelByName", "lab1", "-TunnelPW", PASSWORD, "-TunnelEncrypt") as s:
        c, ch1 = _encrypted_session(sim, s)
        first1 = Keystream(tunnel_key(ch1, PASSWORD)).take(16)
        _works(c)
        c.close()
        s.wait_for("Client connection closed")
        sim.wait_registrations(2)
        c, ch2 = _encrypted_session(sim, s)
        check(ch1 != ch2, "the same challenge twice")
        check(Keystream(tunnel_key(ch2, PASSWORD)).take(16) != first1, "the same first keystream block twice")
        _works(c)
        c.close()
        s.wait_for("Client connection closed", count=2)
        sim.wait_registrations(3)
        errors = list(sim.errors)
        s.quit()
        sim.close()
        out, log = s.output(), s.log()
        trace = open(s.trace_path, "rb").read().decode("latin-1")
        for where, text in (("standard output", out), ("log", log), ("trace", trace)):
            check(PASSWORD not in text and "s3cret" not in text, "password in the %s" % where)
        check(not re.search(r"[0-9a-fA-F]{64}", log), "a 64-hex-digit value in the log")
        check(not errors, "tunnel server saw: %r" % errors)


def case_out_of_step():
    with TunnelSim(version=10000, relay=True) as sim, \
            _server(sim, "-TunnelByName", "lab1", "-TunnelPW", PASSWORD, "-TunnelEncrypt") as s:
        c, ch = _encrypted_session(sim, s)
        c.ofb.take(1)  # one byte ahead of the server
        pattern = bytes(random.Random(9).randrange(256) for _ in range(256))
        c.sock.settimeout(0.2)
        deadline = time.monotonic() + 2.0
        got = b""
        try:
            c.write(write_mem_request(RAM, pattern))
            c.raw(struct.pack("<BHH", 3, 10, 257) + read_mem_request(RAM, 256))
            while time.monotonic() < deadline:
                try:
                    b = c.sock.recv(65536)
                except OSError:
                    b = None
                if b == b"":
                    break
                if b:
                    got += b
        except (Closed, OSError):
            pass
        check(pattern not in got and pattern[:32] not in got, "the pattern came back")
        c.close()
        sim.wait_registrations(2, timeout=5)
        _quit(s, sim)


def case_encrypted_stop():
    """The stop while a tunnelled client is connected (ThreadSanitizer runs it too)."""
    with TunnelSim(version=10000, relay=True) as sim, \
            _server(sim, "-TunnelByName", "lab1", "-TunnelPW", PASSWORD, "-TunnelEncrypt") as s:
        c, ch = _encrypted_session(sim, s)
        c.lock()
        check(c.read(4) == bytes(4), "a read inside the lock")
        start = time.monotonic()
        s.quit(timeout=3.5)
        check(time.monotonic() - start < 3.5 * SLOW, "stop took too long")
        locks = [r for r in s.calls() if r["fn"] in ("VEZOREVI_Lock", "VEZOREVI_Unlock")]
        check([r["fn"] for r in locks] == ["VEZOREVI_Lock", "VEZOREVI_Unlock"], "lock released: %r" % locks)
        c.close()
        sim.close()


if __name__ == "__main__":
    run(globals())
