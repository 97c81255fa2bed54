"""The discovery responder from outside: "Discover" datagrams to UDP port
19020 while LAN clients are connected, and silence otherwise. The port is
fixed and every LAN session of the other tests binds it too, so each case
runs inside a private network namespace of its own (unshare -n, with the
loopback interface up); where that is refused the case reports itself
skipped (exit code 77) with the reason."""
import os
import socket
import subprocess
import sys
import time

from harness import Server, check, run
from tunnelsim import TunnelSim

SKIP = 77
PORT = 19020
REQUEST = b"Discover" + b"\x00" + bytes(range(55))
REPLY = (b"Found" + bytes(11) + b"\xff" * 4 + bytes(12) + b"\xff" * 6 + bytes(10) + b"\xff" * 8 + bytes(8) +
         b"Zelvo" + bytes(27) + bytes(32))


def _ask(data, timeout=0.3):
    """The reply to one datagram from a fresh socket, or None."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(timeout)
        s.sendto(data, ("127.0.0.1", PORT))
        try:
            reply, sender = s.recvfrom(1024)
        except socket.timeout:
            return None
        check(sender == ("127.0.0.1", PORT), "reply from %r" % (sender,))
        return reply


def _answered(timeout=3.0):
    """Waits until a request is answered (the responder starts beside the session)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        reply = _ask(REQUEST, 0.1)
        if reply is not None:
            return reply
    return None


def case_lan():
    with Server() as s:
        s.ready()
        check(_ask(REQUEST) is None, "a reply with no client connected")
        a = s.session()
        reply = _answered()
        check(reply == REPLY, "reply %r" % reply)
        for what, data in (("63 bytes", REQUEST[:63]), ("65 bytes", REQUEST + b"\x00"),
                           ("byte 8 = 1", REQUEST[:8] + b"\x01" + REQUEST[9:]), ("not Discover", b"discover" + REQUEST[8:])):
            check(_ask(data) is None, "a reply to %s" % what)
        b = s.session()
        a.close()
        time.sleep(0.3)
        check(_ask(REQUEST) == REPLY, "no reply after the first of two clients left")
        check(b.read(2) == bytes(2), "the second client works")
        b.close()
        s.ready()  # the cycle after the last client
        check(_ask(REQUEST) is None, "a reply after the last client left")
        s.quit()


def case_tunnel():
    with TunnelSim(version=9999) as sim, \
            Server(args=["-TunnelServer", "127.0.0.1", "-TunnelPort", str(sim.port), "-TunnelByName", "lab1"]) as s:
        c = sim.client()
        check(c.connect()["code"] == 0, "greeting")
        check(c.read(2) == bytes(2), "the tunnelled client works")
        check(_ask(REQUEST) is None, "a reply in tunnel mode")
        c.close()
        s.quit()
        sim.close()


def _in_namespace():
    """Runs this case again inside a private network namespace; its exit code."""
    probe = subprocess.run(["unshare", "-n", "sh", "-c", "ip link set lo up"], stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT)
    if probe.returncode != 0:
        print("skipped: no private network namespace (unshare -n): %s" % probe.stdout.decode(errors="replace").strip())
        return SKIP
    env = dict(os.environ, RSRV_IN_NETNS="1")
    cmd = ["unshare", "-n", "sh", "-c", 'ip link set lo up && exec "$@"', "sh", sys.executable,
           os.path.abspath(__file__)] + sys.argv[1:]
    return subprocess.run(cmd, env=env).returncode


if __name__ == "__main__":
    if os.environ.get("RSRV_IN_NETNS") != "1":
        try:
            sys.exit(_in_namespace())
        except FileNotFoundError as e:
            print("skipped: %s" % e)
            sys.exit(SKIP)
    run(globals())
