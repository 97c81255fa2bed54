"""Command 7 through a session: firmware commands sized by the parser,
merge blocks (with the probe's protocol kind), answers that decide how much
follows, large transfers and a stop code."""
import random

from harness import RAM, Server, check, config, run
from lanclient import Closed, read_mem_request, u16, u32, write_mem_request


def _transfers(s, since=0):
    return [r for r in s.trace()[since:] if r.get("fn") in ("VEZOREVI_Communicate", "VEZOREVI_CommunicateEx")]


def _merge(s, c):
    """A merge block of three 245 reads of 8 bytes: one transfer, one reply."""
    since = len(s.trace())
    reads = [read_mem_request(RAM + 0x40 * i, 8) for i in range(3)]
    head = bytes([17, 0]) + u16(3)
    check(c.fw(head, 0) == b"", "the opening command answers nothing")
    check(c.fw(reads[0], 0) == b"" and c.fw(reads[1], 0) == b"", "gathered commands answer nothing")
    reply = c.fw(reads[2], 27)
    check(len(reply) == 27, "one reply of the summed sizes")
    c.read(0)
    t = _transfers(s, since)
    check(len(t) == 2 and t[0]["fn"] == "VEZOREVI_CommunicateEx" and t[0]["args"][3] == 27,
          "one transfer for the block: %r" % t)
    return bytes.fromhex(t[0]["w"]), head, reads


def case_merge():
    with Server() as s:
        s.ready()
        w, head, reads = _merge(s, s.session())
        check(w == head + b"".join(reads), "kind 1: the commands as sent: %s" % w.hex())
        s.quit()


def case_merge_kind2():
    with Server(config(protocol_kind=2)) as s:
        s.ready()
        w, head, reads = _merge(s, s.session())
        check(w == head + b"".join(b"\x07" + r for r in reads), "kind 2: a 07 before each gathered command: %s" %
              w.hex())
        s.quit()


def case_merge_hidden_entry():
    with Server(config(protocol_kind=2), library_config={"hide_entries": [33]}) as s:
        s.ready()
        w, head, reads = _merge(s, s.session())
        check(w == head + b"".join(reads), "without entry 33 the server uses kind 1: %s" % w.hex())
        s.quit()


def case_read_mem():
    data = bytes(random.Random(3).randrange(256) for _ in range(100))
    with Server() as s:
        s.ready()
        c = s.session()
        check(c.fw(write_mem_request(RAM + 0x200, data), 1) == b"\x00", "status of the write")
        since = len(s.trace())
        check(c.fw(read_mem_request(RAM + 0x200, 100), 101) == b"\x00" + data, "101 bytes from RAM")
        c.read(0)
        t = _transfers(s, since)
        check([(r["args"][1], r["args"][3]) for r in t[:2]] == [(10, 1), (0, 100)],
              "status first, then the data: %r" % t)
        reply = c.fw(read_mem_request(0x60000000, 100), 9)
        check(reply == b"\x01" + u32(0x60000000) + u32(0xFFFFFFFF), "9 bytes from an unmapped address: %r" % reply)
        c.close()
        s.ready()
        s.quit()


def case_update_firmware():
    """6 with the length 0x8001: the answer to the code makes the parser read
    the length and a second word, then send the rest in a second transfer."""
    with Server() as s:
        s.ready()
        c = s.session()
        since = len(s.trace())
        body = bytes(16385)
        reply = c.fw(bytes([6]) + u16(0x8001) + u16(1) + body, 2)
        check(len(reply) == 2 and reply[0] == 0, "two answer bytes: %r" % reply)
        c.read(0)
        t = _transfers(s, since)
        check([(r["args"][1], r["args"][3]) for r in t[:2]] == [(1, 1), (4 + 16385, 1)],
              "two transfers: %r" % [(r["args"][1], r["args"][3]) for r in t])
        c.close()
        s.ready()
        s.quit()


def case_big_write():
    data = bytes(random.Random(4).randrange(256) for _ in range(0x30000))
    with Server() as s:
        s.ready()
        c = s.session()
        since = len(s.trace())
        check(c.fw(write_mem_request(RAM + 0x10000, data), 1) == b"\x00", "status of the write")
        c.read(0)
        t = _transfers(s, since)
        check(t[0]["args"][1] == 10 + 0x30000 and bytes.fromhex(t[0]["w"])[10:] == data, "one whole transfer")
        check(c.fw(read_mem_request(RAM + 0x10000, 0x30000), 1 + 0x30000) == b"\x00" + data, "read back")
        c.close()
        s.ready()
        s.quit()


def case_stop_code():
    with Server() as s:
        s.ready()
        c = s.session()
        try:
            got = c.fw(bytes([50]), 1)
        except Closed:
            got = None
        check(got is None and c.wait_closed(2), "code 50 ends the session")
        s.ready()
        c = s.session()
        check(c.read(3) == bytes(3), "a new client is served")
        c.close()
        s.ready()
        s.quit()


run(globals())
