"""RTOS plug-ins: the test plug-in (tests/rtos_fake, built into
bin/RTOSPlugins/) over the firmware's mode 6 threads, with gdb-multiarch
and a raw RSP client: thread lists, thread registers, the plug-in
variants, the plug-in folder rule of the monitor command "rtos"."""

import os
import re
import shutil
import stat

from gdbtest import (BIN, Server, Workdir, check, check_absent, check_equal, check_ordered, fail, main, run_gdb,
                     symbols)
from rsp import RspClient

PLUGINS = os.path.join(BIN, "RTOSPlugins")
FAKE = os.path.join(PLUGINS, "librtos_fake.so")
OUTSIDE = "ERROR: RTOS plug-ins can only be loaded from the plug-in folder"


def hx(data):
    return data.hex().encode()


def plugin(variant=""):
    return os.path.join(PLUGINS, "librtos_fake%s.so" % variant)


def frame_word(syms, thread, n):
    """Address of word n of a thread's saved frame (r0-r12, lr, pc, xpsr)."""
    return syms["task_%s_stack" % thread] + 4 * (48 + n)


def scenario():
    with Workdir() as w:
        srv = Server(w, args=["-rtos", FAKE]).start()
        res = run_gdb(w, srv.port, [
            "set var test_mode = 6", "break break_here", "continue", "info threads",
            "p/x task_b_stack[62]", "thread 3", "info registers pc", "bt", "thread 2", "detach"])
        check_ordered(res.stdout, [r"Thread 1 \(task_a: State: Running, Prio: 1\)", r"Thread 2 \(task_b: ",
                                   r"Thread 3 \(task_c: "], "gdb")
        m = re.search(r"^\$\d+ = (0x[0-9a-f]+)$", res.stdout, re.M)
        check(m is not None, "no saved pc printed\n" + res.stdout)
        saved_pc = int(m.group(1), 16) & ~1  # the server clears the Thumb bit
        # gdb numbers threads itself: its thread 1 was the server's 0xDEAD before the plug-in was ready,
        # so the plug-in's thread 2 is gdb's thread 3
        check_ordered(res.stdout, [r"Switching to thread 3 \(Thread 2\)", r"^pc +0x%x " % saved_pc,
                                   r"^#0 +(0x0*%x in )?fib " % saved_pc], "gdb")
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"Loading RTOS plugin: .*librtos_fake\.so\.\.\.",
                                  r"RTOS plugin \(API v1\.2\) loaded successfully", r"RTOS plugin: Loaded",
                                  r"All mandatory symbols successfully loaded\.",
                                  r"Reading register 'pc' via RTOS plugin = 0x%.8X" % saved_pc], "server")


def variants():
    cases = [
        ("_v103", [r"RTOS plugin API v1\.3 required"], 1),
        ("_v250", [r"RTOS plugin API v2\.50 required"], 1),
        ("_v0", [r"RTOS plugin \(API v0\.0\) loaded successfully", r"All mandatory symbols"], 3),
        ("_missing", [r"ERROR: Mandatory symbol rtos_no_such_symbol not found\."], 1),
        ("_longtext", [r"All mandatory symbols"], 3),
    ]
    for variant, lines, threads in cases:
        with Workdir() as w:
            srv = Server(w, args=["-rtos", plugin(variant)]).start()
            res = run_gdb(w, srv.port, ["break break_here", "continue", "info threads", "monitor rtosconf hello",
                                        "monitor rtosconf", "detach"])
            got = len(re.findall(r"^[ *] +\d+ +Thread ", res.stdout, re.M))
            check_equal(got, threads, "threads of %s\n%s" % (variant, res.stdout))
            check_ordered(res.stdout + res.stderr, [r'ERROR: Missing parameter after "rtosconf"'], "gdb (%s)" % variant)
            if variant == "_longtext":
                check_ordered(res.stdout, [r"Thread 1 \(task_a%s\)" % ("x" * (255 - 6))], "gdb (long text)")
            srv.expect_exit(0)
            check_ordered(srv.out(), lines, "server (%s)" % variant)
            if threads == 3:
                check_ordered(srv.out(), [r"^RTOS conf: hello\r?$"], "server (%s)" % variant)


def _monitor(c, text):
    reply = c.request(b"qRcmd," + hx(text.encode()))
    if reply == b"OK":
        return ""
    check(reply.endswith(b"0D0A"), "monitor reply %r" % reply)
    return bytes.fromhex(reply[:-4].decode()).decode("latin-1")


def folder():
    with Workdir() as w:
        copy = w.file("librtos_fake.so")
        shutil.copy(FAKE, copy)
        writable = os.path.join(PLUGINS, "librtos_fake_ww%d.so" % os.getpid())
        shutil.copy(FAKE, writable)
        os.chmod(writable, 0o666)
        try:
            srv = Server(w, args=["-nosinglerun"]).start()
            with RspClient.connect(srv.port) as c:
                check_equal(c.request(b"qSymbol::"), b"OK", "qSymbol without a plug-in")
                for name in (copy, "../RTOSPlugins/librtos_fake.so", "RTOSPlugins/librtos_fake.so", "..",
                             "no_such_plugin.so"):
                    check_equal(_monitor(c, "rtos " + name), OUTSIDE, "rtos " + name)
                got = _monitor(c, "rtos " + os.path.basename(writable))
                check(got.startswith("ERROR: RTOS plug-in ") and "writable by others" in got, got)
                check_equal(c.request(b"qSymbol::"), b"OK", "qSymbol after refused names")
                check_equal(_monitor(c, "rtos"), 'ERROR: Missing parameter after "rtos"', "rtos alone")
                check_equal(_monitor(c, "rtos librtos_fake.so"), "", "rtos librtos_fake.so")
            with RspClient.connect(srv.port) as c:
                check_equal(c.request(b"qSymbol::"), b"qSymbol:" + hx(b"rtos_threads"), "next connection")
            pos = srv.wait_for(r"Loading RTOS plugin: %s\.\.\." % re.escape(FAKE)).end()
            srv.wait_for(r"RTOS plugin: Loaded", since=pos)
            check_absent(srv.out(), [r"Loading RTOS plugin: %s" % re.escape(copy)], "server")
            srv.interrupt()
            srv.wait_exit()
        finally:
            os.unlink(writable)


