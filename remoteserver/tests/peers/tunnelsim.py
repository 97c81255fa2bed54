"""A test tunnel server on 127.0.0.1, written from the remote server's
tunnel protocol (python 3, standard library only; it never calls the
server's code). Values are little endian.

Per connection it reads the opener:
  0x00271099  TLV registration: answers u32 version V, reads the records
              {u32 tag, u32 length, data} up to the end tag 0xFFFFFFFF (all
              of them at most 256 bytes) and answers an i32 result;
  0x11223344  legacy registration: reads the u32 serial number and answers
              an i32 result.
After a TLV registration with V >= 10000 it plays its keep-alive script,
5-byte packets {type, u32 time stamp}: 0xAA status, 0xB6 end. After the end
packet (or right after the registration otherwise) the connection is the
client's: in direct mode the test takes it (client()), in relay mode a
client connects to the second port (client_port) and both ways are relayed;
what the server sends before the client arrives is kept for it.

    sim = TunnelSim(version=10000, keepalive=[("status", 0), ("end", 0.1)])
    ... start the server with -TunnelServer 127.0.0.1 -TunnelPort sim.port
    reg = sim.wait_registrations(1)[0]     # {"opener", "version", "records", ...}
    c = sim.client()                       # a LanClient on the tunnelled socket
    sim.close()

Script items: ("status", delay_s), ("end", delay_s), ("type", delay_s,
byte), ("close", delay_s), ("silence", seconds). Registration faults fail
the test: they are collected in sim.errors.
"""
import queue
import select
import socket
import struct
import threading
import time

from lanclient import LanClient

TLV_OPENER = 0x00271099
LEGACY_OPENER = 0x11223344
TAG_END = 0xFFFFFFFF
MAX_RECORDS = 256


class _Broken(Exception):
    pass


def _listener():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    return s


