"""The simulated probe library seen from a host program, for the SPI peer
tests: ctypes on build/bin/libZelvo_x64.so, written from the library's
documented interface (no suite code). One library per process: the
configuration is read when the library is loaded.

    sim = SimSpi({"probes": [...], "targets": {...}}, workdir)
    sim.open(5)
    ident = sim.frame(b"\\x9f", 3)
"""
import ctypes
import json
import os
import shutil

FLAG_CS_BEGIN = 0x002
FLAG_CS_END = 0x00C
FLAG_ONE_LANE = 0x100
FLAG_FOUR_LANES = 0x200


class CmdDesc(ctypes.Structure):
    """One descriptor of entry 1 (48 bytes)."""
    _fields_ = [("Type", ctypes.c_int32), ("Reserved", ctypes.c_uint32),
                ("pOut", ctypes.c_void_p), ("pIn", ctypes.c_void_p),
                ("NumBits", ctypes.c_uint32), ("Flags", ctypes.c_uint32),
                ("pParams", ctypes.c_void_p), ("ParamsSize", ctypes.c_uint32),
                ("Result", ctypes.c_int32)]


class PollParams(ctypes.Structure):
    _fields_ = [("Reserved", ctypes.c_uint32), ("Mask", ctypes.c_uint32),
                ("ReadyValue", ctypes.c_uint32), ("TimeOut", ctypes.c_uint32)]


assert ctypes.sizeof(CmdDesc) == 48 and ctypes.sizeof(PollParams) == 16

LIST_FUNC = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(CmdDesc), ctypes.c_uint32)


def library_path():
    return os.path.join(os.environ.get("ZELVO_BIN_DIR", "build/bin"), "libZelvo_x64.so")


class SimSpi:
    def __init__(self, config, workdir, trace=False):
        self.workdir = workdir
        path = os.path.join(workdir, "config.json")
        with open(path, "w") as f:
            json.dump(config, f)
        os.environ["SIMPROBE_CONFIG"] = path
        if trace:
            os.environ["SIMPROBE_TRACE"] = os.path.join(workdir, "trace.jsonl")
        else:
            os.environ.pop("SIMPROBE_TRACE", None)
        copy = os.path.join(workdir, "libZelvo_x64.so")
        shutil.copyfile(library_path(), copy)
        self.lib = ctypes.CDLL(copy)
        L = self.lib
        L.ZELVO_OpenEx.restype = ctypes.c_char_p
        L.ZELVO_OpenEx.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        L.ZELVO_TIF_Select.argtypes = [ctypes.c_uint32]
        L.ZELVO_SetSpeed.argtypes = [ctypes.c_uint32]
        L.ZELVO_SPI_Transfer.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32]
        L.ZELVO_GetpFunc.restype = ctypes.c_void_p
        L.ZELVO_GetpFunc.argtypes = [ctypes.c_uint32]
        L.SIMPROBE_ReadSpi.argtypes = [ctypes.c_uint32, ctypes.c_uint32, ctypes.c_void_p]
        L.SIMPROBE_WriteSpi.argtypes = [ctypes.c_uint32, ctypes.c_uint32, ctypes.c_char_p]
        L.SIMPROBE_GetSpiTimeNs.restype = ctypes.c_uint64
        pf = L.ZELVO_GetpFunc(1)
        self._list = LIST_FUNC(pf) if pf else None

    def open(self, interface=5, khz=50000):
        err = self.lib.ZELVO_OpenEx(None, None)
        if err is not None:
            raise RuntimeError(err.decode())
        if self.lib.ZELVO_TIF_Select(interface) != 0:
            raise RuntimeError("interface %d refused" % interface)
        self.lib.ZELVO_SetSpeed(khz)

    def close(self):
        self.lib.ZELVO_Close()

    def transfer(self, out, nin, bits, flags):
        buf = ctypes.create_string_buffer(nin) if nin else None
        r = self.lib.ZELVO_SPI_Transfer(out, buf, bits, flags)
        return r, (buf.raw if buf is not None else b"")

    def frame(self, out, nin=0):
        """One command: the bytes out, then nin bytes read, chip select around both."""
        if nin == 0:
            r, _ = self.transfer(out, 0, len(out) * 8, 14)
            assert r >= 0, r
            return b""
        r, _ = self.transfer(out, 0, len(out) * 8, 2)
        assert r >= 0, r
        r, data = self.transfer(None, nin, nin * 8, 12)
        assert r >= 0, r
        return data

    def run_list(self, items):
        """items: (type, out bytes or None, bytes to read, bits, flags, PollParams or None).
        Returns (whole result, [descriptor results], [bytes read])."""
        n = len(items)
        descs = (CmdDesc * n)()
        keep = []
        ins = []
        for i, (typ, out, nin, bits, flags, poll) in enumerate(items):
            d = descs[i]
            d.Type, d.NumBits, d.Flags, d.Result = typ, bits, flags, -1
            if out is not None:
                ob = ctypes.create_string_buffer(bytes(out), len(out))
                keep.append(ob)
                d.pOut = ctypes.cast(ob, ctypes.c_void_p)
            ib = ctypes.create_string_buffer(nin) if nin else None
            ins.append(ib)
            if ib is not None:
                d.pIn = ctypes.cast(ib, ctypes.c_void_p)
            if poll is not None:
                keep.append(poll)
                d.pParams = ctypes.cast(ctypes.pointer(poll), ctypes.c_void_p)
                d.ParamsSize = 16
        whole = self._list(descs, n)
        return whole, [descs[i].Result for i in range(n)], [b.raw if b is not None else b"" for b in ins]

    def read_array(self, off, n):
        buf = ctypes.create_string_buffer(n)
        assert self.lib.SIMPROBE_ReadSpi(off, n, buf) == n
        return buf.raw

    def time_ns(self):
        return self.lib.SIMPROBE_GetSpiTimeNs()


def program_list(sim, addr, pages, page_size=256):
    """Programs the pages (bytes, each page_size long) from addr in one list:
    write enable, program, status command, poll; the results checked."""
    poll = PollParams(0, 1, 0, 100000)
    items = []
    for i, page in enumerate(pages):
        a = addr + i * page_size
        items += [(1, b"\x06", 0, 8, 0x10E, None),
                  (1, bytes([0x02, a >> 16 & 0xFF, a >> 8 & 0xFF, a & 0xFF]) + page, 0, 8 * (4 + len(page)), 0x10E, None),
                  (1, b"\x05", 0, 8, 0x102, None),
                  (2, None, 1, 8, 0x0C, poll)]
    whole, results, _ = sim.run_list(items)
    assert whole == 0, whole
    for i, r in enumerate(results):
        kind = i % 4
        if kind == 1:
            assert r == 4 + page_size, (i, r)
        elif kind == 3:
            assert r >= 1, (i, r)
        else:
            assert r == 1, (i, r)


def read_list(sim, addr, n):
    """n bytes from addr through one 03 list."""
    whole, results, ins = sim.run_list([(1, b"\x03", 0, 8, 0x102, None),
                                        (1, bytes([addr >> 16 & 0xFF, addr >> 8 & 0xFF, addr & 0xFF]), 0, 24, 0, None),
                                        (1, None, n, 8 * n, 0x0C, None)])
    assert whole == 0 and results[0] == 1 and results[2] == 0, (whole, results)
    return ins[2]
