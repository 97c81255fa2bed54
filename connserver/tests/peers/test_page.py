#!/usr/bin/env python3
"""The master's web page in headless Chromium (browser.py), with clients of
the master from client.py, in the case's network namespace.

    test_page.py <case>
"""
import os
import time

from browser import Browser
from harness import Master, SLOW, check, config, run

URL = "http://127.0.0.1:19080/"
ROWS = ("Array.from(document.querySelectorAll('#INDEX_TblProbes tbody tr'))"
        ".map(tr => Array.from(tr.cells).map(td => td.textContent))")


def open_page(m, b):
    m.wait_for("Initialized web interface")
    m.ready()
    b.navigate(URL)
    b.wait(lambda: b.eval("document.readyState") == "complete" and b.eval(ROWS), "the page with its table")


def rows(b):
    return b.eval(ROWS) or []


def case_title_heading_and_dashes():
    with Master() as m, Browser() as b:
        open_page(m, b)
        check(b.eval("document.title") == "Zelvo Connection Server [Home]", "title %r" % b.eval("document.title"))
        check(b.eval("document.getElementById('PageHeading').textContent") ==
              "Zelvo Connection Server - Control panel", "heading")
        b.wait(lambda: rows(b) == [["---", "---", "---"]], "the row of dashes, not %r" % rows(b))


def case_client_comes_and_goes():
    with Master() as m, Browser() as b:
        open_page(m, b)
        c = m.client(proc="pw-client")
        took = b.wait(lambda: any(r[1:] == ["Client DLL", "Process: pw-client (ZELVO_Open not called yet)"]
                                  for r in rows(b)), "the client row", timeout=1.5)
        check(took <= 1.5 * SLOW, "listed after %.2f s" % took)
        c.close()
        b.wait(lambda: rows(b) == [["---", "---", "---"]], "the row gone", timeout=3)


def case_child_with_link():
    with Master(config(conn_server_port=19021)) as m, Browser() as b:
        open_page(m, b)
        a, _ = m.child_client()
        b.wait(lambda: any(r[1:] == ["Child server", "USB - 123456 (ZELVO_Open() not called yet)"] for r in rows(b)),
               "the child row")
        check(a.call(1000)["Error"] is None, "open through the child")
        link = ("Array.from(document.querySelectorAll('#INDEX_TblProbes tbody a'))"
                ".map(a => [a.getAttribute('href'), a.textContent])")
        b.wait(lambda: b.eval(link) == [["http://localhost:19021", "USB - 123456"]], "the link, not %r" % b.eval(link))
        if os.environ.get("ZELVO_SHOT_DIR"):
            m.client(proc="pw-client")
            m.client(proc="second-client")
            b.wait(lambda: len(rows(b)) == 4, "four rows")  # two clients, the child and its client
            os.makedirs(os.environ["ZELVO_SHOT_DIR"], exist_ok=True)
            b.screenshot(os.path.join(os.environ["ZELVO_SHOT_DIR"], "connserver_page.png"))


def case_forty_clients_paged():
    with Master() as m, Browser() as b:
        open_page(m, b)
        for i in range(40):
            m.client(proc="c%02d" % i)
        b.wait(lambda: len(rows(b)) == 32, "32 rows on the first page, not %d" % len(rows(b)))
        b.wait(lambda: "Page 1 of 2" in b.eval("document.querySelector('.pager-caption').textContent"), "caption")
        b.eval("document.querySelector('.pager-next').click()")
        b.wait(lambda: len(rows(b)) == 8, "8 rows on the next page, not %d" % len(rows(b)))


def case_hostile_names_stay_text():
    with Master() as m, Browser() as b:
        open_page(m, b)
        names = ["<img src=x onerror=window.__x=1>", "<b>x</b>|y"]
        for n in names:
            m.client(proc=n)
        want = sorted("Process: %s (ZELVO_Open not called yet)" % n for n in names)
        b.wait(lambda: sorted(r[2] for r in rows(b)) == want, "literal names, not %r" % rows(b))
        check(b.eval("typeof window.__x") == "undefined", "a client's name ran script")
        check(b.eval("document.querySelectorAll('#INDEX_TblProbes tbody img, #INDEX_TblProbes tbody b').length") == 0,
              "markup from a name")


def case_reconnects_after_restart():
    m = Master()
    with Browser() as b:
        try:
            open_page(m, b)
        finally:
            m.stop()
        banner = "document.getElementById('DisconBanner')"
        b.wait(lambda: not b.eval(banner + ".classList.contains('hidden')"), "the banner")
        check(b.eval(banner + ".textContent").startswith("Connection lost."), "banner %r" % b.eval(banner + ".textContent"))
        first = lambda: b.eval(banner + ".firstChild.nodeValue") or ""
        b.wait(lambda: first().endswith("."), "growing dots", timeout=5)
        b.eval("window.__before_restart = 1")
        with Master() as m2:
            m2.wait_for("Initialized web interface")
            t0 = time.monotonic()
            b.wait(lambda: b.eval("window.__before_restart") is None and b.eval("document.readyState") == "complete",
                   "the page reloaded", timeout=5)
            took = time.monotonic() - t0
            check(took <= 3.0 * SLOW, "reloaded after %.2f s" % took)


def case_second_visit_uses_the_cache():
    with Master() as m, Browser() as b:
        open_page(m, b)
        b.clear_events()
        b.navigate(URL + "index.htm")
        b.wait(lambda: b.eval("document.readyState") == "complete" and b.eval(ROWS), "the second visit")
        time.sleep(0.3)
        ev = b.network_events()
        sent = {e["params"]["requestId"]: e["params"]["request"]["url"] for e in ev
                if e["method"] == "Network.requestWillBeSent"}
        cached = {e["params"]["requestId"] for e in ev if e["method"] == "Network.requestServedFromCache"}
        for e in ev:
            if e["method"] == "Network.responseReceived" and (e["params"]["response"].get("fromDiskCache") or
                                                              e["params"]["response"].get("fromMemoryCache")):
                cached.add(e["params"]["requestId"])
        fetched = {sent[r] for r in sent if r not in cached}
        logo = [r for r, u in sent.items() if u.endswith("/Kovren.svg")]
        check(logo and all(r in cached for r in logo), "the logo came from the server again: %r" % sent)
        check(any(u.endswith("/index.htm") for u in fetched), "index.htm was not fetched again: %r" % fetched)


if __name__ == "__main__":
    run(globals())