class TunnelSim:
    def __init__(self, version=10000, result=0, keepalive=(("end", 0.0),), relay=False, timeout=10.0):
        self.version = version
        self.result = result
        self.keepalive = list(keepalive)
        self.relay = relay
        self.timeout = timeout
        self.registrations = []
        self.errors = []
        self.sent_to_client = bytearray()  # relay: what the server sent towards clients
        self._cond = threading.Condition()
        self._clients = queue.Queue()
        self._closing = threading.Event()
        self._lsock = _listener()
        self.port = self._lsock.getsockname()[1]
        self._csock = _listener() if relay else None
        self.client_port = self._csock.getsockname()[1] if relay else None
        self._threads = [threading.Thread(target=self._accept_loop, daemon=True)]
        self._threads[0].start()

    # -- the test's side ------------------------------------------------
    def wait_registrations(self, n, timeout=10.0):
        """The registrations once there are at least n (a failure after the time)."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while len(self.registrations) < n:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("%d registrations within %.1f s, expected %d" %
                                         (len(self.registrations), timeout, n))
                self._cond.wait(min(left, 0.1))
            return list(self.registrations)

    def client(self, timeout=10.0):
        """Direct mode: the next tunnelled connection, as a client."""
        sock = self._clients.get(timeout=timeout)
        return LanClient(self.port, sock=sock, timeout=self.timeout)

    def relay_client(self):
        """Relay mode: a client connected to the second port."""
        return LanClient(self.client_port, timeout=self.timeout).open()

    def close(self):
        self._closing.set()
        self._lsock.close()
        if self._csock is not None:
            self._csock.close()
        while not self._clients.empty():
            self._clients.get().close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # -- the server's side ----------------------------------------------
    def _accept_loop(self):
        while not self._closing.is_set():
            try:
                r, _, _ = select.select([self._lsock], [], [], 0.05)
                if not r:
                    continue
                conn, _ = self._lsock.accept()
            except (OSError, ValueError):
                return
            t = threading.Thread(target=self._serve, args=(conn,), daemon=True)
            t.start()
            self._threads.append(t)

    def _recv(self, conn, n, rec):
        data = bytearray()
        while len(data) < n:
            b = conn.recv(n - len(data))
            if not b:
                raise _Broken("closed after %d of %d bytes" % (len(data), n))
            data.extend(b)
        rec["bytes"].extend(data)
        return bytes(data)

    def _read_records(self, conn, rec):
        """The records, parsed with bounds as they come; the first piece received is kept."""
        buf = bytearray()
        records = []
        pos = 0
        while True:
            while len(buf) - pos < 8:
                b = conn.recv(MAX_RECORDS + 1)
                if not b:
                    raise _Broken("records cut short")
                if "first_piece" not in rec:
                    rec["first_piece"] = bytes(b)
                buf.extend(b)
                if len(buf) > MAX_RECORDS:
                    raise _Broken("records beyond %d bytes" % MAX_RECORDS)
            tag, length = struct.unpack_from("<II", buf, pos)
            if length > MAX_RECORDS or pos + 8 + length > MAX_RECORDS:
                raise _Broken("record length %d beyond the bounds" % length)
            while len(buf) < pos + 8 + length:
                b = conn.recv(MAX_RECORDS + 1)
                if not b:
                    raise _Broken("record data cut short")
                buf.extend(b)
                if len(buf) > MAX_RECORDS:
                    raise _Broken("records beyond %d bytes" % MAX_RECORDS)
            records.append((tag, bytes(buf[pos + 8:pos + 8 + length])))
            pos += 8 + length
            if tag == TAG_END:
                if len(buf) != pos:
                    raise _Broken("bytes behind the end record")
                rec["bytes"].extend(buf)
                return records

    def _register(self, conn, rec):
        """False for a connection that closed before its opener (a server
        that stopped while it connected)."""
        first = conn.recv(4)
        if not first:
            return False
        rec["bytes"].extend(first)
        opener = struct.unpack("<I", first + self._recv(conn, 4 - len(first), rec))[0]
        rec["opener"] = opener
        if opener == TLV_OPENER:
            conn.sendall(struct.pack("<I", self.version))
            rec["records"] = self._read_records(conn, rec)
            rec["tlv"] = True
        elif opener == LEGACY_OPENER:
            rec["serial"] = struct.unpack("<I", self._recv(conn, 4, rec))[0]
            rec["tlv"] = False
        else:
            raise _Broken("unknown opener 0x%08X" % opener)
        conn.sendall(struct.pack("<i", self.result))
        return True

    def _play_keepalive(self, conn):
        """True when the end packet went out (the client phase follows)."""
        for item in self.keepalive:
            kind, delay = item[0], item[1]
            if self._closing.wait(delay):
                return False
            ts = int(time.monotonic() * 1000) & 0xFFFFFFFF
            if kind == "status":
                conn.sendall(struct.pack("<BI", 0xAA, ts))
            elif kind == "end":
                conn.sendall(struct.pack("<BI", 0xB6, ts))
                return True
            elif kind == "type":
                conn.sendall(struct.pack("<BI", item[2], ts))
            elif kind == "close":
                return False
            elif kind == "silence":
                return False  # the delay was the silence
        self._closing.wait(self.timeout * 3)  # no end in the script: hold the connection
        return False

    def _relay(self, conn):
        pending = bytearray()
        client = None
        deadline = time.monotonic() + self.timeout * 3
        while client is None and not self._closing.is_set() and time.monotonic() < deadline:
            r, _, _ = select.select([conn, self._csock], [], [], 0.05)
            if conn in r:
                b = conn.recv(65536)
                if not b:
                    return
                pending.extend(b)
            if self._csock in r:
                client, _ = self._csock.accept()
        if client is None:
            return
        with client:
            self.sent_to_client.extend(pending)
            client.sendall(pending)
            while not self._closing.is_set():
                r, _, _ = select.select([conn, client], [], [], 0.05)
                for src, dst in ((conn, client), (client, conn)):
                    if src in r:
                        try:
                            b = src.recv(65536)
                        except OSError:
                            b = b""
                        if not b:
                            return
                        if src is conn:
                            self.sent_to_client.extend(b)
                        try:
                            dst.sendall(b)
                        except OSError:
                            return

    def _serve(self, conn):
        rec = {"time": time.monotonic(), "bytes": bytearray()}
        handed = False
        try:
            conn.settimeout(self.timeout)
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            try:
                registered = self._register(conn, rec)
            finally:
                if rec["bytes"]:
                    with self._cond:
                        self.registrations.append(rec)
                        self._cond.notify_all()
            if not registered:
                return
            if self.result < 0:
                return
            if rec["tlv"] and self.version >= 10000 and not self._play_keepalive(conn):
                return
            if self.relay:
                self._relay(conn)
            else:
                self._clients.put(conn)
                handed = True
        except _Broken as e:
            self.errors.append(str(e))
        except OSError:
            pass  # the server went away
        finally:
            if not handed:
                conn.close()
