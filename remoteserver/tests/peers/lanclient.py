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

Through a tunnel server the connection may start with a password
challenge: the server sends 8 random bytes, the client answers with
SHA-256 over them followed by the password's characters. Then the greeting
comes in the clear; with code 2 every later byte in both directions is
XORed with one AES-256 output-feedback keystream (all-zero initial value,
key: the first 32 of 64 bytes of PBKDF2-HMAC-SHA-256 with the challenge as
the password input, the password as the salt, 10000 rounds), taken in the
order the bytes are handled:

    ch = c.answer_challenge("secret")
    g = c.connect()            # code 2
    c.enable_ofb(ch, "secret")
"""
import hashlib
import socket
import struct
import subprocess
import time

SCRAMBLE_START = 0x5A
PROTOCOL_ID = 41001
CODE_SESSION = 0
CODE_ENCRYPTED = 2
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


class Keystream:
    """AES-256 in output-feedback mode over an all-zero initial value, from
    the openssl command (each piece continues from the last block)."""
    CHUNK = 1 << 16

    def __init__(self, key):
        self.key = key
        self.iv = bytes(16)
        self.buf = b""
        self.pos = 0

    def _more(self):
        out = subprocess.run(["openssl", "enc", "-aes-256-ofb", "-K", self.key.hex(), "-iv", self.iv.hex(), "-nopad"],
                             input=bytes(self.CHUNK), stdout=subprocess.PIPE, check=True).stdout
        self.iv = out[-16:]
        self.buf = self.buf[self.pos:] + out
        self.pos = 0

    def take(self, n):
        while len(self.buf) - self.pos < n:
            self._more()
        k = self.buf[self.pos:self.pos + n]
        self.pos += n
        return k

    def apply(self, data):
        k = self.take(len(data))
        return bytes(a ^ b for a, b in zip(data, k))


def tunnel_answer(challenge, password):
    return hashlib.sha256(challenge + password.encode()).digest()


def tunnel_key(challenge, password):
    return hashlib.pbkdf2_hmac("sha256", challenge, password.encode(), 10000, 64)[:32]


class LanClient:
    def __init__(self, port, host="127.0.0.1", timeout=10.0, sock=None):
        self.port = port
        self.host = host
        self.timeout = timeout
        self.sock = sock
        self.ofb = None
        if sock is not None:
            sock.settimeout(timeout)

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
        if code == CODE_REJECTED:  # the only code with a message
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

    # -- tunnel ---------------------------------------------------------
    def answer_challenge(self, password, split=False, pause=0.2):
        """Reads the 8-byte challenge and sends the answer (as two sends of
        16 bytes with a pause when split); the challenge."""
        challenge = self.recv_exact(8)
        answer = tunnel_answer(challenge, password)
        if split:
            self.sock.sendall(answer[:16])
            time.sleep(pause)
            self.sock.sendall(answer[16:])
        else:
            self.sock.sendall(answer)
        return challenge

    def enable_ofb(self, challenge, password):
        """From now on every byte sent and received passes the keystream."""
        self.ofb = Keystream(tunnel_key(challenge, password))

    # -- bytes ----------------------------------------------------------
    def raw(self, data):
        """Sends bytes as they stand (malformed input); through the
        keystream once it is on."""
        if self.ofb is not None:
            data = self.ofb.apply(data)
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
        data = b"".join(chunks)
        return self.ofb.apply(data) if self.ofb is not None else data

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
