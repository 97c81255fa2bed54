#!/usr/bin/env python3
"""Checks ciphratool's algorithms of the remote server's tunnel against
outside implementations: AES against the openssl command line, SHA-1 and
SHA-2 against it and python's own hash modules (_sha1, _sha256, _sha512,
hashlib), HMAC against python's hmac, PBKDF2 and the tunnel's key stream.

  oracle_tunnel.py --tool build/bin/ciphratool [section ...]

Sections: aes (or aes-128, aes-192, aes-256), sha (or one member: sha1,
sha224, ..., sha512-256), hmac, pbkdf2, tunnel. With none, all of them run.
Prints one line per section and every mismatch (the command, both values);
exits 1 on any mismatch, 2 when an oracle cannot be run.
"""
import hashlib
import hmac
import os
import random
import sys
import tempfile

import _sha1
import _sha256
import _sha512

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle_common import OracleError, Report, parallel, random_split, run, run_bin, run_main, tool  # noqa: E402


# ---------------------------------------------------------------- AES
def section_aes(n):
    r = Report("aes-%d (ECB, openssl enc)" % (8 * n))
    fips = [(bytes(range(n)), bytes.fromhex("00112233445566778899aabbccddeeff")) for n in (16, 24, 32)]
    cases = []
    if True:
        cases += [(k, p) for k, p in fips if len(k) == n]
        cases += [(os.urandom(n), os.urandom(16)) for _ in range(200)]
    jobs = []
    for k, p in cases:
        bits = len(k) * 8
        for direction in ("enc", "dec"):
            def ours(k=k, p=p, d=direction, bits=bits):
                return tool(d, "aes-%d" % bits, k.hex(), p.hex())

            def theirs(k=k, p=p, d=direction, bits=bits):
                args = ["openssl", "enc", "-aes-%d-ecb" % bits, "-nopad", "-K", k.hex()]
                if d == "dec":
                    args.insert(2, "-d")
                return run_bin(args, p).hex()
            jobs.append(("%s aes-%d %s %s" % (direction, bits, k.hex(), p.hex()), ours))
            jobs.append(("", theirs))
    res = parallel(jobs)
    for i in range(0, len(res), 2):
        r.check(res[i][0], res[i][1], res[i + 1][1])
    # Several blocks in one call: the tool keeps the key across blocks.
    k, data = os.urandom(n), os.urandom(16 * 9)
    r.check("enc aes-%d nine blocks" % (8 * n), tool("enc", "aes-%d" % (8 * n), k.hex(), data.hex()),
            run_bin(["openssl", "enc", "-aes-%d-ecb" % (8 * n), "-nopad", "-K", k.hex()], data).hex())
    return r.done()


# ---------------------------------------------------------------- SHA
SHA = [
    # name, openssl option, python constructor (independent of OpenSSL where python has one)
    ("sha1", "-sha1", _sha1.sha1),
    ("sha224", "-sha224", _sha256.sha224),
    ("sha256", "-sha256", _sha256.sha256),
    ("sha384", "-sha384", _sha512.sha384),
    ("sha512", "-sha512", _sha512.sha512),
    ("sha512-224", "-sha512-224", lambda d: hashlib.new("sha512_224", d)),
    ("sha512-256", "-sha512-256", lambda d: hashlib.new("sha512_256", d)),
]


def section_sha(member):
    r = Report("%s (dgst: openssl dgst, python)" % member)
    rng = random.Random(os.urandom(8))
    msgs = [os.urandom(n) for n in range(301)] + [os.urandom(1000), b"a" * 1000000]
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for i, m in enumerate(msgs):
            path = os.path.join(tmp, "m%03d" % i)
            with open(path, "wb") as f:
                f.write(m)
            paths.append(path)
        for name, opt, py in [row for row in SHA if row[0] == member]:
            lines = run(["openssl", "dgst", opt, "-r"] + paths).splitlines()
            if len(lines) != len(msgs):
                raise OracleError("openssl dgst %s printed %d lines" % (opt, len(lines)))
            ossl = [line.split()[0] for line in lines]
            jobs = []
            for i, m in enumerate(msgs):
                hexdata = m.hex().encode()
                jobs.append(("dgst %s, %d bytes" % (name, len(m)),
                             lambda h=hexdata: tool("dgst", name, "-", stdin=h)))
                if len(m) % 2 and len(m) < 300:
                    continue  # pieces and repeated gets: every other length, and the long messages
                split = random_split(rng, min(len(m), 3000))
                jobs.append(("dgst %s, %d bytes, --split %s --get-twice" % (name, len(m), split[:60]),
                             lambda h=hexdata, s=split: tool("dgst", name, "-", "--split", s, "--get-twice", stdin=h)))
            res = dict(parallel(jobs))
            for i, m in enumerate(msgs):
                want = py(m).hexdigest()
                label = "dgst %s, %d bytes" % (name, len(m))
                r.check(label + " vs openssl", res[label], ossl[i], m)
                r.check(label + " vs python", res[label], want, m)
                for key in [k for k in res if k.startswith(label + ", --split")]:
                    r.check(key, res[key], want, m)
    return r.done()


