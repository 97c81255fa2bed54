/*
 * ciphratool selftest: runs every built-in published vector through the
 * library and prints one line per group ("<group>: ok, N vectors" or
 * "<group>: FAILED ..."). Exit 0 when every group passes, 1 otherwise.
 */
#include "ciphratool.h"

#include "CRYPTO_AES.h"
#include "CRYPTO_PBKDF2.h"
#include "CRYPTO_SHA.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct CT_VECTOR {
  const char* sGroup;     /* group line of the report */
  const char* sAlg;       /* cipher, hash or MAC name; "pbkdf2:<iterations>" */
  const char* sKey;       /* key or password (hex) */
  const char* sData;      /* data, plaintext or salt (hex) */
  uint32_t Repeat;        /* the data is this many copies of sData; a cipher encrypts its block this many times */
  uint32_t OutLen;        /* output bytes */
  const char* sExpected;  /* expected output (hex) */
};

#include "ciphratool_Vectors.inc"

/* The remote server's tunnel set-up for challenge 0102030405060708 and password "secret". */
const char _sTunnelAnswer[] = "fcf85edc0c0fdca589c280076265df7efa0e7cdccf7d689522b76cac1de13d62";
const char _sTunnelKey[] = "0482b3173acc57fd57ad39c8094e73b82ba4962980f87dbfefe709a42d5a6084";
const char _sTunnelStream[] = "3d7016fea1226eb55be68666f8ab7c1a99ea41c0ef3ef8387ac1bd2169264bc5";

CT_BYTES _Bytes(const char* sHex) {
  CT_BYTES b;
  CT_ParseHex(sHex, "vector", &b);
  return b;
}

/* Cipher names of the vectors (checked before the lookup, which reports
 * unknown names). */
bool _IsCipher(const char* sAlg) {
  static const char* const apPrefix[] = {"aes-", "aria-", "bf", "camellia-", "cast5", "des", "tdes", "idea",
                                         "present-", "seed", "sm4", "twofish-"};
  for (const char* sPrefix : apPrefix) {
    if (std::strncmp(sAlg, sPrefix, std::strlen(sPrefix)) == 0) {
      return true;
    }
  }
  return false;
}

/* Computes one vector; returns the output as hex, or "" when the algorithm is unknown. */
std::string _Run(const CT_VECTOR& v) {
  CT_BYTES Key = _Bytes(v.sKey), Unit = _Bytes(v.sData), Data;
  for (uint32_t i = 0; i < v.Repeat; i++) {
    Data.insert(Data.end(), Unit.begin(), Unit.end());
  }
  CT_BYTES Out(v.OutLen);
  CT_CONTEXT Ctx;
  if (std::strncmp(v.sAlg, "pbkdf2:", 7) == 0) {
    uint32_t Iter = (uint32_t)std::strtoul(v.sAlg + 7, nullptr, 10);
    CRYPTO_PBKDF2_HMAC_SHA256_Calc(Key.data(), (uint32_t)Key.size(), Data.data(), (uint32_t)Data.size(), Iter,
                                   Out.data(), v.OutLen);
    return CT_Hex(Out.data(), Out.size());
  }
  if (_IsCipher(v.sAlg)) {
    // a cipher vector is one block; Repeat counts successive encryptions of it
    const CT_CIPHER* c = CT_FindCipher(v.sAlg);
    CT_BYTES Block = Unit;
    c->pDesc->pfInitEncrypt(Ctx.ab, Key.data(), (uint32_t)Key.size());
    for (uint32_t r = 0; r < v.Repeat; r++) {
      c->pDesc->pfEncrypt(Ctx.ab, Block.data(), Block.data());
    }
    std::string Enc = CT_Hex(Block.data(), Block.size());
    c->pDesc->pfInitDecrypt(Ctx.ab, Key.data(), (uint32_t)Key.size());
    for (uint32_t r = 0; r < v.Repeat; r++) {
      c->pDesc->pfDecrypt(Ctx.ab, Block.data(), Block.data());
    }
    c->pfKill(Ctx.ab);
    return Block == Unit ? Enc : "decrypt mismatch";
  }
  if (std::strncmp(v.sAlg, "hmac-", 5) == 0 || std::strncmp(v.sAlg, "cmac-", 5) == 0 ||
      std::strncmp(v.sAlg, "xcbc-", 5) == 0) {
    const CT_MAC* m = CT_FindMac(v.sAlg);
    m->pfInit(Ctx.ab, Key.data(), (uint32_t)Key.size());
    (m->pfAdd ? m->pfAdd : CRYPTO_HASH_Add)(Ctx.ab, Data.data(), (uint32_t)Data.size());
    m->pfFinal(Ctx.ab, Out.data(), v.OutLen);
    return CT_Hex(Out.data(), Out.size());
  }
  const CT_HASH* h = CT_FindHash(v.sAlg);
  if (h == nullptr) {
    return "";
  }
  h->pDesc->pfInit(Ctx.ab);
  h->pDesc->pfAdd(Ctx.ab, Data.data(), (uint32_t)Data.size());
  CRYPTO_HASH_Final(Ctx.ab, Out.data(), v.OutLen);
  return CT_Hex(Out.data(), Out.size());
}

