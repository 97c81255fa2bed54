"""The GDB throughput benchmark: ZelvoGDBServerCL against QEMU's gdbstub on
the same machine, with the same gdb-multiarch and the same ELF, the two
stubs one after the other. Run by bench/gdb/run (see there); prints one
table. Only ratios taken side by side in one run count: the machine is
shared.

gdb runs one Python block that repeats each measurement 7 times
(time.perf_counter around gdb.execute(cmd, to_string=True)) after
"set code-cache off" and "set stack-cache off"; a second session through
rspproxy.py runs each command once to count its packets. The raw round trips
come from roundtrip.py.

The part "gui" measures the GUI edition ZelvoGDBServer (offscreen, log
window on) against ZelvoGDBServerCL in the same run: M1b, M1c, M3 and the
halted M6, one edition after the other.
"""

import json
import os
import re
import signal
import socket
import statistics
import subprocess
import sys
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
os.environ["ZELVO_BIN_DIR"] = os.path.join(BUILD, "bin")
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "gdbserver", "tests", "harness"))
sys.path.insert(0, HERE)

from gdbtest import ELF, GDB, Server, Workdir, symbols  # noqa: E402
from compare_qemu import Qemu, _listening  # noqa: E402
from rspproxy import RspProxy  # noqa: E402
from rsp import RspClient  # noqa: E402
from termclient import TermClient  # noqa: E402
import roundtrip  # noqa: E402

RUNS = 7
GDB_MEASURES = {
    "lm3s": [("M1a", "dump binary memory {w}/m1a.bin 0 0x10000", []),
             ("M2b", "load", []),
             ("M4", "stepi 1000", [])],
    "mps2": [("M1b", "dump binary memory {w}/m1b.bin 0x20000000 0x20100000", []),
             ("M2a", "restore {w}/blob1m.bin binary 0x20000000", []),
             ("M1c", "dump binary memory {w}/m1c.bin 0x20000000 0x20100000",
              ["set remote memory-read-packet-size 4096", "set remote memory-read-packet-size fixed"])],
}
BOARDS = {"lm3s": ("sim-lm3s.json", "SIM-LM3S", "lm3s6965evb"), "mps2": ("sim-mps2.json", "SIM-MPS2", "mps2-an385")}


def _wait_listen(port, timeout=20):
    deadline = time.monotonic() + timeout
    while not _listening(port):
        if time.monotonic() > deadline:
            raise RuntimeError("nothing listens on %d" % port)
        time.sleep(0.02)


def _measure_script(work, port, board, once, out):
    lines = ["set pagination off", "set confirm off", "set remotetimeout 60", "set tcp connect-timeout 20",
             "target remote 127.0.0.1:%d" % port, "set code-cache off", "set stack-cache off", "python",
             "import json, time", "res = {}"]
    for name, cmd, setup in GDB_MEASURES[board]:
        for s in setup:
            lines.append("gdb.execute(%r, to_string=True)" % s)
        lines += ["t = []",
                  "for i in range(%d):" % (1 if once else RUNS),
                  "    t0 = time.perf_counter()",
                  "    gdb.execute(%r, to_string=True)" % cmd.format(w=work.path),
                  "    t.append((t0, time.perf_counter()))",
                  "res[%r] = t" % name]
    lines += ["open(%r, 'w').write(json.dumps(res))" % out, "end", "detach"]
    return work.write("measure-%s-%d.gdb" % (board, once), "\n".join(lines) + "\n")


def _run_gdb(script, timeout=900):
    r = subprocess.run([GDB, "-nx", "-batch", "-x", script, ELF], capture_output=True, timeout=timeout)
    if r.returncode != 0:
        raise RuntimeError("gdb failed:\n%s\n%s" % (r.stdout.decode(errors="replace")[-2000:],
                                                   r.stderr.decode(errors="replace")[-2000:]))


