#!/usr/bin/env python3
"""The master's web interface from outside: curl and python sockets on
127.0.0.1:19080 in the case's network namespace, with clients of the master
from client.py.

    test_web.py <case>
"""
import calendar
import email.utils
import re
import socket
import subprocess
import time

from harness import Master, SLOW, check, config, run

WEB = "http://127.0.0.1:19080"
TIMEOUT = 5 * SLOW
BUSY_TITLE = b"503 Connection limit reached"


def curl(*args):
    """curl's header text and body."""
    r = subprocess.run(["curl", "-s", "--max-time", str(TIMEOUT), "-D", "-"] + list(args),
                       capture_output=True, timeout=TIMEOUT * 3)
    head, _, body = r.stdout.partition(b"\r\n\r\n")
    return head.decode(errors="replace"), body


def header(head, name):
    for line in head.split("\r\n"):
        if line.lower().startswith(name.lower() + ":"):
            return line.split(":", 1)[1].strip()
    return None


def web_ready(m):
    m.wait_for("Initialized web interface")
    deadline = time.monotonic() + 10 * SLOW
    while True:
        try:
            socket.create_connection(("127.0.0.1", 19080), timeout=1).close()
            return
        except OSError:
            check(time.monotonic() < deadline, "the web interface does not listen:\n" + m.output())
            time.sleep(0.02)


def events(seconds=2):
    """The event stream as curl -N shows it within the given time."""
    r = subprocess.run(["curl", "-sN", "--max-time", str(seconds), WEB + "/TabX_SSEOutput.cgi"],
                       capture_output=True, timeout=seconds + TIMEOUT)
    return r.stdout.decode(errors="replace")


def event_rows(text):
    """The rows of each event: a list of lists of {column: cell}."""
    out = []
    for data in re.findall(r"event: INDEX_SSE_CSVPageData\ndata:(.*)\n\n", text):
        rows = []
        # fields end at ";", except the ";" that ends a character reference
        parts = re.findall(r"((?:&#?\w+;|[^;])*);", data)
        for i in range(0, len(parts) - 1, 2):
            cells = parts[i + 1].split("|")
            rows.append(dict(zip(cells[0::2], cells[1::2])))
        out.append(rows)
    return out


def case_dates_and_caching():
    with Master() as m:
        web_ready(m)
        head, body = curl(WEB + "/Kovren.svg")
        check(header(head, "Expires") == "Thu, 01 Jan 2099 00:00:00 GMT", "logo: %r" % head)
        check(body.startswith(b"<svg"), "the logo's bytes")
        head, body = curl(WEB + "/index.htm")
        expires = header(head, "Expires")
        check(expires and re.match(r"^[A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT$", expires),
              "Expires form: %r" % expires)
        when = calendar.timegm(email.utils.parsedate(expires))
        check(abs(when - time.time()) < 60, "Expires %r is not the current UTC time" % expires)
        check(header(head, "Cache-Control") == "no-cache", "index.htm: %r" % head)
        check(b"<title>Zelvo Connection Server [Home]</title>" in body, "title: %r" % body[:300])
        check(b"Zelvo Connection Server - Control panel" in body and b'"TabX_SSEOutput.cgi"' in body, "page")


def case_event_stream():
    with Master() as m:
        web_ready(m)
        text = events(2)
        check(text.startswith("retry: 1000\n"), "stream start: %r" % text[:60])
        rows = event_rows(text)
        check(len(rows) >= 3, "%d events in 2 s: %r" % (len(rows), text[:300]))
        check(rows[0] == [{"hConn": "---", "ConnType": "---", "Ident": "---"}], "no connections: %r" % rows[0])


