"""Options that put the server on fixed ports (2542, 3000): each case runs
in a network namespace of its own (CTest starts it through netns_run.sh),
where `ss -ltn` shows the listener on all interfaces:

    python3 test_fixedports.py <case>
"""
import subprocess

from harness import Server, check, config, run
from xvcclient import XvcClient

INFO = b"xvcServer_v1.0:2048\n"


def _listening(port):
    out = subprocess.run(["ss", "-ltn"], stdout=subprocess.PIPE, text=True, timeout=10).stdout
    return any(line.split()[3:4] == ["0.0.0.0:%d" % port] for line in out.splitlines()[1:] if line.split())


def _serves(args, port):
    s = Server(config(), args=args, port=port)
    s.ready()
    check("Listening on TCP/IP port %d\n" % port in s.output(), s.output())
    check(_listening(port), "ss -ltn shows no 0.0.0.0:%d" % port)
    check(XvcClient(port).getinfo() == INFO, "not served on %d" % port)
    return s


def case_port_hex():
    """-p 0x9EE is port 2542."""
    with _serves(["-p", "0x9EE"], 2542):
        pass


def case_port_and_serial():
    """-port 3000 -usb 123456: port 3000 and the probe of that serial number."""
    with _serves(["-port", "3000", "-usb", "123456"], 3000) as s:
        check(s.calls("ZELVO_EMU_SelectByUSBSN") == [[123456]], s.calls("ZELVO_EMU_SelectByUSBSN"))


def case_single_argument():
    """-IP alone is ignored: the default port 2542 and the library's default probe."""
    with _serves(["-IP"], 2542) as s:
        check(s.calls("ZELVO_SelectIP") == [] and s.calls("ZELVO_EMU_SelectByUSBSN") == [], "a probe was selected")


run(globals())
