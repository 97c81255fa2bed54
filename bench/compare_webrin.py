#!/usr/bin/env python3
"""Kept-alive requests per second for /Kovren.svg: webrin_testsrv against
lighttpd serving the same file on loopback, wrk -t2 -c16 -d5s, five runs
each (alternating), medians. Goal: Webrin at least half of lighttpd, no
socket errors, no non-2xx answers. Run by hand:

    bench/compare_webrin.py [build/bin]     (needs wrk and lighttpd from Debian)
"""
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bin")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_listening(port):
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.02)
    sys.exit("nothing listens on port %d" % port)


def wrk(port):
    r = subprocess.run(["wrk", "-t2", "-c16", "-d5s", "http://127.0.0.1:%d/Kovren.svg" % port],
                       capture_output=True, text=True, timeout=60)
    out = r.stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    bad = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    errors = re.search(r"Socket errors: (.*)", out)
    return rps, out, bad, errors


def main():
    for tool in ("wrk", "lighttpd"):
        if not shutil.which(tool) and not os.path.exists("/usr/sbin/" + tool):
            sys.exit("%s is missing (apt-get install %s)" % (tool, tool))
    work = tempfile.mkdtemp(prefix="bench-webrin-")
    shutil.copy(os.path.join(ROOT, "connserver", "web", "files", "Kovren.svg"), work)
    wport, lport = free_port(), free_port()
    conf = os.path.join(work, "lighttpd.conf")
    with open(conf, "w") as f:
        f.write('server.document-root = "%s"\nserver.port = %d\nserver.bind = "127.0.0.1"\n'
                'mimetype.assign = (".svg" => "image/svg+xml")\n' % (work, lport))
    srv = subprocess.Popen([os.path.join(BIN, "webrin_testsrv"), work, "--port", str(wport)], stdout=subprocess.DEVNULL)
    lig = subprocess.Popen([shutil.which("lighttpd") or "/usr/sbin/lighttpd", "-D", "-f", conf])
    try:
        wait_listening(wport)
        wait_listening(lport)
        runs = {"webrin": [], "lighttpd": []}
        ok = True
        for _ in range(5):
            for name, port in (("webrin", wport), ("lighttpd", lport)):
                rps, out, bad, errors = wrk(port)
                runs[name].append(rps)
                if bad or errors:
                    ok = False
                    print("%s: %s" % (name, out))
        med = {k: statistics.median(v) for k, v in runs.items()}
        ratio = med["webrin"] / med["lighttpd"]
        print("requests/s (median of 5): webrin %.0f, lighttpd %.0f, ratio %.2f (goal >= 0.5)" %
              (med["webrin"], med["lighttpd"], ratio))
        return 0 if ok and ratio >= 0.5 else 1
    finally:
        for p in (srv, lig):
            p.kill()
            p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
