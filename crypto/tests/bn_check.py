#!/usr/bin/env python3
"""Checks `ciphratool bn <op>` against python ints.

  bn_check.py --tool build/bin/ciphratool [--cases 2000] [op ...]

For every op (all of them when none is named) it generates the cases,
runs them through `ciphratool bn <op> --batch` and, for a few of them, through
the plain command line too, and compares each result with the python model of
the library's rules. Operands cover 0, 1, 2 and many limbs, both signs, the
values 0, 1, 2^32-1 and 2^32, divisors with and without the top bit of their
top limb set, single-limb divisors and odd moduli for Montgomery. Prints one
line per op and every mismatch; exits 1 on a mismatch.
"""
import argparse
import math
import os
import random
import subprocess
import sys

M32 = (1 << 32) - 1
ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", ""))


def sgn(v):
    return -1 if v < 0 else 1


def hx(v):
    return ("-%x" % -v) if v < 0 else "%x" % v


def rand_mag(rng, kind=None):
    kind = kind or rng.choice(["special", "l1", "l2", "many", "many", "pow", "edge"])
    if kind == "special":
        return rng.choice([0, 1, 2, M32, 1 << 32, M32 * M32])
    if kind == "l1":
        return rng.getrandbits(32)
    if kind == "l2":
        return rng.getrandbits(64)
    if kind == "pow":
        return 1 << rng.randrange(0, 600)
    if kind == "edge":  # runs of ones and zeros at limb boundaries
        n = 32 * rng.randrange(1, 12)
        return rng.choice([(1 << n) - 1, (1 << n) + 1, ((1 << n) - 1) << rng.randrange(0, 64)])
    return rng.getrandbits(rng.randrange(65, 1300))


def rand_int(rng, signed=True):
    v = rand_mag(rng)
    return -v if signed and rng.random() < 0.4 else v


def rand_divisor(rng, signed=True):
    kind = rng.choice(["top", "notop", "single", "single", "many"])
    if kind == "top":  # top bit of the top limb set
        limbs = rng.randrange(2, 20)
        v = rng.getrandbits(32 * limbs) | (1 << (32 * limbs - 1))
    elif kind == "notop":
        limbs = rng.randrange(2, 20)
        v = rng.getrandbits(32 * limbs - rng.randrange(1, 31)) | 1 << 33
    elif kind == "single":
        v = rng.choice([1, 2, 3, M32, 1 << 31, rng.getrandbits(32) or 7, rng.getrandbits(12) or 5])
    else:
        v = rng.getrandbits(rng.randrange(33, 900)) or 11
    return -v if signed and rng.random() < 0.3 else v


def rand_modulus(rng, odd=False):
    v = rand_divisor(rng, signed=False)
    if odd:
        v |= 1
    return max(v, 2) if not odd else (v if v > 1 else 3)


def trunc_div(a, d):
    q = abs(a) // abs(d)
    return q if sgn(a) == sgn(d) else -q


def modexp(x, e, m):
    x %= m
    if x == 0:
        return 0
    return pow(x, e, m)


