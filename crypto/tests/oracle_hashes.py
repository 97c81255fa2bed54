#!/usr/bin/env python3
"""Checks ciphratool's other hashes, all sixteen HMACs, Michael and the DRBGs
against outside implementations and published vectors.

  oracle_hashes.py --tool build/bin/ciphratool [section ...]

Sections: one per hash (md5, md5-sha1, ripemd160, sha3-224, sha3-256,
sha3-384, sha3-512, blake2b512, blake2s256, sm3; group "hashes"), hmac-all,
michael, drbg. With none, all of them run. Oracles: the openssl command line,
python's own _md5, _sha1, _sha3 and _blake2 modules (independent of OpenSSL),
hashlib and hmac, drbg_reference.py beside this file (its CTR_DRBG ciphers
through openssl enc) and the committed CAVP
DRBG cases in data/drbg_cavp.txt. Prints one line per section and every
mismatch; exits 1 on a mismatch, 2 when an oracle cannot be run.
"""
import hashlib
import hmac
import os
import random
import sys
import tempfile

import _blake2
import _md5
import _sha1
import _sha3

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import oracle_common as base  # noqa: E402  (run, tool, parallel, Report, random_split)
import drbg_reference  # noqa: E402

# name, openssl dgst option, python digest (independent module where python has one), rate/block sizes to hit
HASHES = [
    ("md5", "-md5", lambda d: _md5.md5(d).digest(), [55, 56, 63, 64, 65, 119, 120]),
    ("md5-sha1", "-md5-sha1", lambda d: _md5.md5(d).digest() + _sha1.sha1(d).digest(), [55, 56, 63, 64, 65]),
    ("ripemd160", "-ripemd160", lambda d: hashlib.new("ripemd160", d).digest(), [55, 56, 63, 64, 65]),
    ("sha3-224", "-sha3-224", lambda d: _sha3.sha3_224(d).digest(), [143, 144, 145, 287, 288]),
    ("sha3-256", "-sha3-256", lambda d: _sha3.sha3_256(d).digest(), [135, 136, 137, 271, 272]),
    ("sha3-384", "-sha3-384", lambda d: _sha3.sha3_384(d).digest(), [103, 104, 105, 207, 208]),
    ("sha3-512", "-sha3-512", lambda d: _sha3.sha3_512(d).digest(), [71, 72, 73, 143, 144]),
    ("blake2b512", "-blake2b512", lambda d: _blake2.blake2b(d).digest(), [127, 128, 129, 255, 256, 257]),
    ("blake2s256", "-blake2s256", lambda d: _blake2.blake2s(d).digest(), [63, 64, 65, 127, 128, 129]),
    ("sm3", "-sm3", lambda d: hashlib.new("sm3", d).digest(), [55, 56, 63, 64, 65]),
]


def section_hash(member):
    name, opt, py, edges = [row for row in HASHES if row[0] == member][0]
    r = base.Report("%s (dgst: openssl dgst, python)" % name)
    rng = random.Random(os.urandom(8))
    lengths = sorted(set(list(range(301)) + edges + [1000, 4099]))
    msgs = [os.urandom(n) for n in lengths]
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, m in enumerate(msgs):
            path = os.path.join(tmp, "m%04d" % i)
            with open(path, "wb") as f:
                f.write(m)
            paths.append(path)
        lines = base.run(["openssl", "dgst", opt, "-r"] + paths).splitlines()
        if len(lines) != len(msgs):
            raise base.OracleError("openssl dgst %s printed %d lines" % (opt, len(lines)))
        ossl = [line.split()[0] for line in lines]
    jobs = []
    for m in msgs:
        label = "dgst %s, %d bytes" % (name, len(m))
        jobs.append((label, lambda h=m.hex().encode(): base.tool("dgst", name, "-", stdin=h)))
        if len(m) % 3 == 0 or len(m) in edges:
            split = base.random_split(rng, len(m))
            jobs.append((label + ", --split %s --get-twice" % split[:60],
                         lambda h=m.hex().encode(), s=split: base.tool("dgst", name, "-", "--split", s, "--get-twice",
                                                                       stdin=h)))
    res = dict(base.parallel(jobs))
    for i, m in enumerate(msgs):
        label = "dgst %s, %d bytes" % (name, len(m))
        want = py(m).hex()
        r.check(label + " vs openssl", res[label], ossl[i])
        r.check(label + " vs python", res[label], want)
        for key in [k for k in res if k.startswith(label + ", --split")]:
            r.check(key, res[key], want)
    return r.done()


