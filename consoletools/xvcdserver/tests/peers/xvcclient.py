"""A client of the Xilinx Virtual Cable protocol 1.0, written from its
command table (standard library only):

    getinfo:                      -> "xvcServer_v1.0:<max vector bytes>\\n"
    settck:<u32 period ns>        -> <u32 period ns that was set>
    shift:<u32 bits><TMS><TDI>    -> <TDO>, each vector ceil(bits / 8) bytes

Integers are little endian; in a vector bit 0 of byte 0 is the first bit on
the wire. Tap builds TMS and TDI bit lists for a TAP reset, an IR scan and a
DR scan (IEEE 1149.1 state moves, starting and ending in Run-Test/Idle) and
reads the scanned bits back out of the TDO.

    c = XvcClient(port); c.getinfo()
    t = Tap(); t.reset(); t.dr_scan(0, 32); tdo = c.shift_bits(t.tms, t.tdi)
    t.scans[0].value(tdo)            # the IDCODE
"""
import socket
import struct
import time

TIMEOUT = 10.0


def pack_bits(bits):
    out = bytearray((len(bits) + 7) // 8)
    for i, b in enumerate(bits):
        if b:
            out[i // 8] |= 1 << (i % 8)
    return bytes(out)


def unpack_bits(data, n):
    return [(data[i // 8] >> (i % 8)) & 1 for i in range(n)]


def shift_request(nbits, tms, tdi):
    return b"shift:" + struct.pack("<I", nbits) + tms + tdi


class XvcClient:
    def __init__(self, port, host="127.0.0.1", timeout=TIMEOUT, rcvbuf=None):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if rcvbuf:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sock.settimeout(timeout)
        self.sock.connect((host, port))
        self.local_port = self.sock.getsockname()[1]

    def close(self):
        self.sock.close()

    def send(self, data):
        self.sock.sendall(data)

    def recv_exact(self, n):
        """n bytes, or fewer when the server closed the connection."""
        out = bytearray()
        while len(out) < n:
            b = self.sock.recv(n - len(out))
            if not b:
                break
            out.extend(b)
        return bytes(out)

    def nothing_within(self, seconds):
        """True when no byte arrives within seconds (the connection still open)."""
        self.sock.settimeout(seconds)
        try:
            b = self.sock.recv(1)
        except socket.timeout:
            return True
        finally:
            self.sock.settimeout(TIMEOUT)
        return False if b else None

    def closed_within(self, seconds):
        """True when the server ends the connection within seconds (bytes still arriving are dropped)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.sock.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                if not self.sock.recv(65536):
                    return True
            except socket.timeout:
                return False
            except (ConnectionResetError, BrokenPipeError):
                return True
        return False

    def getinfo(self, name=b"getinfo"):
        self.send(name + b":")
        return self.recv_exact(20)

    def settck(self, period_ns):
        self.send(b"settck:" + struct.pack("<I", period_ns))
        r = self.recv_exact(4)
        return struct.unpack("<I", r)[0] if len(r) == 4 else None

    def shift(self, nbits, tms, tdi):
        self.send(shift_request(nbits, tms, tdi))
        return self.recv_exact((nbits + 7) // 8)

    def shift_bits(self, tms_bits, tdi_bits):
        """One shift of the two bit lists; the TDO bits."""
        n = len(tms_bits)
        tdo = self.shift(n, pack_bits(tms_bits), pack_bits(tdi_bits))
        return unpack_bits(tdo, n) if len(tdo) == (n + 7) // 8 else None


class Scan:
    def __init__(self, start, nbits):
        self.start, self.nbits = start, nbits

    def value(self, tdo_bits):
        """The scanned register's bits out of a shift's TDO, bit 0 first on the wire."""
        v = 0
        for i in range(self.nbits):
            v |= tdo_bits[self.start + i] << i
        return v


class Tap:
    """TMS and TDI bits for one chain, from and back to Run-Test/Idle."""

    def __init__(self):
        self.tms, self.tdi, self.scans = [], [], []

    def _clock(self, tms, tdi=0):
        self.tms.append(tms)
        self.tdi.append(tdi)

    def reset(self):
        for _ in range(5):
            self._clock(1)  # Test-Logic-Reset from anywhere
        self._clock(0)      # Run-Test/Idle
        return self

    def _scan(self, head, value, nbits):
        for t in head:
            self._clock(t)
        self.scans.append(Scan(len(self.tms), nbits))
        for i in range(nbits):
            self._clock(1 if i == nbits - 1 else 0, (value >> i) & 1)  # the last bit leaves to Exit1
        self._clock(1)  # Update
        self._clock(0)  # Run-Test/Idle
        return self.scans[-1]

    def ir_scan(self, value, nbits):
        return self._scan((1, 1, 0, 0), value, nbits)  # Select-DR, Select-IR, Capture-IR, Shift-IR

    def dr_scan(self, value, nbits):
        return self._scan((1, 0, 0), value, nbits)  # Select-DR, Capture-DR, Shift-DR
