"""A LAN client of the remote server, written from its client protocol
(python 3, standard library only; it never calls the server's code).

The server sends a greeting first: code (0 session, 2 encrypted, 254
rejected), u16 protocol id 41001, a byte N and N text bytes with their zero;
a rejection adds u32 M and M message bytes with their zero. Then the client
sends commands, one command byte each, values little endian:

  1 read         u16 n                 -> u16 n, n scrambled bytes
  2 write        u16 n, n scrambled bytes
  3 write, read  u16 w, u16 r, w bytes -> u16 r, r scrambled bytes
  4 lock, 5 unlock
  7 one firmware command, whose size follows from its own bytes

The data bytes of commands 1 to 3 pass a one-byte chain: encoding
out[i] = in[i] ^ in[i-1], decoding out[i] = in[i] ^ out[i-1], with the
start value 0x5A before the first byte.

    c = LanClient(port)
    g = c.connect()            # {"code": 0, "id": 41001, "text": "...", "message": None}
    c.write(b"\\x05\\xe8\\x03")
    status = c.write_read(request, 1)
"""
import socket
import struct

SCRAMBLE_START = 0x5A
PROTOCOL_ID = 41001
CODE_SESSION = 0
CODE_REJECTED = 254


class Closed(Exception):
    """The server closed (or reset) the connection."""


def encode(data):
    out = bytearray(len(data))
    prev = SCRAMBLE_START
    for i, b in enumerate(data):
        out[i] = b ^ prev
        prev = b
    return bytes(out)


def decode(data):
    out = bytearray(len(data))
    prev = SCRAMBLE_START
    for i, b in enumerate(data):
        prev = b ^ prev
        out[i] = prev
    return bytes(out)


class LanClient:
    def __init__(self, port, host="127.0.0.1", timeout=10.0):
        self.port = port
        self.host = host
        self.timeout = timeout
        self.sock = None

    # -- connection -----------------------------------------------------
    def open(self):
        """The TCP connection alone (the greeting is then still to be read)."""
        self.sock = socket.create_connection((self.host, self.port), timeout=self.timeout)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return self

    def connect(self):
        """Connects and reads the greeting: {code, id, text, message}."""
        if self.sock is None:
            self.open()
        code, ident, n = struct.unpack("<BHB", self.recv_exact(4))
        raw = self.recv_exact(n)
        greeting = {"code": code, "id": ident, "text": raw.decode("latin-1"), "raw": raw, "message": None}
        if code != CODE_SESSION:
            m = struct.unpack("<I", self.recv_exact(4))[0]
            greeting["message"] = self.recv_exact(m).decode("latin-1")
        return greeting

    def close(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None

    def reset(self):
        """Ends the connection with a reset (SO_LINGER 0)."""
        if self.sock is not None:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.sock.close()
            self.sock = None

    def half_close(self):
        self.sock.shutdown(socket.SHUT_WR)

    # -- bytes ----------------------------------------------------------
    def raw(self, data):
        """Sends bytes as they stand (malformed input)."""
        self.sock.sendall(data)

    def recv_exact(self, n):
        chunks = []
        left = n
        while left > 0:
            try:
                b = self.sock.recv(min(left, 1 << 20))
            except ConnectionResetError as e:
                raise Closed("connection reset") from e
            if not b:
                raise Closed("connection closed after %d of %d bytes" % (n - left, n))
            chunks.append(b)
            left -= len(b)
        return b"".join(chunks)

    def wait_closed(self, timeout=5.0):
        """True when the server closes the connection within the time; the
        bytes that still came are dropped."""
        self.sock.settimeout(timeout)
        try:
            while True:
                b = self.sock.recv(65536)
                if not b:
                    return True
        except ConnectionResetError:
            return True
        except socket.timeout:
            return False
        finally:
            if self.sock is not None:
                self.sock.settimeout(self.timeout)

    # -- commands -------------------------------------------------------
    def _reply(self):
        n = struct.unpack("<H", self.recv_exact(2))[0]
        return decode(self.recv_exact(n))

    def read(self, n):
        self.raw(struct.pack("<BH", 1, n))
        return self._reply()

    def write(self, data):
        self.raw(struct.pack("<BH", 2, len(data)) + encode(data))

    def write_read(self, data, r):
        self.raw(struct.pack("<BHH", 3, len(data), r) + encode(data))
        return self._reply()

    def lock(self):
        self.raw(b"\x04")

    def unlock(self):
        self.raw(b"\x05")

    def fw(self, data, reply_len):
        """One firmware command through command 7; its answer of reply_len bytes."""
        self.raw(b"\x07" + data)
        return self.recv_exact(reply_len) if reply_len else b""


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def read_mem_request(addr, n):
    """{245, 1, u32 address, u32 length}: a memory read in form 1."""
    return bytes([245, 1]) + u32(addr) + u32(n)


def write_mem_request(addr, data):
    """{244, 1, u32 address, u32 length, data}: a memory write in form 1."""
    return bytes([244, 1]) + u32(addr) + u32(len(data)) + data