# op -> (case generator, model over the operands)
def ops():
    def gen2(rng):
        return [rand_int(rng), rand_int(rng)]

    def gen_div(rng):
        return [rand_int(rng), rand_divisor(rng)]

    def gen_bits(lo, hi):
        return lambda rng: [rand_int(rng), rng.randrange(lo, hi)]

    def gen_exp(odd):
        def g(rng):
            m = rand_modulus(rng, odd)
            x = rng.choice([0, 1, m, m - 1, m + 1, rng.randrange(0, 4 * m + 2), rand_mag(rng)])
            e = rng.choice([0, 1, 2, M32, 1 << 32, rng.getrandbits(rng.randrange(1, 300))])
            return [x, e, m]
        return g

    return {
        "add": (gen2, lambda x, y: x + y),
        "sub": (gen2, lambda x, y: x - y),
        "mul": (gen2, lambda x, y: x * y),
        "mullow": (lambda rng: gen2(rng) + [rng.randrange(0, 45)],
                   lambda x, y, n: sgn(x * y) * ((abs(x * y)) % (1 << (32 * n)))),
        "sqr": (lambda rng: [rand_int(rng)], lambda x: x * x),
        "divmod": (gen_div, lambda x, d: (trunc_div(x, d), abs(x) % abs(d))),
        "div": (gen_div, trunc_div),
        "divceil": (lambda rng: [abs(rand_int(rng)), abs(rand_divisor(rng))], lambda x, d: -(-x // d)),
        "mod": (gen_div, lambda x, d: sgn(x) * (abs(x) % abs(d))),
        "modmul": (lambda rng: [abs(rand_int(rng)), abs(rand_int(rng)), rand_modulus(rng)],
                   lambda x, y, m: (x * y) % m),
        "modexp-basic": (gen_exp(False), modexp),
        "modexp-barrett": (gen_exp(False), modexp),
        "modexp-mont": (gen_exp(True), modexp),
        "gcd": (gen2, lambda a, b: math.gcd(a, b)),
        "gcdeuclid": (gen2, lambda a, b: math.gcd(a, b)),
        "shl": (gen_bits(0, 200), lambda x, n: sgn(x) * (abs(x) << n)),
        "shr": (gen_bits(0, 1400), lambda x, n: sgn(x) * (abs(x) >> n)),
        "maskbits": (gen_bits(0, 1400), lambda x, n: abs(x) % (1 << n)),
        "extractbits": (lambda rng: [rand_int(rng), rng.randrange(0, 1400), rng.randrange(0, 70)],
                        lambda y, off, n: (abs(y) >> off) & ((1 << n) - 1)),
    }


def gcd_cases(rng):
    # Shared factors make Lehmer's combination steps run many times.
    g = rand_mag(rng, "many") | 1
    return [g * rand_mag(rng, "many"), -g * rand_mag(rng, "l2")]


def expected_text(v):
    if isinstance(v, tuple):
        return " ".join(hx(p) for p in v)
    return hx(v)


def operand_text(op, args):
    counts = {"mullow": [2], "shl": [1], "shr": [1], "maskbits": [1], "extractbits": [1, 2]}.get(op, [])
    return [str(a) if i in counts else hx(a) for i, a in enumerate(args)]


def run_tool(tool, op, reducer, lines):
    cmd = [tool, "bn", op, "--batch"] + (["--reducer", reducer] if reducer else [])
    p = subprocess.run(cmd, input="\n".join(lines) + "\n", capture_output=True, text=True, env=ENV, timeout=600)
    if p.returncode != 0:
        raise SystemExit("%s: exit %d: %s" % (" ".join(cmd), p.returncode, p.stderr))
    return p.stdout.splitlines()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--cases", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=12)
    ap.add_argument("ops", nargs="*")
    a = ap.parse_args()
    table = ops()
    names = a.ops or list(table)
    bad = 0
    for name in names:
        gen, model = table[name]
        op, _, reducer = name.partition("-")
        rng = random.Random("%d:%s" % (a.seed, name))
        cases = [gen(rng) for _ in range(a.cases)]
        if op.startswith("gcd"):
            cases += [gcd_cases(rng) for _ in range(a.cases // 4)] + [[0, 0], [0, 5], [-7, 0], [1 << 200, 0]]
        lines = [" ".join(operand_text(op, c)) for c in cases]
        got = run_tool(a.tool, op, reducer, lines)
        mism = []
        if len(got) != len(cases):
            mism.append("%d results for %d cases" % (len(got), len(cases)))
        for c, line, g in zip(cases, lines, got):
            want = expected_text(model(*c))
            if g != want:
                mism.append("bn %s %s\n    ours:   %s\n    python: %s" % (name, line, g, want))
        # The plain command line must agree with the batch mode.
        for c, line, g in list(zip(cases, lines, got))[:10]:
            cmd = [a.tool, "bn", op] + line.split() + (["--reducer", reducer] if reducer else [])
            p = subprocess.run(cmd, capture_output=True, text=True, env=ENV, timeout=60)
            if p.stdout.strip() != g:
                mism.append("%s: %r differs from the batch result %r" % (" ".join(cmd), p.stdout.strip(), g))
        print("%-16s %5d cases: %s" % (name, len(cases), "ok" if not mism else "%d MISMATCHES" % len(mism)))
        for m in mism[:10]:
            print("  " + m)
        bad += len(mism)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