std::string _Tunnel() {
  static const uint8_t abChallenge[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  static const char sPass[] = "secret";
  uint8_t abIn[14], abDigest[32], abKey[64], abStream[32] = {0};
  std::memcpy(abIn, abChallenge, 8);
  std::memcpy(abIn + 8, sPass, 6);
  CRYPTO_SHA256_Calc(abDigest, 32, abIn, 14);
  CRYPTO_PBKDF2_HMAC_SHA256_Calc(abChallenge, 8, reinterpret_cast<const uint8_t*>(sPass), 6, 10000, abKey, 64);
  CRYPTO_AES_CONTEXT Aes;
  CRYPTO_AES_InitEncrypt(&Aes, abKey, 32);
  CRYPTO_CIPHER_Encrypt(&Aes, abStream, abStream);
  std::memcpy(abStream + 16, abStream, 16);
  CRYPTO_CIPHER_Encrypt(&Aes, abStream + 16, abStream + 16);
  CRYPTO_AES_Kill(&Aes);
  return CT_Hex(abDigest, 32) + " " + CT_Hex(abKey, 32) + " " + CT_Hex(abStream, 32);
}

}  // namespace

int CT_CmdSelftest(int argc, char** argv) {
  (void)argv;
  if (argc != 0) {
    return CT_Error("usage: ciphratool selftest");
  }
  int Failed = 0;
  size_t i = 0, n = sizeof(_aVector) / sizeof(_aVector[0]);
  while (i < n) {
    const char* sGroup = _aVector[i].sGroup;
    int Count = 0, Bad = -1;
    std::string Got;
    for (; i < n && std::strcmp(_aVector[i].sGroup, sGroup) == 0; i++, Count++) {
      std::string s = _Run(_aVector[i]);
      if (Bad < 0 && s != _aVector[i].sExpected) {
        Bad = Count;
        Got = s;
      }
    }
    if (Bad < 0) {
      std::printf("%s: ok, %d vectors\n", sGroup, Count);
    } else {
      std::printf("%s: FAILED vector %d: got %s\n", sGroup, Bad + 1, Got.c_str());
      Failed = 1;
    }
  }
  std::string Expected = std::string(_sTunnelAnswer) + " " + _sTunnelKey + " " + _sTunnelStream;
  std::string Got = _Tunnel();
  if (Got == Expected) {
    std::printf("tunnel set-up (challenge 0102030405060708, \"secret\"): ok, 3 values\n");
  } else {
    std::printf("tunnel set-up (challenge 0102030405060708, \"secret\"): FAILED: got %s\n", Got.c_str());
    Failed = 1;
  }
  return Failed ? CT_FAILED : CT_OK;
}
