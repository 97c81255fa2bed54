#!/usr/bin/env python3
"""flashrom as the oracle of the SPI chip model. flashrom's dummy programmer
emulates real chips and keeps their content in a raw image of the format of
the library's state file (<target>_spi.bin); -VVV logs every command it
sends and the bytes the emulated chip answers.

    python3 test_flashrom.py <case>      (ZELVO_BIN_DIR names the library's folder)

Cases: o1_verify, o1_write_read, o3_replay, o5_sfdp, o6_no_id.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

from spilib import SimSpi, program_list, read_list

MIB16 = 16 * 1024 * 1024
COMMAND = re.compile(r"dummy_spi_send_command: writing (\d+) bytes:((?: 0x[0-9a-f]{2})*)"
                     r"(?: reading (\d+) bytes:((?: 0x[0-9a-f]{2})*))?")


def flashrom(args, timeout=120):
    r = subprocess.run(["flashrom"] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    return r.returncode, r.stdout.decode(errors="replace")


def commands(log):
    """(bytes written, bytes read) of each command in a -VVV log."""
    out = []
    for m in COMMAND.finditer(log):
        w = bytes(int(h, 16) for h in m.group(2).split())
        rd = bytes(int(h, 16) for h in (m.group(4) or "").split())
        assert len(w) == int(m.group(1)), m.group(0)[:80]
        out.append((w, rd))
    return out


def config(workdir, spi, state=True):
    c = {"probes": [{"serial": 700, "interfaces": [1, 5, 14], "max_speed_khz": 50000, "target": "spi"}],
         "targets": {"spi": {"core": "virtual", "spi_flash": spi}}}
    if state:
        c["library"] = {"state_dir": os.path.join(workdir, "state")}
    return c


W25Q128 = {"id": "EF 40 18", "size": MIB16, "qe": "sr2:1", "sr3": True,
           "busy_reads": {"page": 1, "sector": 2, "block": 2, "chip": 2, "status": 1}}


def o1_verify(work):
    """A random image programmed through lists; flashrom verifies the state file."""
    image = random.Random(1).randbytes(MIB16)
    with open(os.path.join(work, "image.bin"), "wb") as f:
        f.write(image)
    sim = SimSpi(config(work, dict(W25Q128, busy_reads={"page": 1})), work)
    sim.open(5)
    for addr in range(0, MIB16, 32 * 256):
        program_list(sim, addr, [image[a:a + 256] for a in range(addr, addr + 32 * 256, 256)])
    sim.close()
    state = os.path.join(work, "state", "spi_spi.bin")
    assert os.path.getsize(state) == MIB16
    shutil.copyfile(state, os.path.join(work, "copy.bin"))
    rc, log = flashrom(["-p", "dummy:emulate=W25Q128FV,image=" + os.path.join(work, "copy.bin"), "-c", "W25Q128.V",
                        "-v", os.path.join(work, "image.bin")])
    assert rc == 0 and "VERIFIED" in log, log[-2000:]


def o1_write_read(work):
    """flashrom writes a random image into an erased file; installed as the
    state file, it reads back byte for byte through 03 lists."""
    image = random.Random(2).randbytes(MIB16)
    with open(os.path.join(work, "image.bin"), "wb") as f:
        f.write(image)
    os.makedirs(os.path.join(work, "state"))
    erased = os.path.join(work, "state", "spi_spi.bin")
    with open(erased, "wb") as f:
        f.write(b"\xff" * MIB16)
    rc, log = flashrom(["-p", "dummy:emulate=W25Q128FV,image=" + erased, "-c", "W25Q128.V", "-w",
                        os.path.join(work, "image.bin")])
    assert rc == 0 and "VERIFIED" in log, log[-2000:]
    sim = SimSpi(config(work, W25Q128), work)
    sim.open(5)
    for addr in range(0, MIB16, 0x20000):
        got = read_list(sim, addr, 0x20000)
        assert got == image[addr:addr + 0x20000], "differs in the block at 0x%X" % addr


def _replay(sim, cmds):
    """Sends each command as one frame; returns the mismatches of the ID,
    status and read answers. A busy status is read again until ready, as the
    emulation has no busy time."""
    bad = []
    for w, expect in cmds:
        op = w[0]
        got = sim.frame(w, len(expect))
        if op in (0x05, 0x35, 0x15) and expect:
            for _ in range(100):
                if op != 0x05 or got[0] & 1 == 0:
                    break
                got = sim.frame(w, len(expect))
        if op in (0x9F, 0x05, 0x35, 0x15, 0x03) and got != expect:
            bad.append("%s: flashrom %s, simprobe %s" % (w[:4].hex(), expect[:16].hex(), got[:16].hex()))
    return bad


def o3_replay(work):
    """flashrom's commands of a status read, an unprotect, a 4 KiB erase and
    two pages programmed, replayed to the chip configured alike."""
    img = bytearray(b"\xff" * MIB16)
    img[0x50000:0x50100] = bytes(256)
    new = bytearray(b"\xff" * MIB16)
    new[0x50000:0x50200] = bytes((i * 7) & 0xFF for i in range(512))
    paths = {n: os.path.join(work, n) for n in ("img.bin", "new.bin", "layout.txt")}
    with open(paths["img.bin"], "wb") as f:
        f.write(img)
    with open(paths["new.bin"], "wb") as f:
        f.write(new)
    with open(paths["layout.txt"], "w") as f:
        f.write("00050000:00050fff blk\n")
    dummy = "dummy:emulate=W25Q128FV,image=%s,spi_status=0x021C" % paths["img.bin"]
    rc, log1 = flashrom(["-p", dummy, "-c", "W25Q128.V", "-VVV", "--wp-status"])
    assert rc == 0, log1[-2000:]
    rc, log2 = flashrom(["-p", dummy, "-c", "W25Q128.V", "-VVV", "-l", paths["layout.txt"], "-i", "blk", "-N",
                         "-w", paths["new.bin"]])
    assert rc == 0, log2[-2000:]
    assert "0x050000-0x050fff:E" in log2, "flashrom erased the block"
    cmds = commands(log1) + commands(log2)
    ops = [w[0] for w, _ in cmds]
    for op in (0x9F, 0x05, 0x35, 0x01, 0x20, 0x02, 0x03):
        assert op in ops, "flashrom sent no %02X" % op
    os.makedirs(os.path.join(work, "state"))
    with open(os.path.join(work, "state", "spi_spi.bin"), "wb") as f:
        f.write(img)
    sim = SimSpi(config(work, dict(W25Q128, sr1=0x1C, sr2=0x02)), work)
    sim.open(5)
    bad = _replay(sim, cmds)
    assert not bad, "\n".join(bad[:10])
    assert sim.read_array(0x50000, 0x1000) == bytes(new[0x50000:0x51000])
    with open(paths["img.bin"], "rb") as f:
        assert f.read() == bytes(new), "flashrom's image holds the same"


def o5_sfdp(work):
    """The SFDP frames of flashrom's MX25L6436 emulation make the golden blob;
    the chip configured with it answers the same bytes to the same frames."""
    image = os.path.join(work, "mx.bin")
    with open(image, "wb") as f:
        f.write(b"\xff" * (8 * 1024 * 1024))
    _, log = flashrom(["-p", "dummy:emulate=MX25L6436,image=" + image, "-VVV", "--flash-name"])
    frames = [(w, rd) for w, rd in commands(log) if w[0] == 0x5A and len(w) == 4]
    assert len(frames) > 8, "flashrom read SFDP"
    blob = bytearray()
    for w, rd in frames:
        a = int.from_bytes(w[1:4], "big")
        if len(blob) < a + len(rd) - 1:
            blob.extend(b"\xff" * (a + len(rd) - 1 - len(blob)))
        blob[a:a + len(rd) - 1] = rd[1:]  # the first byte answers flashrom's dummy byte
    assert blob[:4] == b"SFDP"
    sim = SimSpi(config(work, {"id": "C2 20 17", "size": 8 * 1024 * 1024, "sfdp": blob.hex()}, state=False), work)
    sim.open(5)
    assert sim.frame(b"\x9f", 3) == bytes([0xC2, 0x20, 0x17])
    for w, rd in frames:
        got = sim.frame(w, len(rd))
        assert got[1:] == rd[1:], "%s: flashrom %s, simprobe %s" % (w.hex(), rd.hex(), got.hex())
        assert got[0] == 0xFF, "nothing drives MISO during the dummy clocks"
    # what the table means, as flashrom's own parse of the emulation says
    _, log = flashrom(["-p", "dummy:emulate=MX25L6436,image=" + image, "-VV", "--flash-name"])
    assert "Block eraser 0: 2048 x 4096 B with opcode 0x20" in log, log[-3000:]


def o6_no_id(work):
    """A chip without a 9F answer (flashrom's M25P10.RES): all 0xFF, while it
    still reads and programs."""
    image = os.path.join(work, "m25.bin")
    with open(image, "wb") as f:
        f.write(b"\xff" * (128 * 1024))
    _, log = flashrom(["-p", "dummy:emulate=M25P10.RES,image=" + image, "-VVV", "--flash-name"])
    ids = [rd for w, rd in commands(log) if w == b"\x9f"]
    assert ids and all(rd == b"\xff" * len(rd) for rd in ids), ids[:3]
    sim = SimSpi(config(work, {"id": "", "size": 128 * 1024, "busy_reads": {"page": 1}}, state=False), work)
    sim.open(5)
    for rd in ids:
        assert sim.frame(b"\x9f", len(rd)) == rd
    program_list(sim, 0x100, [bytes(range(256))])
    assert read_list(sim, 0x100, 256) == bytes(range(256))


CASES = {f.__name__: f for f in (o1_verify, o1_write_read, o3_replay, o5_sfdp, o6_no_id)}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        sys.exit("usage: test_flashrom.py {%s}" % ",".join(CASES))
    if shutil.which("flashrom") is None:
        sys.exit("flashrom is not installed (scripts/setup installs it)")
    with tempfile.TemporaryDirectory(prefix="spi-flashrom-") as work:
        CASES[sys.argv[1]](work)
    print("ok", sys.argv[1])
