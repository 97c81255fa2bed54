"""The API rows family by family through a child server, each a table of
cases: the request, the library's natural or forced result (faults of
the child's library), the reply and what the library was handed. The
probe's configuration memory, the target's RAM, flash and registers are
the witnesses that a call really happened."""
import os
import random
import shutil
import struct
import tempfile
import time

from apirows import RAM, Child, matches
from harness import BIN_DIR, check, config, run, run_workers


def child_faults(*entries):
    """Faults of the child's library only (the master shares the configuration)."""
    return [dict(e, conn_server_mode=2) for e in entries]


def _cfg(faults=(), library=None, targets=None, **probe):
    cfg = config(library=dict(library or {}, faults=child_faults(*faults)), **probe)
    if targets is not None:
        cfg["targets"] = targets
    return cfg


def case_connection_table():
    folder = tempfile.mkdtemp(prefix="connsrv-rows-")
    try:
        init = bytes((i * 7) & 0xFF for i in range(256))
        with open(os.path.join(folder, "config.bin"), "wb") as f:
            f.write(init)
        state = os.path.join(folder, "state")
        os.mkdir(state)
        cfg = _cfg(faults=[{"call": "GetHWInfoEx", "result": -1, "after": 1, "once": True},
                           {"call": "GetOEMString", "result": 1, "after": 1, "once": True},
                           {"call": "ReadEmuConfigMem", "result": 2, "after": 1, "once": True}],
                   library={"state_dir": state, "compile_date": "Dec 28 2026 09:00:00"},
                   oem="KOVREN", config_mem={"size": 256, "init": os.path.join(folder, "config.bin")})
        with Child(cfg) as k:
            cases = [
                # (command, fields, reply wanted (a subset), library function, its arguments)
                (1049, dict(Mask=5), {"result": 0, "Out": struct.pack("<II", 0xFFFFFFFF, 0xFFFFFFFF)},
                 "ZELVO_GetHWInfoEx", [0, 5, "p"]),
                (1049, dict(Mask=5), {"result": -1}, "ZELVO_GetHWInfoEx", [0, 5, "p"]),
                (1054, {}, {"result": 0, "Text": "KOVREN"}, "ZELVO_GetOEMString", ["p"]),
                (1054, {}, {"result": 1, "Text": None}, "ZELVO_GetOEMString", ["p"]),
                (1065, dict(BufSize=0), {"Buf": b""}, "ZELVO_GetEmuCapsEx", [None, 0]),
                (1066, dict(Offset=16, NumBytes=8), {"result": 0, "Buf": init[16:24]}, "ZELVO_ReadEmuConfigMem",
                 ["p", 16, 8]),
                (1066, dict(Offset=16, NumBytes=8), {"result": 2}, "ZELVO_ReadEmuConfigMem", ["p", 16, 8]),
                (1066, dict(Offset=16, NumBytes=0), {"result": 0}, "ZELVO_ReadEmuConfigMem", [None, 16, 0]),
                (1261, dict(Mask=7), {"result": -1, "Buf": bytes(12)}, "ZELVO_EMU_GetCounters", [7, "p"]),
                (1352, {}, {"Text": "Dec 28 2026 09:00:00"}, "ZELVO_GetCompileDateTime", []),
                (1067, dict(Offset=40, NumBytes=3, Data=b"\xC1\xC2\xC3"), {"result": 0}, "ZELVO_WriteEmuConfigMem",
                 ["p", 40, 3]),
            ]
            for cmd, fields, want, fn, args in cases:
                reply, line = k.call(cmd, fn, **fields)
                check(reply == want, "row %d %r: %r, want %r" % (cmd, fields, reply, want))
                check(matches(line["args"], args), "row %d: %r" % (cmd, line["args"]))
            # the faulted HWInfo answered nothing after its result; a zero result sends the values
            r = k.c.call(1049, Mask=5)
            check(r["result"] == 0 and len(r["Out"]) == 8, repr(r))
            info = k.c.call(1050)["Info"]
            check(len(info) == 12 and struct.unpack("<I", info[:4])[0] == 12, "the 12-byte speed record: %r" % info)
            line = [x for x in k.calls() if x["fn"] == "ZELVO_GetSpeedInfo"][-1]
            check(line.get("size") == 12, "the library is handed size 12: %r" % line)
            check(k.c.call(1001) == {}, "the last client closes the probe")
            with open(os.path.join(state, "probe_123456_config.bin"), "rb") as f:
                data = f.read()
            check(data[40:43] == b"\xC1\xC2\xC3" and data[:40] == init[:40], "the write lands in the state folder")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def case_compile_date_of_a_library_without_it():
    folder = tempfile.mkdtemp(prefix="connsrv-nosn-")
    try:
        program = os.path.join(folder, "ZelvoConnServer")
        shutil.copy2(os.path.join(BIN_DIR, "ZelvoConnServer"), program)
        shutil.copy2(os.path.join(BIN_DIR, "simprobe-variants", "nosn", "libZelvo_x64.so"), folder)
        with Child(program=program, connect=False) as k:
            check(k.c.call(1352)["Text"] is None, "no text: size 0")
            check(k.c.call(1045)["result"] > 0, "in step")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def _read(k, addr, n):
    r = k.c.call(1009, Addr=addr, NumBytes=n, AccessWidth=0)
    check(r["result"] == n, "read back %#x: %r" % (addr, r))
    return r["Buf"]


