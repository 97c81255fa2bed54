"""What the API rows must never do with a library that answers more than
it was asked, with client sizes that do not add up, or with a stream the
client got wrong: send memory beyond an area, overrun the scratch buffer,
pass stale bytes on, or crash. Each case ends with the server still
serving (another client, or the same one in step)."""
import struct

from apirows import RAM, Child
from harness import check, config, run
import client as wire


def _faults(*entries):
    return config(library={"faults": [dict(e, conn_server_mode=2) for e in entries]})


def case_replies_stay_within_their_areas():
    cfg = _faults({"call": "ReadMemEx", "result": 20, "once": True},
                  {"call": "GetRegisterList", "result": 9, "once": True},
                  {"call": "ReadMemU32", "result": 100, "once": True})
    with Child(cfg) as k:
        k.c.call(1025, Addr=RAM, NumBytes=16, Data=bytes(range(16)))
        for cmd, fields, size in ((1009, dict(Addr=RAM, NumBytes=4, AccessWidth=0), 4),
                                  (1267, dict(MaxNumItems=4), 16),
                                  (1017, dict(Addr=RAM, NumItems=2), 8)):
            k.c.send_row(cmd, **fields)
            check(k.c._answer_start() == 0, "row %d: the leading 0" % cmd)
            result = k.c.read_int("i32")
            data = k.c.read(size)
            check(result in (20, 9, 100), "row %d: the library's result %d unchanged" % (cmd, result))
            check(k.c.call(1045)["result"] > 0, "row %d: exactly %d bytes, the stream in step" % (cmd, size))
            check(data == bytes(size), "row %d: the area as zeroed (the faulted call filled nothing): %r" % (cmd, data))


def case_multiple_write_within_its_data_space():
    with Child() as k:
        ops = [(RAM, 5, 6, b"\x01\x02\x03\x04"), (RAM + 8, 7, 8, b"\x05\x06\x07\x08")]
        r = k.c.call(1245, NumOps=2, DataSpace=16, Ops=ops)
        check(r == {"result": 0, "Results": [(0, b"\x01\x02\x03\x04"), (0, b"\x05\x06\x07\x08")]}, repr(r))
        line = [x for x in k.calls() if x["fn"] == "VEZOREVI_WriteMemMultiple"][-1]
        check(line["ops"] == [{"Addr": RAM, "NumBytes": 4, "Value1": 5, "Value2": 6, "data": "01020304"},
                              {"Addr": RAM + 8, "NumBytes": 4, "Value1": 7, "Value2": 8, "data": "05060708"}],
              "the records as the client sent them: %r" % line)
        before = len(k.calls())
        bad = k.new_client()
        bad.send_row(1245, NumOps=2, DataSpace=15, Ops=[(RAM, 0, 0, b"\xEE" * 4), (RAM + 8, 0, 0, b"\xEE" * 4)])
        check(bad.closed_by_server(), "one byte short: the connection ends")
        k.m.wait_for("Internal error: Request exceeds announced buffer space", where=k.child_text)
        check(not [x for x in k.calls()[before:] if x["fn"] == "VEZOREVI_WriteMemMultiple"],
              "nothing reaches the library")
        r = k.c.call(1009, Addr=RAM, NumBytes=12, AccessWidth=0)
        check(r["Buf"] == b"\x01\x02\x03\x04" + r["Buf"][4:8] + b"\x05\x06\x07\x08", "no byte written: %r" % r)


def case_sizes_that_cannot_be_had():
    """Counts whose areas overflow 32 bits or pass the request cap: the
    allocation text and the end, never a short area."""
    cases = [
        (struct.pack("<II", 1076, 0x40000001), "ZELVO_ReadRegs"),
        (struct.pack("<II", 1079, 0x40000001), "ZELVO_WriteRegs"),
        (struct.pack("<II", 1082, 0x7FFFFFFF), "ZELVO_GetMOEs"),
        (struct.pack("<I", 1017) + struct.pack("<II", RAM, 0x40000000), "ZELVO_ReadMemU32"),
        (struct.pack("<III", 1245, 0x10000000, 16), "VEZOREVI_WriteMemMultiple"),
        (struct.pack("<II", 1062, 0x08000000), "ZELVO_GetMemZones"),
        (struct.pack("<II", 1261, 0xFFFFFFFF) + b"", None),  # 128 bytes: served
    ]
    with Child() as k:
        for n, (data, fn) in enumerate(cases):
            c = k.new_client()
            before = len(k.calls())
            c.send(data)
            if fn is None:
                check(c._answer_start() == 0 and c.read_int("i32") is not None and len(c.read(128)) == 128,
                      "32 counters are served")
                continue
            check(c.closed_by_server(), "%s: the connection ends" % fn)
            k.m.wait_for("Internal error: Failed to allocate", count=n + 1, where=k.child_text)
            check(not [x for x in k.calls()[before:] if x["fn"] == fn], "%s is not called" % fn)
        check(k.c.call(1045)["result"] > 0, "the child serves on")


