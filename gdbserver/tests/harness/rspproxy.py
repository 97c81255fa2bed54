"""A logging proxy between a GDB client and a GDB stub: listens on a
loopback port, forwards every byte both ways unchanged, and splits each
direction into RSP frames, acknowledgements and other bytes, so a test can
count the packets a command took and read what was said. Standard library
only.

    proxy = RspProxy(stub_port).start()
    ... gdb connects to proxy.port ...
    proxy.mark("load"); ...; proxy.counts_since("load")   # packets per side
    proxy.stop()

As a program: rspproxy.py STUB_PORT [LISTEN_PORT] [LOG_FILE] serves one
connection and writes the log (one line per frame: direction, payload).
"""

import socket
import sys
import threading
import time


class _Splitter:
    """Cuts one direction's byte stream into frames ($...#xx), acks and
    single bytes (0x03 and anything else between frames)."""

    def __init__(self, direction, sink):
        self.direction = direction
        self.sink = sink
        self.buf = bytearray()
        self.in_frame = False
        self.tail = 0

    def feed(self, data):
        for b in data:
            if self.in_frame:
                self.buf.append(b)
                if self.tail:
                    self.tail -= 1
                    if self.tail == 0:
                        self.sink(self.direction, "packet", bytes(self.buf))
                        self.buf.clear()
                        self.in_frame = False
                elif b == 0x23:  # '#': two checksum digits follow
                    self.tail = 2
            elif b == 0x24:  # '$'
                self.in_frame = True
                self.buf = bytearray(b"$")
            elif b in (0x2B, 0x2D):
                self.sink(self.direction, "ack", bytes([b]))
            else:
                self.sink(self.direction, "byte", bytes([b]))


class RspProxy:
    def __init__(self, stub_port, stub_host="127.0.0.1", listen_port=0):
        self.stub = (stub_host, stub_port)
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", listen_port))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.events = []  # (time, direction "c2s"/"s2c", kind, bytes)
        self.marks = {}
        self.lock = threading.Lock()
        self.thread = None
        self.socks = []

    def _sink(self, direction, kind, data):
        with self.lock:
            self.events.append((time.monotonic(), direction, kind, data))

    def _pump(self, src, dst, splitter):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                splitter.feed(data)
                dst.sendall(data)
        except OSError:
            pass
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def _serve(self):
        self.listener.settimeout(60)
        try:
            client, _ = self.listener.accept()
        except OSError:
            return
        stub = socket.create_connection(self.stub, timeout=30)
        stub.settimeout(None)
        client.settimeout(None)
        for s in (client, stub):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.socks = [client, stub]
        t = threading.Thread(target=self._pump, args=(stub, client, _Splitter("s2c", self._sink)), daemon=True)
        t.start()
        self._pump(client, stub, _Splitter("c2s", self._sink))
        t.join(10)
        for s in self.socks:
            s.close()

    def start(self):
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()
        return self

    def stop(self):
        for s in self.socks:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self.listener.close()
        if self.thread:
            self.thread.join(10)

    def mark(self, name):
        with self.lock:
            self.marks[name] = len(self.events)

    def packets(self, since=None, direction=None):
        with self.lock:
            start = self.marks.get(since, 0) if since else 0
            ev = self.events[start:]
        return [d for (_, dr, k, d) in ev if k == "packet" and (direction is None or dr == direction)]

    def counts_since(self, name):
        """(packets from the client, packets from the stub) since the mark."""
        return len(self.packets(name, "c2s")), len(self.packets(name, "s2c"))

    def log_lines(self):
        with self.lock:
            return ["%s %s %r" % (dr, k, d) for (_, dr, k, d) in self.events]


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    proxy = RspProxy(int(sys.argv[1]), listen_port=int(sys.argv[2]) if len(sys.argv) > 2 else 0)
    print("listening on 127.0.0.1:%d" % proxy.port, flush=True)
    proxy.start()
    proxy.thread.join()
    lines = proxy.log_lines()
    if len(sys.argv) > 3:
        with open(sys.argv[3], "w") as f:
            f.write("\n".join(lines) + "\n")
    else:
        print("\n".join(lines))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
