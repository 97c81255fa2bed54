"""Hostile clients: each session ends within a second, its locks are
released, the server goes on serving new clients and ends cleanly (exit 0,
no sanitizer report)."""
import time

from harness import RAM, SLOW, Server, check, run
from lanclient import read_mem_request, u16, u32


def _send_all(c, data):
    """Sends as much as the server takes before it closes the connection."""
    try:
        c.raw(data)
    except (BrokenPipeError, ConnectionResetError):
        pass


def _huge_write(c):
    _send_all(c, b"\x07" + bytes([244, 1]) + u32(RAM) + u32(0xFFFFFFF0) + bytes(64))


def _huge_pcode(c):
    _send_all(c, b"\x07" + bytes([12, 2]) + u32(0xFFFFFFFA))


def _merge_of_large_reads(c):
    block = b"\x07" + bytes([17, 0]) + u16(65535)
    one = b"\x07" + bytes([102]) + u32(0x200000)  # a trace read of 16 MiB
    _send_all(c, block + one * 65535)


def _endless_item_list(c):
    item = bytes([255, 0]) + bytes(255)
    _send_all(c, b"\x07" + bytes([30, 100]) + bytes([0]) + item * 1024)


def _half_close(c):
    c.raw(b"\x03" + u16(10) + u16(5) + b"\x01\x02\x03")  # 3 of the 10 bytes
    c.half_close()


ROWS = [
    ("a memory write of nearly 4 GiB", _huge_write),
    ("a program of nearly 4 GiB", _huge_pcode),
    ("a merge block of 65535 reads of 16 MiB", _merge_of_large_reads),
    ("an item list without end", _endless_item_list),
    ("a half-close in the middle of a command", _half_close),
]


def case_hostile():
    with Server() as s:
        s.ready()
        keeper = s.session()  # keeps the cycle (and the probe) open
        for what, attack in ROWS:
            c = s.session()
            c.lock()
            attack(c)
            t0 = time.monotonic()
            check(c.wait_closed(1.0 * SLOW), "%s: the session did not end within a second" % what)
            check(time.monotonic() - t0 <= 1.0 * SLOW, what)
            c.close()
            # its lock is released: the keeper takes the probe
            keeper.lock()
            check(keeper.write_read(read_mem_request(RAM, 4), 5) == bytes(5), what + ": the probe is free")
            keeper.unlock()
        keeper.close()
        s.ready()
        s.session().close()  # a new client is served
        s.ready()
        s.quit()
        recs = [r for r in s.trace() if r.get("fn") in ("VEZOREVI_Lock", "VEZOREVI_Unlock")]
        check(len(recs) > 0 and sum(1 if r["fn"] == "VEZOREVI_Lock" else -1 for r in recs) == 0, "locks left")


def case_reset_holding_lock():
    with Server() as s:
        s.ready()
        keeper = s.session()
        c = s.session()
        c.lock()
        c.read(0)
        s.wait_trace(lambda r: any(x.get("fn") == "VEZOREVI_Lock" for x in r), what="the lock")
        c.reset()
        t0 = time.monotonic()
        s.wait_trace(lambda r: any(x.get("fn") == "VEZOREVI_Unlock" for x in r), timeout=1.0, what="the unlock")
        check(time.monotonic() - t0 <= 1.0 * SLOW, "the session ended within a second")
        keeper.lock()
        check(keeper.read(2) == bytes(2), "the probe is free")
        keeper.unlock()
        keeper.close()
        s.ready()
        s.quit()


run(globals())
