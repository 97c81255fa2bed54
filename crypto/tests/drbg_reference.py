#!/usr/bin/env python3
"""A second, independent transcription of Hash_DRBG, HMAC_DRBG and CTR_DRBG
with the derivation function (SP 800-90A 10.1.1, 10.1.2, 10.2.1, 10.3.2),
for comparing ciphratool drbg with. The hashes are python's own modules; the
block ciphers (AES, three-key TDEA) are the openssl command line, since
python has none. No limits are checked, as in the library.

  python3 drbg_reference.py hash-sha256 ENTROPY NONCE PERS ADD1 ADD2 LEN [RESEED RESEED_ADD]
prints the second output of two generates (hex; "-" stands for an empty input).
"""
import hashlib
import hmac
import subprocess
import sys

import _sha1
import _sha256
import _sha512

HASHES = {
    # name: (constructor, digest bytes, seed length bytes)
    "sha1": (_sha1.sha1, 20, 55),
    "sha224": (_sha256.sha224, 28, 55),
    "sha256": (_sha256.sha256, 32, 55),
    "sha384": (_sha512.sha384, 48, 111),
    "sha512": (_sha512.sha512, 64, 111),
    "sha512-224": (lambda d=b"": hashlib.new("sha512_224", d), 28, 55),
    "sha512-256": (lambda d=b"": hashlib.new("sha512_256", d), 32, 55),
}


class HashDRBG:
    def __init__(self, name, entropy, nonce, pers):
        self.h, self.outlen, self.seedlen = HASHES[name]
        self.v = self.df(entropy + nonce + pers)
        self.c = self.df(b"\x00" + self.v)
        self.counter = 1

    def hash(self, data):
        return self.h(data).digest()

    def df(self, data):
        out, i = b"", 1
        while len(out) < self.seedlen:
            out += self.hash(bytes([i]) + (self.seedlen * 8).to_bytes(4, "big") + data)
            i += 1
        return out[: self.seedlen]

    def add(self, *terms):
        mod = 1 << (8 * self.seedlen)
        total = sum(int.from_bytes(t, "big") for t in terms) % mod
        return total.to_bytes(self.seedlen, "big")

    def reseed(self, entropy, addin):
        self.v = self.df(b"\x01" + self.v + entropy + addin)
        self.c = self.df(b"\x00" + self.v)
        self.counter = 1

    def generate(self, n, addin=b""):
        if addin:
            self.v = self.add(self.v, self.hash(b"\x02" + self.v + addin))
        data, out = self.v, b""
        while len(out) < n:
            out += self.hash(data)
            data = self.add(data, b"\x01")
        h = self.hash(b"\x03" + self.v)
        self.v = self.add(self.v, h, self.c, self.counter.to_bytes(4, "big"))
        self.counter += 1
        return out[:n]


class HmacDRBG:
    def __init__(self, name, entropy, nonce, pers):
        self.h, self.outlen, _ = HASHES[name]
        self.key = b"\x00" * self.outlen
        self.v = b"\x01" * self.outlen
        self.update(entropy + nonce + pers)
        self.counter = 1

    def mac(self, key, data):
        return hmac.new(key, data, self.h).digest()

    def update(self, provided):
        self.key = self.mac(self.key, self.v + b"\x00" + provided)
        self.v = self.mac(self.key, self.v)
        if provided:
            self.key = self.mac(self.key, self.v + b"\x01" + provided)
            self.v = self.mac(self.key, self.v)

    def reseed(self, entropy, addin):
        self.update(entropy + addin)
        self.counter = 1

    def generate(self, n, addin=b""):
        if addin:
            self.update(addin)
        out = b""
        while len(out) < n:
            self.v = self.mac(self.key, self.v)
            out += self.v
        self.update(addin)
        self.counter += 1
        return out[:n]


