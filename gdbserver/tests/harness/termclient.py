"""A client of the server's terminal port: a plain TCP stream, written from
its description: the server greets with "<title> - Terminal output
channel\\r\\n", then sends the target's terminal output; every byte the
client types goes to the target's input, and Ctrl-C (0x03) makes the server
drop the connection. A reader thread collects what arrives; every wait is
bounded. Standard library only.

    with TermClient.greeted(srv.term_port) as t:
        t.type(b"xyq")
"""

import socket
import threading
import time


class TermClient:
    def __init__(self, sock, read_size=65536, read_pause=0.0):
        self.sock = sock
        self.data = bytearray()
        self.closed = False  # the server ended the connection
        self._lock = threading.Lock()
        self._read_size = read_size
        self._read_pause = read_pause
        self._thread = threading.Thread(target=self._reader, daemon=True)
        self._thread.start()

    @classmethod
    def connect(cls, port, host="127.0.0.1", timeout=10.0, rcvbuf=None, read_size=65536, read_pause=0.0):
        """Connects (retrying while the port is not open yet). rcvbuf sets
        SO_RCVBUF before the connect; read_size and read_pause make a slow
        reader (that many bytes, then that pause)."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            if rcvbuf:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
            s.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                s.connect((host, port))
                s.settimeout(0.2)
                return cls(s, read_size, read_pause)
            except OSError as e:
                last = e
                s.close()
                time.sleep(0.05)
        raise OSError("cannot connect to the terminal port %s:%d: %s" % (host, port, last))

    @classmethod
    def greeted(cls, port, timeout=10.0, **kw):
        """Connects and waits for the greeting. The server closes its
        listener after each client and listens again; a connect that met
        the old listener is reset without a greeting and is made again."""
        deadline = time.monotonic() + timeout
        while True:
            t = cls.connect(port, timeout=max(0.5, deadline - time.monotonic()), **kw)
            while time.monotonic() < deadline and not t.closed and b"Terminal output channel\r\n" not in t.received():
                time.sleep(0.01)
            if b"Terminal output channel\r\n" in t.received():
                return t
            t.close()
            if time.monotonic() >= deadline:
                raise AssertionError("no greeting on the terminal port within %.0f s" % timeout)
            time.sleep(0.05)

    def _reader(self):
        while True:
            try:
                chunk = self.sock.recv(self._read_size)
            except socket.timeout:
                continue
            except OSError:
                break
            if not chunk:
                break
            with self._lock:
                self.data += chunk
            if self._read_pause:
                time.sleep(self._read_pause)
        self.closed = True

    def received(self):
        with self._lock:
            return bytes(self.data)

    def wait_for(self, needle, timeout=10.0):
        """Waits until the bytes arrived; the offset behind them."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            got = self.received()
            i = got.find(needle)
            if i >= 0:
                return i + len(needle)
            if self.closed:
                break
            time.sleep(0.01)
        raise AssertionError("terminal did not receive %r within %.0f s; got %r" % (needle, timeout, self.received()))

    def wait_len(self, n, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and len(self.received()) < n and not self.closed:
            time.sleep(0.01)
        return self.received()

    def wait_closed(self, timeout=5.0):
        self._thread.join(timeout)
        return self.closed

    def type(self, data):
        self.sock.sendall(data)

    def ctrl_c(self):
        self.sock.sendall(b"\x03")

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self._thread.join(2)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
