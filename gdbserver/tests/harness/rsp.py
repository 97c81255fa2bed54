"""A raw GDB remote-serial-protocol client, written from the protocol's
description: frames are "$" payload "#" and two hex digits of the payload's
modulo-256 sum; the receiver answers "+" (good) or "-" (bad, send again)
until "QStartNoAckMode" switches acknowledgements off; 0x03 alone is a
break-in; binary data escapes "#", "$", "*" and "}" as "}" and the byte
XOR 0x20. Standard library only. Every wait is bounded.

    with RspClient.connect(port) as c:
        c.ack_mode_packet(b"?")            # -> b"S05"
"""

import socket
import time


class RspError(Exception):
    pass


def checksum(payload):
    return sum(payload) & 0xFF


def frame(payload):
    """The frame of a payload (bytes are sent as they are)."""
    if isinstance(payload, str):
        payload = payload.encode("latin-1")
    return b"$" + payload + b"#" + b"%02x" % checksum(payload)


def escape(data):
    out = bytearray()
    for b in data:
        if b in b"#$*}":
            out += bytes([0x7D, b ^ 0x20])
        else:
            out.append(b)
    return bytes(out)


def unescape(data):
    out = bytearray()
    it = iter(data)
    for b in it:
        if b == 0x7D:
            b = next(it) ^ 0x20
        out.append(b)
    return bytes(out)


def hexs(data):
    return data.hex()


def monitor(c, text):
    """A monitor command through qRcmd on the client c: the reply text
    without its last two bytes (the closing line end), "" for an empty
    output."""
    reply = c.request(b"qRcmd," + text.encode().hex().encode())
    return "" if reply == b"OK" else bytes.fromhex(reply[:-4].decode()).decode("latin-1")


class RspClient:
    """One connection. Bytes that arrived and were not consumed yet stay in
    self.pending, so tests can look at exactly what came."""

    def __init__(self, sock):
        self.sock = sock
        self.pending = bytearray()
        self.no_ack = False
        self.keepalive_count = 0  # bare "-" seen between packets

    @classmethod
    def connect(cls, port, host="127.0.0.1", timeout=10.0, family=socket.AF_INET):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            s = socket.socket(family, socket.SOCK_STREAM)
            s.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                s.connect((host, port))
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                return cls(s)
            except OSError as e:
                last = e
                s.close()
                time.sleep(0.05)
        raise RspError("cannot connect to %s:%d: %s" % (host, port, last))

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # --- raw bytes ------------------------------------------------------
    def send_raw(self, data):
        self.sock.sendall(data)

    def _fill(self, timeout):
        self.sock.settimeout(max(0.001, timeout))
        try:
            chunk = self.sock.recv(65536)
        except socket.timeout:
            return False
        except OSError as e:
            raise RspError("connection failed: %s" % e)
        if not chunk:
            raise EOFError("server closed the connection")
        self.pending += chunk
        return True

    def read_raw(self, timeout=1.0):
        """Everything that arrives within the time (for "nothing comes" checks)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if not self._fill(deadline - time.monotonic()):
                    break
            except EOFError:
                break
        out = bytes(self.pending)
        self.pending.clear()
        return out

    def read_byte(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not self._fill(left):
                raise RspError("no byte within %.1f s" % timeout)
        b = self.pending[0]
        del self.pending[0]
        return b

    def is_closed(self, timeout=2.0):
        """True when the server closed the connection within the time."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                self._fill(deadline - time.monotonic())
            except (EOFError, RspError):
                return True
        return False

    # --- packets --------------------------------------------------------
    def expect_ack(self, timeout=10.0):
        b = self.read_byte(timeout)
        if b != ord("+"):
            raise RspError("expected '+', got %r" % bytes([b]))

    def read_packet(self, timeout=10.0, ack=None):
        """The next packet's payload (escapes not undone). Bytes before "$"
        are skipped ("-" counted as keep-alive); a bad checksum raises. In
        ack mode the packet is acknowledged unless ack is False."""
        deadline = time.monotonic() + timeout
        while True:
            start = self.pending.find(b"$")
            skipped = self.pending if start < 0 else self.pending[:start]
            self.keepalive_count += skipped.count(b"-")
            if start >= 0:
                del self.pending[:start]
                end = self.pending.find(b"#")
                if end >= 0 and len(self.pending) >= end + 3:
                    break
            else:
                self.pending.clear()
            left = deadline - time.monotonic()
            if left <= 0 or not self._fill(left):
                raise RspError("no complete packet within %.1f s" % timeout)
        payload = bytes(self.pending[1:end])
        cs = bytes(self.pending[end + 1:end + 3])
        del self.pending[:end + 3]
        if int(cs, 16) != checksum(payload):
            raise RspError("bad checksum in reply %r" % payload[:200])
        if ack is None:
            ack = not self.no_ack
        if ack:
            self.send_raw(b"+")
        return payload

    def request(self, payload, timeout=10.0):
        """Sends a packet and returns the reply's payload (acks handled)."""
        self.send_raw(frame(payload))
        if not self.no_ack:
            self.expect_ack(timeout)
        return self.read_packet(timeout)

    def send_no_reply(self, payload, timeout=10.0):
        """A packet that gets no reply (k, D of some servers, ...)."""
        self.send_raw(frame(payload))
        if not self.no_ack:
            self.expect_ack(timeout)

    def start_no_ack(self):
        reply = self.request(b"QStartNoAckMode")
        if reply != b"OK":
            raise RspError("QStartNoAckMode answered %r" % reply)
        self.no_ack = True

    # --- helpers of memory and registers --------------------------------
    def read_mem(self, addr, length):
        reply = self.request(b"m%x,%x" % (addr, length))
        if reply.startswith(b"E"):
            raise RspError("m%x,%x: %r" % (addr, length, reply))
        return bytes.fromhex(reply.decode())

    def write_mem(self, addr, data):
        return self.request(b"M%x,%x:" % (addr, len(data)) + data.hex().encode())

    def write_bin(self, addr, data):
        return self.request(b"X%x,%x:" % (addr, len(data)) + escape(data))
