#!/usr/bin/env python3
"""Checks `ciphratool prime` against a python transcription of the
Shawe-Taylor construction (FIPS 186-4 C.6, ST_Random_Prime) over hashlib,
and every prime against `openssl prime`.

  prime_check.py --tool build/bin/ciphratool [variant ...]

For each variant (all eleven when none is named), bit lengths 2, 3, 17, 32,
33, 64, 256, 512 and 1024 and five seeds: the tool's prime has exactly the
requested number of bits, openssl says it is prime, and prime and final
seed equal the transcription's. Lengths 0 and 1 must fail. Exits 1 on any
mismatch.
"""
import argparse
import concurrent.futures
import hashlib
import math
import os
import random
import subprocess
import sys

ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", ""))
VARIANTS = {
    "sha1": "sha1", "sha224": "sha224", "sha256": "sha256", "sha384": "sha384", "sha512": "sha512",
    "sha512-224": "sha512_224", "sha512-256": "sha512_256", "sha3-224": "sha3_224", "sha3-256": "sha3_256",
    "sha3-384": "sha3_384", "sha3-512": "sha3_512",
}
LENGTHS = [2, 3, 17, 32, 33, 64, 256, 512, 1024]


class Failure(Exception):
    pass


def trial_division_prime(c):
    if c < 2:
        return False
    for p in range(2, math.isqrt(c) + 1):
        if c % p == 0:
            return False
    return True


def st_random_prime(hname, length, seed, seedlen):
    """FIPS 186-4 C.6 as written; seed is an integer of seedlen bytes.
    Returns (prime, seed, counter)."""
    def H(v):
        if v >= 1 << (8 * seedlen):
            raise Failure("seed wrapped")
        return int.from_bytes(hashlib.new(hname, v.to_bytes(seedlen, "big")).digest(), "big")

    outlen = 8 * hashlib.new(hname).digest_size
    if length < 2:
        raise Failure("length")
    if length < 33:
        counter = 0
        while True:
            c = H(seed) ^ H(seed + 1)
            c = 2 ** (length - 1) + (c % 2 ** (length - 1))
            c = 2 * (c // 2) + 1
            counter += 1
            seed += 2
            if trial_division_prime(c):
                return c, seed, counter
            if counter > 4 * length:
                raise Failure("small gave up")
    c0, seed, counter = st_random_prime(hname, -(-length // 2) + 1, seed, seedlen)
    iterations = -(-length // outlen) - 1
    old_counter = counter
    x = sum(H(seed + i) * 2 ** (i * outlen) for i in range(iterations + 1))
    seed += iterations + 1
    x = 2 ** (length - 1) + (x % 2 ** (length - 1))
    t = -(-x // (2 * c0))
    while True:
        if 2 * t * c0 + 1 > 2 ** length:
            t = -(-(2 ** (length - 1)) // (2 * c0))
        c = 2 * t * c0 + 1
        counter += 1
        a = sum(H(seed + i) * 2 ** (i * outlen) for i in range(iterations + 1))
        seed += iterations + 1
        a = 2 + (a % (c - 3))
        z = pow(a, 2 * t, c)
        if math.gcd(z - 1, c) == 1 and pow(z, c0, c) == 1:
            return c, seed, counter
        if counter >= 4 * length + old_counter:
            raise Failure("large gave up")
        t += 1


def seeds():
    rng = random.Random(186)
    return [bytes(rng.getrandbits(8) for _ in range(n)) for n in (8, 16, 20, 32, 64)]


def one_case(tool, variant, length, seed):
    label = "prime %s %d %s" % (variant, length, seed.hex())
    p = subprocess.run([tool, "prime", variant, str(length), seed.hex()], capture_output=True, text=True, env=ENV,
                       timeout=600)
    try:
        want_p, want_seed, _ = st_random_prime(VARIANTS[variant], length, int.from_bytes(seed, "big"), len(seed))
        want = ["%x" % want_p, want_seed.to_bytes(len(seed), "big").hex()]
    except Failure as e:
        return [] if p.returncode == 1 else ["%s: the transcription fails (%s) but the tool exits %d" % (label, e, p.returncode)]
    if p.returncode != 0:
        return ["%s: exit %d: %s" % (label, p.returncode, p.stderr.strip())]
    got = p.stdout.split()
    bad = []
    if got != want:
        bad.append("%s\n    ours:   %s\n    python: %s" % (label, got, want))
    if int(got[0], 16).bit_length() != length:
        bad.append("%s: %d bits" % (label, int(got[0], 16).bit_length()))
    o = subprocess.run(["openssl", "prime", "-hex", got[0]], capture_output=True, text=True, timeout=60)
    if not o.stdout.strip().endswith("is prime"):
        bad.append("%s: openssl prime says %r" % (label, o.stdout.strip()))
    return bad


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("variants", nargs="*")
    a = ap.parse_args()
    variants = a.variants or list(VARIANTS)
    bad = []
    with concurrent.futures.ThreadPoolExecutor(max(2, os.cpu_count() or 2)) as ex:
        for v in variants:
            jobs = [ex.submit(one_case, a.tool, v, n, s) for n in LENGTHS for s in seeds()]
            errs = [e for j in jobs for e in j.result()]
            # Lengths 0 and 1 are refused.
            for n in (0, 1):
                p = subprocess.run([a.tool, "prime", v, str(n), "0102"], capture_output=True, text=True, env=ENV)
                if p.returncode != 1 or "-405" not in p.stderr:
                    errs.append("prime %s %d: exit %d, %r" % (v, n, p.returncode, p.stderr.strip()))
            print("%-10s %3d cases: %s" % (v, len(jobs) + 2, "ok" if not errs else "%d MISMATCHES" % len(errs)))
            bad += errs
    for b in bad[:20]:
        print("  " + b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
