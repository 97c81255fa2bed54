"""One client session from outside: the greeting, the commands with their
replies and probe transfers (one table), and the probe lock brackets."""
import random
import re
import socket
import time

from harness import RAM, Server, check, run
from lanclient import Closed, encode, read_mem_request, write_mem_request

GREETING_TEXT = re.compile(rb"^Kovren Zelvo Remote Server V9\.64 compiled \d\d:\d\d:\d\d on [A-Z][a-z]{2} [ \d]\d "
                           rb"\d{4}\x00$")
FIRMWARE = "Zelvo SIM V11 compiled Mar 21 2024 14:05:33"


def case_greeting():
    with Server() as s:
        s.ready()
        c = s.client()
        head = c.recv_exact(4)
        check(head[0] == 0 and head[1:3] == b"\x29\xa0", "header %r" % head)
        text = c.recv_exact(head[3])
        check(GREETING_TEXT.match(text), "text %r" % text)
        c.sock.settimeout(0.3)
        try:
            extra = c.sock.recv(100)
        except socket.timeout:
            extra = b""
        check(extra == b"", "bytes behind the greeting: %r" % extra)
        c.close()
        s.quit()


def _new_records(s, since):
    return s.trace()[since:]


def _comm(records):
    return [r for r in records if r.get("fn") in ("VEZOREVI_Communicate", "VEZOREVI_CommunicateEx")]


PATTERN = bytes(random.Random(7).randrange(256) for _ in range(9000))
MEM = bytes(random.Random(8).randrange(256) for _ in range(300))


def _read_rows():
    rows = []
    for n in (0, 8192, 8193, 65535):
        rows.append({
            "what": "read %d" % n,
            "do": lambda c, n=n: c.read(n),
            "reply": bytes(n),
            "trace": lambda recs, n=n: any(r["fn"] == "VEZOREVI_Communicate" and r["args"][1] == 0 and
                                           r["args"][3] == n and r["result"] == n and r["rd"] == "00" * n
                                           for r in _comm(recs)),
        })
    return rows


ROWS = _read_rows() + [
    {"what": "write of 9000 bytes: one transfer with the decoded bytes",
     "do": lambda c: c.write(PATTERN),
     "reply": None,
     "trace": lambda recs: [r["w"] for r in _comm(recs)] == [PATTERN.hex()] and _comm(recs)[0]["result"] == 9000},
    {"what": "write-read of a 245 request returns what a 244 wrote",
     "do": lambda c: (c.write_read(write_mem_request(RAM + 0x1000, MEM), 1),
                      c.write_read(read_mem_request(RAM + 0x1000, len(MEM)), 1 + len(MEM))),
     "reply": (b"\x00", b"\x00" + MEM),
     "trace": lambda recs: len(_comm(recs)) == 2 and _comm(recs)[1]["args"][1] == 10 and
                           _comm(recs)[1]["args"][3] == 301},
    {"what": "codes 0 and 6 are ignored",
     "do": lambda c: (c.raw(b"\x00\x06"), c.read(3))[1],
     "reply": bytes(3),
     "trace": lambda recs: len(_comm(recs)) == 1},
    {"what": "version",
     "do": lambda c: c.write_read(b"\x01", 114),
     "reply": FIRMWARE.encode() + bytes(114 - len(FIRMWARE)),
     "trace": lambda recs: _comm(recs)[0]["w"] == "01"},
    {"what": "a shortened transfer gives no reply and ends the session",
     "fault": {"call": "CommunicateEx", "result": 0, "once": True},
     "do": lambda c: c.write_read(read_mem_request(RAM, 4), 5),
     "closed": True,
     "trace": lambda recs: any(r.get("fault") for r in _comm(recs))},
]


