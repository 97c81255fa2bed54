#!/usr/bin/env python3
"""Checks ciphratool's cipher MACs against the openssl command line and
short compositions over openssl's ECB ciphers.

  oracle_macs.py --tool build/bin/ciphratool [section ...]

Sections:
  cmac      `openssl mac -cipher <C>-CBC CMAC` for AES-128/192/256, ARIA, Camellia, SM4,
            TDES (default provider), SEED, Blowfish and CAST-128 (legacy;
            CAST-128 with 16- and 10-byte keys), messages of 0, b-1, b, b+1,
            3b and 1000 bytes;
  gmac      `openssl mac -cipher AES-128-GCM|ARIA-128-GCM GMAC` with IVs of 12,
            8, 11, 13, 60 and 1 bytes; SM4, SEED and Camellia against a python GHASH
            over H = E(0) and E(J0) from `openssl enc -ecb`;
  poly1305  s = `openssl enc -<C>-ecb`(nonce), then `openssl mac POLY1305`
            with r || s, for AES, ARIA, Camellia, SM4 and SEED;
  xcbc      K1..K3 and the CBC chain through `openssl enc -<C>-ecb`, for AES,
            ARIA, Camellia, SM4 and SEED.
With no section, all of them run. Prints one line per section and every
mismatch; exits 1 on a mismatch, 2 when an oracle cannot be run.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import oracle_common as base  # noqa: E402

LEGACY = ["-provider", "legacy", "-provider", "default"]
# our cipher word, openssl ECB cipher for a key length, extra options
ECB = {
    "aes": (lambda n: "-aes-%d-ecb" % (8 * n), []),
    "aria": (lambda n: "-aria-%d-ecb" % (8 * n), []),
    "camellia": (lambda n: "-camellia-%d-ecb" % (8 * n), []),
    "sm4": (lambda n: "-sm4-ecb", []),
    "seed": (lambda n: "-seed-ecb", LEGACY),
}


def ecb(cipher, key, data):
    name, extra = ECB[cipher]
    return base.run_bin(["openssl", "enc", name(len(key)), "-nopad", "-K", key.hex()] + extra, data)


def ossl_mac(args, data):
    return base.run_bin(["openssl", "mac"] + args, data).decode().strip().lower()


def lengths(b):
    return [0, b - 1, b, b + 1, 3 * b, 1000]


def section_cmac():
    r = base.Report("cmac (openssl mac CMAC)")
    rows = [("aes", "AES-128-CBC", 16, 16, []), ("aes", "AES-192-CBC", 24, 16, []), ("aes", "AES-256-CBC", 32, 16, []),
            ("aria", "ARIA-128-CBC", 16, 16, []), ("aria", "ARIA-256-CBC", 32, 16, []), ("sm4", "SM4-CBC", 16, 16, []),
            ("camellia", "CAMELLIA-128-CBC", 16, 16, []), ("camellia", "CAMELLIA-256-CBC", 32, 16, []),
            ("tdes", "DES-EDE3-CBC", 24, 8, []), ("seed", "SEED-CBC", 16, 16, LEGACY),
            ("bf", "BF-CBC", 16, 8, LEGACY), ("cast", "CAST5-CBC", 16, 8, LEGACY), ("cast", "CAST5-CBC", 10, 8, LEGACY)]
    jobs = []
    for ours, theirs, klen, b, extra in rows:
        for n in lengths(b):
            k, m = os.urandom(klen), os.urandom(n)
            jobs.append(("cmac-%s key %s, %d bytes" % (ours, k.hex(), n),
                         lambda o=ours, k=k, m=m: base.tool("mac", "cmac-" + o, k.hex(), m.hex())))
            jobs.append(("", lambda t=theirs, k=k, m=m, e=extra:
                         ossl_mac(e + ["-cipher", t, "-macopt", "hexkey:" + k.hex(), "CMAC"], m)))
    res = base.parallel(jobs)
    for i in range(0, len(res), 2):
        r.check(res[i][0], res[i][1], res[i + 1][1])
    # pieces of any size give the tag of the whole message
    k, m = os.urandom(16), os.urandom(100)
    r.check("cmac-aes in pieces", base.tool("mac", "cmac-aes", k.hex(), m.hex(), "--split", "0,1,15,16,17,3"),
            base.tool("mac", "cmac-aes", k.hex(), m.hex()))
    return r.done()


def gf_mult(x, y):
    """GF(2^128) product in the GHASH bit order, on integers (bit 127 = first bit)."""
    z, v = 0, x
    for i in range(127, -1, -1):
        if (y >> i) & 1:
            z ^= v
        v = (v >> 1) ^ (0xE1 << 120) if v & 1 else v >> 1
    return z


def ghash(h, data):
    y = 0
    for i in range(0, len(data), 16):
        y = gf_mult(y ^ int.from_bytes(data[i:i + 16], "big"), h)
    return y


def pad16(b):
    return b + bytes(-len(b) % 16)


def gmac_reference(cipher, key, iv, data):
    h = int.from_bytes(ecb(cipher, key, bytes(16)), "big")
    if len(iv) == 12:
        j0 = iv + b"\0\0\0\1"
    else:
        j0 = ghash(h, pad16(iv) + bytes(8) + (8 * len(iv)).to_bytes(8, "big")).to_bytes(16, "big")
    s = ghash(h, pad16(data) + (8 * len(data)).to_bytes(8, "big") + bytes(8))
    return (int.from_bytes(ecb(cipher, key, j0), "big") ^ s).to_bytes(16, "big").hex()


def section_gmac():
    r = base.Report("gmac (openssl mac GMAC; python GHASH over openssl enc)")
    for ivlen in (12, 8, 11, 13, 60, 1):
        for ours, theirs in (("aes", "AES-128-GCM"), ("aria", "ARIA-128-GCM")):
            k, iv, m = os.urandom(16), os.urandom(ivlen), os.urandom(53)
            r.check("gmac-%s iv %d bytes" % (ours, ivlen),
                    base.tool("mac", "gmac-" + ours, k.hex(), m.hex(), "--iv", iv.hex()),
                    ossl_mac(["-cipher", theirs, "-macopt", "hexkey:" + k.hex(), "-macopt", "hexiv:" + iv.hex(),
                              "GMAC"], m))
        for ours in ("sm4", "seed", "aes", "camellia"):
            k, iv, m = os.urandom(16), os.urandom(ivlen), os.urandom(ivlen * 3)
            r.check("gmac-%s iv %d bytes vs composition" % (ours, ivlen),
                    base.tool("mac", "gmac-" + ours, k.hex(), m.hex(), "--iv", iv.hex()),
                    gmac_reference(ours, k, iv, m))
    # the first GCM test case: zero key, zero 12-byte IV, nothing else
    r.check("gmac-aes GCM test case 1", base.tool("mac", "gmac-aes", "00" * 16, "", "--iv", "00" * 12),
            "58e2fccefa7e3061367f1d57a4e7455a")
    return r.done()


def section_poly1305():
    r = base.Report("poly1305 (openssl mac POLY1305 with s from openssl enc)")
    for ours in ("aes", "aria", "camellia", "sm4", "seed"):
        for n in (0, 1, 15, 16, 17, 64, 1000):
            k, rr, nonce, m = os.urandom(16), os.urandom(16), os.urandom(16), os.urandom(n)
            s = ecb(ours, k, nonce)
            r.check("poly1305-%s %d bytes" % (ours, n),
                    base.tool("mac", "poly1305-" + ours, (k + rr).hex(), m.hex(), "--iv", nonce.hex()),
                    ossl_mac(["-macopt", "hexkey:" + (rr + s).hex(), "POLY1305"], m))
    return r.done()


def xcbc_reference(cipher, key, m):
    k1, k2, k3 = (ecb(cipher, key, bytes([i]) * 16) for i in (1, 2, 3))
    blocks = [m[i:i + 16] for i in range(0, len(m), 16)] or [b""]
    last = blocks.pop()
    e = bytes(16)
    for b in blocks:
        e = ecb(cipher, k1, bytes(x ^ y for x, y in zip(e, b)))
    if len(last) == 16:
        last = bytes(x ^ y for x, y in zip(last, k2))
    else:
        last = bytes(x ^ y for x, y in zip(last + b"\x80" + bytes(15 - len(last)), k3))
    return ecb(cipher, k1, bytes(x ^ y for x, y in zip(e, last))).hex()


def section_xcbc():
    r = base.Report("xcbc (composition over openssl enc)")
    for ours, klens in (("aes", (16, 24, 32)), ("aria", (16, 32)), ("camellia", (16, 24)), ("sm4", (16,)), ("seed", (16,))):
        for klen in klens:
            for n in (0, 3, 15, 16, 17, 32, 34):
                k, m = os.urandom(klen), os.urandom(n)
                r.check("xcbc-%s %d-byte key, %d bytes" % (ours, klen, n),
                        base.tool("mac", "xcbc-" + ours, k.hex(), m.hex()), xcbc_reference(ours, k, m))
    return r.done()


SECTIONS = {"cmac": section_cmac, "gmac": section_gmac, "poly1305": section_poly1305, "xcbc": section_xcbc}


def main():
    return base.run_main(__doc__, SECTIONS)


if __name__ == "__main__":
    sys.exit(main())
