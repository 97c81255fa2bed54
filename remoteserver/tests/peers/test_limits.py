"""The client limit and the server cycle: four sessions at a time, a fifth
client rejected with code 254 and its message, and a new cycle (probe
closed and opened again) when the last client has left."""
import re
import select
import socket
import time

from harness import SLOW, Failure, Server, check, run
from lanclient import LanClient

REJECTED = re.compile(r"^Connection (\d+): Rejected\. Max\. number of connections exceeded\.\x00$")


def case_fifth_client():
    with Server() as s:
        s.ready()
        four = [s.session() for _ in range(4)]
        for c in four:
            check(c.read(4) == bytes(4), "a served client")
        fifth = s.client()
        g = fifth.connect()
        check(g["code"] == 254 and g["id"] == 41001, "greeting %r" % g)
        m = REJECTED.match(g["message"])
        check(m, "message %r" % g["message"])
        check(fifth.wait_closed(2), "the fifth connection is closed")
        s.wait_for(g["message"][:-1] + "\n")
        for c in four:
            check(c.read(8) == bytes(8), "the four still work")
        four.pop(0).close()
        deadline = time.monotonic() + 5 * SLOW
        while True:  # the server frees the session within its next accept round
            c = s.client()
            if c.connect()["code"] == 0:
                break
            c.close()
            if time.monotonic() > deadline:
                raise Failure("no new client accepted after one left")
            time.sleep(0.05)
        check(c.read(2) == bytes(2), "the new client is served")
        four.append(c)
        for c in four:
            c.close()
        s.ready()
        s.quit()


def case_burst():
    """Twelve clients that connect at the same moment all get their greeting
    in time: four sessions, eight refusals (none left hanging in a full
    listen queue)."""
    with Server(trace=False) as s:
        s.ready()
        socks = [socket.socket(socket.AF_INET, socket.SOCK_STREAM) for _ in range(12)]
        for k in socks:  # all handshakes under way together
            k.setblocking(False)
            k.connect_ex(("127.0.0.1", s.port))
        for k in socks:
            _, writable, _ = select.select([], [k], [], 10 * SLOW)
            check(writable and k.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0, "a connection failed")
            k.setblocking(True)
        clients = [LanClient(s.port, timeout=10 * SLOW, sock=k) for k in socks]
        codes = []
        for c in clients:
            try:
                codes.append(c.connect()["code"])
            except socket.timeout:
                codes.append("no greeting")
                for later in clients:  # the others had that time too
                    later.sock.settimeout(1)
        check(sorted(codes, key=str) == sorted([0] * 4 + [254] * 8, key=str), "greetings %r" % codes)
        for c in clients:
            c.close()
        s.ready()
        s.quit()


def case_idle_clients():
    """Four connections that never send a command hold the sessions only
    until 10 s after their greeting: each is then closed with a line naming
    the peer and the next client is served; a session whose first command
    was served keeps no idle limit."""
    with Server() as s:
        s.ready()
        served = s.session()
        check(served.read(1) == bytes(1), "the established session")
        idle = [s.session() for _ in range(3)]
        fifth = s.client()
        check(fifth.connect()["code"] == 254, "a fifth client while four are connected")
        t0 = time.monotonic()
        for c in idle:
            check(c.wait_closed(15 * SLOW), "an idle connection stays open")
        took = time.monotonic() - t0
        check(took > 8, "the idle connections were closed after %.1f s" % took)
        s.wait_for("no command from 127.0.0.1 within 10 s of the greeting.\n", count=3)
        check(served.read(2) == bytes(2), "the established session after 10 s without a command")
        c = s.session()
        check(c.read(2) == bytes(2), "a new client is served")
        for c in [served, c] + idle:
            c.close()
        s.ready()
        s.quit()


def case_cycle():
    with Server() as s:
        s.ready()
        c = s.session()
        c.read(1)
        c.close()
        s.ready()
        fns = [r["fn"] for r in s.calls() if r["fn"] in ("VEZOREVI_Open", "VEZOREVI_Close")]
        check(fns[:3] == ["VEZOREVI_Open", "VEZOREVI_Close", "VEZOREVI_Open"], "open and close: %r" % fns)
        out = s.output()
        check(out.count("Connected to Zelvo with S/N 123456\n") == 2, "connected twice:\n" + out)
        check(out.count("Client connected\n") == 1 and out.count("Conn. ") == 1, "one client:\n" + out)
        s.session().close()  # the new listener serves
        s.ready()
        s.quit()


run(globals())
