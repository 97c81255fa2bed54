/*
 * Shawe-Taylor provable primes (FIPS 186-4 C.6), one template over the
 * one-shot hash; the eleven named variants are instances of it. Every big
 * number of a generation lives on the caller's memory context and is freed
 * on every way out; only the seed outlives the call.
 */
#include "CRYPTO_BN_Internal.h"
#include "CRYPTO_PRIME.h"
#include "CRYPTO_SHA.h"
#include "CRYPTO_SHA3.h"

namespace {

typedef void HASH_CALC(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);

// Generator for one hash with a D-byte digest. Generate starts the state, Random picks Small or
// Large by length, and Large calls Random for a prime of about half the length, so the recursion
// ends in Small. The seed and the counter in the state are shared by all levels.
template <HASH_CALC* pfHash, uint32_t D>
struct ST {
  static int HashInt(CRYPTO_BIGNUM* x, uint32_t Blocks, uint8_t* pSeed, uint32_t SeedLen, CRYPTO_MEM_CONTEXT* pMem) {
    (void)pMem;
    // The digests are laid into the limbs from the least significant end:
    // digest i covers bytes D*i .. D*i + D - 1 of the little-endian value.
    uint64_t NumBytes = (uint64_t)Blocks * D;
    // Keeps the size of the limb array in bytes within 32 bits.
    if (NumBytes > 4ull * 0x3FFFFFFFull) {
      return CRYPTO_ERROR_NO_MEMORY;
    }
    uint32_t Limbs = (uint32_t)((NumBytes + 3u) / 4u);
    CRYPTO_BN_Zero(x);
    CRYPTO_BN_TRY(CRYPTO_BN_Reserve(x, Limbs));
    // The digest bytes are ORed in below, so the limbs must start at zero.
    for (uint32_t i = 0; i < Limbs; i++) {
      x->pLimbs[i] = 0;
    }
    uint8_t abDigest[D];
    int r = 0;
    for (uint32_t i = 0; i < Blocks && r == 0; i++) {
      pfHash(abDigest, D, pSeed, SeedLen);
      // Advancing after each hash leaves the seed one past the last value used, so the next call
      // hashes fresh input. If the increment fails, the loop ends, the digest is still wiped and
      // the error is returned.
      r = CRYPTO_IncrementBE(pSeed, SeedLen, 1);
      for (uint32_t j = 0; j < D; j++) {
        // Digests are big-endian, so byte 0 goes to the highest position. With D = 20, i = 1 and j
        // = 0, Pos is 39: limb 9, shift 24.
        uint64_t Pos = (uint64_t)D * i + (D - 1u - j);
        x->pLimbs[Pos / 4u] |= (uint32_t)abDigest[j] << (8u * (uint32_t)(Pos % 4u));
      }
    }
    CRYPTO_Wipe(abDigest, D);
    x->Used = Limbs;
    CRYPTO_BN_Normalize(x);
    return r;
  }

  // Draws random odd candidates until trial division finds a prime. NumBits must be 1 to 32 for
  // the shift that forms Top.
  static int Small(CRYPTO_PRIME_ST_STATE* s, CRYPTO_BIGNUM* pPrime, uint32_t NumBits, CRYPTO_MEM_CONTEXT* pMem) {
    (void)pMem;
    uint8_t h1[D], h2[D];
    for (;;) {
      pfHash(h1, D, s->pSeed, s->SeedLen);
      CRYPTO_BN_TRY(CRYPTO_IncrementBE(s->pSeed, s->SeedLen, 1));
      pfHash(h2, D, s->pSeed, s->SeedLen);
      CRYPTO_BN_TRY(CRYPTO_IncrementBE(s->pSeed, s->SeedLen, 1));
      uint32_t c = CRYPTO_LoadBE32(h1 + D - 4) ^ CRYPTO_LoadBE32(h2 + D - 4);
      s->Counter++;
      uint32_t Top = 1u << (NumBits - 1u);
      // Forces the exact length and an odd value. For 5 bits Top is 16; random low bits of 6 give
      // 22, and setting bit 0 makes it 23, which is prime.
      c = (Top + (c & (Top - 1u))) | 1u;
      if (CRYPTO_PRIME_IsSmallPrime(c)) {
        return CRYPTO_BN_SetWord(pPrime, c);
      }
      // The limit is checked after the candidate is tested, so at 5 bits the search gives up after
      // the 21st failure when the counter started at 0.
      if ((uint64_t)s->Counter > 4u * (uint64_t)NumBits) {
        return CRYPTO_ERROR_RANGE;
      }
    }
  }

