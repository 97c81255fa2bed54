"""Commands of a connection: unknown numbers end it, the server commands,
a broken request, the library switched to the client around each command
(seen in the trace), and many clients at once with the library's
serialisation check on."""
import random
import struct
import time

from harness import Master, check, config, run, run_workers, SLOW
import client as wire


def case_unknown_commands():
    with Master() as m:
        m.ready()
        for cmd in (3, 999, 1371, 0xFFFFFFFF, 1052, 1055, 1162, 1163, 1164):
            c = m.client()
            c.send(struct.pack("<I", cmd))
            check(c.closed_by_server(), "command %d: the connection closes" % cmd)
            m.wait_for("DLLSRV:   C")
            check("Unknown command %u" % cmd in m.wait_for("Unknown command %u" % cmd), "the line of %d" % cmd)


def case_server_commands():
    with Master() as m:
        m.ready()
        c = m.client()
        s = c.get_feature_string()
        check(s["ConnType"] == "2" and s["Port"] == "19700" and s["Proc"] == "Kovren Zelvo Connection Server V9.64",
              repr(s))
        pid = m.proc.pid
        check(c.apply_preset(b"\x5a" * 1568) == -1, "a block that is no preset: entry 83's -1")
        check(c.apply_preset(b"") == -1, "an empty one")
        sets = [r for r in m.trace(pid) if r.get("entry") == 83 and r.get("args") in ([1568], [0])]
        check(any(r["args"] == [1568] and r["result"] == -1 for r in sets), "entry 83 was asked: %r" % sets)
        check(c.call(1045)["result"] == 4000, "the connection goes on")


def case_broken_requests():
    """A request that breaks off in a field: the broken-communication line,
    no reply, the connection ends; ErrSize 0 likewise."""
    with Master() as m:
        m.ready()
        for data in (struct.pack("<I", 1044) + b"\x01\x02",
                     struct.pack("<III", 1003, 5, 0) + b"abcd\0",
                     struct.pack("<III", 1003, 100, 16) + b"short",
                     struct.pack("<I", 1209)):
            c = m.client()
            c.send(data)
            c.sock.shutdown(1)
            check(c.sock.recv(100) == b"", "%r: nothing of a reply" % data)
        m.wait_for("Internal error: Communication with client broke down", count=4)


def case_state_around_each_command():
    """90, then in a master 83 (this client's preset) and 89 with its
    AppType; after the call 89 with 9, 82 (saved) and 91."""
    with Master() as m:
        m.ready()
        c = m.client(app_type=7)
        c.call(1045)
        c.call(1044, Speed=1234)

        def sequence():
            seq = []
            for r in m.trace(m.proc.pid):
                if "entry" in r:
                    seq.append("%d%s" % (r["entry"], r["args"] if r["entry"] == 89 else ""))
                elif r.get("fn", "").startswith("ZELVO_"):
                    seq.append(r["fn"])
            return " ".join(seq)

        for fn in ("ZELVO_GetSpeed", "ZELVO_SetSpeed"):
            want = " ".join(["90", "83", "89[7]", fn, "89[9]", "82", "91"])
            text = wire.wait_until(lambda: want in sequence() and sequence(), 5 * SLOW) or sequence()
            check(want in text, "around %s: %s" % (fn, text))


def case_many_clients_serialised():
    """Eight clients, four of the master and four of a child, with mixed
    commands for 2 s: neither library ever sees two calls at once, every
    reply is in step and no client gets another's output."""
    cfg = config(library={"assert_serialised": True})
    with Master(cfg) as m:
        m.ready()
        first, port = m.child_client()
        check(first.call(1000)["Error"] is None, "open")
        stop = time.monotonic() + 2.0

        def work(k):
            on_child = k % 2 == 0
            c = m.client(port if on_child else 19700, proc="worker%d" % k)
            rnd = random.Random(k)
            while time.monotonic() < stop:
                op = rnd.randrange(6)
                if op == 0:
                    c.call(1044, Speed=1000 + k)
                elif op == 1:
                    c.call(1045)
                elif op == 2:
                    check(c.call(1002)["result"] == (1 if on_child else 0), "open in the child only")
                elif op == 3:
                    c.exec_command("SimEmit 1 worker%d" % k)
                elif op == 4:
                    c.call(1110)
                    c.call(1045)
                    c.call(1111)
                else:
                    c.get_feature_string()
            for code, text in c.callbacks:
                check(code != 1 or text in ("worker%d" % k, None) or text.startswith("Connected to probe"),
                      "worker %d got %r" % (k, text))

        run_workers(work, 8)
        check(not [r for r in m.trace() if "violation" in r], "no overlapping library calls")


if __name__ == "__main__":
    run(globals())
