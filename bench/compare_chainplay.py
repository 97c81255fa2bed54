#!/usr/bin/env python3
"""Side-by-side speed of ChainPlay on the simulated probe and OpenOCD's svf
on its dummy adapter, for one generated file of 100,000 SDR and SIR
commands. Not a test: run it by hand.

    bench/compare_chainplay.py [--check] [--runs N] [--commands N] [bin folder]

Without a bin folder it builds ChainPlay and the simulated library in
build-bench/ (Release). Each player runs the same file N times (default 5)
in this one run; the figures are medians. The goal: ChainPlay takes at most
2.0 times as long as OpenOCD (--check exits 1 when it does not). ChainPlay
clocks every bit through the simulated chain and compares nothing (the file
has no TDO); OpenOCD's dummy adapter clocks nothing.
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GOAL = 2.0


def generate(path, num_commands, seed=56):
    rnd = random.Random(seed)
    with open(path, "w") as f:
        f.write("! %d SDR and SIR commands\n" % num_commands)
        for i in range(num_commands):
            if i % 2 == 0:
                f.write("SIR 4 TDI (%X);\n" % rnd.choice([0x2, 0xE, 0xF]))
            else:
                f.write("SDR 32 TDI (%08X);\n" % rnd.getrandbits(32))


def timed(args, env=None):
    t0 = time.monotonic()
    p = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return time.monotonic() - t0, p.returncode, p.stdout


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--commands", type=int, default=100000)
    ap.add_argument("bin", nargs="?")
    a = ap.parse_args()
    bin_dir = a.bin
    if not bin_dir:
        build = os.path.join(TOP, "build-bench")
        subprocess.run(["cmake", "-S", TOP, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DZELVO_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "ChainPlay", "simprobe"], check=True,
                       stdout=subprocess.DEVNULL)
        bin_dir = os.path.join(build, "bin")
    with tempfile.TemporaryDirectory(prefix="chainplay_bench_") as tmp:
        svf = os.path.join(tmp, "bench.svf")
        generate(svf, a.commands)
        cfg = os.path.join(tmp, "chain.json")
        with open(cfg, "w") as f:
            json.dump({"targets": {"board": {"core": "virtual", "jtag_chain": [
                {"name": "DAP", "irlen": 4, "idcode": "0x4BA00477", "scratch_ir": 2, "scratch_bits": 32}]}}}, f)
        env = dict(os.environ, SIMPROBE_CONFIG=cfg)
        env.pop("SIMPROBE_TRACE", None)
        ocd = ["openocd", "-c", "adapter driver dummy", "-c", "transport select jtag", "-c",
               "jtag newtap t tap -irlen 4", "-c", "gdb_port disabled", "-c", "telnet_port disabled", "-c",
               "tcl_port disabled", "-c", "init", "-c", "svf %s quiet" % svf, "-c", "shutdown"]
        ours, theirs = [], []
        for _ in range(a.runs):  # interleaved, so a busy moment hits both
            s, rc, out = timed([os.path.join(bin_dir, "ChainPlay"), svf], env)
            if rc != 0:
                sys.exit("ChainPlay failed (%d):\n%s" % (rc, out[-2000:]))
            ours.append(s)
            s, rc, out = timed(ocd)
            if rc != 0 or "programmed successfully" not in out:
                sys.exit("OpenOCD failed (%d):\n%s" % (rc, out[-2000:]))
            theirs.append(s)
    mo, mt = statistics.median(ours), statistics.median(theirs)
    ratio = mo / mt
    print("%d SDR/SIR commands, %d runs each (median, seconds)" % (a.commands, a.runs))
    print("  ChainPlay on the simulated probe: %.3f  (%s)" % (mo, " ".join("%.3f" % s for s in ours)))
    print("  OpenOCD svf on its dummy adapter: %.3f  (%s)" % (mt, " ".join("%.3f" % s for s in theirs)))
    print("  ratio %.2f (goal at most %.1f): %s" % (ratio, GOAL, "met" if ratio <= GOAL else "NOT met"))
    return 1 if a.check and ratio > GOAL else 0


if __name__ == "__main__":
    sys.exit(main())