  // Builds c = 2 * t * c0 + 1 from a proven prime c0 a little over half as long. Since c0 exceeds
  // the square root of c, one base a that passes both checks below proves c prime (Pocklington).
  // For 1024 bits the lengths run 1024, 513, 258, 130, 66, 34, 18, and the last is made by Small.
  static int Large(CRYPTO_PRIME_ST_STATE* s, CRYPTO_BIGNUM* pPrime, uint32_t NumBits, CRYPTO_MEM_CONTEXT* pMem) {
    CRYPTO_BN_TEMP c0(pMem), x(pMem), t(pMem), c(pMem), a(pMem), z(pMem), w(pMem);
    // ceil(bits / 2) + 1 and ceil(bits / outlen), formed so that no sum can wrap.
    CRYPTO_BN_TRY(Random(s, &c0.v, NumBits / 2u + (NumBits & 1u) + 1u, pMem));
    // Taken after the recursion, which has already raised the counter, so that this level gets its
    // own allowance of candidates.
    uint32_t OldCounter = s->Counter;
    // With a 32-byte digest, 1024 bits need 4 blocks and 1025 need 5.
    uint32_t Blocks = NumBits / (8u * D) + (NumBits % (8u * D) != 0);
    // x = 2^(bits-1) + (x mod 2^(bits-1)): the masked value with its top bit set.
    CRYPTO_BN_TRY(HashInt(&x.v, Blocks, s->pSeed, s->SeedLen, pMem));
    CRYPTO_BN_MaskBits(&x.v, NumBits - 1u);
    CRYPTO_BN_TRY(CRYPTO_BN_SetBit(&x.v, NumBits - 1u));
    // t = ceil(x / (2 c0)); w = 2 c0 from here on.
    CRYPTO_BN_TRY(CRYPTO_BN_Copy(&w.v, &c0.v));
    CRYPTO_BN_TRY(CRYPTO_BN_Shl1(&w.v));
    CRYPTO_BN_TRY(CRYPTO_BN_Copy(&t.v, &x.v));
    // Rounding up makes t * w at least x, hence at least 2^(bits-1), so the candidate cannot come
    // out too short.
    CRYPTO_BN_TRY(CRYPTO_BN_DivCeil(&t.v, &w.v, pMem));
    for (;;) {
      // c = 2 t c0; when it reaches 2^bits, t restarts at ceil(2^(bits-1) / (2 c0)).
      CRYPTO_BN_TRY(CRYPTO_BN_Copy(&c.v, &t.v));
      CRYPTO_BN_TRY(CRYPTO_BN_Mul(&c.v, &w.v, pMem));
      // Testing before the final + 1 is enough: t * w is even, so adding 1 cannot lengthen it. In
      // small numbers, with c0 = 5 and 6 bits, t = 7 gives 70, which needs 7 bits; t restarts at
      // ceil(32 / 10) = 4 and c becomes 41.
      if (CRYPTO_BN_BitLength(&c.v) > NumBits) {
        CRYPTO_BN_TRY(CRYPTO_BN_SetPow2(&t.v, NumBits - 1u));
        CRYPTO_BN_TRY(CRYPTO_BN_DivCeil(&t.v, &w.v, pMem));
        CRYPTO_BN_TRY(CRYPTO_BN_Copy(&c.v, &t.v));
        CRYPTO_BN_TRY(CRYPTO_BN_Mul(&c.v, &w.v, pMem));
      }
      CRYPTO_BN_TRY(CRYPTO_BN_Inc(&c.v));
      s->Counter++;
      // a = 2 + (a mod (c - 3)); z = a^(2t) mod c.
      CRYPTO_BN_TRY(HashInt(&a.v, Blocks, s->pSeed, s->SeedLen, pMem));
      CRYPTO_BN_TRY(CRYPTO_BN_Copy(&z.v, &c.v));
      // z serves as scratch for c - 3. The remainder is 0 to c - 4, so adding 2 puts the base a in
      // 2 to c - 2 and leaves out the trivial bases 0, 1 and c - 1.
      CRYPTO_BN_TRY(CRYPTO_BN_SubWord(&z.v, 3));
      CRYPTO_BN_TRY(CRYPTO_BN_Mod(&a.v, &z.v, pMem));
      CRYPTO_BN_TRY(CRYPTO_BN_AddWord(&a.v, 2));
      CRYPTO_BN_TRY(CRYPTO_BN_Copy(&z.v, &t.v));
      // c - 1 is 2 * t * c0, so the exponent 2t is (c - 1) / c0, and raising z to c0 later
      // completes a^(c - 1).
      CRYPTO_BN_TRY(CRYPTO_BN_Shl1(&z.v));
      CRYPTO_BN_TRY(CRYPTO_BN_ModExp(&a.v, &z.v, &c.v, pMem));
      // The swap keeps the power in z and frees a to hold z - 1.
      CRYPTO_BN_Swap(&z.v, &a.v);  // z = a^(2t) mod c
      // Prime when gcd(z - 1, c) = 1 and z^c0 mod c = 1.
      CRYPTO_BN_TRY(CRYPTO_BN_Copy(&a.v, &z.v));
      CRYPTO_BN_TRY(CRYPTO_BN_Dec(&a.v));
      // With c = 41, t = 4 and a = 2, z is 2^8 mod 41 = 10; gcd(9, 41) is 1 and 10^5 mod 41 is 1,
      // so 41 is accepted. If z is 1, the gcd is c itself and this base proves nothing.
      int Coprime = CRYPTO_BN_IsCoprime(&a.v, &c.v, pMem);
      // Coprime carries either an error or the answer 0 or 1, so errors must leave here before it
      // is compared.
      CRYPTO_BN_TRY(Coprime);
      if (Coprime == 1) {
        CRYPTO_BN_TRY(CRYPTO_BN_ModExp(&z.v, &c0.v, &c.v, pMem));
        if (CRYPTO_BN_IsOne(&z.v)) {
          return CRYPTO_BN_Copy(pPrime, &c.v);
        }
      }
      // Allows 4 * NumBits candidates at this level, 4096 for 1024 bits. The sums are 64-bit so
      // that they cannot wrap.
      if ((uint64_t)s->Counter >= (uint64_t)OldCounter + 4u * (uint64_t)NumBits) {
        return CRYPTO_ERROR_RANGE;
      }
      // The next t raises the candidate by 2 * c0, from 41 to 51 in the small example; the next
      // pass checks its length again.
      CRYPTO_BN_TRY(CRYPTO_BN_Inc(&t.v));
    }
  }

