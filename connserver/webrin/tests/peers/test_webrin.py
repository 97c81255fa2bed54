#!/usr/bin/env python3
"""Webrin against real peers: curl for what it can send, python sockets for
the rest (over-long lines, repeated Digest fields, the WebSocket handshake).
Each case starts webrin_testsrv (WEBRIN_TESTSRV) over a fixture folder on a
free loopback port.

    test_webrin.py <case>
"""
import base64
import gzip
import hashlib
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.environ.get("ZELVO_PEERLIB", os.path.join(os.path.dirname(__file__), "../../../../tests/support/peers")))
import peerlib  # noqa: E402
from peerlib import check, Failure  # noqa: E402

A_JS = ("// a script of several output buffers\n" + "var x = 1;\n" * 400).encode()
FILES = {
    "index.htm": b"<html><body>Index <!--#exec cgi=\"Hello\"--> end</body></html>\n",
    "noend.htm": b"before <!--#exec cgi=\"Hello end\n",
    "form.htm": b"<p><!--#exec cgi=\"LastParam\"--></p>\n",
    "a.js": A_JS,
    "a.js.gz": gzip.compress(A_JS),
    "b.js": b"var b = 2;\n",
    "p" * 62: b"sixty-three\n",
    "p" * 63: b"sixty-four\n",
    "a.": b"dot\n",
    "noext": b"none\n",
    "basic/x.txt": b"basic ok\n",
    "digest/x.txt": b"digest ok\n",
    "long/x.txt": b"long ok\n",
}
MIME = {"t.gif": "image/gif", "t.png": "image/png", "t.jpg": "image/jpeg", "t.jpeg": "image/jpeg",
        "t.svg": "image/svg+xml", "t.htm": "text/html", "t.html": "text/html", "t.css": "text/css",
        "t.txt": "text/plain", "t.js": "application/x-javascript", "t.xml": 'text/xml; charset="utf-8"',
        "a.": None, "noext": None}
PAD = "<!-- Fill-up to avoid error in Internet explorer -->\n"
TIMEOUT = 5.0 * peerlib.SLOW