ZONES = [{"name": "ram", "description": "System RAM", "value": 0x20000000},
         {"name": "ahb-ap", "description": "Bus access port", "value": 7},
         {"name": "dma", "description": "Third", "value": 3}]


def case_memory_table():
    targets = {"board1": {"core": "cortex-m", "initial_state": "halted", "mem_zones": ZONES}}
    cfg = _cfg(faults=[{"call": "ReadMem", "result": -1, "once": True},
                       {"call": "ReadMemU16", "result": 3, "once": True},
                       {"call": "ReadMemIndirect", "result": -1, "once": True},
                       {"call": "ReadCodeMem", "result": -1, "once": True},
                       {"call": "ReadMemHW", "result": -1, "once": True},
                       {"call": "WA_AddRange", "result": 255, "once": True}],
               targets=targets)
    with Child(cfg) as k:
        pattern = bytes(range(1, 65))
        check(k.c.call(1025, Addr=RAM, NumBytes=64, Data=pattern)["result"] == 0, "write")
        check(k.c.call(1008, Addr=RAM, NumBytes=4) == {"result": -1}, "a failed ReadMem sends only its result")
        check(k.c.call(1008, Addr=RAM, NumBytes=4) == {"result": 0, "Buf": pattern[:4]}, "a read")
        end = RAM + 0x10000
        k.c.call(1025, Addr=end - 8, NumBytes=8, Data=b"ABCDEFGH")
        check(k.c.call(1009, Addr=end - 8, NumBytes=16, AccessWidth=0) == {"result": 8, "Buf": b"ABCDEFGH"},
              "fewer bytes at the end of RAM")
        check(k.c.call(1009, Addr=RAM, NumBytes=64, AccessWidth=0)["Buf"] == pattern, "equal to the RAM")
        r = k.c.call(1015, Addr=RAM, NumItems=4)
        check(r["result"] == 3 and len(r["Buf"]) == 6, "three items of two bytes: %r" % r)
        for cmd in (1312, 1313, 1314):
            r = k.c.call(cmd, Addr=RAM, NumBytes=4)
            check(r["result"] == -1 and len(r["Buf"]) == 4, "row %d: the bytes whatever the result: %r" % (cmd, r))
        z = b"ram\0"
        writes = [  # (command, fields, address, bytes wanted there)
            (1025, dict(Addr=RAM, NumBytes=2, Data=b"\x01\x02"), RAM, b"\x01\x02"),
            (1026, dict(Addr=RAM + 2, NumBytes=2, AccessWidth=1, Data=b"\x03\x04"), RAM + 2, b"\x03\x04"),
            (1027, dict(Addr=RAM + 4, NumBytes=2, AccessWidth=2, Data=b"\x05\x06"), RAM + 4, b"\x05\x06"),
            (1028, dict(Addr=RAM + 6, NumBytes=2, AccessWidth=1, ZoneSize=4, Data=b"\x07\x08", Zone=z), RAM + 6,
             b"\x07\x08"),
            (1029, dict(Addr=RAM + 8, NumBytes=2, AccessWidth=1, ZoneSize=0, Data=b"\x09\x0a", Zone=b""), RAM + 8,
             b"\x09\x0a"),
            (1030, dict(Addr=RAM + 10, Value=0x0B), RAM + 10, b"\x0b"),
            (1031, dict(Addr=RAM + 11, Value=0x0C), RAM + 11, b"\x0c"),
            (1032, dict(Addr=RAM + 12, Value=0x0E0D), RAM + 12, b"\x0d\x0e"),
            (1033, dict(Addr=RAM + 14, Value=0x100F), RAM + 14, b"\x0f\x10"),
            (1034, dict(Addr=RAM + 16, Value=0x14131211), RAM + 16, b"\x11\x12\x13\x14"),
            (1035, dict(Addr=RAM + 20, Value=0x18171615), RAM + 20, b"\x15\x16\x17\x18"),
            (1036, dict(Addr=RAM + 24, Value=0x201F1E1D1C1B1A19), RAM + 24, bytes(range(0x19, 0x21))),
            (1037, dict(Addr=RAM + 32, Value=0x2827262524232221), RAM + 32, bytes(range(0x21, 0x29))),
            (1038, dict(Addr=RAM + 40, Value=0x2A29, ZoneSize=4, Zone=z), RAM + 40, b"\x29\x2a"),
            (1039, dict(Addr=RAM + 42, Value=0x2C2B, ZoneSize=0, Zone=b""), RAM + 42, b"\x2b\x2c"),
            (1040, dict(Addr=RAM + 44, Value=0x302F2E2D, ZoneSize=4, Zone=z), RAM + 44, b"\x2d\x2e\x2f\x30"),
            (1041, dict(Addr=RAM + 48, Value=0x34333231, ZoneSize=4, Zone=z), RAM + 48, b"\x31\x32\x33\x34"),
            (1042, dict(Addr=RAM + 56, Value=0x3C3B3A3938373635, ZoneSize=4, Zone=z), RAM + 56,
             bytes(range(0x35, 0x3D))),
            (1246, dict(Addr=RAM + 64, NumBytes=2, AccessWidth=1, Data=b"\x41\x42"), RAM + 64, b"\x41\x42"),
            (1247, dict(Addr=RAM + 66, NumBytes=2, Data=b"\x43\x44"), RAM + 66, b"\x43\x44"),
            (1348, dict(Addr=RAM + 68, NumBytes=2, Data=b"\x45\x46"), RAM + 68, b"\x45\x46"),
        ]
        for cmd, fields, addr, want in writes:
            r = k.c.call(cmd, **fields)
            check(r["result"] >= 0, "row %d: %r" % (cmd, r))
            check(_read(k, addr, len(want)) == want, "row %d changed the RAM" % cmd)
        line = [x for x in k.calls() if x["fn"] == "ZELVO_WriteZonedU64_64"][-1]
        check(line["args"] == [RAM + 56, 0x3C3B3A3938373635, "ram"], "8-byte address and value: %r" % line)
        check(k.c.call(1268, Addr=RAM + 0x100, Size=16) == {"result": -1}, "0xFF goes out as 0xFFFFFFFF")
        check(k.c.call(1268, Addr=RAM + 0x100, Size=16) == {"result": 0}, "a range")
        r = k.c.call(1062, MaxZones=2)
        check(r["result"] == 3 and r["Zones"] == [("ram", "System RAM", 0x20000000, bytes(16)),
                                                  ("ahb-ap", "Bus access port", 7, bytes(16))], repr(r))
        _, line = k.call(1062, "ZELVO_GetMemZones", MaxZones=0)
        check(line["args"] == [None, 0] and line["result"] == 3, "only the count: %r" % line)
        check(k.c.call(1045)["result"] > 0, "in step")


