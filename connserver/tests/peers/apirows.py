"""Helpers of the API row tests: a child server for USB 123456 with its
probe open and the target connected, and the library's trace of that
child as the witness of each call.

    with Child() as k:                       # k.c: the client, k.m: the master
        reply, line = k.call(1004, "ZELVO_TIF_Select", Interface=1)
        check(line["args"] == [1], ...)
"""
import os

from harness import Master, check, config, Failure
import client as wire

RAM = 0x20000000


def matches(got, want):
    """Trace arguments against a pattern: "p" any pointer, None null, else equal."""
    if len(got) != len(want):
        return False
    for g, w in zip(got, want):
        if w == "*":
            continue
        if w == "p":
            if not (isinstance(g, str) and g.startswith("0x")):
                return False
        elif g != w:
            return False
    return True


class Child:
    def __init__(self, cfg=None, connect=True, **kw):
        self.m = Master(cfg if cfg is not None else config(), **kw)
        self.connect = connect

    def __enter__(self):
        self.m.__enter__()
        try:
            self.m.ready()
            self.c, self.port = self.m.child_client()
            check(self.c.call(1000)["Error"] is None, "the probe opens")
            if self.connect:
                check(self.c.call(1006)["result"] == 0, "the target connects")
            self.pid = None
            for r in self.m.trace():
                if r.get("fn") == "ZELVO_Connect" or r.get("fn") == "ZELVO_IsOpen" or r.get("entry") == 81:
                    if r.get("pid") != self.m.proc.pid:
                        self.pid = r["pid"]
            self.pid = self.pid or [r["pid"] for r in self.m.trace() if r.get("pid") != self.m.proc.pid][0]
        except BaseException:
            self.m.__exit__(*__import__("sys").exc_info())
            raise
        return self

    def __exit__(self, *exc):
        return self.m.__exit__(*exc)

    def calls(self):
        """The child's call lines so far."""
        return [r for r in self.m.trace(self.pid) if "fn" in r]

    def call(self, cmd, fn=None, client=None, **fields):
        """One row: (reply, the child's call line of fn made for it, or None)."""
        before = len(self.calls())
        reply = (client or self.c).call(cmd, **fields)
        line = None
        if fn is not None:
            lines = [r for r in self.calls()[before:] if r["fn"] == fn]
            check(lines, "row %d: no call of %s in %r" % (cmd, fn, [r["fn"] for r in self.calls()[before:]]))
            line = lines[-1]
        return reply, line

    def child_text(self):
        return self.m.child_text()

    def new_client(self, **kw):
        return self.m.client(self.port, **kw)


def faults(*entries):
    """A configuration whose library answers the given {call, result, ...} faults."""
    return config(library={"faults": list(entries)})