# cipher: (openssl cipher stem, key bytes, block bytes)
CIPHERS = {"aes128": ("aes-128", 16, 16), "aes192": ("aes-192", 24, 16), "aes256": ("aes-256", 32, 16),
           "tdes": ("des-ede3", 21, 8)}


def tdes_key(material):
    """21 bytes of key material to the 24-byte key: 7 bits per byte, odd parity in bit 0."""
    bits = int.from_bytes(material, "big")
    out = b""
    for i in range(24):
        seven = (bits >> (7 * (23 - i))) & 0x7F
        byte = seven << 1
        out += bytes([byte | (1 - bin(byte).count("1") % 2)])
    return out


class CtrDRBG:
    def __init__(self, name, entropy, nonce, pers):
        self.stem, self.keylen, self.outlen = CIPHERS[name]
        self.seedlen = self.keylen + self.outlen
        self.key, self.v = bytes(self.keylen), bytes(self.outlen)
        self.update(self.df(entropy + nonce + pers, self.seedlen))
        self.counter = 1

    def enc(self, mode, key, data, iv=None):
        if self.stem == "des-ede3":
            key = tdes_key(key)
        args = ["openssl", "enc", "-%s-%s" % (self.stem, mode), "-nopad", "-K", key.hex()]
        if mode == "cbc":
            args += ["-iv", (iv or bytes(self.outlen)).hex()]
        return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout

    def bcc(self, key, data):
        return self.enc("cbc", key, data)[-self.outlen:]

    def df(self, data, n):
        s = len(data).to_bytes(4, "big") + n.to_bytes(4, "big") + data + b"\x80"
        s += bytes(-len(s) % self.outlen)
        k, temp, i = bytes(range(self.keylen)), b"", 0
        while len(temp) < self.seedlen:
            temp += self.bcc(k, i.to_bytes(4, "big") + bytes(self.outlen - 4) + s)
            i += 1
        k, x = temp[: self.keylen], temp[self.keylen: self.seedlen]
        blocks = -(-n // self.outlen)
        return self.enc("cbc", k, bytes(blocks * self.outlen), iv=x)[:n]  # X = E(K, X), chained

    def counters(self, count):
        v, out = int.from_bytes(self.v, "big"), b""
        for _ in range(count):
            v = (v + 1) % (1 << (8 * self.outlen))
            out += v.to_bytes(self.outlen, "big")
        self.v = out[-self.outlen:] if count else self.v
        return out

    def update(self, provided):
        blocks = -(-self.seedlen // self.outlen)
        temp = self.enc("ecb", self.key, self.counters(blocks))[: self.seedlen]
        temp = bytes(a ^ b for a, b in zip(temp, provided))
        self.key, self.v = temp[: self.keylen], temp[self.keylen:]

    def reseed(self, entropy, addin):
        self.update(self.df(entropy + addin, self.seedlen))
        self.counter = 1

    def generate(self, n, addin=b""):
        if addin:
            addin = self.df(addin, self.seedlen)
            self.update(addin)
        else:
            addin = bytes(self.seedlen)
        blocks = -(-n // self.outlen)
        out = self.enc("ecb", self.key, self.counters(blocks))[:n] if blocks else b""
        self.update(addin)
        self.counter += 1
        return out


def make(mech, entropy, nonce=b"", pers=b""):
    kind, _, name = mech.partition("-")
    return {"hash": HashDRBG, "hmac": HmacDRBG, "ctr": CtrDRBG}[kind](name, entropy, nonce, pers)


def main(argv):
    b = [bytes.fromhex(a) if a != "-" else b"" for a in argv[2:7]] + [int(argv[7])]
    d = make(argv[1], b[0], b[1], b[2])
    if len(argv) > 8:
        d.reseed(bytes.fromhex(argv[8]), bytes.fromhex(argv[9]) if len(argv) > 9 and argv[9] != "-" else b"")
    d.generate(b[5], b[3])
    print(d.generate(b[5], b[4]).hex())


if __name__ == "__main__":
    main(sys.argv)
