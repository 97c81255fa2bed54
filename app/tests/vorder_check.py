#!/usr/bin/env python3
"""Reads a stand-alone programmer's configuration or data file by its own
reading of the layout and prints what it found as JSON; exits 1 with the
reason on stderr when the layout does not hold.

  vorder_check.py cfg Vorder.cfg   -> {"header", "L", "crc", "blocks": [[id, size, hex], ...]}
  vorder_check.py dat Vorder.dat   -> {"header", "L", "crc", "records": [[addr, len, off, crc], ...]}
  vorder_check.py spicfg Vorder.cfg -> as cfg, for the SPI programmer's layout

Configuration: 256-byte header, u32 L at 248 and the CRC-32 at 252 over
bytes 0..247 and 256..L-1; blocks {u32 size, u32 id, data} from 256 up to
the end block {4, 0, u32 0}; zero padding up to L; the file is L + 1 bytes.
The SPI programmer's configuration is the same but exactly L bytes long: L
is the content's length rounded up to a multiple of 2048 (the content as it
is when it already ends on one).
Data: L is the smallest multiple of 2048 holding the header and the table
with its zero record; records {addr, len, file offset, running CRC-32}; the
data back to back from L; the file is L + the data's length.
"""
import json
import struct
import sys
import zlib


def crc32(data, seed=0):
    """The suite's CRC-32: the reflected register without initial and final
    inversion, chained through the seed; zlib's runs with both."""
    return zlib.crc32(data, seed ^ 0xFFFFFFFF) ^ 0xFFFFFFFF


def fail(why):
    sys.stderr.write(why + "\n")
    sys.exit(1)


def header_text(b):
    t = b[:248].split(b"\0", 1)[0]
    if any(c != 0 for c in b[len(t):248]):
        fail("header text is not followed by zeros")
    return t.decode("latin-1")


def check_cfg(b, exact=False):
    extra = 0 if exact else 1
    if len(b) < 2048 + extra:
        fail("file shorter than %d bytes: %d" % (2048 + extra, len(b)))
    L, crc = struct.unpack_from("<II", b, 248)
    if L % 2048 != 0 or len(b) != L + extra or (extra and b[L] != 0):
        fail("L = %d does not fit a file of %d bytes" % (L, len(b)))
    want = crc32(b[256:L], crc32(b[:248]))
    if want != crc:
        fail("CRC 0x%08X stored, 0x%08X computed" % (crc, want))
    blocks = []
    off = 256
    while True:
        if off + 8 > L:
            fail("no end block before L")
        size, bid = struct.unpack_from("<II", b, off)
        data = b[off + 8:off + 8 + size]
        if len(data) != size or off + 8 + size > L + extra:
            fail("block %d at %d runs past the end" % (bid, off))
        blocks.append([bid, size, data.hex()])
        off += 8 + size
        if bid == 0:
            if size != 4 or data != b"\0\0\0\0":
                fail("end block is not {4, 0, 0}")
            break
    if any(c != 0 for c in b[off:]):
        fail("padding after the end block is not zero")
    if exact:
        if L != (off + 2047) // 2048 * 2048:
            fail("L = %d is not the content's length %d rounded up to a multiple of 2048" % (L, off))
    else:
        high = off - 1
        if L != (high if high % 2048 == 0 else (high // 2048 + 1) * 2048):
            fail("L = %d is not the next multiple of 2048 above the highest offset %d" % (L, high))
    return {"header": header_text(b), "L": L, "crc": crc, "blocks": blocks}


def check_dat(b):
    if len(b) < 2048:
        fail("file shorter than 2048 bytes")
    L, crc = struct.unpack_from("<II", b, 248)
    records = []
    off = 256
    while True:
        if off + 16 > L:
            fail("no zero record inside L")
        rec = struct.unpack_from("<IIII", b, off)
        off += 16
        if rec == (0, 0, 0, 0):
            break
        records.append(list(rec))
    n = len(records)
    if L != ((16 * n + 2319) // 2048) * 2048:
        fail("L = %d is not the smallest multiple of 2048 for %d records" % (L, n))
    if any(c != 0 for c in b[off:L]):
        fail("table padding is not zero")
    want = crc32(b[256:L], crc32(b[:248]))
    if want != crc:
        fail("header CRC 0x%08X stored, 0x%08X computed" % (crc, want))
    pos = L
    running = 0
    for addr, length, foff, rcrc in records:
        if foff != pos:
            fail("block at 0x%08X starts at %d, expected %d" % (addr, foff, pos))
        running = crc32(b[foff:foff + length], running)
        if running != rcrc:
            fail("running CRC of block at 0x%08X: 0x%08X stored, 0x%08X computed" % (addr, rcrc, running))
        pos += length
    if pos != len(b):
        fail("file is %d bytes, the blocks end at %d" % (len(b), pos))
    return {"header": header_text(b), "L": L, "crc": crc, "records": records}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("cfg", "spicfg", "dat"):
        fail("usage: vorder_check.py cfg|spicfg|dat <file>")
    with open(sys.argv[2], "rb") as f:
        b = f.read()
    if sys.argv[1] == "dat":
        out = check_dat(b)
    else:
        out = check_cfg(b, exact=sys.argv[1] == "spicfg")
    print(json.dumps(out))


main()