def _hex_record(addr, data):
    rec = bytes([len(data), addr >> 8, addr & 0xFF, 0]) + data
    return ":" + (rec + bytes([(-sum(rec)) & 0xFF])).hex().upper() + "\n"


def case_download_and_erase():
    folder = tempfile.mkdtemp(prefix="connsrv-dl-")
    try:
        data = bytes(range(0x30, 0x50))
        path = os.path.join(folder, "app.hex")
        with open(path, "w") as f:
            f.write(":020000040000FA\n" + _hex_record(0x8000, data[:16]) + _hex_record(0x8010, data[16:]) +
                    ":00000001FF\n")
        with Child() as k:
            k.c.call(1209, On=1)
            name = path.encode() + b"\0"
            check(k.c.call(1141, Addr=0, NameSize=len(name), Name=name) == {"result": 0}, "downloaded")
            check(_read(k, 0x8000, len(data)) == data, "the file is in flash")
            progress = [p for code, p in k.c.callbacks if code == 5]
            check(progress, "progress messages with callback code 5")
            check(k.c.call(1140) == {"result": 0}, "erased")
            check(_read(k, 0x8000, len(data)) == b"\xff" * len(data), "the flash is erased")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def case_cpu_table():
    cfg = _cfg(faults=[{"call": "SetDataEvent", "result": -1, "once": True, "after": 2}])
    with Child(cfg) as k:
        for value, args in ((0, [None, 0]), (0x80000000, [None, 0x80000000])):
            reply, line = k.call(1082, "ZELVO_GetMOEs", MaxNumMOEs=value)
            check(set(reply) == {"result"} and line["args"] == args, "MaxNumMOEs %#x: %r %r" % (value, reply, line))
        check(k.c.call(1068) == {"result": 0}, "halted, one byte")
        check(k.c.call(1069) == {"result": 1}, "is halted, one byte")
        r = k.c.call(1082, MaxNumMOEs=4)
        check(r["result"] >= 1 and len(r["Entries"]) == 32, "all 4 entries: %r" % r)
        check(r["Entries"][8 * r["result"]:] == bytes(32 - 8 * r["result"]), "the unfilled ones are zero")
        check(k.c.call(1073) == {"result": 0}, "a step, one byte")
        event = struct.pack("<IIIIIIBBHII", 36, 1, RAM, 0, 0, 0xFFFFFFFF, 1, 0, 0, 0, 0)
        longer = struct.pack("<I", 40) + event[4:] + b"\x77\x77\x77\x77"
        for sent in (event, longer):
            reply, line = k.call(1106, "ZELVO_SetDataEvent", Event=sent)
            check(line["args"][0] == event.hex(), "36 bytes reach the library: %r" % line["args"])
            check(reply["result"] >= 0 and "Handle" in reply, repr(reply))
            k.c.call(1107, Handle=reply["Handle"])
        reply, _ = k.call(1106, "ZELVO_SetDataEvent", Event=event)
        check(reply == {"result": -1}, "no handle after a negative result: %r" % reply)
        check(k.c.call(1100, Addr=RAM + 0x40, Type=0xFFFFFFF2)["result"] > 0, "a breakpoint")
        info = struct.pack("<I", 40) + bytes(36)
        reply, line = k.call(1172, "ZELVO_GetBPInfoEx", Index=0, Info=info)
        check(len(reply["Info"]) == 40 and line.get("size") == 40, "40 bytes: %r %r" % (reply, line))
        check(struct.unpack("<I", reply["Info"][8:12])[0] == RAM + 0x40, "the breakpoint's address")
        reply = k.c.call(1173, Index=0xFFFFFFFF)
        check(len(reply["Info"]) == 48 and reply["Info"][:4] == struct.pack("<I", 48), "48 bytes: %r" % reply)
        k.c.call(1102, Handle=0xFFFFFFFF)
        k.c.call(1025, Addr=RAM + 0x200, NumBytes=2, Data=b"\xfe\xe7")  # b .
        k.c.call(1078, RegIndex=15, Value=RAM + 0x200)
        k.c.call(1251)
        check(k.c.call(1070) == {}, "Go answers only the leading 0")
        check(k.c.call(1069) == {"result": 0}, "the core runs after Go")
        check(k.c.call(1068) == {"result": 0}, "halted again")
        check(k.c.call(1075, RegIndex=15)["result"] == RAM + 0x200, "in its loop")
        r = k.c.call(1250)
        check(r["Out2"] == 0 and r["Out1"] > 0, "the second output (the high word) first: %r" % r)
        r = k.c.call(1085, ResetType=0)
        check(r["result"] == 0 and r["Name"] == b"Normal\0" and r["NameSize"] == 7 and
              r["DescSize"] == len(r["Desc"]) and r["Desc"].endswith(b"\0") and len(r["Desc"]) > 1, repr(r))
        r = k.c.call(1085, ResetType=999)
        check(r["result"] < 0 and r["NameSize"] >= 1 and r["DescSize"] >= 1, "an unknown type: %r" % r)


