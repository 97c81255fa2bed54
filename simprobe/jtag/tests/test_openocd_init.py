"""OpenOCD initialises through simjtag-bitbang against the simulated chain:
its own IDCODE scan and IR-capture check are a second opinion on the TAP
model. A wrong expected IDCODE must be reported, so the check is live."""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from simjtag import Bridge, bitbang_commands, openocd  # noqa: E402

BIN = os.environ["ZELVO_BIN_DIR"]

CHAINS = [
    # (TAPs of the configuration nearest TDO first, as (name, irlen, idcode))
    [("DAP", 4, 0x4BA00477)],
    [("A", 4, 0x4BA00477), ("B", 5, 0x06413041), ("C", 8, 0x1234567F)],
]


def run(tmp, chain, expected):
    cfg = os.path.join(tmp, "chain.json")
    with open(cfg, "w") as f:
        json.dump({"targets": {"board": {"core": "virtual", "jtag_chain": [
            {"name": n, "irlen": ir, "idcode": "0x%08X" % i} for n, ir, i in chain]}}}, f)
    with Bridge(BIN, cfg) as b:
        rc, out = openocd(bitbang_commands(b.port, [(ir, e) for (_, ir, _), e in zip(chain, expected)]) +
                          ["init", "shutdown"])
        brc, berr = b.stop()
    return rc, out, brc, berr


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="simjtag_") as tmp:
        for chain in CHAINS:
            ids = [i for _, _, i in chain]
            rc, out, brc, berr = run(tmp, chain, ids)
            for i, (_, _, idcode) in enumerate(chain):
                if "t%d.tap tap/device found: 0x%08x" % (i, idcode) not in out:
                    failures.append("chain %s: OpenOCD did not find 0x%08x:\n%s" % (ids, idcode, out))
            for bad in ("UNEXPECTED", "IR capture error", "mismatch", "Error:"):
                if bad in out:
                    failures.append("chain %s: OpenOCD reports %r:\n%s" % (ids, bad, out))
            if rc != 0 or brc != 0:
                failures.append("chain %s: exit codes OpenOCD %d, bridge %d (%s)" % (ids, rc, brc, berr))
            # the same chain with the first IDCODE expected wrong
            wrong = [ids[0] ^ 0x10] + ids[1:]
            rc, out, brc, berr = run(tmp, chain, wrong)
            if "UNEXPECTED" not in out:
                failures.append("chain %s: a wrong expected IDCODE went unnoticed:\n%s" % (ids, out))
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else "%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
