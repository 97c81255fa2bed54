"""The JTAG, SWD, CoreSight, SPI and pin rows through a child server, with
the simulated TAP chain and SPI chip as witnesses: a bit stream the client
sends really shifts through the chain, a read-ID really reaches the chip,
and what a row answers is exactly what its layout says (the stream stays
in step)."""
import struct

from apirows import Child, matches
from harness import check, config, run

IDCODE = 0x4BA00477
SPI_ID = b"\xEF\x40\x19"


def _chain_cfg(faults=()):
    cfg = config(library={"faults": [dict(f, conn_server_mode=2) for f in faults]}, target="chain")
    cfg["targets"] = {"chain": {"core": "virtual",
                                "jtag_chain": [{"name": "cpu", "irlen": 4, "idcode": "0x%08X" % IDCODE}]}}
    return cfg


def _spi_cfg():
    cfg = config(target="spi", interfaces=[0, 1, 5])
    cfg["targets"] = {"spi": {"core": "virtual", "spi_flash": {"id": "EF 40 19", "size": 1048576}}}
    return cfg


def _pack(bits):
    out = bytearray((len(bits) + 7) // 8)
    for i, b in enumerate(bits):
        out[i // 8] |= b << (i % 8)
    return bytes(out)


def _value(data, start, n):
    return sum(((data[(start + i) // 8] >> ((start + i) % 8)) & 1) << i for i in range(n))


def case_bit_streams_through_the_chain():
    with Child(_chain_cfg(faults=[{"call": "ClrTCK", "result": 0x1FF, "once": True}])) as k:
        check(k.c.call(1004, Interface=0)["result"] == 0, "JTAG selected")
        # Test-Logic-Reset, then to Shift-DR, then the 32 bits of the IDCODE register
        tms = [int(c) for c in "111110100"] + [0] * 31 + [1]
        n = len(tms)
        r, _ = k.call(1196, NumBits=n, TDI=bytes(len(_pack(tms))), TMS=_pack(tms))
        check(_value(r["TDO"], 9, 32) == IDCODE, "the chain's IDCODE in the TDO bytes: %r" % r["TDO"].hex())
        jtag = [x["jtag"] for x in k.m.trace() if "jtag" in x]
        check(jtag and jtag[-1]["bits"] == n and jtag[-1]["tms"] == _pack(tms).hex(), "the client's TMS: %r" % jtag)

        # NumBits 9: two TDI bytes in, two TDO bytes out; NumBits 0: nothing after the leading 0
        r, line = k.call(1189, "ZELVO_JTAG_StoreGetData", NumBits=9, TDI=b"\x55\x01")
        check(len(r["TDO"]) == 2 and matches(line["args"], ["p", "p", 9]), "%r %r" % (r, line))
        r, line = k.call(1189, "ZELVO_JTAG_StoreGetData", NumBits=0, TDI=b"")
        check(r["TDO"] == b"" and line["args"] == [None, None, 0], "NumBits 0: null areas, no bytes: %r" % line)

        r, line = k.call(1202, "ZELVO_JTAG_GetU8", BitPos=3)
        check(0 <= r["Value"] <= 0xFF and line["args"] == [3], "a u8 widened to four bytes: %r" % r)
        check(k.c.call(1045)["result"] > 0, "the stream is in step after the widened value")

        devices = [(4, 0, IDCODE, b"cpu\0"), (5, 1, 0x06413041, b"fpga\0"), (8, 0, 0, b"")]
        r, line = k.call(1201, "ZELVO_JTAG_ConfigDevices", NumDevices=3, NameSpace=9, Devices=devices)
        check(r == {} and line["args"][0] == 3, repr(line))
        check(line["devices"] == [{"IRLen": 4, "IRPrint": 0, "Id": IDCODE, "name": "cpu"},
                                  {"IRLen": 5, "IRPrint": 1, "Id": 0x06413041, "name": "fpga"},
                                  {"IRLen": 8, "IRPrint": 0, "Id": 0, "name": None}],
              "three 24-byte records, the third without a name: %r" % line["devices"])

        r, _ = k.call(1148, "ZELVO_ClrTCK")
        check(r == {"State": 0xFF}, "the pin state as a u32 of the result's low byte: %r" % r)


def case_spi_and_raw_commands():
    faults = [{"call": "Communicate", "result": 2, "once": True, "conn_server_mode": 2}]
    cfg = _spi_cfg()
    cfg["library"] = {"faults": faults}
    with Child(cfg) as k:
        check(k.c.call(1004, Interface=5)["result"] == 0, "SPI selected")
        r, line = k.call(1165, "ZELVO_SPI_Transfer", Arg1=32, Arg2=14, OutSize=4, InSize=4, Out=b"\x9f\0\0\0")
        check(r["result"] >= 0 and r["In"][1:] == SPI_ID, "the chip's read-ID bytes: %r" % r)
        check(matches(line["args"], ["p", "p", 32, 14]), repr(line))
        r, line = k.call(1165, "ZELVO_SPI_Transfer", Arg1=8, Arg2=14, OutSize=1, InSize=0, Out=b"\x05")
        check(r["In"] == b"" and line["args"][1] is None, "InSize 0: only the result, null in: %r" % r)
        check(k.c.call(1045)["result"] > 0, "in step after a reply of only the result")

        # the multiple transfer: one read-ID operation, its status and its in bytes
        ops = [(1, 32, 14, b"\x9f\0\0\0", 4, b"")]
        r = k.c.call(1215, NumOps=1, OutSpace=4, InSpace=4, Space3=0, Ops=ops)
        check(r["result"] == 0 and r["Results"][0][1][1:] == SPI_ID, "entry 1 read the ID: %r" % r)
        line = [x for x in k.m.trace() if x.get("entry") == 1][-1]
        check(line["descs"][0]["type"] == 1 and line["descs"][0]["bits"] == 32 and
              line["descs"][0]["out"] == "9f000000", "the operation as the client sent it: %r" % line)

        # a raw command: only the result's number of bytes of the in area
        r, line = k.call(1176, "ZELVO_Communicate", OutSize=2, InSize=8, Out=b"\x01\x02")
        check(r == {"result": 2, "In": bytes(2)}, repr(r))
        check(k.c.call(1045)["result"] > 0, "two bytes, not eight")


if __name__ == "__main__":
    run(globals())
