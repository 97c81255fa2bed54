"""The device-information rows through a child server: the three records
the library fills are flattened with all sizes before all data, and a
reader of those bytes (client.read_device, read_loader, read_bank) gets
back what the child's library holds: the device of the configuration
below, its bank, its loader's image (the file it names) and its script
block, the same through the device record and through the loader and
bank entries."""
import os
import shutil
import struct
import tempfile

from apirows import Child
from harness import BIN_DIR, check, config, run

SCRIPT = "int Reset() { return 0; }\n"


def _device_cfg(folder):
    algo = os.path.join(BIN_DIR, "simprobe-target", "flash_algo.elf")
    reset = os.path.join(folder, "reset.scr")
    with open(reset, "w") as f:
        f.write(SCRIPT)
    cfg = config()
    cfg["devices"] = [{"name": "TESTDEV", "manufacturer": "Kovren", "core_id": "0x0E0000FF",
                       "ram": ["0x20000000", 65536], "guide_text": "Check the cable.",
                       "script_file": reset, "scripts": {"Reset": reset},
                       "banks": [{"name": "Main", "base": "0x08000000", "regions": [[4, 4096, 0], [2, 8192, 16384]],
                                  "loaders": [{"name": "Default", "type": 12, "elf": algo}]}]}]
    with open(algo, "rb") as f:
        image = f.read()
    return cfg, image, reset


def case_records_flattened():
    folder = tempfile.mkdtemp(prefix="connsrv-dev-")
    try:
        cfg, image, reset = _device_cfg(folder)
        with Child(cfg) as k:
            index = k.c.call(1345, Size=8, Name=b"TESTDEV\0")["result"]
            check(index >= 0, "the device is known: %d" % index)
            r, line = k.call(1362, "ZELVO_DEVICE_GetInfo", DeviceIndex=index)
            check(r["result"] == 0, repr(r["result"]))
            d = r["Info"]
            check(d["T1"] == "TESTDEV" and d["T2"] == "Kovren", "the names: %r %r" % (d["T1"], d["T2"]))
            check(d["T3"] == reset and d["T4"] == "Check the cable.", "script file and guide: %r" % [d["T3"], d["T4"]])
            g = d["groups"][0]
            check(g["TA"] == "Main" and g["V20"] == 0x08000000, "the bank's name and base: %r" % g)
            check(g["L"][:2] == [(4, 4096, 0), (2, 8192, 4 * 4096)] and g["L"][-1][1] == 0,
                  "the sector list up to its closing entry: %r" % g["L"])
            check(all(x["TA"] is None and x["L"] == [] for x in d["groups"][1:]),
                  "a group without a list announces 0 entries")
            check(d["parts"][0][2] == image, "the loader image, byte for byte (%d bytes)" % len(image))
            check(d["blocks"][0][:4] == b"SPC1" and SCRIPT.encode() in d["blocks"][0], "the Reset script block")
            check(k.c.call(1045)["result"] > 0, "the record read exactly")

            # the bank and the loader through their entries: the same as in the device record
            b = k.c.call(1360, Arg1=index, Addr=0x08000000)
            check(b["result"] >= 0 and b["Info"]["T1"] == "Main" and b["Info"]["V24"] == 0x08000000 and
                  b["Info"]["L"] == g["L"], "the bank record: %r" % b)
            lo = k.c.call(1359, Arg1=index, Addr=0x08000000, NameSize=8, Name=b"Default\0")
            check(lo["result"] >= 0 and lo["Info"]["T1"] == "Default" and lo["Info"]["blocks"][2] == image and
                  lo["Info"]["L"] == g["L"], "the loader record: %r" % {k2: v for k2, v in lo["Info"].items()
                                                                        if k2 != "blocks"})
            check(k.c.call(1361, Arg1=index, Addr=0x08000000, Arg3=0) == {"Name": "Default"}, "the loader's name")

            r = k.c.call(1362, DeviceIndex=999)
            check(r == {"result": -1}, "a failed lookup: only the result: %r" % r)
            check(k.c.call(1360, Arg1=index, Addr=0x30000000) == {"result": -1}, "no such bank: only the result")

            r, line = k.call(1344, "ZELVO_DEVICE_SelectDialog", Arg1=3, HasPara=1, Para=struct.pack("<II", 8, 5))
            check(line["args"][:2] == [None, 3] and line["args"][2] is not None, "a null parent: %r" % line)
            check(r["Para"] == struct.pack("<II", 8, 5), "the structure back: %r" % r)
            r, line = k.call(1344, "ZELVO_DEVICE_SelectDialog", Arg1=0, HasPara=0, Para=b"")
            check(set(r) == {"result"} and line["args"] == [None, 0, None], "no structure sent, none back: %r" % r)
            check(k.c.call(1045)["result"] > 0, "in step")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    run(globals())