def threads_raw():
    syms = symbols()
    with Workdir() as w:
        srv = Server(w, args=["-rtos", FAKE]).start()
        with RspClient.connect(srv.port) as c:
            threads, current = hx(b"rtos_threads"), hx(b"rtos_current")
            bp = syms["break_here"] & ~1
            check_equal(c.request(b"Z0,%x,2" % bp), b"OK", "breakpoint")
            stop = c.request(b"c", timeout=20)
            check(stop.startswith(b"T05") and b"thread:0000dead;" in stop, "stop without plug-in %r" % stop)
            rows = [
                (b"qSymbol::", b"qSymbol:" + threads),
                (b"qSymbol:1234:zz", b"qSymbol:" + threads),            # undecodable: the same request
                (b"qSymbol:1234:" + current, b"qSymbol:" + threads),    # another symbol: the same request
                (b"qSymbol:%x:%s" % (syms["rtos_threads"], threads), b"qSymbol:" + current),
                (b"qSymbol:%x:%s" % (syms["rtos_current"], current), b"OK"),
                (b"qfThreadInfo", b"m00000001,00000002,00000003"),
                (b"qsThreadInfo", b"l"),
                (b"qC", b"QC00000001"),
                (b"T2", b"OK"), (b"T9", b"E01"), (b"Tzz", b"E01"),
                (b"qThreadExtraInfo,2", hx(b"task_b: State: Ready, Prio: 2")),
                (b"qThreadExtraInfo,9", b"E01"),
                (b"qThreadExtraInfo,zz", b"E01"),
                (b"Hg2", b"OK"),
            ]
            for sent, want in rows:
                check_equal(c.request(sent), want, sent.decode())
            saved = int.from_bytes(bytes.fromhex(c.request(b"m%x,4" % frame_word(syms, "b", 14)).decode()), "little")
            check_equal(c.request(b"p0f"), hx((saved & ~1).to_bytes(4, "little")), "thread 2's saved pc (no Thumb bit)")
            check_equal(c.request(b"p0d"), hx(frame_word(syms, "b", 16).to_bytes(4, "little")), "thread 2's sp")
            check_equal(c.request(b"Hg1"), b"OK", "Hg1")
            stop = c.request(b"c", timeout=20)
            check(stop.startswith(b"T05") and stop.endswith(b"thread:00000001;"), "stop reply %r" % stop)
        srv.expect_exit(0)
        check_ordered(srv.out(), [r"Received symbol: rtos_threads \(0x%.8X\)" % syms["rtos_threads"],
                                  r"All mandatory symbols successfully loaded\.",
                                  r"Reading register 'pc' via RTOS plugin"], "server")


def planted_plugin():
    """A plug-in file that changed after the server started is never
    loaded: one copied into the plug-in folder during the run is refused by
    "rtos", and one that was accepted and then changed is refused at the
    load; an older file of the folder still loads."""
    accepted = os.path.join(PLUGINS, "librtos_fake_acc%d.so" % os.getpid())
    late = os.path.join(PLUGINS, "librtos_fake_late%d.so" % os.getpid())
    shutil.copy(FAKE, accepted)
    try:
        with Workdir() as w:
            srv = Server(w, args=["-nosinglerun"]).start()
            shutil.copy(FAKE, late)  # a new file: its time is the copy's
            with RspClient.connect(srv.port) as c:
                check_equal(_monitor(c, "rtos " + os.path.basename(late)),
                            "ERROR: RTOS plug-in %s is not loaded: it was modified after the server started" % late,
                            "rtos of the late copy")
                check_equal(_monitor(c, "rtos " + os.path.basename(accepted)), "", "rtos of the older copy")
                os.utime(accepted)  # replaced after the check
                check_equal(c.request(b"qSymbol::"), b"OK", "qSymbol after the change")
            srv.wait_for(r"ERROR: RTOS plug-in %s is not loaded: it was modified after the server started"
                         % re.escape(accepted))
            check_absent(srv.out(), [r"RTOS plugin \(API v"], "server")
            with RspClient.connect(srv.port) as c:
                check_equal(_monitor(c, "rtos librtos_fake.so"), "", "rtos of the built plug-in")
                check_equal(c.request(b"qSymbol::"), b"qSymbol:" + hx(b"rtos_threads"), "the built plug-in loads")
            srv.interrupt()
            srv.wait_exit()
    finally:
        for p in (accepted, late):
            if os.path.exists(p):
                os.unlink(p)


if __name__ == "__main__":
    raise SystemExit(main({"scenario": scenario, "variants": variants, "folder": folder,
                           "threads_raw": threads_raw, "planted_plugin": planted_plugin}))
