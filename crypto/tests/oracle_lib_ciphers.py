#!/usr/bin/env python3
"""Checks ciphratool against the test-only program oracle_lib (libgcrypt
and nettle) where the openssl command line has no counterpart.

  oracle_lib_ciphers.py --tool build/bin/ciphratool --oracle build/bin/oracle_lib [section ...]

Sections: idea (libgcrypt, through the per-word byte swap of the library's
IDEA), twofish (128 and 256 libgcrypt, 192 nettle), bf (keys of 1 to 56
bytes, nettle), cast5 (keys of 5 to 16 bytes, nettle: 12 rounds up to 10
bytes, 16 above; openssl enc only takes 16-byte keys), cmac (Twofish, Blowfish; IDEA composed in the
oracle over libgcrypt's IDEA), gmac (Twofish, SEED, Camellia; IVs of
12, 8, 11, 13 and 60 bytes), xcbc (Twofish, composed over the
oracle's Twofish), poly1305 (AES, Twofish, SEED, Camellia; AES also
against nettle). With no section,
all of them run. Exits 1 on a mismatch, 2 when an oracle cannot be run.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import oracle_common as base  # noqa: E402

ORACLE = None


def oracle(*args):
    p = base.subprocess.run([ORACLE] + list(args), stdout=base.subprocess.PIPE, stderr=base.subprocess.PIPE,
                            timeout=120, env=base.TOOL_ENV)
    if p.returncode != 0:
        raise base.OracleError("oracle_lib %s: exit %d: %s" % (" ".join(args[:3]), p.returncode,
                                                                 p.stderr.decode(errors="replace")))
    return p.stdout.decode().strip()


def compare_ciphers(r, cases):
    """cases: (name, key, data)."""
    jobs = []
    for name, k, p in cases:
        for d in ("enc", "dec"):
            jobs.append(("%s %s %s %s" % (d, name, k.hex(), p.hex()),
                         lambda d=d, n=name, k=k, p=p: base.tool(d, n, k.hex(), p.hex())))
            jobs.append(("", lambda d=d, n=name, k=k, p=p: oracle(d, n, k.hex(), p.hex())))
    res = base.parallel(jobs)
    for i in range(0, len(res), 2):
        r.check(res[i][0], res[i][1], res[i + 1][1])


def section_idea():
    r = base.Report("idea (libgcrypt, words byte-swapped)")
    compare_ciphers(r, [("idea", os.urandom(16), os.urandom(8 * (1 + i % 3))) for i in range(100)])
    return r.done()


def section_twofish():
    r = base.Report("twofish (libgcrypt 128/256, nettle 192)")
    compare_ciphers(r, [("twofish-%d" % (8 * n), os.urandom(n), os.urandom(16 * (1 + i % 2)))
                        for n in (16, 24, 32) for i in range(100)])
    return r.done()


def section_bf():
    r = base.Report("bf (nettle, keys of 1..56 bytes)")
    # The fixed key is a weak one (equal entries in an S-box): it must encrypt like any other.
    weak = bytes.fromhex("4c31c62bc15f4d1f31aa122eb782c0b6")
    compare_ciphers(r, [("bf", os.urandom(n), os.urandom(8)) for n in range(1, 57) for _ in range(2)]
                    + [("bf", weak, bytes(8)), ("bf", weak, os.urandom(16))])
    return r.done()


def section_cast5():
    r = base.Report("cast5 (nettle, keys of 5..16 bytes)")
    compare_ciphers(r, [("cast5", os.urandom(n), os.urandom(8 * (1 + i % 2))) for n in range(5, 17) for i in range(10)])
    return r.done()


def compare_macs(r, cases):
    """cases: (name, key, data, iv or None)."""
    jobs = []
    for name, k, m, iv in cases:
        extra = ["--iv", iv.hex()] if iv is not None else []
        jobs.append(("%s key %s, %d bytes%s" % (name, k.hex(), len(m), "" if iv is None else ", iv %d" % len(iv)),
                     lambda n=name, k=k, m=m, e=extra: base.tool("mac", n, k.hex(), m.hex(), *e)))
        jobs.append(("", lambda n=name, k=k, m=m, e=extra: oracle("mac", n, k.hex(), m.hex(), *e)))
    res = base.parallel(jobs)
    for i in range(0, len(res), 2):
        r.check(res[i][0], res[i][1], res[i + 1][1])


def section_cmac():
    r = base.Report("cmac (libgcrypt: IDEA, Twofish, Blowfish)")
    cases = []
    for name, klen, b in (("cmac-twofish", 16, 16), ("cmac-twofish", 32, 16), ("cmac-bf", 16, 8), ("cmac-bf", 7, 8)):
        for n in (0, b - 1, b, b + 1, 3 * b, 1000):
            k = os.urandom(klen)
            # libgcrypt cannot key its Blowfish MAC with a weak key; draw another.
            while name == "cmac-bf" and oracle("weak", "bf", k.hex(), "00") == "1":
                k = os.urandom(klen)
            cases.append((name, k, os.urandom(n), None))
    for n in (0, 7, 8, 9, 24, 1000):
        cases.append(("cmac-idea", os.urandom(16), os.urandom(n), None))
    compare_macs(r, cases)
    return r.done()


def section_gmac():
    r = base.Report("gmac (libgcrypt: Twofish, SEED, Camellia)")
    cases = [(name, os.urandom(klen), os.urandom(n), os.urandom(ivlen))
             for name, klen in (("gmac-twofish", 16), ("gmac-twofish", 32), ("gmac-seed", 16), ("gmac-camellia", 16),
                                ("gmac-camellia", 32))
             for ivlen in (12, 8, 11, 13, 60) for n in (0, 17, 100)]
    compare_macs(r, cases)
    return r.done()


def section_poly1305():
    r = base.Report("poly1305 (libgcrypt: AES, Twofish, SEED, Camellia)")
    cases = [(name, os.urandom(32), os.urandom(n), os.urandom(16))
             for name in ("poly1305-aes", "poly1305-twofish", "poly1305-seed", "poly1305-camellia") for n in (0, 1, 15, 16, 17, 64, 1000)]
    compare_macs(r, cases)
    # Poly1305-AES a second time, against nettle
    for n in (0, 1, 16, 17, 1000):
        k, m, iv = os.urandom(32), os.urandom(n), os.urandom(16)
        r.check("poly1305-aes vs nettle, %d bytes" % n,
                base.tool("mac", "poly1305-aes", k.hex(), m.hex(), "--iv", iv.hex()),
                oracle("mac", "poly1305-aes-nettle", k.hex(), m.hex(), "--iv", iv.hex()))
    return r.done()


def section_xcbc():
    """XCBC-Twofish composed over the oracle's Twofish ECB (RFC 3566's steps)."""
    r = base.Report("xcbc-twofish (composition over the oracle's Twofish)")

    def ecb(key, block):
        return bytes.fromhex(oracle("enc", "twofish-%d" % (8 * len(key)), key.hex(), block.hex()))

    def xor(a, b):
        return bytes(x ^ y for x, y in zip(a, b))

    for klen in (16, 24, 32):
        for n in (0, 3, 15, 16, 17, 32, 34):
            k, m = os.urandom(klen), os.urandom(n)
            k1, k2, k3 = (ecb(k, bytes([i]) * 16) for i in (1, 2, 3))
            blocks = [m[i:i + 16] for i in range(0, n, 16)] or [b""]
            last, e = blocks.pop(), bytes(16)
            for b in blocks:
                e = ecb(k1, xor(e, b))
            last = xor(last, k2) if len(last) == 16 else xor(last + b"\x80" + bytes(15 - len(last)), k3)
            r.check("xcbc-twofish %d-byte key, %d bytes" % (klen, n), base.tool("mac", "xcbc-twofish", k.hex(), m.hex()),
                    ecb(k1, xor(e, last)).hex())
    return r.done()


SECTIONS = {"idea": section_idea, "twofish": section_twofish, "bf": section_bf, "cast5": section_cast5,
            "cmac": section_cmac,
            "gmac": section_gmac, "poly1305": section_poly1305, "xcbc": section_xcbc}


def _set_oracle(args):
    global ORACLE
    ORACLE = args.oracle


def main():
    return base.run_main(__doc__, SECTIONS, with_oracle=True, on_args=_set_oracle)


if __name__ == "__main__":
    sys.exit(main())