# tool name, openssl digest, python digest constructor, block size B, MAC size L
HMACS = [
    ("hmac-md5", "MD5", _md5.md5, 64, 16),
    ("hmac-ripemd160", "RIPEMD160", lambda d=b"": hashlib.new("ripemd160", d), 64, 20),
    ("hmac-sha1", "SHA1", _sha1.sha1, 64, 20),
    ("hmac-sha224", "SHA224", hashlib.sha224, 64, 28),
    ("hmac-sha256", "SHA256", hashlib.sha256, 64, 32),
    ("hmac-sha384", "SHA384", hashlib.sha384, 128, 48),
    ("hmac-sha512", "SHA512", hashlib.sha512, 128, 64),
    ("hmac-sha512-224", "SHA512-224", lambda d=b"": hashlib.new("sha512_224", d), 128, 28),
    ("hmac-sha512-256", "SHA512-256", lambda d=b"": hashlib.new("sha512_256", d), 128, 32),
    ("hmac-sha3-224", "SHA3-224", _sha3.sha3_224, 144, 28),
    ("hmac-sha3-256", "SHA3-256", _sha3.sha3_256, 136, 32),
    ("hmac-sha3-384", "SHA3-384", _sha3.sha3_384, 104, 48),
    ("hmac-sha3-512", "SHA3-512", _sha3.sha3_512, 72, 64),
    ("hmac-blake2b512", "BLAKE2B-512", _blake2.blake2b, 128, 64),
    ("hmac-blake2s256", "BLAKE2S-256", _blake2.blake2s, 64, 32),
    ("hmac-sm3", "SM3", lambda d=b"": hashlib.new("sm3", d), 64, 32),
]

# RFC 2202 (HMAC-MD5) and RFC 2286 (HMAC-RIPEMD-160): key, data, MAC
RFC2202_MD5 = [
    (b"\x0b" * 16, b"Hi There", "9294727a3638bb1c13f48ef8158bfc9d"),
    (b"Jefe", b"what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"),
    (b"\xaa" * 16, b"\xdd" * 50, "56be34521d144c88dbb8c733f0e8b3f6"),
    (bytes(range(1, 26)), b"\xcd" * 50, "697eaf0aca3a3aea3a75164746ffaa79"),
    (b"\x0c" * 16, b"Test With Truncation", "56461ef2342edc00f9bab995690efd4c"),
    (b"\xaa" * 80, b"Test Using Larger Than Block-Size Key - Hash Key First", "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"),
    (b"\xaa" * 80, b"Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
     "6f630fad67cda0ee1fb1f562db3aa53e"),
]
RFC2286_RIPEMD160 = [
    (b"\x0b" * 20, b"Hi There", "24cb4bd67d20fc1a5d2ed7732dcc39377f0a5668"),
    (b"Jefe", b"what do ya want for nothing?", "dda6c0213a485a9e24f4742064a7f033b43c4069"),
    (b"\xaa" * 20, b"\xdd" * 50, "b0b105360de759960ab4f35298e116e295d8e7c1"),
    (bytes(range(1, 26)), b"\xcd" * 50, "d5ca862f4d21d5e610e18b4cf1beb97a4365ecf4"),
    (b"\x0c" * 20, b"Test With Truncation", "7619693978f91d90539ae786500ff3d8e0518e39"),
    (b"\xaa" * 80, b"Test Using Larger Than Block-Size Key - Hash Key First", "6466ca07ac5eac29e1bd523e5ada7605b791fd8b"),
    (b"\xaa" * 80, b"Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
     "69ea60798d71616cce5fd0871e23754cd75d5a0a"),
]


def section_hmac_all():
    r = base.Report("hmac-all (mac: openssl mac HMAC, python hmac; RFC 2202 MD5, RFC 2286 RIPEMD-160)")
    cases = []  # (row, key, msg)
    for row in HMACS:
        name, od, pd, b, l = row
        for kl in (0, 1, l, b - 1, b, b + 1, 2 * b + 3):
            cases.append((row, os.urandom(kl), os.urandom(random.randint(0, 2 * b + 5))))
    with tempfile.TemporaryDirectory() as tmp:
        jobs = []
        for i, (row, k, m) in enumerate(cases):
            name, od = row[0], row[1]
            path = os.path.join(tmp, "m%04d" % i)
            with open(path, "wb") as f:
                f.write(m)
            label = "mac %s key %d bytes msg %d bytes" % (name, len(k), len(m))
            jobs.append((label, lambda n=name, k=k, m=m: base.tool("mac", n, k.hex(), m.hex())))
            jobs.append((label + " (openssl)", lambda od=od, k=k, p=path: base.run(
                ["openssl", "mac", "-digest", od, "-macopt", "hexkey:" + k.hex(), "-in", p, "HMAC"]).lower()))
        res = base.parallel(jobs)
    for i, (row, k, m) in enumerate(cases):
        label, ours = res[2 * i]
        r.check(label + " vs openssl", ours, res[2 * i + 1][1])
        r.check(label + " vs python", ours, hmac.new(k, m, row[2]).hexdigest())
    for name, vectors in (("hmac-md5", RFC2202_MD5), ("hmac-ripemd160", RFC2286_RIPEMD160)):
        for n, (k, m, want) in enumerate(vectors):
            r.check("%s published case %d" % (name, n + 1), base.tool("mac", name, k.hex(), m.hex()), want)
    for row in HMACS:
        m = os.urandom(40).hex()
        r.check("mac %s -null vs empty key" % row[0], base.tool("mac", row[0], "-null", m),
                base.tool("mac", row[0], "", m))
    return r.done()


