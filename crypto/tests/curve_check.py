#!/usr/bin/env python3
"""Checks `ciphratool curve <name>` against `openssl ecparam` for every
named curve: p, a, b, G and n from the explicit text form, the OID against
the DER form (minus its tag and length byte), and in python: G lies on
y^2 = x^3 + ax + b mod p, n * G is the point at infinity, and the a = -3
flag is 1 exactly when a = p - 3.

  curve_check.py --tool build/bin/ciphratool
"""
import argparse
import os
import re
import subprocess
import sys

ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", ""))
CURVES = ["secp192r1", "secp192k1", "secp224r1", "secp224k1", "secp256r1", "secp256k1", "secp384r1", "secp521r1"]
CURVES += ["brainpoolP%d%s1" % (n, k) for n in (160, 192, 224, 256, 320, 384, 512) for k in "rt"]
OPENSSL_NAME = {"secp192r1": "prime192v1", "secp256r1": "prime256v1"}


def run(args):
    p = subprocess.run(args, capture_output=True, env=ENV, timeout=60)
    if p.returncode != 0:
        raise SystemExit("%s: exit %d: %s" % (" ".join(args), p.returncode, p.stderr.decode(errors="replace")))
    return p.stdout


def openssl_params(name):
    text = run(["openssl", "ecparam", "-name", OPENSSL_NAME.get(name, name), "-param_enc", "explicit", "-text",
                "-noout"]).decode()

    def field(label):
        m = re.search(label + r":\s*(.*?)\n(?=\S)", text, re.S)
        body = m.group(1)
        small = re.match(r"\s*(\d+)(\s*\(0x[0-9a-f]+\))?\s*$", body)
        return int(small.group(1)) if small else int(re.sub(r"[\s:]", "", body), 16)

    p = field("Prime")
    g = field(r"Generator \(uncompressed\)")
    size = (p.bit_length() + 7) // 8
    g = g.to_bytes(2 * size + 1, "big")
    assert g[0] == 4
    return {"p": p, "a": field("A"), "b": field("B"), "gx": int.from_bytes(g[1:1 + size], "big"),
            "gy": int.from_bytes(g[1 + size:], "big"), "n": field("Order")}


def openssl_oid(name):
    der = run(["openssl", "ecparam", "-name", OPENSSL_NAME.get(name, name), "-outform", "DER"])
    assert der[0] == 6 and der[1] == len(der) - 2
    return der[2:].hex()


def ec_mul(k, P, a, p):
    """k * P on y^2 = x^3 + ax + b (affine; None is the point at infinity)."""
    def add(P, Q):
        if P is None:
            return Q
        if Q is None:
            return P
        if P[0] == Q[0] and (P[1] + Q[1]) % p == 0:
            return None
        if P == Q:
            l = (3 * P[0] * P[0] + a) * pow(2 * P[1], -1, p) % p
        else:
            l = (Q[1] - P[1]) * pow(Q[0] - P[0], -1, p) % p
        x = (l * l - P[0] - Q[0]) % p
        return (x, (l * (P[0] - x) - P[1]) % p)

    R = None
    while k:
        if k & 1:
            R = add(R, P)
        P = add(P, P)
        k >>= 1
    return R


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    a = ap.parse_args()
    bad = []
    for name in CURVES:
        lines = run([a.tool, "curve", name]).decode().split()
        got = dict(zip(["p", "a", "b", "gx", "gy", "n", "flag", "oid"], lines))
        want = openssl_params(name)
        errs = []
        for k in ("p", "a", "b", "gx", "gy", "n"):
            if got.get(k) != "%x" % want[k]:
                errs.append("%s %s: ours %s, openssl %x" % (name, k, got.get(k), want[k]))
        if got.get("oid") != openssl_oid(name):
            errs.append("%s oid: ours %s, openssl %s" % (name, got.get("oid"), openssl_oid(name)))
        p, ca, cb = want["p"], want["a"], want["b"]
        gx, gy = int(got["gx"], 16), int(got["gy"], 16)
        if (gy * gy - gx ** 3 - ca * gx - cb) % p != 0:
            errs.append("%s: G is not on the curve" % name)
        if ec_mul(int(got["n"], 16), (gx, gy), ca, p) is not None:
            errs.append("%s: n * G is not the point at infinity" % name)
        if got.get("flag") != ("1" if ca == p - 3 else "0"):
            errs.append("%s: a = -3 flag %s" % (name, got.get("flag")))
        print("%-16s %s" % (name, "ok" if not errs else "%d MISMATCHES" % len(errs)))
        bad += errs
    for b in bad:
        print("  " + b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
