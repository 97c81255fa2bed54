#!/usr/bin/env python3
"""Checks ciphratool's further block ciphers against the openssl command line.

  oracle_ciphers.py --tool build/bin/ciphratool [section ...]

Sections: aria-128, aria-192, aria-256, camellia-128, camellia-192,
camellia-256, sm4, tdes, tdes2, des, seed, bf, cast5
(group "ciphers"). Each compares ECB encryption and decryption of random
(key, block) pairs with `openssl enc -<cipher>-ecb -nopad`; DES, SEED,
Blowfish and CAST-128 need the legacy provider (CAST-128 with 16-byte keys:
openssl enc pads shorter ones to 16 bytes, which changes the round count). Blowfish is checked with 16-byte keys and
with 1-, 2-, 4- and 8-byte keys against the same key repeated to 16 bytes
(the key schedule cycles the key bytes). With no section, all of them run.
Prints one line per section and every mismatch; exits 1 on a mismatch, 2
when an oracle cannot be run.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import oracle_common as base  # noqa: E402  (run_bin, tool, parallel, Report)

LEGACY = ["-provider", "legacy", "-provider", "default"]

# our name, openssl cipher, key length, block length, extra openssl options
CIPHERS = [
    ("aria-128", "-aria-128-ecb", 16, 16, []),
    ("aria-192", "-aria-192-ecb", 24, 16, []),
    ("aria-256", "-aria-256-ecb", 32, 16, []),
    ("camellia-128", "-camellia-128-ecb", 16, 16, []),
    ("camellia-192", "-camellia-192-ecb", 24, 16, []),
    ("camellia-256", "-camellia-256-ecb", 32, 16, []),
    ("sm4", "-sm4-ecb", 16, 16, []),
    ("tdes", "-des-ede3-ecb", 24, 8, []),
    ("tdes2", "-des-ede-ecb", 16, 8, []),
    ("des", "-des-ecb", 8, 8, LEGACY),
    ("seed", "-seed-ecb", 16, 16, LEGACY),
    ("bf", "-bf-ecb", 16, 8, LEGACY),
    ("cast5", "-cast5-ecb", 16, 8, LEGACY),
]
PAIRS = 100


def compare(r, name, ossl, extra, cases):
    """cases: (our key, openssl key, data); both directions."""
    jobs = []
    for k, ok, p in cases:
        for d in ("enc", "dec"):
            args = ["openssl", "enc", ossl, "-nopad", "-K", ok.hex()] + extra
            if d == "dec":
                args.insert(2, "-d")
            jobs.append(("%s %s %s %s" % (d, name, k.hex(), p.hex()),
                         lambda d=d, k=k, p=p: base.tool(d, name, k.hex(), p.hex())))
            jobs.append(("", lambda a=args, p=p: base.run_bin(a, p).hex()))
    res = base.parallel(jobs)
    for i in range(0, len(res), 2):
        r.check(res[i][0], res[i][1], res[i + 1][1])


def section(row):
    name, ossl, klen, blen, extra = row
    r = base.Report("%s (ECB, openssl enc %s)" % (name, ossl))
    cases = [(k, k, os.urandom(blen)) for k in (os.urandom(klen) for _ in range(PAIRS))]
    k = os.urandom(klen)
    cases.append((k, k, os.urandom(blen * 7)))  # several blocks under one key
    if name == "bf":
        for n in (1, 2, 4, 8):
            for _ in range(10):
                k = os.urandom(n)
                cases.append((k, k * (16 // n), os.urandom(8)))
    if name == "tdes":
        # two-key TDEA is three-key TDEA with K3 = K1; K1 = K2 = K3 is single DES
        k = os.urandom(16)
        p = os.urandom(8)
        r.check("tdes2 = tdes with K1 K2 K1", base.tool("enc", "tdes2", k.hex(), p.hex()),
                base.tool("enc", "tdes", (k + k[:8]).hex(), p.hex()))
        r.check("tdes with K1 K1 K1 = des", base.tool("enc", "tdes", (k[:8] * 3).hex(), p.hex()),
                base.tool("enc", "des", k[:8].hex(), p.hex()))
    compare(r, name, ossl, extra, cases)
    return r.done()


SECTIONS = {row[0]: (lambda row=row: section(row)) for row in CIPHERS}
GROUPS = {"ciphers": [row[0] for row in CIPHERS]}


def main():
    return base.run_main(__doc__, SECTIONS, GROUPS)


if __name__ == "__main__":
    sys.exit(main())
