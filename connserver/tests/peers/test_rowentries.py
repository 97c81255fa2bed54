"""The rows of the library's numbered extra entries and the probe file
system through a child server: the lists (MRU, executables, folder
entries), the pin rows and their pin count, the answered missing entry,
and files that really land in the probe's file system."""
import struct

from apirows import Child
from harness import check, config, run


def _cfg(faults=(), library=None, **probe):
    lib = dict(library or {})
    lib["faults"] = [dict(f, conn_server_mode=2) for f in faults]
    return config(library=lib, **probe)


def case_lists_and_records():
    faults = [{"call": "entry 4", "result": 0, "once": True},
              {"call": "entry 50", "result": 10, "once": True},
              {"call": "entry 31", "result": -1, "once": True}]
    names = ["app", "boot", "cal", "diag", "erase"]
    with Child(_cfg(faults, exec_list=names, nickname="", protocol_kind=2, mac="02:11:22:33:44:55")) as k:
        r = k.c.call(1290, Group=0, BufSize=64)
        check(r == {"result": 0, "ListSize": 2, "List": b"\0\0"}, "a list the library left empty: %r" % r)

        r = k.c.call(1357, MaxItems=3)
        check(r == {"result": 5, "N": 3, "Total": 4 + 5 + 4, "Names": ["app", "boot", "cal"]},
              "three of five names after the sum of their sizes: %r" % r)
        r = k.c.call(1357, MaxItems=0)
        check(r == {"result": 5, "N": 0}, "MaxItems 0: no names: %r" % r)
        r = k.c.call(1358, NameSize=5, Name=b"diag\0")
        check(r == {"result": 0, "Info": struct.pack("<II", 8, 3)}, "the record of a listed name: %r" % r)
        check(k.c.call(1358, NameSize=4, Name=b"xyz\0") == {"result": -1}, "an unknown name: only the result")

        r = k.c.call(1237, PathSize=2, MaxEntries=4, Path=b"/\0")
        check(r["result"] == 10 and len(r["Entries"]) == 4 * 276, "4 x 276 bytes for result 10: %r" % r["result"])
        r = k.c.call(1298, Offset=0, NumBytes=6)
        check(r == {"result": -1, "Buf": bytes(6)}, "NumBytes bytes whatever the result: %r" % r)

        r = k.c.call(1231, BufSize=32)
        check(r == {"result": 0}, "an empty nickname: result 0, no text: %r" % r)
        check(k.c.call(1232, Size=5, Text=b"LAB1\0")["result"] == 0, "the nickname is set")
        r = k.c.call(1231, BufSize=32)
        check(r == {"result": 4, "Text": "LAB1"}, repr(r))

        r = k.c.call(1225, BufSize=6)
        check(r == {"result": 0, "Buf": bytes.fromhex("021122334455")}, "the probe's MAC: %r" % r)
        r = k.c.call(1061)
        check(r["result"] == 0 and len(r["Info"]) == 256 and struct.unpack_from("<I", r["Info"])[0] == 2,
              "the protocol kind at offset 0: %r" % r["result"])
        check(k.c.call(1045)["result"] > 0, "in step")


def case_mru_names_and_a_hidden_entry():
    with Child(_cfg(library={"mru_devices": ["STM32F407VG", "LPC1768"], "hide_entries": [33]})) as k:
        r = k.c.call(1290, Group=0, BufSize=64)
        check(r["result"] >= 0 and r["List"].endswith(b"\0\0") and b"LPC1768\0" in r["List"] and
              r["ListSize"] == len(r["List"]), "the names with their NULs: %r" % r)
        r = k.c.call(1061)
        check(r == {"result": -1}, "a missing entry 33 answers -1: %r" % r)
        check(k.c.call(1045)["result"] > 0, "and the connection stays")


def case_pin_count_must_be_eight():
    with Child() as k:
        r = k.c.call(1227, NumPins=8)
        check(r == {"result": 0, "Out": bytes(32)}, repr(r))
        for cmd, extra in ((1227, b""), (1226, b"")):
            c = k.new_client()
            c.send(struct.pack("<II", cmd, 16) + extra)  # 1226: the 32 mode bytes are never read
            check(c.closed_by_server(), "row %d, pin count 16: the connection ends" % cmd)
        k.m.wait_for("Internal error: ZELVO_PIN_MAX_NUM_PINS differs between client and server", count=2,
                     where=k.child_text)


def case_files_round_trip():
    with Child(config(caps_ex=[26])) as k:  # a programmer with a file system
        data = bytes(range(200))
        r = k.c.call(1210, NameSize=9, Offset=0, NumBytes=len(data), Name=b"data.bin\0", Data=data)
        check(r["result"] == len(data), "written: %r" % r)
        r = k.c.call(1211, NameSize=9, Offset=0, NumBytes=256, Name=b"data.bin\0")
        check(r == {"result": len(data), "Buf": data}, "read back: %r" % r.get("result"))
        r = k.c.call(1213, Size=9, Name=b"data.bin\0")
        check(r == {"result": len(data)}, repr(r))
        check(k.c.call(1212, Size=9, Name=b"data.bin\0")["result"] == 0, "deleted")
        check(k.c.call(1213, Size=9, Name=b"data.bin\0")["result"] < 0, "and gone")


if __name__ == "__main__":
    run(globals())