class Stub:
    """One of the two stubs for a board: ours (the server program) or QEMU."""

    def __init__(self, work, kind, board, console_file=None, edition="console"):
        self.kind = kind
        base, device, machine = BOARDS[board]
        if kind == "qemu":
            self.q = Qemu(work, machine)
            self.port = self.q.port
        else:
            # the GUI edition keeps its log window on: its console is the window
            silent = not console_file and edition == "console"
            args = ["-nosinglerun"] + (["-silent"] if silent else [])
            self.srv = Server(work, base=base, device=device, args=args, stdout_file=console_file or os.devnull,
                              edition=edition, gui_log=False).start(ready=None)
            self.port = self.srv.port
            _wait_listen(self.port)

    def stop(self):
        if self.kind == "qemu":
            self.q.stop()
        else:
            self.srv.interrupt()
            self.srv.wait_exit(30)


def gdb_measures(work, kind, board, console_file=None, edition="console", count_packets=True):
    """{name: [seconds of each run]} and {name: packets from gdb of one run}."""
    out = work.file("times-%s-%s-%s.json" % (kind, board, edition))
    stub = Stub(work, kind, board, console_file, edition)
    try:
        _run_gdb(_measure_script(work, stub.port, board, False, out))
    finally:
        stub.stop()
    times = {k: [b - a for a, b in v] for k, v in json.load(open(out)).items()}
    packets = {}
    if console_file is None and count_packets:
        stub = Stub(work, kind, board)
        proxy = RspProxy(stub.port).start()
        out1 = work.file("once-%s-%s.json" % (kind, board))
        try:
            _run_gdb(_measure_script(work, proxy.port, board, True, out1))
        finally:
            proxy.stop()
            stub.stop()
        with proxy.lock:
            events = list(proxy.events)
        for k, v in json.load(open(out1)).items():
            a, b = v[0]
            packets[k] = sum(1 for (t, d, kind_, _) in events if kind_ == "packet" and d == "c2s" and a <= t <= b)
    return times, packets


def raw_measures(work, kind, bp):
    """Round trips of the raw client: {name: [seconds]}."""
    res = {}
    for no_ack in ([False, True] if kind == "ours" else [False]):
        stub = Stub(work, kind, "mps2")
        try:
            with RspClient.connect(stub.port) as c:
                c.request(b"qSupported:xmlRegisters=arm")
                c.request(b"qXfer:features:read:target.xml:0,ffb")  # QEMU answers "p" only after this
                if no_ack:
                    c.start_no_ack()
                sfx = "-noack" if no_ack else ""
                res["M3" + sfx] = roundtrip.reads(c)
                res["M3r-p" + sfx] = roundtrip.pc_reads(c)
                res["M3r-g" + sfx] = roundtrip.all_regs(c)
                res["M4-s" + sfx] = roundtrip.steps(c)
                if not no_ack:
                    res["M5"] = roundtrip.continues(c, bp)
        finally:
            stub.stop()
    return res


def floor_measures():
    res = {}
    for no_ack in (False, True):
        stub = roundtrip.OkStub()
        with RspClient.connect(stub.port) as c:
            if no_ack:
                c.start_no_ack()
            res["floor" + ("-noack" if no_ack else "")] = roundtrip._timed(c, b"m20000000,4", 10000)
        stub.close()
    return res


def _raw_frame(sock, payload):
    """Sends one no-ack packet and reads the whole reply frame with large
    receives: no per-byte work in Python, which would cost more than the
    server's own hex encoding of a 2 MB reply."""
    sock.sendall(b"$" + payload + b"#%02x" % (sum(payload) & 0xFF))
    buf = bytearray()
    while not (len(buf) >= 4 and buf[-3] == 0x23 and buf[0] == 0x24):
        chunk = sock.recv(1 << 22)
        if not chunk:
            raise RuntimeError("M7: the server closed the connection")
        buf += chunk
    return buf


def dummy_measures(work, runs=20):
    """M7: raw qKovrenRdDummyData of 1 MiB, `runs` times (the transport
    without the target): seconds per reply, read as raw frames."""
    stub = Stub(work, "ours", "lm3s")
    times = []
    try:
        with RspClient.connect(stub.port) as c:
            c.start_no_ack()
            sock = c.sock
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
            sock.settimeout(60)
            for _ in range(runs):
                t0 = time.perf_counter()
                frame = _raw_frame(sock, b"qKovrenRdDummyData:00100000")
                times.append(time.perf_counter() - t0)
                if len(frame) != 4 + 3 + 2 * (1 << 20):
                    raise RuntimeError("M7: a reply frame of %d bytes" % len(frame))
    finally:
        stub.stop()
    return times


