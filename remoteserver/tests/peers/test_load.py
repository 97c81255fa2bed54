"""Four clients at once, each in its own memory area: locked brackets of a
memory write, its status, a read through commands 2 and 1 and a read
through the firmware-command parser, and unlocked single-transfer reads
between the brackets. Every reply is checked byte for byte; a fifth client
is rejected meanwhile; with the trace on, no other thread's call falls
inside a Lock ... Unlock bracket."""
import random
import threading
import time

from harness import RAM, RAM_SIZE, SLOW, Server, check, run
from lanclient import read_mem_request, write_mem_request

AREA = RAM_SIZE // 4


def _client_loop(s, index, seconds, max_len, errors, counts):
    rng = random.Random(1000 + index)
    base = RAM + index * AREA
    data = b""
    try:
        c = s.session(timeout=30)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            c.lock()
            n = rng.randint(1, max_len)
            data = rng.randbytes(n)
            c.write(write_mem_request(base, data))
            status = c.read(1)
            if status != b"\x00":
                raise AssertionError("client %d: write status %r" % (index, status))
            c.write(read_mem_request(base, n))
            got = c.read(1 + n)
            if got != b"\x00" + data:
                raise AssertionError("client %d: read of %d bytes through commands 2 and 1 differs" % (index, n))
            k = rng.randint(65, max(65, n)) if n >= 65 else n
            got = c.fw(read_mem_request(base, k), 1 + k)
            if got != b"\x00" + data[:k]:
                raise AssertionError("client %d: command-7 read of %d bytes differs" % (index, k))
            c.unlock()
            for _ in range(2):
                m = rng.randint(1, n)
                got = c.write_read(read_mem_request(base, m), 1 + m)
                if got != b"\x00" + data[:m]:
                    raise AssertionError("client %d: unlocked read of %d bytes differs" % (index, m))
            counts[index] += 1
        c.close()
    except Exception as e:  # reported by the main thread, with the client's own text
        errors.append("client %d after %d brackets: %s: %s" % (index, counts[index], type(e).__name__, e))


def _run_clients(s, seconds, max_len, fifth=True):
    errors = []
    counts = [0] * 4
    threads = [threading.Thread(target=_client_loop, args=(s, i, seconds, max_len, errors, counts))
               for i in range(4)]
    for t in threads:
        t.start()
    if fifth:
        time.sleep(min(1.0, seconds / 2))
        deadline = time.monotonic() + 10 * SLOW
        while s.output().count("Client connected.") < 4 and not errors and time.monotonic() < deadline:
            time.sleep(0.05)
        check(not errors, "before the fifth client: " + "; ".join(errors))
        check(s.output().count("Client connected.") >= 4,
              "four clients not connected within %.0f s:\n%s" % (10 * SLOW, s.output()))
        g = s.client().connect()
        check(not errors, "while the fifth client connected: " + "; ".join(errors))
        check(g["code"] == 254, "a fifth client during the run: %r" % g)
    for t in threads:
        t.join(seconds + 60)
    check(not errors, "; ".join(errors))
    check(all(n > 0 for n in counts), "brackets per client: %r" % counts)
    return counts


def case_load():
    with Server(trace=False) as s:
        s.ready()
        counts = _run_clients(s, 10, 65000)
        print("brackets per client in 10 s: %r" % counts)
        s.ready()
        s.quit()


def case_load_traced():
    with Server() as s:
        s.ready()
        _run_clients(s, 2, 1024, fifth=False)
        s.ready()
        s.quit()
        calls = [r for r in s.trace() if "fn" in r]
        owner = None
        depth = 0
        locks = 0
        for r in calls:
            if r["fn"] == "VEZOREVI_Lock":
                check(owner is None or owner == r["thread"], "a Lock inside another thread's bracket")
                owner = r["thread"]
                depth += 1
                locks += 1
            elif owner is not None:
                check(r["thread"] == owner, "a call of thread %r inside the bracket of %r: %r" %
                      (r["thread"], owner, r))
                if r["fn"] == "VEZOREVI_Unlock":
                    depth -= 1
                    if depth == 0:
                        owner = None
        check(locks > 20 and owner is None, "%d brackets, one still open: %r" % (locks, owner))


run(globals())
