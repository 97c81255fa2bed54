"""The breakpoint benchmark (by hand, never in CI): one raw client sets n
software breakpoints ("Z0") on RAM addresses of the simulated core and
clears them again ("z0"), for n = 1000 and n = 16000. Setting and clearing
n breakpoints must grow as n log n at most: the ratio of the two times is
at most 20 (linear growth would be 16). Prints one line per n and the
ratio.
    python3 bench/gdb/breakpoints.py [build folder]   (default build-bench)
"""

import os
import sys
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
os.environ["ZELVO_BIN_DIR"] = os.path.join(BUILD, "bin")
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "gdbserver", "tests", "harness"))

from gdbtest import Server, Workdir  # noqa: E402
from rsp import RspClient  # noqa: E402

RAM = 0x20000000


def set_and_clear(c, n):
    """Seconds to set and to clear n breakpoints, each packet answered OK."""
    t0 = time.perf_counter()
    for i in range(n):
        if c.request(b"Z0,%x,2" % (RAM + 2 * i), timeout=60) != b"OK":
            raise SystemExit("Z0 number %d was refused" % i)
    t1 = time.perf_counter()
    for i in range(n):
        if c.request(b"z0,%x,2" % (RAM + 2 * i), timeout=60) != b"OK":
            raise SystemExit("z0 number %d was refused" % i)
    return t1 - t0, time.perf_counter() - t1


def main():
    times = {}
    with Workdir() as w:
        srv = Server(w, args=["-nosinglerun"]).start()
        with RspClient.connect(srv.port) as c:
            c.request(b"QStartNoAckMode")
            c.no_ack = True
            for n in (1000, 16000):
                s, r = set_and_clear(c, n)
                times[n] = s + r
                print("%6d breakpoints: set %.2f s, cleared %.2f s" % (n, s, r))
        srv.interrupt()
        srv.wait_exit(30)
    ratio = times[16000] / times[1000]
    print("ratio 16000 / 1000: %.1f (at most 20)" % ratio)
    return 0 if ratio <= 20 else 1


if __name__ == "__main__":
    sys.exit(main())
