"""The P-code and script rows through a child server: a script file the
client names is compiled by the child's library, its texts reach the
client as callback 8 while the call runs (when wanted), the block comes
back and is loaded and run through the instance rows; the status rows
answer their blocks whatever the result."""
import os
import shutil
import struct
import tempfile

from apirows import Child
from harness import check, config, run

GOOD = """int Twice(int a) { return a + a; }
int Seven() { return 7; }
"""
BAD = """int Twice(int a) { return a + ; }
"""


def _file(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write(text)
    return path.encode() + b"\0"


def _compile(k, path, want):
    k.c.callbacks.clear()
    r = k.c.call(1364, WantOutput=want, SrcSize=len(path), Src=path)
    return r, [t for code, t in k.c.callbacks if code == 8]


def case_compile_load_and_run():
    folder = tempfile.mkdtemp(prefix="connsrv-script-")
    try:
        good, bad = _file(folder, "good.scr", GOOD), _file(folder, "bad.scr", BAD)
        cfg = config(library={"faults": [{"call": "entry 18", "result": -3, "once": True, "conn_server_mode": 2}]})
        with Child(cfg) as k:
            r, texts = _compile(k, good, 1)
            check(r["result"] == 0 and r["Size"] == len(r["Code"]) > 12 and r["Code"][:4] == b"SPC1",
                  "a block after result 0: %r" % r)
            check(texts == [], "a clean compile has nothing to say: %r" % texts)

            h = k.c.call(1275, Size=len(r["Code"]), Code=r["Code"])["result"]
            check(h > 0, "the block loads: %d" % h)
            check(k.c.call(1277, Handle=h, NameSize=6, Name=b"Twice\0")["result"] == 1, "it has Twice")
            r2 = k.c.call(1278, Handle=h, NameSize=6, NumArgs=1, Name=b"Twice\0", Args=struct.pack("<I", 21))
            check(r2 == {"result": 0, "Out": 42}, "the function's result in the u64: %r" % r2)
            before = len(k.m.trace(k.pid))
            r2 = k.c.call(1278, Handle=h, NameSize=0, NumArgs=0, Name=b"", Args=b"")
            line = [x for x in k.m.trace(k.pid)[before:] if x.get("script") is not None or x.get("entry") == 65]
            check(r2["result"] < 0 and r2["Out"] == 0, "no name: the u64 still comes: %r" % r2)
            check(line, "entry 65 was called: %r" % k.m.trace(k.pid)[before:])

            r, texts = _compile(k, bad, 1)
            check(r == {"result": -1, "Size": 0}, "a syntax error: the size field and no block: %r" % r)
            check(len(texts) == 1 and texts[0].startswith(bad[:-1].decode() + ":1:"), "the line named: %r" % texts)
            r, texts = _compile(k, bad, 0)
            check(r["result"] == -1 and texts == [], "WantOutput 0: no callback 8: %r" % texts)

            r = k.c.call(1282, Size=2, Code=b"\1\2")
            check(r == {"result": -3, "Stat": bytes(20)}, "the 20-byte block whatever the result: %r" % r)
            r = k.c.call(1282, Size=2, Code=b"\1\2")
            check(r == {"result": 0, "Stat": bytes(20)}, repr(r))
            check(k.c.call(1045)["result"] > 0, "in step")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    run(globals())
