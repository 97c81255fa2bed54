"""Connections to the server: what the console says about them, one client
served at a time, and clients that lose only their own connection (noise,
replies not taken):

    python3 test_connections.py <case>
"""
import socket
import struct
import time

from harness import SLOW, Server, check, config, run
from xvcclient import XvcClient

INFO = b"xvcServer_v1.0:2048\n"


def case_messages():
    """Waiting, the new connection with the client's address and port, its
    end, the remaining count and waiting again."""
    with Server() as s:
        s.ready()
        c = XvcClient(s.port)
        s.wait_for("New XVC connection (127.0.0.1:%d)\n" % c.local_port)
        check(c.getinfo() == INFO, "served")
        c.close()
        s.wait_for("XVC connection closed.\nRemaining connections: 0\nWaiting for XVC connection...\n")
        c = XvcClient(s.port)
        s.wait_for("New XVC connection (127.0.0.1:%d)\n" % c.local_port)
        check(c.getinfo() == INFO, "the next client is served")


def case_second_client():
    """A second client is accepted and closed at once; the first keeps
    being served, before and after."""
    with Server() as s:
        s.ready()
        first = XvcClient(s.port)
        check(first.getinfo() == INFO, "first served")
        for _ in range(3):
            second = XvcClient(s.port)
            check(second.closed_within(5.0 * SLOW), "the second client was not closed")
            second.close()
            check(first.getinfo() == INFO, "the first one is still served")
        check("Remaining connections: 0" not in s.output(), "the first connection was dropped:\n" + s.output())


def case_noise():
    """A client sending "foo:" and then 8192 bytes of noise loses its
    connection; the next client is served."""
    with Server() as s:
        s.ready()
        c = XvcClient(s.port)
        c.send(b"foo:")
        try:
            c.send(bytes((i * 7 + 3) & 0xFF for i in range(8192)))
        except (BrokenPipeError, ConnectionResetError):
            pass
        check(c.closed_within(5.0 * SLOW), "the noisy client kept its connection")
        s.wait_for("Remaining connections: 0\n")
        n = XvcClient(s.port)
        check(n.getinfo() == INFO, "the next client is served")


def case_reader_stops():
    """A client that sends shifts and never reads their replies: once its
    socket stays unwritable for 5 s the server ends the connection (it does
    not hang in its send), and the next client is served."""
    with Server() as s:
        s.ready()
        c = XvcClient(s.port, rcvbuf=4096)
        nbits = 2048 * 8
        req = b"shift:" + struct.pack("<I", nbits) + bytes(2048) + bytes(2048)
        c.sock.setblocking(False)
        data, stalled_since, t0 = b"", None, time.monotonic()
        while time.monotonic() - t0 < 30 * SLOW:  # until the server has stopped taking requests for 1 s
            if not data:
                data = req
            try:
                data = data[c.sock.send(data):]  # whole requests only: the stream stays in step
                stalled_since = None
            except BlockingIOError:
                stalled_since = stalled_since or time.monotonic()
                if time.monotonic() - stalled_since > 1.0:
                    break
                time.sleep(0.01)
            except (BrokenPipeError, ConnectionResetError):
                break
        check(stalled_since is not None, "the server kept taking requests")
        check("Remaining connections: 0" not in s.output(), "closed before its replies stalled")
        s.wait_for("Remaining connections: 0\n", timeout=15.0)
        waited = time.monotonic() - stalled_since
        check(waited >= 2.5, "closed %.1f s after the replies stalled, before the 5 s limit" % waited)
        n = XvcClient(s.port)
        check(n.getinfo() == INFO, "the next client is served")


run(globals())