  // The recursion through Large terminates because the length shrinks each time: even the smallest
  // one it takes, 33 bits, asks for only 18.
  static int Random(CRYPTO_PRIME_ST_STATE* s, CRYPTO_BIGNUM* pPrime, uint32_t NumBits, CRYPTO_MEM_CONTEXT* pMem) {
    return NumBits <= 32u ? Small(s, pPrime, NumBits, pMem) : Large(s, pPrime, NumBits, pMem);
  }

  static int Generate(CRYPTO_BIGNUM* pPrime, uint32_t NumBits, uint8_t* pSeed, uint32_t SeedLen,
                      CRYPTO_MEM_CONTEXT* pMem) {
    if (NumBits < 2u) {
      return CRYPTO_ERROR_RANGE;
    }
    // The state points at the caller's seed rather than a copy, so its progress remains visible
    // after success and failure alike.
    CRYPTO_PRIME_ST_STATE State = {pSeed, SeedLen, 0};
    return Random(&State, pPrime, NumBits, pMem);
  }
};

}  // namespace

// Defines the public functions of one variant as plain calls into ST. D must be the digest size of
// CALC, because it sizes the digest buffers and sets the spacing of the blocks in HashInt; the
// method table repeats the same number.
#define CRYPTO_PRIME_ST_DEFINE(W, CALC, D)                                                                          \
  int CRYPTO_PRIME_ST_##W##_Generate(CRYPTO_BIGNUM* pPrime, uint32_t NumBits, uint8_t* pSeed, uint32_t SeedLen,     \
                                     CRYPTO_MEM_CONTEXT* pMem) {                                                     \
    return ST<CALC, D>::Generate(pPrime, NumBits, pSeed, SeedLen, pMem);                                            \
  }                                                                                                                 \
  int CRYPTO_PRIME_ST_##W##_Random(CRYPTO_PRIME_ST_STATE* pState, CRYPTO_BIGNUM* pPrime, uint32_t NumBits,          \
                                   CRYPTO_MEM_CONTEXT* pMem) {                                                       \
    return ST<CALC, D>::Random(pState, pPrime, NumBits, pMem);                                                      \
  }                                                                                                                 \
  int CRYPTO_PRIME_ST_##W##_Small(CRYPTO_PRIME_ST_STATE* pState, CRYPTO_BIGNUM* pPrime, uint32_t NumBits,           \
                                  CRYPTO_MEM_CONTEXT* pMem) {                                                        \
    return ST<CALC, D>::Small(pState, pPrime, NumBits, pMem);                                                       \
  }                                                                                                                 \
  int CRYPTO_PRIME_ST_##W##_Large(CRYPTO_PRIME_ST_STATE* pState, CRYPTO_BIGNUM* pPrime, uint32_t NumBits,           \
                                  CRYPTO_MEM_CONTEXT* pMem) {                                                        \
    return ST<CALC, D>::Large(pState, pPrime, NumBits, pMem);                                                       \
  }                                                                                                                 \
  int CRYPTO_PRIME_ST_##W##_HashInt(CRYPTO_BIGNUM* x, uint32_t Blocks, uint8_t* pSeed, uint32_t SeedLen,            \
                                    CRYPTO_MEM_CONTEXT* pMem) {                                                      \
    return ST<CALC, D>::HashInt(x, Blocks, pSeed, SeedLen, pMem);                                                   \
  }