def case_zero_sizes_and_fresh_buffers():
    with Child() as k:
        fresh = k.new_client()
        fresh.send_row(1009, Addr=RAM, NumBytes=0, AccessWidth=0)
        check(fresh.closed_by_server(), "no buffer yet: the connection ends")
        k.m.wait_for("Failed to allocate 0 bytes of intermediate buffer", where=k.child_text)
        used = k.new_client()
        check(used.call(1009, Addr=RAM, NumBytes=4, AccessWidth=0)["result"] == 4, "a read gets a buffer")
        check(used.call(1009, Addr=RAM, NumBytes=0, AccessWidth=0) == {"result": 0}, "then 0 bytes are served")


def case_stale_bytes_never_reach_a_client():
    with Child() as k:
        k.c.call(1025, Addr=RAM, NumBytes=64, Data=b"\xAA" * 64)
        check(k.c.call(1009, Addr=RAM, NumBytes=64, AccessWidth=0)["Buf"] == b"\xAA" * 64, "the buffer holds 0xAA")
        check(k.c.call(1068) == {"result": 0}, "halted")
        r = k.c.call(1082, MaxNumMOEs=4)
        check(r["result"] >= 1 and r["Entries"][8 * r["result"]:] == bytes(32 - 8 * r["result"]),
              "unfilled entries are zero: %r" % r)
        check(k.c.call(1009, Addr=RAM, NumBytes=64, AccessWidth=0)["Buf"] == b"\xAA" * 64, "again")
        r = k.c.call(1245, NumOps=1, DataSpace=8, Ops=[(0xF0000000, 0, 0, b"\x01\x02\x03\x04")])
        check(r == {"result": 1, "Results": [(-1, bytes(4))]}, "a failed operation: its status and the count: %r" % r)


def case_streams_the_client_got_wrong():
    """A wrong address width or a request that breaks off: the row reads
    what it defines, the next command fails, nothing crashes."""
    with Child() as k:
        c = k.new_client()
        check(c.call(1009, Addr=RAM, NumBytes=4, AccessWidth=0)["result"] == 4, "a buffer")
        # the plain row with an 8-byte address: the width field is read as the next command
        c.send(struct.pack("<IQII", 1009, RAM, 4, 0x7777))
        check(c._answer_start() == 0 and c.read_int("i32") == 0, "NumBytes is the address's high word (0)")
        check(c.closed_by_server(), "then command 0x7777 is unknown")
        k.m.wait_for("Unknown command %u" % 0x7777, where=k.child_text)
        broken = k.new_client()
        broken.send(struct.pack("<IIII", 1026, RAM, 8, 1) + b"\x01\x02\x03")
        broken.sock.shutdown(1)
        check(broken.sock.recv(100) == b"", "nothing of a reply")
        k.m.wait_for("Internal error: Communication with client broke down", where=k.child_text)
        check(k.c.call(1045)["result"] > 0, "the child serves on")


def case_regions_and_names_within_their_spaces():
    """A multiple SPI transfer whose second operation passes the end of
    OutSpace, and a JTAG device name that passes NameSpace: the mend's text,
    the end of the connection, nothing reaches the library."""
    with Child() as k:
        cases = [
            (1215, dict(NumOps=2, OutSpace=5, InSpace=8, Space3=0,
                        Ops=[(1, 32, 14, b"\x9f\0\0\0", 4, b""), (1, 16, 14, b"\x05\0", 4, b"")]),
             lambda lines: [x for x in lines if x.get("entry") == 1 and "descs" in x]),
            (1201, dict(NumDevices=2, NameSpace=6, Devices=[(4, 0, 1, b"cpu\0"), (5, 0, 2, b"fpga\0")]),
             lambda lines: [x for x in lines if x.get("fn") == "ZELVO_JTAG_ConfigDevices"]),
        ]
        for n, (cmd, fields, reached) in enumerate(cases, 1):
            before = len(k.m.trace())
            bad = k.new_client()
            bad.send_row(cmd, **fields)
            check(bad.closed_by_server(), "row %d: the connection ends" % cmd)
            k.m.wait_for("Internal error: Request exceeds announced buffer space", count=n, where=k.child_text)
            check(not reached(k.m.trace()[before:]), "row %d: nothing reaches the library" % cmd)
        r = k.c.call(1201, NumDevices=2, NameSpace=9, Devices=[(4, 0, 1, b"cpu\0"), (5, 0, 2, b"fpga\0")])
        check(r == {}, "names that fit are served")


def case_counts_beyond_their_areas():
    """A library that answers more bytes than the area holds: the count goes
    out as it is, the bytes stop at the area."""
    cfg = _faults({"call": "entry 54", "result": 100, "once": True},
                  {"call": "entry 28", "result": 50, "once": True})
    with Child(cfg) as k:
        for cmd, fields, size in ((1304, dict(BufSize=8, TimeOut=0), 8),
                                  (1241, dict(CmdSize=2, RespSize=6, Cmd=b"v\0"), 6)):
            k.c.send_row(cmd, **fields)
            check(k.c._answer_start() == 0, "row %d: the leading 0" % cmd)
            result = k.c.read_int("i32")
            data = k.c.read(size)
            check(result in (100, 50) and data == bytes(size), "row %d: %d, %r" % (cmd, result, data))
            check(k.c.call(1045)["result"] > 0, "row %d: exactly %d bytes, the stream in step" % (cmd, size))


if __name__ == "__main__":
    run(globals())
