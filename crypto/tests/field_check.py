#!/usr/bin/env python3
"""Checks the fast field reductions and the field reducers of ciphratool
against python's x % p.

  field_check.py --tool build/bin/ciphratool [--cases 100000]

Per reduction: random inputs below p^2, the edges p, p - 1, (p - 1)^2, 0 and
products of two reduced values; for P-224, P-256 and P-384 inputs built so
that the word formula goes negative (small low words, large high words);
for 2^255 - 19 inputs just below 2^510 and inputs whose low 255 bits lie
between p and 2^255. Then `bn modexp --reducer f25519|f448` against the
basic reducer and pow(), and the exponent p - 2 as the inverse.
"""
import argparse
import os
import random
import subprocess
import sys

ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", ""))

PRIMES = {
    "redp192": 2**192 - 2**64 - 1,
    "redp224": 2**224 - 2**96 + 1,
    "redp256": 2**256 - 2**224 + 2**192 + 2**96 - 1,
    "redp384": 2**384 - 2**128 - 2**96 + 2**32 - 1,
    "redp521": 2**521 - 1,
    "red25519": 2**255 - 19,
    "red448": 2**448 - 2**224 - 1,
}


def tool_batch(tool, args, lines):
    p = subprocess.run([tool] + args + ["--batch"], input="\n".join(lines) + "\n", capture_output=True, text=True,
                       env=ENV, timeout=900)
    if p.returncode != 0:
        raise SystemExit("%s: exit %d: %s" % (" ".join(args), p.returncode, p.stderr))
    return p.stdout.splitlines()


def negative_formula_inputs(rng, p, n):
    """Inputs with small low words and large high words: the signed word sums of the
    NIST formulas then end below zero before p is added back."""
    bits = p.bit_length()
    words = (bits + 31) // 32
    out = []
    for _ in range(n):
        high = [rng.choice([0xFFFFFFFF, 0xFFFFFFFE, rng.getrandbits(32) | 0xF0000000]) for _ in range(words)]
        low = [rng.choice([0, 1, rng.getrandbits(4)]) for _ in range(words)]
        x = 0
        for i, w in enumerate(low + high):
            x |= w << (32 * i)
        out.append(x % (p * p))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--cases", type=int, default=100000)
    a = ap.parse_args()
    rng = random.Random(31)
    bad = []
    for op, p in PRIMES.items():
        xs = [rng.randrange(0, p * p) for _ in range(a.cases)]
        # P-521 takes any input below 2^1042, the others any input below p^2.
        limit = 1 << (2 * p.bit_length()) if op == "redp521" else p * p
        xs += [0, 1, p, p - 1, p + 1, (p - 1) ** 2, p * p - 1, 2 * p, limit - 1]
        xs += [(rng.randrange(p) * rng.randrange(p)) for _ in range(1000)]
        if op in ("redp224", "redp256", "redp384"):
            xs += negative_formula_inputs(rng, p, 5000)
        if op == "red25519":
            xs += [(1 << 510) - 1 - k for k in range(200)]
            xs += [(rng.getrandbits(255) << 255) + p + rng.randrange(0, 19) for _ in range(2000)]
            xs += [p + k for k in range(19)]
        xs = [x for x in xs if 0 <= x < limit]
        got = tool_batch(a.tool, ["bn", op], ["%x" % x for x in xs])
        n_bad = 0
        for x, g in zip(xs, got):
            if g != "%x" % (x % p):
                n_bad += 1
                if n_bad <= 5:
                    bad.append("bn %s %x\n    ours:   %s\n    python: %x" % (op, x, g, x % p))
        if len(got) != len(xs):
            bad.append("%s: %d results for %d inputs" % (op, len(got), len(xs)))
        print("%-9s %6d inputs: %s" % (op, len(xs), "ok" if n_bad == 0 and len(got) == len(xs) else "%d BAD" % n_bad))

    for red, p in (("f25519", PRIMES["red25519"]), ("f448", PRIMES["red448"])):
        cases = [[rng.randrange(0, p), rng.getrandbits(rng.randrange(1, 460)), p] for _ in range(300)]
        cases += [[0, 0, p], [0, 5, p], [p, 3, p], [1, p - 2, p], [p - 1, 2, p], [5, 0, p]]
        inv = [[rng.randrange(1, p), p - 2, p] for _ in range(100)]
        lines = ["%x %x %x" % tuple(c) for c in cases + inv]
        ours = tool_batch(a.tool, ["bn", "modexp", "--reducer", red], lines)
        basic = tool_batch(a.tool, ["bn", "modexp", "--reducer", "basic"], lines)
        n_bad = 0
        for c, o, b in zip(cases + inv, ours, basic):
            x, e, m = c
            want = 0 if x % m == 0 else pow(x, e, m)
            if o != b or o != "%x" % want:
                n_bad += 1
                bad.append("bn modexp %x %x %x --reducer %s\n    ours: %s  basic: %s  python: %x" % (x, e, m, red, o, b, want))
        for c, o in zip(inv, ours[len(cases):]):
            if (c[0] * int(o, 16)) % p != 1:
                n_bad += 1
                bad.append("%s: x^(p-2) is not the inverse of %x" % (red, c[0]))
        print("modexp %-6s %4d cases: %s" % (red, len(lines), "ok" if n_bad == 0 else "%d BAD" % n_bad))
    for b in bad[:20]:
        print("  " + b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
