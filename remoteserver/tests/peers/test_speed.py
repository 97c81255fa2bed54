"""The interface speed of each client: the speed a client set last is sent
to the probe again when it takes the lock after another client set
another one, and only then."""
from harness import Server, check, config, run


def _after_lock(s, n_locks):
    """The call right after the n-th Lock, and the Lock itself."""
    recs = s.wait_trace(lambda r: len([x for x in r if x.get("fn") == "VEZOREVI_Lock"]) >= n_locks,
                        what="lock %d" % n_locks)
    fns = [r for r in recs if "fn" in r]
    idx = [i for i, r in enumerate(fns) if r["fn"] == "VEZOREVI_Lock"][n_locks - 1]
    return fns[idx], (fns[idx + 1] if idx + 1 < len(fns) else None)


def _set_speeds(cfg, set_a, expected):
    """Client A sets its speed with set_a(a), locks (nothing sent: the probe
    has it), unlocks; B sets 4000 kHz; A locks: expected goes to the probe
    right after A's lock, on A's thread."""
    with Server(cfg) as s:
        s.ready()
        a = s.session()
        b = s.session()
        set_a(a)
        a.lock()
        a.read(0)  # the lock has been served
        lock, nxt = _after_lock(s, 1)
        check(nxt is not None and nxt["fn"] == "VEZOREVI_Communicate" and nxt["args"][1] == 0,
              "nothing is sent after the first lock: %r" % nxt)
        a.unlock()
        b.write(bytes([5, 0xA0, 0x0F]))
        b.read(0)
        a.lock()
        a.read(0)
        lock, nxt = _after_lock(s, 2)
        check(nxt is not None and nxt["fn"] == "VEZOREVI_Communicate" and nxt.get("w") == expected and
              nxt["thread"] == lock["thread"], "after A's second lock: %r then %r" % (lock, nxt))
        a.unlock()
        a.close()
        b.close()
        s.ready()
        s.quit()


def case_restore():
    _set_speeds(None, lambda a: a.write(bytes([5, 0xE8, 0x03])), "05e803")


def case_adaptive():
    _set_speeds(config(adaptive=True), lambda a: a.write(bytes([5, 0xFF, 0xFF])), "05ffff")


def case_split():
    def set_split(a):
        a.write(bytes([5]))
        a.write(bytes([0xE8, 0x03]))
    _set_speeds(None, set_split, "05e803")


def case_firmware_command():
    _set_speeds(None, lambda a: a.fw(bytes([5, 0xE8, 0x03]), 0), "05e803")


run(globals())