CRYPTO_PRIME_ST_DEFINE(SHA1, CRYPTO_SHA1_Calc, 20)
CRYPTO_PRIME_ST_DEFINE(SHA224, CRYPTO_SHA224_Calc, 28)
CRYPTO_PRIME_ST_DEFINE(SHA256, CRYPTO_SHA256_Calc, 32)
CRYPTO_PRIME_ST_DEFINE(SHA384, CRYPTO_SHA384_Calc, 48)
CRYPTO_PRIME_ST_DEFINE(SHA3_224, CRYPTO_SHA3_224_Calc, 28)
CRYPTO_PRIME_ST_DEFINE(SHA3_256, CRYPTO_SHA3_256_Calc, 32)
CRYPTO_PRIME_ST_DEFINE(SHA3_384, CRYPTO_SHA3_384_Calc, 48)
CRYPTO_PRIME_ST_DEFINE(SHA3_512, CRYPTO_SHA3_512_Calc, 64)
CRYPTO_PRIME_ST_DEFINE(SHA512, CRYPTO_SHA512_Calc, 64)
CRYPTO_PRIME_ST_DEFINE(SHA512_224, CRYPTO_SHA512_224_Calc, 28)
CRYPTO_PRIME_ST_DEFINE(SHA512_256, CRYPTO_SHA512_256_Calc, 32)

const CRYPTO_PRIME_ST_METHOD CRYPTO_PRIME_ST_Methods[CRYPTO_PRIME_ST_NUM_METHODS] = {
  {20, CRYPTO_PRIME_ST_SHA1_HashInt, CRYPTO_PRIME_ST_SHA1_Generate},
  {28, CRYPTO_PRIME_ST_SHA224_HashInt, CRYPTO_PRIME_ST_SHA224_Generate},
  {32, CRYPTO_PRIME_ST_SHA256_HashInt, CRYPTO_PRIME_ST_SHA256_Generate},
  {48, CRYPTO_PRIME_ST_SHA384_HashInt, CRYPTO_PRIME_ST_SHA384_Generate},
  {28, CRYPTO_PRIME_ST_SHA3_224_HashInt, CRYPTO_PRIME_ST_SHA3_224_Generate},
  {32, CRYPTO_PRIME_ST_SHA3_256_HashInt, CRYPTO_PRIME_ST_SHA3_256_Generate},
  {48, CRYPTO_PRIME_ST_SHA3_384_HashInt, CRYPTO_PRIME_ST_SHA3_384_Generate},
  {64, CRYPTO_PRIME_ST_SHA3_512_HashInt, CRYPTO_PRIME_ST_SHA3_512_Generate},
  {64, CRYPTO_PRIME_ST_SHA512_HashInt, CRYPTO_PRIME_ST_SHA512_Generate},
  {28, CRYPTO_PRIME_ST_SHA512_224_HashInt, CRYPTO_PRIME_ST_SHA512_224_Generate},
  {32, CRYPTO_PRIME_ST_SHA512_256_HashInt, CRYPTO_PRIME_ST_SHA512_256_Generate},
};
