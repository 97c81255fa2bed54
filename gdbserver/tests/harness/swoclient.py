"""A client of the server's raw SWO port: it connects, collects the raw
bytes in a thread and decodes ITM stimulus packets with a decoder of its
own (independent of the server's), so a test sees what the target wrote.

    swo = SwoClient(srv.swo_port)
    ...
    text = swo.wait_text(b"ITM hello\\n", timeout=10)
    swo.close()

A client that asks for a small receive buffer and never reads
(SwoClient(port, rcvbuf=4096, read=False)) shows what a stalled viewer
does to the server.
"""

import socket
import threading
import time

from gdbtest import fail


def decode_itm(data):
    """(stimulus bytes by port, bytes left over): sync, overflow and
    hardware-source packets are skipped; a byte that starts no packet is
    skipped alone."""
    out = {}
    i = 0
    while i < len(data):
        h = data[i]
        if h == 0:  # synchronisation: zeros up to 0x80
            j = i + 1
            while j < len(data) and data[j] == 0:
                j += 1
            if j == len(data):
                break
            i = j + 1 if data[j] == 0x80 else j
            continue
        size = {1: 1, 2: 2, 3: 4}.get(h & 3, 0)
        if size == 0:  # overflow, extension, timestamps: skip the packet
            i += 1
            while h & 0x80 and i < len(data) and data[i] & 0x80:
                i += 1
            if h & 0x80:
                i += 1
            continue
        if i + 1 + size > len(data):
            break
        if not h & 4:
            out.setdefault(h >> 3, bytearray()).extend(data[i + 1:i + 1 + size])
        i += 1 + size
    return out, data[i:]


class SwoClient:
    def __init__(self, port, rcvbuf=None, read=True, timeout=10.0):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if rcvbuf:
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock.connect(("127.0.0.1", port))
                break
            except OSError:
                if time.monotonic() > deadline:
                    fail("cannot connect to the SWO port %d" % port)
                time.sleep(0.05)
        self.raw = bytearray()
        self._lock = threading.Lock()
        self._stop = False
        self._thread = None
        if read:
            self.sock.settimeout(0.1)
            self._thread = threading.Thread(target=self._reader, daemon=True)
            self._thread.start()

    def _reader(self):
        while not self._stop:
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                break
            if not chunk:
                break
            with self._lock:
                self.raw += chunk

    def stimulus(self, port=0):
        with self._lock:
            data = bytes(self.raw)
        return bytes(decode_itm(data)[0].get(port, b""))

    def wait_text(self, text, port=0, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            got = self.stimulus(port)
            if text in got:
                return got
            time.sleep(0.05)
        fail("SWO port %d did not show %r within %.0f s (port %d got %r)" % (0, text, timeout, port,
                                                                           self.stimulus(port)))

    def close(self):
        self._stop = True
        if self._thread:
            self._thread.join(2)
        self.sock.close()