# ---------------------------------------------------------------- HMAC
HMAC = [
    # tool name, openssl digest, python digest, block size B, MAC size L
    ("hmac-sha1", "SHA1", "sha1", 64, 20),
    ("hmac-sha224", "SHA224", "sha224", 64, 28),
    ("hmac-sha256", "SHA256", "sha256", 64, 32),
    ("hmac-sha384", "SHA384", "sha384", 128, 48),
    ("hmac-sha512", "SHA512", "sha512", 128, 64),
    ("hmac-sha512-224", "SHA512-224", "sha512_224", 128, 28),
    ("hmac-sha512-256", "SHA512-256", "sha512_256", 128, 32),
]

RFC4231 = [
    (b"\x0b" * 20, b"Hi There", None),
    (b"Jefe", b"what do ya want for nothing?", None),
    (b"\xaa" * 20, b"\xdd" * 50, None),
    (bytes(range(1, 26)), b"\xcd" * 50, None),
    (b"\x0c" * 20, b"Test With Truncation", 16),
    (b"\xaa" * 131, b"Test Using Larger Than Block-Size Key - Hash Key First", None),
    (b"\xaa" * 131, b"This is a test using a larger than block-size key and a larger than block-size data. "
                    b"The key needs to be hashed before being used by the HMAC algorithm.", None),
]
RFC2202_SHA1 = [
    (b"\x0b" * 20, b"Hi There"),
    (b"Jefe", b"what do ya want for nothing?"),
    (b"\xaa" * 20, b"\xdd" * 50),
    (bytes(range(1, 26)), b"\xcd" * 50),
    (b"\x0c" * 20, b"Test With Truncation"),
    (b"\xaa" * 80, b"Test Using Larger Than Block-Size Key - Hash Key First"),
    (b"\xaa" * 80, b"Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
]


def section_hmac():
    r = Report("hmac (mac: openssl mac HMAC, python hmac)")
    cases = []  # (tool name, openssl digest, python digest, key, msg, length or None)
    for name, od, pd, b, l in HMAC:
        for kl in (0, 1, l, b - 1, b, b + 1, 3 * b):
            cases.append((name, od, pd, os.urandom(kl), os.urandom(random.randint(0, 300)), None))
        if name in ("hmac-sha224", "hmac-sha256", "hmac-sha384", "hmac-sha512"):
            cases += [(name, od, pd, k, m, t) for k, m, t in RFC4231]
    cases += [("hmac-sha1", "SHA1", "sha1", k, m, None) for k, m in RFC2202_SHA1]
    with tempfile.TemporaryDirectory() as tmp:
        jobs = []
        for i, (name, od, pd, k, m, t) in enumerate(cases):
            path = os.path.join(tmp, "m%03d" % i)
            with open(path, "wb") as f:
                f.write(m)
            extra = ["--len", str(t)] if t else []
            jobs.append(("mac %s %s %s%s" % (name, k.hex() or "''", m.hex() or "''", " --len %d" % t if t else ""),
                         lambda name=name, k=k, m=m, e=extra: tool("mac", name, k.hex() or "", m.hex(), *e)))
            jobs.append(("", lambda od=od, k=k, p=path, t=t: run(
                ["openssl", "mac", "-digest", od, "-macopt", "hexkey:" + k.hex(), "-in", p, "HMAC"]).lower()
                [: 2 * t if t else None]))
        res = parallel(jobs)
    for i, (name, od, pd, k, m, t) in enumerate(cases):
        want = hmac.new(k, m, pd).hexdigest()[: 2 * t if t else None]
        r.check(res[2 * i][0] + " vs openssl", res[2 * i][1], res[2 * i + 1][1])
        r.check(res[2 * i][0] + " vs python", res[2 * i][1], want)
    for name, od, pd, b, l in HMAC:
        m = os.urandom(50).hex()
        r.check("mac %s -null vs empty key" % name, tool("mac", name, "-null", m), tool("mac", name, "", m))
    return r.done()


# ---------------------------------------------------------------- PBKDF2
def section_pbkdf2():
    r = Report("pbkdf2 (openssl kdf PBKDF2, hashlib.pbkdf2_hmac)")
    cases = [(b"passwd", b"salt", 1, 64), (b"Password", b"NaCl", 80000, 64)]
    for n in (0, 1, 31, 32, 33, 40, 64, 100):
        cases.append((os.urandom(random.randint(0, 80)), os.urandom(random.randint(0, 40)), random.randint(1, 50), n))
    jobs = []
    for p, s, c, n in cases:
        jobs.append(("pbkdf2 %s %s %d %d" % (p.hex() or "''", s.hex() or "''", c, n),
                     lambda p=p, s=s, c=c, n=n: tool("pbkdf2", p.hex(), s.hex(), str(c), str(n))))
        if n:
            jobs.append(("", lambda p=p, s=s, c=c, n=n: run(
                ["openssl", "kdf", "-keylen", str(n), "-kdfopt", "digest:SHA256", "-kdfopt", "hexpass:" + p.hex(),
                 "-kdfopt", "hexsalt:" + s.hex(), "-kdfopt", "iter:%d" % c, "PBKDF2"]).replace(":", "").lower()))
        else:
            jobs.append(("", lambda: ""))  # openssl refuses length 0; nothing is derived
    res = parallel(jobs)
    for i, (p, s, c, n) in enumerate(cases):
        want = hashlib.pbkdf2_hmac("sha256", p, s, c, n).hex() if n else ""
        r.check(res[2 * i][0] + " vs openssl", res[2 * i][1], res[2 * i + 1][1])
        r.check(res[2 * i][0] + " vs hashlib", res[2 * i][1], want)
    p, s = os.urandom(8).hex(), os.urandom(6).hex()
    r.check("pbkdf2 iterations 0 vs 1", tool("pbkdf2", p, s, "0", "40"), tool("pbkdf2", p, s, "1", "40"))
    r.check("pbkdf2 -null vs empty password", tool("pbkdf2", "-null", s, "3", "40"), tool("pbkdf2", "", s, "3", "40"))
    return r.done()


# ---------------------------------------------------------------- tunnel
def section_tunnel():
    r = Report("tunnel (openssl dgst, kdf and enc -aes-256-ofb)")
    for challenge, password in (("0102030405060708", "secret"), (os.urandom(8).hex(), "pa ss:%d" % random.randint(0, 99))):
        lines = tool("tunnel", challenge, password, "64").splitlines()
        answer = hashlib.sha256(bytes.fromhex(challenge) + password.encode()).hexdigest()
        ossl_answer = run_bin(["openssl", "dgst", "-sha256", "-binary"], bytes.fromhex(challenge) + password.encode()).hex()
        key = run(["openssl", "kdf", "-keylen", "64", "-kdfopt", "digest:SHA256", "-kdfopt", "hexpass:" + challenge,
                   "-kdfopt", "hexsalt:" + password.encode().hex(), "-kdfopt", "iter:10000", "PBKDF2"])
        key = key.replace(":", "").lower()[:64]
        stream = run_bin(["openssl", "enc", "-aes-256-ofb", "-K", key, "-iv", "0" * 32], bytes(64)).hex()
        r.check("tunnel %s: line count" % challenge, len(lines), 3)
        lines += [""] * 3
        r.check("tunnel %s: answer vs openssl dgst" % challenge, lines[0], ossl_answer)
        r.check("tunnel %s: answer vs python" % challenge, lines[0], answer)
        r.check("tunnel %s: key vs openssl kdf" % challenge, lines[1], key)
        r.check("tunnel %s: keystream vs openssl enc -aes-256-ofb" % challenge, lines[2], stream)
        if challenge == "0102030405060708":
            r.check("tunnel: published answer", lines[0],
                    "fcf85edc0c0fdca589c280076265df7efa0e7cdccf7d689522b76cac1de13d62")
            r.check("tunnel: published key", lines[1],
                    "0482b3173acc57fd57ad39c8094e73b82ba4962980f87dbfefe709a42d5a6084")
            r.check("tunnel: published keystream start", lines[2][:64],
                    "3d7016fea1226eb55be68666f8ab7c1a99ea41c0ef3ef8387ac1bd2169264bc5")
    return r.done()


SECTIONS = {"aes-128": lambda: section_aes(16), "aes-192": lambda: section_aes(24), "aes-256": lambda: section_aes(32)}
SECTIONS.update({row[0]: (lambda m=row[0]: section_sha(m)) for row in SHA})
SECTIONS.update({"hmac": section_hmac, "pbkdf2": section_pbkdf2, "tunnel": section_tunnel})
GROUPS = {"aes": ["aes-128", "aes-192", "aes-256"], "sha": [row[0] for row in SHA]}


def main():
    return run_main(__doc__, SECTIONS, GROUPS)


if __name__ == "__main__":
    sys.exit(main())