def _cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_measures(work, seconds=30, edition="console", running=True):
    """M6: the server's CPU time over `seconds`, connected and halted, then
    (with running) connected and running; semihosting on and a terminal
    client attached (the terminal thread's 1 ms cycle runs)."""
    stub = Stub(work, "ours", "lm3s", edition=edition)
    res = {}
    try:
        with RspClient.connect(stub.port) as c, TermClient.greeted(stub.srv.term_port):
            c.start_no_ack()
            c.request(b"?")
            c.request(b"qRcmd," + b"semihosting enable".hex().encode())
            time.sleep(2)
            pid = stub.srv.proc.pid
            c0 = _cpu_seconds(pid)
            time.sleep(seconds)
            res["M6-halted"] = (_cpu_seconds(pid) - c0) / seconds
            if not running:
                return res
            c.send_raw(b"$c#63")
            time.sleep(1)
            c0 = _cpu_seconds(pid)
            time.sleep(seconds)
            res["M6-running"] = (_cpu_seconds(pid) - c0) / seconds
            c.send_raw(b"\x03")
            c.read_packet(10)
    finally:
        stub.stop()
    return res


def gui_measures(work, repeats=4):
    """The GUI edition against the console edition in the same run, each
    measurement `repeats` times per edition, taking turns (console first,
    then GUI first, ...), so that a change of the machine's load meets both:
    {edition: {name: [seconds or core fractions]}}."""
    res = {e: {"M1b": [], "M1c": [], "M3": [], "M6": []} for e in ("console", "gui")}
    for r in range(repeats):
        for edition in ("console", "gui") if r % 2 == 0 else ("gui", "console"):
            times, _ = gdb_measures(work, "ours", "mps2", edition=edition, count_packets=False)
            res[edition]["M1b"] += times["M1b"]
            res[edition]["M1c"] += times["M1c"]
            stub = Stub(work, "ours", "mps2", edition=edition)
            try:
                with RspClient.connect(stub.port) as c:
                    c.request(b"qSupported:xmlRegisters=arm")
                    res[edition]["M3"] += roundtrip.reads(c)
            finally:
                stub.stop()
            res[edition]["M6"].append(cpu_measures(work, 10, edition, running=False)["M6-halted"])
    return res


def _med(v):
    return statistics.median(v)