# ---------------------------------------------------------------- Michael
MICHAEL_CHAIN = [  # IEEE 802.11 TKIP annex: each MIC is the next key
    ("0000000000000000", b"", "82925c1ca1d130b8"),
    ("82925c1ca1d130b8", b"M", "434721ca40639b3f"),
    ("434721ca40639b3f", b"Mi", "e8f9becae97e5d29"),
    ("e8f9becae97e5d29", b"Mic", "90038fc6cf13c1db"),
    ("90038fc6cf13c1db", b"Mich", "d55e100510128986"),
    ("d55e100510128986", b"Michael", "0a942b124ecaa546"),
]


def michael(key, msg):
    """Michael from the TKIP description: 32-bit words, little-endian."""
    def rol(x, n):
        return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF
    l, r = int.from_bytes(key[:4], "little"), int.from_bytes(key[4:], "little")
    data = msg + b"\x5a" + b"\x00" * 4
    data += b"\x00" * (-len(data) % 4)
    for i in range(0, len(data), 4):
        l ^= int.from_bytes(data[i:i + 4], "little")
        r ^= rol(l, 17)
        l = (l + r) & 0xFFFFFFFF
        r ^= ((l & 0xFF00FF00) >> 8) | ((l & 0x00FF00FF) << 8)
        l = (l + r) & 0xFFFFFFFF
        r ^= rol(l, 3)
        l = (l + r) & 0xFFFFFFFF
        r ^= rol(l, 30)
        l = (l + r) & 0xFFFFFFFF
    return (l.to_bytes(4, "little") + r.to_bytes(4, "little")).hex()


def section_michael():
    r = base.Report("michael (IEEE 802.11 chain, python transcription)")
    key = "0000000000000000"
    for k, m, want in MICHAEL_CHAIN:
        r.check("chain key %s vs published" % k, k, key)
        key = base.tool("mac", "michael", key, m.hex())
        r.check("mac michael %s %r" % (k, m), key, want)
    for n in list(range(0, 41)) + [255, 1000]:
        k, m = os.urandom(8), os.urandom(n)
        r.check("mac michael %d bytes vs python" % n, base.tool("mac", "michael", k.hex(), m.hex()), michael(k, m))
        if n > 2:
            r.check("mac michael %d bytes --split 1,2,3" % n,
                    base.tool("mac", "michael", k.hex(), m.hex(), "--split", "1,2,3"), michael(k, m))
    return r.done()


# ---------------------------------------------------------------- DRBG
def read_cavp(path):
    """Cases of data/drbg_cavp.txt: [(mechanism, {field: bytes})]."""
    cases, mech, case = [], None, {}
    with open(path) as f:
        for line in f.read().splitlines() + [""]:
            if line.startswith("Mechanism = "):
                mech = line.split("= ", 1)[1]
            elif " =" in line and not line.startswith("#"):
                k, _, v = line.partition(" =")
                case[k.strip()] = v.strip()
            elif not line.strip() and "ReturnedBits" in case:
                cases.append((mech, {k: bytes.fromhex(v) for k, v in case.items() if k != "COUNT"}))
                case = {}
    return cases


def drbg_args(mech, entropy, nonce, pers, add1, add2, n, reseed=None, reseed_add=b""):
    args = ["drbg", mech, "--entropy", entropy.hex(), "--len", str(n), "--twice"]
    for opt, v in (("--nonce", nonce), ("--pers", pers), ("--add", add1), ("--add2", add2)):
        if v:
            args += [opt, v.hex()]
    if reseed is not None:
        args += ["--reseed", reseed.hex()]
        if reseed_add:
            args += ["--reseed-add", reseed_add.hex()]
    return args


CTR_MECHS = ["ctr-aes128", "ctr-aes192", "ctr-aes256", "ctr-tdes"]