def case_commands():
    shared = Server()
    try:
        shared.ready()
        for row in ROWS:
            s = shared
            if "fault" in row:
                s = Server(library_config={"faults": [row["fault"]]})
                s.ready()
            try:
                c = s.session()
                since = len(s.trace())
                if row.get("closed"):
                    try:
                        got = row["do"](c)
                    except Closed:
                        got = None
                    check(got is None, "%s: a reply %r" % (row["what"], got))
                else:
                    got = row["do"](c)
                    check(got == row["reply"], "%s: reply %r" % (row["what"], got[:40] if got else got))
                recs = s.wait_trace(lambda r: row["trace"](r[since:]), timeout=5, what=row["what"])
                check(row["trace"](recs[since:]), row["what"])
                c.close()
                s.ready()
            finally:
                if s is not shared:
                    s.quit()
                    s.__exit__()
        shared.quit()
    finally:
        shared.__exit__()


def _locks_balance(recs):
    per_thread = {}
    for r in recs:
        if r.get("fn") == "VEZOREVI_Lock":
            per_thread[r["thread"]] = per_thread.get(r["thread"], 0) + 1
        elif r.get("fn") == "VEZOREVI_Unlock" and r["result"] == 0:
            per_thread[r["thread"]] = per_thread.get(r["thread"], 0) - 1
    return all(v == 0 for v in per_thread.values())


def case_lock_disconnect():
    with Server() as s:
        s.ready()
        c = s.session()
        c.lock()
        c.lock()
        c.read(1)
        c.close()
        s.ready()
        recs = s.trace()
        locks = [r for r in recs if r.get("fn") == "VEZOREVI_Lock"]
        unlocks = [r for r in recs if r.get("fn") == "VEZOREVI_Unlock"]
        check(len(locks) == 2 and len(unlocks) == 2, "locks %r unlocks %r" % (locks, unlocks))
        thread = locks[0]["thread"]
        check(all(r["result"] == 0 and r["thread"] == thread for r in unlocks), "unlocks %r" % unlocks)
        check(_locks_balance(recs), "a lock is left")
        s.quit()


def case_unlock_without_lock():
    with Server() as s:
        s.ready()
        c = s.session()
        c.unlock()
        c.lock()
        c.unlock()
        c.unlock()
        check(c.read(2) == bytes(2), "the session goes on")
        c.close()
        s.ready()
        unlocks = s.calls("VEZOREVI_Unlock")
        check(len(unlocks) == 1 and unlocks[0]["result"] == 0, "unlock calls: %r" % unlocks)
        s.quit()


def case_two_clients_lock():
    with Server() as s:
        s.ready()
        a = s.session()
        b = s.session()
        a.lock()
        s.wait_trace(lambda r: any(x.get("fn") == "VEZOREVI_Lock" for x in r), what="A's lock")
        b.lock()
        b.raw(b"\x03" + (10).to_bytes(2, "little") + (5).to_bytes(2, "little"))
        b.raw(encode(read_mem_request(RAM, 4)))
        time.sleep(0.2)  # B waits for the probe lock meanwhile
        a_reply = a.write_read(read_mem_request(RAM + 0x100, 4), 5)
        check(a_reply == bytes(5), "A's reply %r" % a_reply)
        a.unlock()
        b_reply = b._reply()
        check(b_reply == bytes(5), "B's reply %r" % b_reply)
        b.unlock()
        a.close()
        b.close()
        s.ready()
        recs = [r for r in s.trace() if "fn" in r]
        locks = [i for i, r in enumerate(recs) if r["fn"] == "VEZOREVI_Lock"]
        unlocks = [i for i, r in enumerate(recs) if r["fn"] == "VEZOREVI_Unlock"]
        check(len(locks) == 2 and len(unlocks) == 2, "locks %r unlocks %r" % (locks, unlocks))
        a_thread = recs[locks[0]]["thread"]
        check(recs[unlocks[0]]["thread"] == a_thread, "A's unlock first")
        check(locks[1] > unlocks[0], "B's lock comes after A's unlock")
        between = recs[locks[0]:unlocks[0] + 1]
        check(all(r["thread"] == a_thread for r in between), "a foreign call inside A's bracket: %r" % between)
        check(_locks_balance(recs), "a lock is left")
        s.quit()


run(globals())