def main():
    parts = set(sys.argv[2:]) or {"gdb", "console", "raw", "cpu", "dummy", "gui"}
    cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
    syms = symbols()
    gdb, pk, raw, floor, m6, console_times, m7, gui = {}, {}, {}, {}, {}, {}, [], {}
    with Workdir() as w:
        w.write("blob1m.bin", os.urandom(1 << 20))
        if "gdb" in parts:
            for board in ("lm3s", "mps2"):
                for kind in ("ours", "qemu"):
                    gdb[(kind, board)], pk[(kind, board)] = gdb_measures(w, kind, board)
        if "console" in parts:
            console_times, _ = gdb_measures(w, "ours", "lm3s", console_file=w.file("console.txt"))
        if "raw" in parts:
            raw = {k: raw_measures(w, k, syms["break_here"] + 2) for k in ("ours", "qemu")}
            floor = floor_measures()
        if "cpu" in parts:
            m6 = cpu_measures(w)
        if "dummy" in parts:
            m7 = dummy_measures(w)
        if "gui" in parts:
            gui = gui_measures(w)

    rows = []
    for board in ("lm3s", "mps2") if gdb else ():
        for name, _, _ in GDB_MEASURES[board]:
            o, q = gdb[("ours", board)][name], gdb[("qemu", board)][name]
            rows.append((name, "%.1f ms" % (_med(o) * 1e3), "%.1f ms" % (_med(q) * 1e3),
                         "%.2fx faster" % (_med(q) / _med(o)),
                         "%d/%d" % (pk[("ours", board)].get(name, 0), pk[("qemu", board)].get(name, 0)),
                         "min %.1f / %.1f ms" % (min(o) * 1e3, min(q) * 1e3)))
    for name in ("M3", "M3r-p", "M3r-g", "M4-s") if raw else ():
        o, q = raw["ours"][name], raw["qemu"][name]
        na = raw["ours"][name + "-noack"]
        rows.append((name + " median", "%.1f us (no-ack %.1f)" % (_med(o) * 1e6, _med(na) * 1e6),
                     "%.1f us" % (_med(q) * 1e6), "%.2fx QEMU's time" % (_med(o) / _med(q)), "1/1",
                     "min %.1f / %.1f us" % (min(o) * 1e6, min(q) * 1e6)))
        if name == "M3":
            rows.append(("M3 p99", "%.1f us (no-ack %.1f)" % (roundtrip.percentile(o, 99) * 1e6,
                                                              roundtrip.percentile(na, 99) * 1e6),
                         "%.1f us" % (roundtrip.percentile(q, 99) * 1e6),
                         "%.2fx QEMU's time" % (roundtrip.percentile(o, 99) / roundtrip.percentile(q, 99)), "", ""))
            rows.append(("floor (OK stub)", "%.1f us ack, %.1f us no-ack" % (_med(floor["floor"]) * 1e6,
                                                                           _med(floor["floor-noack"]) * 1e6),
                         "", "", "", ""))
    if raw:
        m5, q5 = raw["ours"]["M5"], raw["qemu"]["M5"]
        rows.append(("M5 c to stop", "%.3f ms median" % (_med(m5) * 1e3), "%.3f ms" % (_med(q5) * 1e3),
                     "%.2fx QEMU's time" % (_med(m5) / _med(q5)), "1/1",
                     "p99 %.2f / %.2f ms" % (roundtrip.percentile(m5, 99) * 1e3, roundtrip.percentile(q5, 99) * 1e3)))
    if m6:
        rows.append(("M6 halted", "%.2f %% of a core" % (m6["M6-halted"] * 100), "", "", "", ""))
        rows.append(("M6 running", "%.2f %% of a core" % (m6["M6-running"] * 100), "", "", "", ""))
    if m7:
        rows.append(("M7 dummy 1 MiB", "%.0f MB/s of hex payload" % ((2 << 20) / _med(m7) / 1e6), "", "goal 300 MB/s",
                     "", "min %.2f ms" % (min(m7) * 1e3)))
    for name in ("M1a", "M2b", "M4") if console_times else ():
        silent = gdb.get(("ours", "lm3s"), {}).get(name)
        rows.append((name + " console", "%.1f ms" % (_med(console_times[name]) * 1e3), "",
                     "vs %.1f ms silent" % (_med(silent) * 1e3) if silent else "", "", "console to a file"))
    for name in ("M1b", "M1c", "M3") if gui else ():
        c, g = gui["console"][name], gui["gui"][name]
        unit, scale = ("us", 1e6) if name == "M3" else ("ms", 1e3)
        rows.append((name + " GUI edition", "%.1f %s (console %.1f)" % (_med(g) * scale, unit, _med(c) * scale), "",
                     "%.2fx the console's speed, %.2fx by the minima (goal >= 0.9)" % (_med(c) / _med(g),
                                                                                    min(c) / min(g)),
                     "", "min %.1f / %.1f %s" % (min(g) * scale, min(c) * scale, unit)))
    if gui:
        c, g = gui["console"]["M6"], gui["gui"]["M6"]
        rows.append(("M6 halted GUI edition", "%.2f %% of a core (console %.2f %%)" % (_med(g) * 100, _med(c) * 100),
                     "", "%+.2f points (goal <= +1)" % ((_med(g) - _med(c)) * 100), "",
                     "min %.2f / %.2f %%" % (min(g) * 100, min(c) * 100)))
    head = ("metric", "ours", "QEMU", "ratio", "packets ours/QEMU", "min of runs")
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(6)]
    print("CPU: %s; %d runs per gdb measurement (median shown)" % (cpu, RUNS))
    for r in [head] + rows:
        print("  ".join(str(x).ljust(widths[i]) for i, x in enumerate(r)))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
