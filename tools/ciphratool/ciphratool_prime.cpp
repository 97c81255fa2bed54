/*
 * ciphratool prime <variant> <bits> <seedhex>: a Shawe-Taylor provable prime
 * of exactly <bits> bits from the seed; prints the prime and then the final
 * seed (both lowercase hex; the seed keeps its length). Variants: sha1,
 * sha224, sha256, sha384, sha512, sha512-224, sha512-256, sha3-224, sha3-256,
 * sha3-384, sha3-512.
 */
#include "ciphratool.h"

#include "CRYPTO_ALLOC.h"
#include "CRYPTO_PRIME.h"

#include <cstdio>
#include <cstring>

namespace {

struct VARIANT {
  const char* sName;
  int (*pfGenerate)(CRYPTO_BIGNUM* pPrime, uint32_t NumBits, uint8_t* pSeed, uint32_t SeedLen, CRYPTO_MEM_CONTEXT* pMem);
};

const VARIANT _aVariant[] = {
  {"sha1", CRYPTO_PRIME_ST_SHA1_Generate},
  {"sha224", CRYPTO_PRIME_ST_SHA224_Generate},
  {"sha256", CRYPTO_PRIME_ST_SHA256_Generate},
  {"sha384", CRYPTO_PRIME_ST_SHA384_Generate},
  {"sha3-224", CRYPTO_PRIME_ST_SHA3_224_Generate},
  {"sha3-256", CRYPTO_PRIME_ST_SHA3_256_Generate},
  {"sha3-384", CRYPTO_PRIME_ST_SHA3_384_Generate},
  {"sha3-512", CRYPTO_PRIME_ST_SHA3_512_Generate},
  {"sha512", CRYPTO_PRIME_ST_SHA512_Generate},
  {"sha512-224", CRYPTO_PRIME_ST_SHA512_224_Generate},
  {"sha512-256", CRYPTO_PRIME_ST_SHA512_256_Generate},
};

}  // namespace

int CT_CmdPrime(int argc, char** argv) {
  if (argc != 3) {
    return CT_Error("usage: ciphratool prime <variant> <bits> <seedhex>");
  }
  const VARIANT* pVariant = nullptr;
  std::string Names;
  for (const VARIANT& v : _aVariant) {
    Names += std::string(" ") + v.sName;
    if (std::strcmp(v.sName, argv[0]) == 0) {
      pVariant = &v;
    }
  }
  if (pVariant == nullptr) {
    return CT_Error("unknown prime variant '%s'; known:%s", argv[0], Names.c_str());
  }
  uint32_t Bits;
  CT_BYTES Seed;
  if (CT_ParseCount(argv[1], "bits", &Bits) != 0 || CT_ParseHex(argv[2], "seed", &Seed) != 0) {
    return CT_USAGE;
  }
  if (Seed.empty()) {
    return CT_Error("seed: at least one byte is needed");
  }
  CRYPTO_MEM_CONTEXT Mem = {&CRYPTO_MEM_HEAP, 0, nullptr};
  CRYPTO_BIGNUM p;
  CRYPTO_BN_Init(&p, &Mem);
  int r = pVariant->pfGenerate(&p, Bits, Seed.data(), (uint32_t)Seed.size(), &Mem);
  int Exit = CT_OK;
  if (r != 0) {
    CT_Error("prime %s %u: failed with %d%s", argv[0], Bits, r,
             r == CRYPTO_ERROR_RANGE ? " (length below 2, seed wrapped or generation gave up)" : "");
    Exit = CT_FAILED;
  } else {
    std::printf("%s\n", CT_BignumHex(&p).c_str());
    CT_PrintHex(Seed.data(), Seed.size());
  }
  CRYPTO_BN_Free(&p);
  return Exit;
}
