"""Stopping with clients: "q" ends the program quickly and cleanly while
clients are connected, one of them holding the probe lock and one never
reading its replies; the held lock is released on the way out."""
import socket
import time

from harness import RAM, SLOW, Server, check, run
from lanclient import read_mem_request, u16


def case_with_clients():
    with Server() as s:
        s.ready()
        clients = [s.session() for _ in range(4)]
        holder = clients[0]
        holder.lock()
        check(holder.write_read(read_mem_request(RAM, 4), 5) == bytes(5), "the holder is served")
        clients[1].lock()  # waits for the holder's lock
        clients[2].raw((b"\x01" + u16(4)) * 4)  # waits for the probe as well
        time.sleep(0.2)
        t0 = time.monotonic()
        s.quit(timeout=3.5)
        took = time.monotonic() - t0
        check(took <= 3.5 * SLOW, "'q' took %.2f s" % took)
        check(s.output().endswith("Exited Zelvo Remote Server.\n"), "last line:\n" + s.output())
        recs = [r for r in s.trace() if r.get("fn") in ("VEZOREVI_Lock", "VEZOREVI_Unlock")]
        holder_thread = recs[0]["thread"]
        check(any(r["fn"] == "VEZOREVI_Unlock" and r["thread"] == holder_thread and r["result"] == 0 for r in recs),
              "the held lock was released: %r" % recs)
        check(sum(1 if r["fn"] == "VEZOREVI_Lock" else -1 for r in recs) == 0, "locks left: %r" % recs)
        for c in clients:
            check(c.wait_closed(2), "a connection stays open")


def case_unread_replies():
    """A client that asks for replies and never reads them blocks its
    session in a send; the stop wakes it."""
    with Server() as s:
        s.ready()
        c = s.session()
        c.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        for _ in range(200):  # 13 MB of replies nobody reads
            c.raw(b"\x01" + u16(65535))
        time.sleep(0.5)
        t0 = time.monotonic()
        s.quit(timeout=3.5)
        check(time.monotonic() - t0 <= 3.5 * SLOW, "'q' took %.2f s" % (time.monotonic() - t0))
        c.close()


run(globals())
