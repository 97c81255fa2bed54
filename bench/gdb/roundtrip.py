"""Round trips of single packets, measured with the raw RSP client: a
packet sent, its reply received, one time per packet. Used by bench/gdb/run
(M3, M3r, M4, M5 and the loopback floor); by hand:

    roundtrip.py PORT [m|p|g|s|c BP] [COUNT] [--no-ack]

prints the median and the 99th percentile in microseconds.
"""

import os
import socket
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "gdbserver", "tests",
                                "harness"))
from rsp import RspClient, frame  # noqa: E402


def percentile(values, p):
    s = sorted(values)
    if not s:
        return float("nan")
    k = min(len(s) - 1, max(0, int(round(p / 100.0 * (len(s) - 1)))))
    return s[k]


def summary(times):
    return {"median_us": statistics.median(times) * 1e6, "p99_us": percentile(times, 99) * 1e6,
            "min_us": min(times) * 1e6, "count": len(times)}


def _timed(c, payload, count, check=None):
    times = []
    for _ in range(count):
        t0 = time.perf_counter()
        r = c.request(payload)
        times.append(time.perf_counter() - t0)
        if check and not check(r):
            raise RuntimeError("%r answered %r" % (payload, r[:40]))
    return times


def reads(c, count=10000):
    return _timed(c, b"m20000000,4", count, lambda r: len(r) == 8)


def pc_reads(c, count=10000):
    return _timed(c, b"p0f", count, lambda r: len(r) == 8)


def all_regs(c, count=2000):
    return _timed(c, b"g", count, lambda r: len(r) > 100)


def steps(c, count=10000):
    return _timed(c, b"s", count, lambda r: r[:1] in (b"T", b"S"))


def continues(c, bp, count=200):
    """Z0 at bp, then count times "c" until the stop reply."""
    if c.request(b"Z0,%x,2" % bp) != b"OK":
        raise RuntimeError("Z0 refused")
    times = _timed(c, b"c", count, lambda r: r[:1] in (b"T", b"S"))
    c.request(b"z0,%x,2" % bp)
    return times


class OkStub:
    """The loopback floor: a stub that answers every packet "OK"."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        conn, _ = self.listener.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        buf = bytearray()
        no_ack = False
        while True:
            data = conn.recv(65536)
            if not data:
                break
            buf += data
            while True:
                start = buf.find(b"$")
                end = buf.find(b"#", start + 1) if start >= 0 else -1
                if start < 0 or end < 0 or len(buf) < end + 3:
                    if start < 0:
                        buf.clear()
                    break
                payload = bytes(buf[start + 1:end])
                del buf[:end + 3]
                reply = (b"" if no_ack else b"+") + frame("OK")
                if payload == b"QStartNoAckMode":
                    no_ack = True
                conn.sendall(reply)
        conn.close()

    def close(self):
        self.listener.close()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    port = int(sys.argv[1])
    what = sys.argv[2] if len(sys.argv) > 2 else "m"
    args = [a for a in sys.argv[3:] if a != "--no-ack"]
    with RspClient.connect(port) as c:
        if "--no-ack" in sys.argv:
            c.start_no_ack()
        if what == "c":
            t = continues(c, int(args[0], 16), int(args[1]) if len(args) > 1 else 200)
        else:
            fn = {"m": reads, "p": pc_reads, "g": all_regs, "s": steps}[what]
            t = fn(c, int(args[0])) if args else fn(c)
    s = summary(t)
    print("%s: %d round trips, median %.1f us, p99 %.1f us, min %.1f us"
          % (what, s["count"], s["median_us"], s["p99_us"], s["min_us"]))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