def case_register_table():
    with Child() as k:
        check(k.c.call(1068) == {"result": 0}, "halted")
        for i, v in ((0, 0x11111111), (1, 0x22222222), (2, 0x33333333)):
            check(k.c.call(1078, RegIndex=i, Value=v) == {"result": 0}, "write R%d" % i)
        r = k.c.call(1076, NumRegs=3, Indices=struct.pack("<III", 0, 1, 2))
        values = [k.c.call(1075, RegIndex=i)["result"] for i in range(3)]
        check(r["result"] == 0 and r["Values"] == struct.pack("<III", *values) and r["Status"] == bytes(3),
              "the core's registers: %r %r" % (r, values))
        check(values == [0x11111111, 0x22222222, 0x33333333], "the value is the result: %r" % values)
        r = k.c.call(1080, NumRegs=2, Indices=struct.pack("<II", 4, 5), Values=struct.pack("<QQ", 0x44, 0x55))
        check(r == {"result": 0, "Status": bytes(2)}, repr(r))
        check([k.c.call(1075, RegIndex=i)["result"] for i in (4, 5)] == [0x44, 0x55], "the registers change")
        check(k.c.call(1093, BufSize=0, Addr=0) == {"result": 2}, "no buffer: only the result")
        r = k.c.call(1093, BufSize=64, Addr=0)
        check(r["result"] == 2 and r["Text"].startswith("DCW 0x"), repr(r))
        para = struct.pack("<II", 8, 1)
        reply, line = k.call(1094, "VEZOREVI_DisassembleInstEx", BufSize=64, Addr=0, Para=para)
        check(reply["Text"] == r["Text"] and line.get("size") == 8, "%r %r" % (reply, line))
        r = k.c.call(1178, RegIndex=5)
        check(r["result"] < 0 and r["Out"] == 0, "8 bytes whatever the result: %r" % r)
        line = [x for x in k.calls() if x["fn"] == "ZELVO_CP15_ReadEx"]
        k.c.call(1328, P1=1, P2=2, P3=3, P4=4)
        line = [x for x in k.calls() if x["fn"] == "ZELVO_CP15_ReadEx"][-1]
        check(line["args"][:4] == [1, 2, 3, 4], "the selector bytes in order: %r" % line)


def case_four_clients_own_regions():
    """Four clients of one child, each writing and reading back its own RAM
    region for 2 s with the library's serialisation check on: no overlap,
    and every read returns that client's last write."""
    with Child(config(library={"assert_serialised": True})) as k:
        stop = time.monotonic() + 2.0

        def work(n):
            c = k.new_client(proc="worker%d" % n)
            base = RAM + 0x1000 * (n + 1)
            rnd = random.Random(n)
            rounds = 0
            while time.monotonic() < stop or rounds == 0:
                data = bytes(rnd.randrange(256) for _ in range(64))
                if rnd.randrange(2):
                    check(c.call(1026, Addr=base, NumBytes=64, AccessWidth=0, Data=data)["result"] == 64, "write")
                else:
                    r = c.call(1245, NumOps=1, DataSpace=128, Ops=[(base, 0, 0, data)])
                    check(r == {"result": 0, "Results": [(0, data)]}, "multiple write %r" % r)
                check(c.call(1009, Addr=base, NumBytes=64, AccessWidth=0)["Buf"] == data, "its own last write")
                rounds += 1

        run_workers(work, 4)
        check(not [r for r in k.m.trace() if "violation" in r], "no overlapping library calls")


if __name__ == "__main__":
    run(globals())
