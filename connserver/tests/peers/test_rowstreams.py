"""The trace, SWO, Quorl terminal and channel rows through a child server:
the control exchange, the reads whose replies depend on the result, the
power-trace areas and the streaming-trace read, with the simulated SWO
capture and Quorl terminal as witnesses that data really came from the
target side."""
import struct

from apirows import Child
from harness import check, config, run
from client import wait_until


def _cfg(faults=(), targets=None, **probe):
    cfg = config(library={"faults": [dict(f, conn_server_mode=2) for f in faults]}, **probe)
    if targets:
        cfg["targets"] = targets
    return cfg


def case_replies_by_result():
    faults = [{"call": "STRACE_Control", "result": 0},
              {"call": "ReadDCC", "result": -1, "once": True},
              {"call": "STRACE_GetInstStats", "result": 1, "once": True},
              {"call": "POWERTRACE_Control", "result": 0, "once": True},
              {"call": "POWERTRACE_Read", "result": 0, "once": True},
              {"call": "STRACE_ReadEx", "result": 2, "once": True},
              {"call": "QUORLTERMINAL_Read", "result": 0, "once": True}]
    with Child(_cfg(faults)) as k:
        # control exchange: data in, then an exchange without data in: zeros, not the earlier bytes
        r = k.c.call(1119, Cmd=7, Size=8, SendData=1, ReturnData=1, Data=b"\xAA" * 8)
        check(r == {"result": 0, "Data": b"\xAA" * 8}, "the library left the client's bytes: %r" % r)
        r, line = k.call(1119, "ZELVO_STRACE_Control", Cmd=7, Size=8, SendData=0, ReturnData=1, Data=b"")
        check(r == {"result": 0, "Data": bytes(8)}, "a library that writes nothing: zeros: %r" % r)
        check(line["args"][0] == 7, repr(line))
        r = k.c.call(1119, Cmd=7, Size=0, SendData=0, ReturnData=1, Data=b"")
        check(r == {"result": 0}, "Size 0: only the result: %r" % r)

        r, _ = k.call(1309, "ZELVO_ReadDCC", NumItems=2, TimeOut=0)
        check(r == {"result": -1, "Buf": bytes(8)}, "all 4 x NumItems bytes whatever the result: %r" % r)
        r, _ = k.call(1310, "ZELVO_ReadDCCFast", NumItems=3)
        check(r == {"Buf": bytes(12)}, "no result: %r" % r)

        r, line = k.call(1121, "ZELVO_STRACE_GetInstStats", Arg1=0, NumItems=3, ItemSize=8, Arg4=2)
        check(r["result"] == 1 and len(r["Buf"]) == 24, "the whole 3 x 8 buffer after result 1: %r" % r)
        check(line["args"][1:] == [0, 3, 8, 2], repr(line))

        r, line = k.call(1124, "ZELVO_POWERTRACE_Control", Cmd=4, InSize=3, OutSize=16, In=b"abc")
        check(r["result"] == 0 and r["Out"] == struct.pack("<I", 16) + bytes(12), "OutSize in the area: %r" % r)
        ptr_in, ptr_out = int(line["args"][1], 16), int(line["args"][2], 16)
        check(ptr_out - ptr_in == 8, "the output area at InSize rounded up to 8: %r" % line)
        r = k.c.call(1124, Cmd=5, InSize=0, OutSize=16, In=b"")
        check(r == {"result": -1}, "result -1 (the library does not model it): nothing more: %r" % r)
        r, line = k.call(1124, "ZELVO_POWERTRACE_Control", Cmd=1, InSize=2, OutSize=0, In=b"xy")
        check(line["args"][2] is None, "OutSize 0: null output: %r" % line)

        r = k.c.call(1353, NumItems=4)
        check(r == {"result": 0, "Items": b""}, "result 0: nothing after it: %r" % r)
        check(k.c.call(1045)["result"] > 0, "in step")

        r = k.c.call(1120, NumItems=4, NumInfo=0, Flags=0)
        check(r["result"] == 2 and r["Count"] == 0 and len(r["Items"]) == 8 and "Info" not in r,
              "NumInfo 0: no info bytes: %r" % r)

        r = k.c.call(1095, BufferIndex=0, BufSize=16)
        check(r == {"result": 0}, "QUORL_READ result 0: no data: %r" % r)
        r, line = k.call(1096, "ZELVO_QUORLTERMINAL_Write", BufferIndex=0, NumBytes=0, Data=b"")
        check(line["args"] == [0, None, 0], "NumBytes 0: null and 0: %r" % line)

        bad = k.new_client()
        bad.send_row(1124, Cmd=3, InSize=0, OutSize=4, In=b"")
        check(bad.closed_by_server(), "an output area for command 3 ends the connection")
        k.m.wait_for("Internal error: <Cmd> 3 is not supported yet by server", where=k.child_text)
        check(k.c.call(1045)["result"] > 0, "the other client goes on")


def case_channel_data_from_the_target():
    targets = {"board": {"core": "virtual", "swo_feed": ["01 41 01 42"],
                         "activities": [{"kind": "quorl_terminal", "ram": ["0x20001000", 4096], "period_us": 1000,
                                         "start_us": 0, "up": [{"name": "Terminal", "size": 64,
                                                                "chunks": ["68656c6c6f"]}],
                                         "down": [{"name": "Terminal", "size": 16}]}]}}
    with Child(_cfg(targets=targets, target="board")) as k:
        # SWO: start capture through the control exchange, then the buffer's count and bytes (no result)
        r = k.c.call(1125, Cmd=0, Size=12, SendData=1, ReturnData=0, Data=struct.pack("<III", 12, 0, 2000000))
        check(r == {"result": 0}, "capture starts: %r" % r)
        r, line = k.call(1126, "ZELVO_SWO_Read", Offset=0, NumBytes=16)
        check(r == {"Count": 4, "Data": b"\x01\x41\x01\x42"}, "the SWO bytes: %r" % r)
        check(line["args"][1] == 0, repr(line))

        # Quorl: start, then read what the target's firmware wrote into its up channel
        check(k.c.call(1097, Cmd=0, Size=0, SendData=0, ReturnData=0, Data=b"")["result"] == 0, "the terminal starts")
        got = b""

        def read():
            nonlocal got
            r = k.c.call(1095, BufferIndex=0, BufSize=32)
            got += r.get("Buf", b"")
            return len(got) >= 5

        check(wait_until(read, 15.0), "the target's bytes arrive: %r" % got)
        check(got == b"hello", repr(got))


if __name__ == "__main__":
    run(globals())
