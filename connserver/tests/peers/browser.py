"""A headless Chromium driven over its DevTools pipe (file descriptors 3
and 4, NUL-separated JSON messages), standard library only. Every browser
has its own temporary profile and is killed at the end.

    with Browser() as b:
        b.navigate("http://127.0.0.1:19080/")
        b.wait(lambda: b.eval("document.title") == "x", "the title")
"""
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

from harness import SLOW, Failure


class Browser:
    def __init__(self, timeout=20.0):
        self.timeout = timeout * SLOW
        self.profile = tempfile.mkdtemp(prefix="zelvo-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
        self.proc = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
             "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--window-size=1100,800",
             "--user-data-dir=" + self.profile, "about:blank"],
            preexec_fn=pipes, close_fds=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next = 0
        self._replies = {}
        self._lock = threading.Lock()
        self.events = queue.Queue()
        self._all_events = []
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Network", "Runtime"):
            self.call(domain + ".enable", session=self.session)

    def _read(self):
        buf = b""
        while True:
            try:
                part = os.read(self._from_browser, 65536)
            except OSError:
                return
            if not part:
                return
            buf += part
            while b"\0" in buf:
                msg, buf = buf.split(b"\0", 1)
                m = json.loads(msg)
                if "id" in m:
                    with self._lock:
                        self._replies[m["id"]] = m
                else:
                    with self._lock:
                        self._all_events.append(m)

    def call(self, method, params=None, session=None):
        self._next += 1
        msg = {"id": self._next, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self._to_browser, json.dumps(msg).encode() + b"\0")
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            with self._lock:
                reply = self._replies.pop(self._next, None)
            if reply is not None:
                if "error" in reply:
                    raise Failure("%s: %r" % (method, reply["error"]))
                return reply.get("result", {})
            time.sleep(0.01)
        raise Failure("the browser did not answer %s" % method)

    def page(self, method, params=None):
        return self.call(method, params, self.session)

    def navigate(self, url):
        return self.page("Page.navigate", {"url": url})

    def eval(self, expression):
        r = self.page("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return r.get("result", {}).get("value")

    def wait(self, pred, what, timeout=None):
        """Polls pred() until it holds; the time it took."""
        t0 = time.monotonic()
        deadline = t0 + (timeout * SLOW if timeout else self.timeout)
        while True:
            try:
                if pred():
                    return time.monotonic() - t0
            except Failure:
                pass
            if time.monotonic() > deadline:
                raise Failure("in the browser: %s" % what)
            time.sleep(0.05)

    def network_events(self):
        with self._lock:
            return [e for e in self._all_events if e.get("method", "").startswith("Network.")]

    def clear_events(self):
        with self._lock:
            self._all_events = []

    def screenshot(self, path):
        import base64
        data = self.page("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.proc.kill()
            self.proc.wait(10)
        finally:
            for fd in (self._to_browser, self._from_browser):
                try:
                    os.close(fd)
                except OSError:
                    pass
            shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
