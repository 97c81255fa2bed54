/*
 * CRYPTO_PRIME: provable primes of a requested bit length from a seed by the
 * Shawe-Taylor method (FIPS 186-4 C.6, ST_Random_Prime), in eleven variants
 * that differ only in the hash, plus the deterministic test of 32-bit values
 * by trial division.
 *
 *   uint8_t abSeed[32] = {...};   // the prime_seed; advanced in place
 *   CRYPTO_BIGNUM p;  CRYPTO_BN_Init(&p, &Mem);
 *   r = CRYPTO_PRIME_ST_SHA256_Generate(&p, 1024, abSeed, sizeof(abSeed), &Mem);
 *
 * Needs the variant's hash installed and a modular-exponentiation hook
 * (CRYPTO_Init installs SHA-1, SHA-256 and the hook; the other hashes are
 * installed by CRYPTO_InstallAll). Results: 0 with the prime stored;
 * CRYPTO_ERROR_RANGE when the length is below 2 (seed untouched), when the
 * seed wraps around or when the generation gives up (the seed then keeps the
 * value it reached); CRYPTO_ERROR_NO_MEMORY from the big-number code.
 */
#ifndef CRYPTO_PRIME_H
#define CRYPTO_PRIME_H

#include "CRYPTO_BN.h"

#ifdef __cplusplus
extern "C" {
#endif

/* State of one generation. */
typedef struct CRYPTO_PRIME_ST_STATE {
  uint8_t* pSeed;    /* prime_seed, big-endian; advanced in place */
  uint32_t SeedLen;  /* bytes at pSeed */
  uint32_t Counter;  /* prime_gen_counter, 0 at the start */
} CRYPTO_PRIME_ST_STATE;

/* One variant. */
typedef struct CRYPTO_PRIME_ST_METHOD {
  uint64_t DigestSize;  /* outlen / 8 */
  /* x = sum of Hash(seed + i) * 2^(8 * DigestSize * i), i < Blocks; the seed advances by Blocks. */
  int (*pfHashInt)(CRYPTO_BIGNUM* x, uint32_t Blocks, uint8_t* pSeed, uint32_t SeedLen, CRYPTO_MEM_CONTEXT* pMem);
  /* A provable prime of NumBits bits; see the file comment. */
  int (*pfGenerate)(CRYPTO_BIGNUM* pPrime, uint32_t NumBits, uint8_t* pSeed, uint32_t SeedLen, CRYPTO_MEM_CONTEXT* pMem);
} CRYPTO_PRIME_ST_METHOD;

enum { CRYPTO_PRIME_ST_NUM_METHODS = 11 };
/* SHA1, SHA224, SHA256, SHA384, SHA3_224, SHA3_256, SHA3_384, SHA3_512,
 * SHA512, SHA512_224, SHA512_256, in this order. */
extern const CRYPTO_PRIME_ST_METHOD CRYPTO_PRIME_ST_Methods[CRYPTO_PRIME_ST_NUM_METHODS];

/* The five functions of each variant, shown here by macro for every word:
 *   Generate(prime, bits, seed, seed length, mem): CRYPTO_ERROR_RANGE for bits < 2, else Random;
 *   Random(state, prime, bits, mem): Small for bits <= 32, Large above;
 *   Small / Large(state, prime, bits, mem): C.6 steps 3-13 / 14-34;
 *   HashInt(x, blocks, seed, seed length, mem). */
#define CRYPTO_PRIME_ST_DECLARE(W)                                                                               \
  int CRYPTO_PRIME_ST_##W##_Generate(CRYPTO_BIGNUM* pPrime, uint32_t NumBits, uint8_t* pSeed, uint32_t SeedLen,  \
                                     CRYPTO_MEM_CONTEXT* pMem);                                                  \
  int CRYPTO_PRIME_ST_##W##_Random(CRYPTO_PRIME_ST_STATE* pState, CRYPTO_BIGNUM* pPrime, uint32_t NumBits,       \
                                   CRYPTO_MEM_CONTEXT* pMem);                                                    \
  int CRYPTO_PRIME_ST_##W##_Small(CRYPTO_PRIME_ST_STATE* pState, CRYPTO_BIGNUM* pPrime, uint32_t NumBits,        \
                                  CRYPTO_MEM_CONTEXT* pMem);                                                     \
  int CRYPTO_PRIME_ST_##W##_Large(CRYPTO_PRIME_ST_STATE* pState, CRYPTO_BIGNUM* pPrime, uint32_t NumBits,        \
                                  CRYPTO_MEM_CONTEXT* pMem);                                                     \
  int CRYPTO_PRIME_ST_##W##_HashInt(CRYPTO_BIGNUM* x, uint32_t Blocks, uint8_t* pSeed, uint32_t SeedLen,         \
                                    CRYPTO_MEM_CONTEXT* pMem);

CRYPTO_PRIME_ST_DECLARE(SHA1)
CRYPTO_PRIME_ST_DECLARE(SHA224)
CRYPTO_PRIME_ST_DECLARE(SHA256)
CRYPTO_PRIME_ST_DECLARE(SHA384)
CRYPTO_PRIME_ST_DECLARE(SHA3_224)
CRYPTO_PRIME_ST_DECLARE(SHA3_256)
CRYPTO_PRIME_ST_DECLARE(SHA3_384)
CRYPTO_PRIME_ST_DECLARE(SHA3_512)
CRYPTO_PRIME_ST_DECLARE(SHA512)
CRYPTO_PRIME_ST_DECLARE(SHA512_224)
CRYPTO_PRIME_ST_DECLARE(SHA512_256)

/* 1 when v is prime, 0 when not (v >= 2). */
int CRYPTO_PRIME_IsSmallPrime(uint32_t v);
/* floor(sqrt(v)). */
uint32_t CRYPTO_ISqrt32(uint32_t v);

#ifdef __cplusplus
}
#endif

#endif