def section_drbg():
    r = base.Report("drbg (CAVP no-reseed cases, python Hash_DRBG/HMAC_DRBG/CTR_DRBG)")
    for mech, c in read_cavp(os.path.join(HERE, "data", "drbg_cavp.txt")):
        n = len(c["ReturnedBits"])
        got = base.tool(*drbg_args(mech, c["EntropyInput"], c["Nonce"], c["PersonalizationString"],
                                   c["AdditionalInput"], c["AdditionalInput2"], n))
        r.check("CAVP %s entropy %s" % (mech, c["EntropyInput"].hex()[:16]), got, c["ReturnedBits"].hex())
        # The nonce is only concatenated behind the entropy: folding it in changes nothing.
        got = base.tool(*drbg_args(mech, c["EntropyInput"] + c["Nonce"], b"", c["PersonalizationString"],
                                   c["AdditionalInput"], c["AdditionalInput2"], n))
        r.check("CAVP %s entropy||nonce as one input" % mech, got, c["ReturnedBits"].hex())
    rng = random.Random(os.urandom(8))
    mechs = ["%s-%s" % (k, h) for k in ("hash", "hmac") for h in drbg_reference.HASHES]
    jobs, refs = [], []
    for i in range(100):
        mech = mechs[i % len(mechs)]
        v = [os.urandom(rng.choice([0, 0, 1, 16, 32, 55, 64, 111, 130])) for _ in range(5)]
        v[0] = v[0] or os.urandom(32)
        n = rng.choice([0, 1, 19, 20, 21, 32, 33, 64, 100, 257])
        reseed = os.urandom(rng.choice([16, 55])) if i % 3 == 0 else None
        reseed_add = os.urandom(rng.choice([0, 9])) if reseed else b""
        args = drbg_args(mech, v[0], v[1], v[2], v[3], v[4], n, reseed, reseed_add)
        d = drbg_reference.make(mech, v[0], v[1], v[2])
        if reseed is not None:
            d.reseed(reseed, reseed_add)
        d.generate(n, v[3])
        refs.append((" ".join(args[:2]) + " case %d, %d bytes" % (i, n), d.generate(n, v[4]).hex()))
        jobs.append(("", lambda a=args: base.tool(*a)))
    # CTR_DRBG: the python transcription runs its cipher through openssl enc.
    for i in range(4 * len(CTR_MECHS)):
        mech = CTR_MECHS[i % len(CTR_MECHS)]
        v = [os.urandom(rng.choice([0, 1, 15, 16, 24, 40, 48, 60])) for _ in range(5)]
        v[0] = v[0] or os.urandom(24)
        n = rng.choice([0, 1, 7, 8, 16, 17, 64])
        reseed = os.urandom(32) if i % 2 else None
        reseed_add = os.urandom(rng.choice([0, 5])) if reseed else b""
        args = drbg_args(mech, v[0], v[1], v[2], v[3], v[4], n, reseed, reseed_add)
        d = drbg_reference.make(mech, v[0], v[1], v[2])
        if reseed is not None:
            d.reseed(reseed, reseed_add)
        d.generate(n, v[3])
        refs.append((" ".join(args[:2]) + " case %d, %d bytes" % (i, n), d.generate(n, v[4]).hex()))
        jobs.append(("", lambda a=args: base.tool(*a)))
    for (label, want), (_, got) in zip(refs, base.parallel(jobs)):
        r.check(label + " vs python", got, want)
    # A count that is not a multiple of the block is the prefix of the full
    # blocks, and leaves the same state (the second output agrees too).
    for mech, block in (("hash-sha256", 32), ("hmac-sha1", 20), ("ctr-aes128", 16), ("ctr-aes256", 16),
                        ("ctr-tdes", 8)):
        e, a = os.urandom(48), os.urandom(7)
        full = base.tool(*drbg_args(mech, e, b"", b"", a, b"", 3 * block, None))
        part = base.tool(*drbg_args(mech, e, b"", b"", a, b"", 3 * block - 5, None))
        r.check("drbg %s: %d bytes = prefix of %d" % (mech, 3 * block - 5, 3 * block), part, full[: 2 * (3 * block - 5)])
    return r.done()


SECTIONS = {row[0]: (lambda m=row[0]: section_hash(m)) for row in HASHES}
SECTIONS.update({"hmac-all": section_hmac_all, "michael": section_michael, "drbg": section_drbg})
GROUPS = {"hashes": [row[0] for row in HASHES]}


def main():
    return base.run_main(__doc__, SECTIONS, GROUPS)


if __name__ == "__main__":
    sys.exit(main())