def case_client_texts_are_escaped():
    with Master() as m:
        web_ready(m)
        names = ["pw-client", "<img src=x onerror=window.__x=1>", "<b>x</b>|y", "a&b'\""]  # ";" ends a pair of the connection string
        for name in names:
            m.client(proc=name)
        deadline = time.monotonic() + 5 * SLOW
        while True:
            rows = event_rows(events(1))
            last = rows[-1] if rows else []
            if len(last) == len(names) or time.monotonic() > deadline:
                break
        check(len(last) == len(names), "rows %r" % last)
        idents = sorted(r["Ident"] for r in last)
        refs = {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;", "|": "&#124;", ";": "&#59;"}
        want = sorted("Process: %s (ZELVO_Open not called yet)" % "".join(refs.get(c, c) for c in n) for n in names)
        check(idents == want, "identifications %r" % idents)
        check(all(r["ConnType"] == "Client DLL" and re.match(r"^0x[0-9A-F]{8}$", r["hConn"]) for r in last), last)


def case_authorization_refused():
    with Master() as m:
        web_ready(m)
        head, _ = curl("-H", "Authorization: Basic dXNlcjpwdw==", WEB + "/index.htm")
        check(head.startswith("HTTP/1.1 401"), "status: %r" % head)
        check(header(head, "WWW-Authenticate") == 'Digest realm="Enter login data:", nonce=""', head)
        head, _ = curl(WEB + "/index.htm")
        check(head.startswith("HTTP/1.1 200"), "without Authorization: %r" % head)


def case_connection_limit():
    with Master() as m:
        web_ready(m)
        held = [socket.create_connection(("127.0.0.1", 19080), timeout=TIMEOUT) for _ in range(64)]
        try:
            time.sleep(0.3 * SLOW)  # the 64 client threads are running
            t0 = time.monotonic()
            with socket.create_connection(("127.0.0.1", 19080), timeout=TIMEOUT) as s:
                data = b""
                while True:
                    part = s.recv(4096)
                    if not part:
                        break
                    data += part
            took = time.monotonic() - t0
            check(data.startswith(b"HTTP/1.1 503 Service unavailable\r\n") and BUSY_TITLE in data, "65th: %r" % data[:80])
            check(1.0 <= took <= 1.5 * SLOW, "the 503 page came after %.2f s" % took)
        finally:
            for s in held:
                s.close()
        deadline = time.monotonic() + 5 * SLOW
        while True:
            head, _ = curl(WEB + "/Kovren.svg")
            if head.startswith("HTTP/1.1 200") or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        check(head.startswith("HTTP/1.1 200"), "after the held connections closed: %r" % head)


def case_accept_failure_ends_the_web_thread():
    """An accept that fails for another reason than a time-out (here: the
    kernel destroys the listening socket, as ss -K does) ends the web
    server's thread with its log line; the master itself goes on serving
    its clients."""
    with Master() as m:
        web_ready(m)
        r = subprocess.run(["ss", "-K", "-t", "-l", "sport", "=", ":19080"], capture_output=True, timeout=TIMEOUT)
        check(r.returncode == 0, "ss -K: %r" % r.stderr)
        m.wait_for("WEBSRV: _WebserverParentThread(): Invalid client socket. Exiting thread", timeout=5)
        time.sleep(0.1 * SLOW)
        check(m.output().count("Invalid client socket") == 1, "logged once:\n" + m.output())
        c = m.client()
        check(c.server, "the master serves its clients")


def wait_rows(pred, what, timeout=5.0):
    """Event rows until pred(rows of the last event) holds."""
    deadline = time.monotonic() + timeout * SLOW
    while True:
        rows = event_rows(events(1))
        last = rows[-1] if rows else []
        if pred(last):
            return last
        check(time.monotonic() < deadline, "%s; last rows %r" % (what, last))


def case_child_and_its_link():
    with Master(config(conn_server_port=19021)) as m:
        web_ready(m)
        a, port = m.child_client()
        child = lambda rows: [r for r in rows if r.get("ConnType") == "Child server"]
        rows = wait_rows(lambda r: child(r), "no child row")
        check(child(rows)[0]["Ident"] == "USB - 123456 (ZELVO_Open() not called yet)", "child row %r" % rows)
        check(a.call(1000)["Error"] is None, "open through the child")
        rows = wait_rows(lambda r: child(r) and child(r)[0]["Ident"].startswith("<a"), "no link after the open")
        check(child(rows)[0]["Ident"] == "<a href='http://localhost:19021'>USB - 123456</a>", "link %r" % rows)


if __name__ == "__main__":
    run(globals())
