#!/usr/bin/env python3
"""Speed of 2048-byte shifts through ZelvoXVCDServer against the same
JTAG_StoreGetRaw calls made in this process on the same simulated chain.
Not a test: run it by hand.

    bench/compare_xvcd.py [--check] [--runs N] [--shifts N] [bin folder]

Without a bin folder it builds ZelvoXVCDServer and the simulated library
in build-bench/ (Release). Both sides run N shifts (default 200) per run,
--runs times (default 5) in this one run, alternating; the figures are
medians of shifts per second. The goal: the server reaches at least 0.5 of
the in-process rate (--check exits 1 when it does not); it adds one
loopback round trip per shift.
"""
import argparse
import ctypes
import json
import os
import random
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GOAL = 0.5
CHAIN = {"targets": {"board": {"core": "virtual", "jtag_chain": [
    {"name": "DAP", "irlen": 4, "idcode": "0x4BA00477", "scratch_ir": 2, "scratch_bits": 32}]}}}
NBYTES = 2048


def vectors():
    """Idle -> Shift-DR, 16384 - 5 bits of random TDI, back to Idle."""
    n = NBYTES * 8
    tms = [0] * n
    tms[0] = 1      # Select-DR (then Capture-DR, Shift-DR)
    tms[n - 3] = 1  # the last shifted bit leaves to Exit1
    tms[n - 2] = 1  # Update-DR, then Run-Test/Idle
    rnd = random.Random(91)
    pack = lambda bits: bytes(sum(bits[i * 8 + k] << k for k in range(8)) for i in range(NBYTES))
    return pack(tms), bytes(rnd.getrandbits(8) for _ in range(NBYTES))


def in_process(bin_dir, tms, tdi, shifts):
    lib = ctypes.CDLL(os.path.join(bin_dir, "libZelvo_x64.so"))
    lib.ZELVO_Open.restype = ctypes.c_char_p
    if lib.ZELVO_Open() is not None:
        sys.exit("the simulated probe does not open")
    lib.ZELVO_TIF_Select(0)
    tdo = ctypes.create_string_buffer(NBYTES)
    f = lib.ZELVO_JTAG_StoreGetRaw

    def run():
        t0 = time.perf_counter()
        for _ in range(shifts):
            f(tdi, tdo, tms, NBYTES * 8)
        return shifts / (time.perf_counter() - t0)
    return run


def through_server(port, tms, tdi, shifts):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    req = b"shift:" + struct.pack("<I", NBYTES * 8) + tms + tdi

    def run():
        t0 = time.perf_counter()
        for _ in range(shifts):
            s.sendall(req)
            got = 0
            while got < NBYTES:
                b = s.recv(NBYTES - got)
                if not b:
                    sys.exit("the server closed the connection")
                got += len(b)
        return shifts / (time.perf_counter() - t0)
    return run


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--shifts", type=int, default=200)
    ap.add_argument("bin", nargs="?")
    a = ap.parse_args()
    bin_dir = a.bin
    if not bin_dir:
        build = os.path.join(TOP, "build-bench")
        subprocess.run(["cmake", "-S", TOP, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DZELVO_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "ZelvoXVCDServer", "simprobe"], check=True,
                       stdout=subprocess.DEVNULL)
        bin_dir = os.path.join(build, "bin")
    tmp = tempfile.TemporaryDirectory(prefix="xvcd-bench-")
    cfg = os.path.join(tmp.name, "config.json")
    with open(cfg, "w") as f:
        json.dump(CHAIN, f)
    os.environ["SIMPROBE_CONFIG"] = cfg
    os.environ.pop("SIMPROBE_TRACE", None)
    with socket.socket() as p:
        p.bind(("127.0.0.1", 0))
        port = p.getsockname()[1]
    server = subprocess.Popen([os.path.join(bin_dir, "ZelvoXVCDServer"), "-Port", str(port)],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        for line in server.stdout:
            if b"Waiting for XVC connection" in line:
                break
        else:
            sys.exit("the server did not start")
        tms, tdi = vectors()
        local = in_process(bin_dir, tms, tdi, a.shifts)
        remote = through_server(port, tms, tdi, a.shifts)
        local_rates, remote_rates = [], []
        for _ in range(a.runs):
            local_rates.append(local())
            remote_rates.append(remote())
    finally:
        server.kill()
        server.wait()
    lm, rm = statistics.median(local_rates), statistics.median(remote_rates)
    ratio = rm / lm
    print("2048-byte shifts per second, medians of %d runs of %d: in process %.0f, through the server %.0f"
          % (a.runs, a.shifts, lm, rm))
    print("server / in process: %.2f (goal: at least %.1f)" % (ratio, GOAL))
    if a.check and ratio < GOAL:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
