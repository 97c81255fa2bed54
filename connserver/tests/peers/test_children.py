"""Child servers: one process per probe with the identification as one
argument of its own, reused for the same probe (letter case ignored),
refused requests that start nothing, a child that never comes up (killed
and reaped), children that end with their master, and a tunnel
identification whose password never shows."""
import os
import signal
import threading
import time

from harness import Master, check, children_of_program, config, process_state, reap, run, SLOW
import client as wire


def _one_child(m, timeout=10.0):
    kids = wire.wait_until(lambda: children_of_program(m), timeout * SLOW)
    check(len(kids) == 1, "one child: %r\n%s" % (kids, m.output()))
    return next(iter(kids.items()))


def case_one_child_per_probe():
    with Master() as m:
        m.ready()
        a = m.client(proc="A")
        status, port = a.request_child("USB", "123456")
        check(status == 0 and port not in (0, 19700), "status %d, port %d" % (status, port))
        pid, argv = _one_child(m)
        check(argv[1:] == ["-USB", "123456", "-IsChildServer"], "its command line %r" % argv)
        check(os.path.samefile(argv[0], m.argv[0]), "the program itself: %r" % argv[0])
        m.wait_for("Forked child server for probe '123456'")
        m.wait_for("Client process 'A' forwarded to child server")
        b = m.client(proc="B")
        check(b.request_child("USB", "123456") == (0, port), "the same child")
        m.wait_for("Client process 'B' forwarded to child server")
        check(list(children_of_program(m)) == [pid], "no second process")
        with m.client(port) as c:
            check(c.server["USB"] == "123456" and c.server["Port"] == str(port), repr(c.server))

        status, ip_port = a.request_child("IP", "lab")
        check(status == 0 and ip_port not in (0, port), "a child for the IP probe")
        check(b.request_child("IP", "LAB") == (0, ip_port), "letter case is ignored")
        check(len(children_of_program(m)) == 2, "two children: %r" % children_of_program(m))


def case_refused_requests_start_nothing():
    with Master() as m:
        m.ready()
        c = m.client()
        check(c.request_child("USB", "1" * 1536) == (-1, 0), "an identification of 1536 bytes")
        m.wait_for("Internal error: Feature string <Value> too long (> 768 bytes).")
        c = m.client()
        check(c.request_child(None, None, raw=b"Colour=blue\0") == (-1, 0), "an unknown key")
        time.sleep(0.2)
        check(not children_of_program(m), "no process: %r" % children_of_program(m))
        check("Forked" not in m.output(), m.output())


def case_identification_is_one_argument():
    with Master() as m:
        m.ready()
        c = m.client()
        status, port = c.request_child("USB", "123 -IP x")
        check(status == 0 and port != 0, "the child came up")
        pid, argv = _one_child(m)
        check(argv[1:] == ["-USB", "123 -IP x", "-IsChildServer"], "one argument: %r" % argv)
        with m.client(port) as k:
            check(k.server.get("USB") == "123 -IP x" and "IP" not in k.server, "no -IP taken: %r" % k.server)
            check(k.call(1000)["Error"] == "Failed to connect to Zelvo", "the selection fails")
            check(k.call(1045)["result"] == 4000, "the connection stays")
        m.wait_for("Failed to connect to probe via USB (S/N 123)", where=m.child_text)


def case_child_that_never_comes_up():
    cfg = config(library={"faults": [{"call": "entry 87", "delay_ms": 8000, "conn_server_mode": 2}]})
    with Master(cfg) as m:
        m.ready()
        c = m.client()
        box = {}
        t0 = time.monotonic()
        t = threading.Thread(target=lambda: box.update(r=c.request_child("USB", "123456")), daemon=True)
        t.start()
        pid, _ = _one_child(m)
        t.join(20 * SLOW)
        took = time.monotonic() - t0
        check(box.get("r") == (-1, 0), "status and port %r" % box)
        check(5.0 <= took <= 6.0 * SLOW, "answered after %.2f s" % took)
        m.wait_for("Timeout while waiting for child server to boot")
        reap()
        check(process_state(pid) is None, "no process and no zombie left: %r" % process_state(pid))
        check(c.call(1045)["result"] == 4000, "the client's connection stays")


def case_children_end_with_their_master():
    with Master() as m:
        m.ready()
        c = m.client()
        check(c.request_child("USB", "123456")[0] == 0, "child 1")
        check(c.request_child("IP", "lab")[0] == 0, "child 2")
        kids = wire.wait_until(lambda: len(children_of_program(m)) == 2 and children_of_program(m), 10 * SLOW)
        check(kids and len(kids) == 2, "two children %r" % kids)
        m.proc.kill()
        m.proc.wait()
        t0 = time.monotonic()
        ended = {}
        while len(ended) < 2 and time.monotonic() - t0 < 2.0 * SLOW:
            for pid, status in reap().items():
                if pid in kids:
                    ended[pid] = status
            time.sleep(0.01)
        check(len(ended) == 2, "both children ended within 2 s: %r" % ended)
        for pid, status in ended.items():
            check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "child %d: status %r" % (pid, status))


def case_a_child_that_ends_is_told():
    with Master() as m:
        m.ready()
        c = m.client()
        status, port = c.request_child("USB", "123456")
        pid, _ = _one_child(m)
        os.kill(pid, signal.SIGKILL)
        m.wait_for("Child server '123456' terminated")
        reap()
        status2, port2 = c.request_child("USB", "123456")
        check(status2 == 0 and port2 not in (0, port), "a new child after the old one ended")


def case_tunnel_password_never_shows():
    ident = "7:secret:tunnel.example:19020"
    with Master() as m:
        m.ready()
        c = m.client(proc="T")
        status, port = c.request_child("IPTunnel", ident)
        check(status == 0 and port != 0, "the child came up")
        pid, argv = _one_child(m)
        check(argv[1:] == ["-IPTunnel", "-", "-IsChildServer"], "no identification in the command line: %r" % argv)
        with m.client(port) as k:
            check(k.server.get("IPTunnel") == ident, "the child serves it: %r" % k.server)
            k.call(1000)  # fails to select the probe, printing the identification
        m.wait_for("Forked child server for probe '7:***:tunnel.example:19020'")
        m.wait_for("Failed to connect to probe via IP 7:***:tunnel.example:19020", where=m.child_text)
        os.kill(pid, signal.SIGKILL)
        m.wait_for("Child server '7:***:tunnel.example:19020' terminated")
        for text in (m.output(), m.child_text()):
            check("secret" not in text, "the password shows:\n" + text)


if __name__ == "__main__":
    run(globals())