class Server:
    def __init__(self, *args):
        self.dir = tempfile.TemporaryDirectory(prefix="webrin-")
        for name, data in list(FILES.items()) + [(n, b"x\n") for n in MIME if n not in FILES]:
            path = os.path.join(self.dir.name, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        self.proc = subprocess.Popen([os.environ["WEBRIN_TESTSRV"], self.dir.name] + list(args),
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self.proc.stdout.readline().decode()
        m = re.match(r"PORT (\d+)", line)
        if not m:
            self.proc.kill()
            raise Failure("the test server did not start: %r %s" % (line, self.proc.stderr.read().decode()))
        self.port = int(m.group(1))
        self.url = "http://127.0.0.1:%d" % self.port

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.proc.kill()
        _, err = self.proc.communicate(timeout=TIMEOUT)
        self.dir.cleanup()
        for mark in peerlib.SANITIZER_MARKS:
            check(mark.encode() not in err, "sanitizer report of the server:\n" + err.decode(errors="replace"))

    def raw(self, request, read_all=True):
        """Sends bytes on a new connection; what came back until the server closed."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=TIMEOUT) as s:
            s.sendall(request)
            s.shutdown(socket.SHUT_WR)  # a kept-alive connection ends after the answer
            data = b""
            while True:
                try:
                    part = s.recv(65536)
                except socket.timeout:
                    raise Failure("the server neither answered nor closed: %r" % data)
                if not part:
                    return data
                data += part
                if not read_all and b"\r\n\r\n" in data:
                    return data

    def curl(self, *args):
        """curl's headers and body (-D to a file), its stderr and result."""
        with tempfile.TemporaryDirectory() as d:
            head = os.path.join(d, "h")
            body = os.path.join(d, "b")
            r = subprocess.run(["curl", "-s", "-S", "--max-time", str(TIMEOUT), "-D", head, "-o", body] + list(args),
                               capture_output=True, timeout=TIMEOUT * 2)
            h = open(head, "rb").read().decode(errors="replace") if os.path.exists(head) else ""
            b = open(body, "rb").read() if os.path.exists(body) else b""
            return h, b, r


def header(head, name):
    """The value of the last header line name (ignoring case), or None."""
    found = None
    for line in head.split("\r\n"):
        if line.lower().startswith(name.lower() + ":"):
            found = line.split(":", 1)[1].strip()
    return found


def status(head):
    lines = [l for l in head.split("\r\n") if l.startswith("HTTP/")]
    return int(lines[-1].split()[1]) if lines else 0


def get(path, version="1.1", extra=""):
    return ("GET %s HTTP/%s\r\nHost: x\r\n%s\r\n" % (path, version, extra)).encode()


def split_response(data):
    head, _, body = data.partition(b"\r\n\r\n")
    return head.decode(errors="replace"), body


def case_root_chunked():
    with Server() as srv:
        head, body, _ = srv.curl(srv.url + "/")
        check(status(head) == 200, "/ answered %r" % head)
        check(header(head, "Transfer-Encoding") == "chunked", "no chunked encoding: %r" % head)
        check(header(head, "Cache-Control") == "no-cache", "no Cache-Control: %r" % head)
        check(header(head, "Content-Type") == "text/html", "type of index.htm: %r" % head)
        check(body == b"<html><body>Index Hello from CGI end</body></html>\n", "body %r" % body)


def case_http10_length():
    with Server() as srv:
        head, body, _ = srv.curl("-0", srv.url + "/a.js")
        check(header(head, "Content-Length") == str(len(A_JS)), "Content-Length: %r" % head)
        check(header(head, "Connection") == "close", "Connection: %r" % head)
        check(header(head, "Transfer-Encoding") is None, "chunked on HTTP/1.0: %r" % head)
        check(body == A_JS, "body differs")
        data = srv.raw(get("/a.js", "1.0"))  # returns once the server closed
        check(data.endswith(A_JS), "HTTP/1.0 answer before the close: %r" % data[:200])


def case_keepalive_two_urls():
    with Server() as srv:
        r = subprocess.run(["curl", "-s", "--max-time", str(TIMEOUT), "-o", "/dev/null", "-o", "/dev/null",
                            "-w", "%{http_code} %{num_connects}\n", srv.url + "/a.js", srv.url + "/b.js"],
                           capture_output=True, timeout=TIMEOUT * 2, text=True)
        check(r.stdout.split("\n")[:2] == ["200 1", "200 0"], "two URLs over one connection: %r" % r.stdout)


def case_missing_404():
    with Server() as srv:
        head, body, _ = srv.curl(srv.url + "/nope.htm")
        check(status(head) == 404, "status %r" % head)
        text = body.decode()
        check("<title>404 Not Found</title>" in text and "<h1>Not Found</h1>" in text, "page %r" % text)
        check("The requested document was not found on this server." in text, "page text %r" % text)
        check(text.count(PAD) == 10 and text.endswith(PAD), "pad comments: %d" % text.count(PAD))
        check(header(head, "Content-Length") == str(len(body)), "length %r vs %d" % (head, len(body)))
        check(header(head, "X-Pad") == "avoid browser bug" and header(head, "Connection") == "close", head)


def case_options_501():
    with Server() as srv:
        head, body, _ = srv.curl("-X", "OPTIONS", srv.url + "/a.js")
        check(status(head) == 501, "OPTIONS: %r" % head)
        check(b"501 Command (method) is not implemented" in body, "page %r" % body)
        # A method word of 8 characters is the 500 page.
        data = srv.raw(b"OPTIONSX /a.js HTTP/1.1\r\n\r\n")
        check(data.startswith(b"HTTP/1.1 500 Internal Server Error\r\n"), "8-character method: %r" % data[:80])


def case_path_63_64():
    with Server() as srv:
        data = srv.raw(get("/" + "p" * 62, "1.0"))
        check(data.startswith(b"HTTP/1.1 200 OK") and data.endswith(b"sixty-three\n"), "63: %r" % data[:100])
        check(srv.raw(get("/" + "p" * 63, "1.0")) == b"", "a 64-character path was answered")
        # A longer target with its query is kept (the path alone counts).
        check(srv.raw(get("/b.js?" + "q" * 200, "1.0")).endswith(b"var b = 2;\n"), "a 206-character target")


def case_line_257_500():
    with Server() as srv:
        for total, want in ((257, b"HTTP/1.1 500 Internal Server Error\r\n"), (256, b"")):
            line = b"GET /" + b"x" * (total - len(b"GET / HTTP/1.1\r\n")) + b" HTTP/1.1\r\n"
            check(len(line) == total, "fixture length")
            data = srv.raw(line + b"\r\n")
            check(data.startswith(want) if want else data == b"", "%d-byte line: %r" % (total, data[:80]))
        data = srv.raw(b"GET /b.js HTTP/1.1\r\nX-Long: " + b"y" * 700 + b"\r\n\r\n")
        check(data.startswith(b"HTTP/1.1 200 OK") and b"var b = 2;" in data, "a long header line is skipped")
        for bad in (b"GET /b.js HTTP/2.0\r\n\r\n", b"GET /b.js\r\n\r\n",
                    b"GET /b.js HTTP/1.1\r\nContent-Length: 1x\r\n\r\n"):
            check(srv.raw(bad) == b"", "answered %r" % bad)


def case_head_put_delete():
    with Server() as srv:
        head, body, _ = srv.curl("-I", srv.url + "/a.js")
        check(status(head) == 200 and header(head, "Transfer-Encoding") == "chunked", "HEAD: %r" % head)
        for method in ("HEAD", "PUT", "DELETE", "PATCH"):
            data = srv.raw(("%s /a.js HTTP/1.1\r\nHost: x\r\n\r\n" % method).encode())
            check(data.startswith(b"HTTP/1.1 200 OK\r\n") and data.endswith(b"chunked\r\n\r\n0\r\n\r\n"),
                  "%s of a file: %r" % (method, data))
            data = srv.raw(("%s /nope.js HTTP/1.1\r\n\r\n" % method).encode())
            check(data.startswith(b"HTTP/1.1 404 Not Found\r\n"), "%s of a missing file: %r" % (method, data[:60]))
        for method in ("PUT", "DELETE"):
            head, body, _ = srv.curl("-X", method, srv.url + "/a.js")
            check(status(head) == 200 and body == b"", "curl -X %s: %r %r" % (method, head, body))
        head, _, _ = srv.curl("-0", "-I", srv.url + "/a.js")
        check(header(head, "Content-Length") == str(len(A_JS)), "HEAD over HTTP/1.0: %r" % head)


def case_include_tags():
    with Server() as srv:
        _, body, _ = srv.curl(srv.url + "/index.htm")
        check(b"Index Hello from CGI end" in body, "include: %r" % body)
        _, body, _ = srv.curl(srv.url + "/noend.htm")
        check(body.startswith(b"before Missing CGI end tag for: Hello end"), "missing end: %r" % body)


def case_form_params():
    with Server() as srv:
        _, body, _ = srv.curl(srv.url + "/form.htm?Echo=hi%21&zzz=1+2")
        check(body == b"[Echo=hi!]<p>[Param zzz=1 2]</p>\n", "query parameters: %r" % body)
        _, body, _ = srv.curl("-d", "Echo=posted&other=v", srv.url + "/form.htm")
        check(body == b"[Echo=posted]<p>[Param other=v]</p>\n", "posted parameters: %r" % body)
        cases = [
            (["-d", "x=1&y=2"], b"param=x=1&y=2"),                                  # URL-encoded body as it is
            (["-H", "Content-Type: text/plain", "-d", "a b&c"], b"param=a%20b%26c"),  # other bodies encoded
            (["-G", "-d", "q=1"], b"param=q=1"),                                    # the query of a GET
        ]
        for args, want in cases:
            _, body, _ = srv.curl(*(args + [srv.url + "/form.cgi"]))
            check(body == want, "%r: %r" % (args, body))
        # A body of 255 bytes or more for a virtual file fails the request.
        for n, answered in ((254, True), (255, False)):
            data = srv.raw(b"POST /form.cgi HTTP/1.0\r\nContent-Length: %d\r\n\r\n" % n + b"q" * n)
            check(data.endswith(b"param=" + b"q" * n) if answered else data == b"", "%d-byte body: %r" % (n, data[-40:]))


def case_mime_types():
    with Server() as srv:
        for name, want in MIME.items():
            head, _, _ = srv.curl(srv.url + "/" + name)
            check(status(head) == 200, "%s: %r" % (name, head))
            check(header(head, "Content-Type") == want, "%s: Content-Type %r" % (name, header(head, "Content-Type")))


def case_basic_auth():
    with Server() as srv:
        url = srv.url + "/basic/x.txt"
        head, body, _ = srv.curl("--basic", "-u", "user:pw", url)
        check(status(head) == 200 and body == b"basic ok\n", "right password: %r" % head)
        for args in (["--basic", "-u", "user:wrong"], []):
            head, body, _ = srv.curl(*(args + [url]))
            check(status(head) == 401, "%r: %r" % (args, head))
            check(header(head, "WWW-Authenticate") == 'Basic realm="BasicRealm"', "challenge %r" % head)
            check(b"Browser not authentication-capable or authentication failed." in body, "page %r" % body)
        head, body, _ = srv.curl(srv.url + "/b.js")  # a public path needs nothing
        check(status(head) == 200, "public path: %r" % head)


def digest_header(user, realm, nonce, uri, response, extra=""):
    return 'Digest username="%s", realm="%s", nonce="%s", uri="%s", response="%s"%s' % (
        user, realm, nonce, uri, response, extra)


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def case_digest_auth():
    with Server("--digest") as srv:
        url = srv.url + "/digest/x.txt"
        head, body, _ = srv.curl("--digest", "-u", "user:pw", url)
        check(status(head) == 200 and body == b"digest ok\n", "right password: %r" % head)
        head, _, _ = srv.curl("--digest", "-u", "user:wrong", url)
        check(status(head) == 401, "wrong password: %r" % head)
        check(header(head, "WWW-Authenticate") == 'Digest realm="DigestRealm", nonce="%s"' % md5("/digest/"),
              "challenge %r" % head)
        # Any Authorization header the check does not take is refused, also on public paths.
        head, _, _ = srv.curl("-H", "Authorization: Bearer x", srv.url + "/b.js")
        check(status(head) == 401, "public path with Authorization: %r" % head)
        check(header(head, "WWW-Authenticate") == 'Digest realm="Enter login data:", nonce=""', "challenge %r" % head)


def case_digest_repeated_field():
    with Server("--digest") as srv:
        uri = "/digest/x.txt"
        nonce = md5("/digest/")
        resp = md5("%s:%s:%s" % (md5("user:DigestRealm:pw"), nonce, md5("GET:" + uri)))
        good = digest_header("user", "DigestRealm", nonce, uri, resp)
        cases = [
            (good, 200),
            (good + ', realm="DigestRealm"', 401),                 # a field repeated
            (good.replace(', uri="%s"' % uri, ""), 401),           # a field missing
            (good + ", algorithm=MD5", 200),                       # algorithm may come
            (good.replace("Digest", "Basic"), 401),
        ]
        for value, want in cases:
            data = srv.raw(get(uri, "1.1", "Authorization: %s\r\n" % value))
            check(data.startswith(b"HTTP/1.1 %d" % want), "%s: %r" % (value, data[:60]))


def case_basic_31_32():
    with Server() as srv:
        for cred, want in (("user:abcdefghijklmnopqrstuvwxyz", 200), ("user:abcdefghijklmnopqrstuvwxyz0", 401),
                           ("user:abcdefghijklmnopqrstuvwxy", 401)):
            auth = base64.b64encode(cred.encode()).decode()
            data = srv.raw(get("/long/x.txt", "1.0", "Authorization: Basic %s\r\n" % auth))
            check(data.startswith(b"HTTP/1.1 %d" % want), "%d bytes: %r" % (len(cred), data[:60]))


def case_gzip_variant():
    with Server() as srv:
        head, body, _ = srv.curl("-H", "Accept-Encoding: gzip", srv.url + "/a.js")
        check(header(head, "Content-Encoding") == "gzip", "a.js with a.js.gz: %r" % head)
        check(header(head, "Content-Type") == "application/x-javascript", "type of the variant %r" % head)
        check(gzip.decompress(body) == A_JS, "the variant's bytes")
        head, body, _ = srv.curl("--compressed", srv.url + "/a.js")
        check(body == A_JS, "curl --compressed differs from a.js")
        head, body, _ = srv.curl("-H", "Accept-Encoding: gzip", srv.url + "/b.js")
        check(header(head, "Content-Encoding") is None and body == FILES["b.js"], "without b.js.gz: %r" % head)
        head, body, _ = srv.curl(srv.url + "/a.js")
        check(header(head, "Content-Encoding") is None and body == A_JS, "without Accept-Encoding: %r" % head)


def case_websocket_upgrade():
    key = base64.b64encode(os.urandom(16)).decode()
    accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest()).decode()
    full = {"Connection": "Upgrade", "Upgrade": "websocket", "Sec-WebSocket-Version": "13", "Sec-WebSocket-Key": key}

    def request(headers, version="1.1"):
        return get("/ws", version, "".join("%s: %s\r\n" % kv for kv in headers.items()))

    with Server() as srv:
        data = srv.raw(request(full), read_all=True)
        want = ("HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Accept: %s\r\n\r\n" % accept).encode()
        check(data == want, "101 answer: %r" % data)
        refused = [
            dict(full, **{"Sec-WebSocket-Version": "12"}),
            dict(full, **{"Sec-WebSocket-Key": "A" * 25}),
            {k: v for k, v in full.items() if k != "Upgrade"},
            dict(full, **{"Connection": "keep-alive"}),
        ]
        for headers in refused:
            check(srv.raw(request(headers)) == b"", "refused request answered: %r" % headers)
        check(srv.raw(request(full, "1.0")) == b"", "HTTP/1.0 upgrade answered")


def case_path_walks():
    with Server() as srv:
        def opens():
            _, body, _ = srv.curl(srv.url + "/OpenCount.cgi")
            return int(body)
        before = opens()
        for path in ("/../secret", "/%2e%2e/secret", "/a%00b", "/a//b", "/a%5cb", "/a%2f%2fb"):
            data = srv.raw(get(path, "1.0"))
            check(data.startswith(b"HTTP/1.1 404 Not Found\r\n"), "%s: %r" % (path, data[:60]))
        check(opens() == before, "the file system was asked for a refused path")
        head, _, _ = srv.curl(srv.url + "/a.js")
        check(status(head) == 200 and opens() > before, "a good path opens a file")


def case_handlers_and_providers():
    with Server() as srv:
        cases = [
            (["-X", "OPTIONS", "-H", "Accept: text/x"], "/api/v1", b"handler OPTIONS /api/v1 accept=text/x length=0"),
            (["-d", "abc"], "/api", b"handler POST /api accept=*/* length=3"),
            ([], "/dyn/a.txt", b"provided dyn for /dyn/a.txt"),
        ]
        for args, path, want in cases:
            head, body, _ = srv.curl(*(args + [srv.url + path]))
            check(status(head) == 200 and body == want, "%s %r: %r %r" % (path, args, head, body))
        # The kept-alive connection goes on after a handler's answer with a body.
        data = srv.raw(b"POST /api HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /b.js HTTP/1.1\r\n\r\n")
        check(data.count(b"HTTP/1.1 200 OK") == 2 and data.endswith(b"var b = 2;\n\r\n0\r\n\r\n"), "after it: %r" % data)
        head, _, _ = srv.curl("-X", "OPTIONS", srv.url + "/apix")  # not below the handler's path
        check(status(head) == 501, "OPTIONS /apix: %r" % head)


def case_header_handlers():
    with Server() as srv:
        cases = [  # (path, extra header lines, body wanted)
            ("/note.cgi", "X-Note: hello\r\n", b"note=hello length=(none) param="),
            ("/note.cgi", "x-note: Lower\r\n", b"note=Lower length=(none) param="),  # names ignore case
            ("/nohdr/note.cgi", "X-Note: hello\r\n", b"note=(none) length=(none) param="),  # no list here
            ("/note.cgi", "X-Noted: no\r\n", b"note=(none) length=(none) param="),
        ]
        for path, extra, want in cases:
            head, body = split_response(srv.raw(get(path, "1.0", extra)))
            check(head.startswith("HTTP/1.1 200") and body == want, "%s %r: %r %r" % (path, extra, head, body))
        # A handler that lets the library treat its line: the body is still read, and
        # the kept-alive connection stays in step for the next request.
        data = srv.raw(b"POST /note.cgi HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /b.js HTTP/1.1\r\n\r\n")
        check(data.count(b"HTTP/1.1 200 OK") == 2 and b"note=(none) length=3 param=abc" in data
              and data.endswith(b"var b = 2;\n\r\n0\r\n\r\n"), "body after a handler: %r" % data)
        # A handler that fails the request: no answer at all.
        check(srv.raw(get("/note.cgi", "1.1", "X-Refuse: 1\r\n")) == b"", "refused request answered")
        # Requests a method handler or a provider takes pass no line to the handlers.
        taken = (("/api", b"handler GET /api accept= length=0"), ("/dyn/a.txt", b"provided dyn for /dyn/a.txt"))
        for path, want in taken:
            head, body = split_response(srv.raw(get(path, "1.0", "X-Refuse: 1\r\n")))
            check(head.startswith("HTTP/1.1 200") and body == want, "%s: %r %r" % (path, head, body))


if __name__ == "__main__":
    peerlib.run(globals())
