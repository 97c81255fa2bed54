"""Clients of one master: each keeps its own settings, a lock given up by a
client that went away, a lock holder and a waiting client, peers that are
refused (a second master, a bad string, another user)."""
import os
import subprocess
import threading

from harness import Master, check, run, skip, SLOW
import client as wire


def case_separate_speeds():
    with Master() as m:
        m.ready()
        a = m.client(proc="A")
        b = m.client(proc="B")
        a.call(1044, Speed=1000)
        check(b.call(1045)["result"] == 4000, "B keeps the speed of the start")
        check(a.call(1045)["result"] == 1000, "A keeps its own")
        b.call(1044, Speed=12000)
        check(a.call(1045)["result"] == 1000 and b.call(1045)["result"] == 12000, "both")


def _call_in_thread(c, cmd):
    box = {}

    def run_():
        try:
            box["reply"] = c.call(cmd)
        except Exception as e:
            box["error"] = e

    t = threading.Thread(target=run_, daemon=True)
    t.start()
    return t, box


def case_lock_of_a_client_that_went_away():
    with Master() as m:
        m.ready()
        a = m.client(proc="A")
        b = m.client(proc="B")
        a.call(1110)
        t, box = _call_in_thread(b, 1045)
        t.join(0.5)
        check(t.is_alive(), "B waits while A holds the lock")
        a.close()
        t.join(10 * SLOW)
        check(not t.is_alive() and box.get("reply", {}).get("result") == 4000, "B is served: %r" % box)
        text = m.wait_for("Connection breakdown before client released API lock. Releasing now...")
        check("WARNING: DLLSRV: C" in text, text)


def case_lock_holder_goes_on_while_another_waits():
    with Master() as m:
        m.ready()
        a, port = m.child_client()
        b = m.client(port, proc="B")
        a.call(1110)
        a.call(1110)  # nested
        t, box = _call_in_thread(b, 1045)
        t.join(0.3)
        check(t.is_alive(), "B waits")
        for _ in range(3):
            check(a.call(1045)["result"] == 4000, "A's calls go on while B waits")
        a.call(1111)
        t.join(0.3)
        check(t.is_alive(), "still locked once")
        a.call(1111)
        t.join(10 * SLOW)
        check(box.get("reply") is not None, "B served after the last unlock: %r" % box)
        a.call(1111)  # an unlock without a lock changes nothing
        check(b.call(1045) is not None and a.call(1045) is not None, "both go on")


def case_second_master_refused():
    with Master() as m:
        m.ready()
        c = m.client(string=wire.feature_string([("ConnType", 2), ("Proc", "other master"), ("AppType", 9)]))
        check(c.closed_by_server(), "closed")
        m.wait_for("Incoming connection on master server from another master server not allowed.")


def case_bad_string_refused():
    with Master() as m:
        m.ready()
        c = m.client(string=b"ConnType=1;Colour=blue\0")
        check(c.closed_by_server(), "closed")
        m.wait_for("DLLSRV:   C")
        check("Unknown key-value pair 'Colour=blue' received in feature string" in m.output(), m.output())
        check(m.client().call(1045)["result"] == 4000, "others are served")


def case_peer_of_another_user():
    if os.geteuid() != 0 or subprocess.run(["sh", "-c", "command -v setpriv"], stdout=subprocess.DEVNULL).returncode:
        skip("needs root and setpriv to run a client as another user")
    with Master() as m:
        m.ready()
        m.client().call(1045)  # the listener is up
        script = ("import socket,sys\n"
                  "s=socket.create_connection(('127.0.0.1',19700),timeout=10)\n"
                  "s.settimeout(10)\n"
                  "d=s.recv(100)\n"
                  "print('got %d bytes' % len(d))\n")
        r = subprocess.run(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
                            script], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30 * SLOW)
        out = r.stdout.decode("latin-1")
        check("got 0 bytes" in out, "closed before a byte: %r" % out)
        m.wait_for("Connection from another user refused")
        check(m.client().call(1045)["result"] == 4000, "this user's clients are served")


if __name__ == "__main__":
    run(globals())
