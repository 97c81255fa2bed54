/*
 * Provable primes: the trial-division test and integer square root at their
 * edges, the length and seed refusals of every variant, determinism, the
 * hash-integer layout, and memory refusal without leaks. The full comparison
 * with a transcription of the construction is prime_check.py.
 */
#include "CRYPTO_ALLOC.h"
#include "CRYPTO_PRIME.h"
#include "CRYPTO_SHA.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Checks the small-number functions against plain arithmetic and the seeded prime generators by
// the properties of their results. A generator stores the prime in a bignum and advances the
// caller's seed in place, so the tests look at both. Bignums take their storage from a memory
// context: either this shared one or, in the last test, one that counts blocks and refuses
// requests from a chosen point on. The fixture sets the library up for the generator tests; the
// CryptoSmallPrime tests run without it.
CRYPTO_MEM_CONTEXT _Heap = {&CRYPTO_MEM_HEAP, 0, nullptr};

struct CryptoPrimeGen : ::testing::Test {
  void SetUp() override {
    CRYPTO_Init();
    CRYPTO_InstallAll();
  }
};

std::string _Hex(const CRYPTO_BIGNUM* x) {
  // Rounds up to whole bytes, so 17 bits take 3. Zero has no bits, and the next line still gives
  // it one byte.
  uint32_t n = (CRYPTO_BN_BitLength(x) + 7) / 8;
  BYTES b(n ? n : 1);
  CRYPTO_BN_StoreBytes(x, b.data(), (uint32_t)b.size());
  return ToHex(b);
}

// The reference for the 32-bit test. The 64-bit type matters: for v near 2^32, d reaches 65536,
// whose square would wrap to 0 in 32 bits and keep the loop running.
bool _IsPrimeByDivision(uint64_t v) {
  if (v < 2) return false;
  for (uint64_t d = 2; d * d <= v; d++) {
    if (v % d == 0) return false;
  }
  return true;
}

TEST(CryptoSmallPrime, TrialDivisionCoversEveryWord) {
  // 65521 is the largest prime below 2^16, so its square has no smaller divisor and is only caught
  // if the division goes all the way up to the root.
  struct {
    uint32_t v;
    int Prime;
  } aCase[] = {{2, 1}, {3, 1}, {4, 0}, {9, 0}, {65521, 1}, {65537, 1}, {4294967291u, 1},
               {65521u * 65519u, 0}, {65521u * 65521u, 0}, {4294967295u, 0}, {2147483647u, 1}, {4294836225u, 0}};
  for (auto& c : aCase) {
    EXPECT_EQ(c.Prime, CRYPTO_PRIME_IsSmallPrime(c.v)) << c.v;
  }
  std::mt19937 Rng(61);
  for (int i = 0; i < 3000; i++) {
    // The first 1000 rounds take 2 to 1001 in order. Later ones shift by 0 to 23 bits to vary the
    // size, and setting bit 1 keeps v at 2 or above.
    uint32_t v = i < 1000 ? (uint32_t)i + 2 : (Rng() >> (Rng() % 24)) | 2u;
    ASSERT_EQ(_IsPrimeByDivision(v) ? 1 : 0, CRYPTO_PRIME_IsSmallPrime(v)) << v;
  }
}

TEST(CryptoSmallPrime, IntegerSquareRoot) {
  // 0xFFFE0001 is 65535 squared, so the value one below it must already give 65534.
  struct {
    uint32_t v, r;
  } aCase[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4}, {0xFFFE0001u, 65535}, {0xFFFE0000u, 65534},
               {4294967295u, 65535}, {1u << 30, 32768}, {(1u << 30) - 1, 32767}};
  for (auto& c : aCase) {
    EXPECT_EQ(c.r, CRYPTO_ISqrt32(c.v)) << c.v;
  }
  std::mt19937 Rng(62);
  for (int i = 0; i < 100000; i++) {
    uint32_t v = Rng() >> (Rng() % 32);
    // Held in 64 bits because for r = 65535 the square of r + 1 is 2^32, which would be 0 in 32
    // bits.
    uint64_t r = CRYPTO_ISqrt32(v);
    ASSERT_TRUE(r * r <= v && (r + 1) * (r + 1) > v) << v;
  }
}

TEST_F(CryptoPrimeGen, EveryVariantRefusesLengthsBelowTwoAndLeavesTheSeed) {
  // In the order of CRYPTO_PRIME_ST_Methods. A method appended there without an entry here is
  // compared with 0 and fails.
  const uint64_t aDigest[CRYPTO_PRIME_ST_NUM_METHODS] = {20, 28, 32, 48, 28, 32, 48, 64, 64, 28, 32};
  for (int i = 0; i < CRYPTO_PRIME_ST_NUM_METHODS; i++) {
    const CRYPTO_PRIME_ST_METHOD& m = CRYPTO_PRIME_ST_Methods[i];
    EXPECT_EQ(aDigest[i], m.DigestSize) << i;
    for (uint32_t Bits : {0u, 1u}) {
      uint8_t abSeed[4] = {1, 2, 3, 4};
      CRYPTO_BIGNUM p;
      CRYPTO_BN_Init(&p, &_Heap);
      EXPECT_EQ(CRYPTO_ERROR_RANGE, m.pfGenerate(&p, Bits, abSeed, 4, &_Heap)) << i;
      EXPECT_EQ("01020304", ToHex(abSeed, 4));
      EXPECT_TRUE(CRYPTO_BN_IsZero(&p));
    }
    // Length 2 always yields 3, the only odd two-bit value with bit 1 set.
    uint8_t abSeed[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    CRYPTO_BIGNUM p;
    CRYPTO_BN_Init(&p, &_Heap);
    ASSERT_EQ(0, m.pfGenerate(&p, 2, abSeed, 8, &_Heap));
    EXPECT_EQ("03", _Hex(&p));
    EXPECT_EQ("0908070605040304", ToHex(abSeed, 8));  // two hashes, two increments
    CRYPTO_BN_Free(&p);
  }
}

TEST_F(CryptoPrimeGen, SameSeedSameResultAndExactBitLengths) {
  for (uint32_t Bits : {17u, 31u, 32u, 33u, 100u}) {
    uint8_t a1[16], a2[16];
    // Two equal copies are needed because each call changes the seed it is given.
    for (int i = 0; i < 16; i++) a1[i] = a2[i] = (uint8_t)(i * 37 + Bits);
    CRYPTO_BIGNUM p1, p2;
    CRYPTO_BN_Init(&p1, &_Heap);
    CRYPTO_BN_Init(&p2, &_Heap);
    ASSERT_EQ(0, CRYPTO_PRIME_ST_SHA256_Generate(&p1, Bits, a1, 16, &_Heap));
    ASSERT_EQ(0, CRYPTO_PRIME_ST_SHA256_Generate(&p2, Bits, a2, 16, &_Heap));
    EXPECT_EQ(_Hex(&p1), _Hex(&p2));
    EXPECT_EQ(ToHex(a1, 16), ToHex(a2, 16));
    EXPECT_EQ(Bits, CRYPTO_BN_BitLength(&p1));
    // Up to 32 bits the lowest limb holds the whole prime and division is quick; the longer
    // lengths are checked for size and repeatability only.
    if (Bits <= 32) {
      EXPECT_TRUE(_IsPrimeByDivision(CRYPTO_BN_GetLimb(&p1, 0)));
    }
    CRYPTO_BN_Free(&p1);
    CRYPTO_BN_Free(&p2);
  }
}

TEST_F(CryptoPrimeGen, SeedThatWrapsAroundIsRefused) {
  uint8_t abSeed[2] = {0xFF, 0xFF};
  CRYPTO_BIGNUM p;
  CRYPTO_BN_Init(&p, &_Heap);
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_PRIME_ST_SHA1_Generate(&p, 20, abSeed, 2, &_Heap));
  EXPECT_EQ("0000", ToHex(abSeed, 2));  // the seed keeps the value it reached
  // The first call left the seed at 0000, so it has to be set back to wrap again.
  abSeed[0] = abSeed[1] = 0xFF;
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_PRIME_ST_SHA1_Generate(&p, 200, abSeed, 2, &_Heap));
  EXPECT_TRUE(CRYPTO_BN_IsZero(&p));
  CRYPTO_BN_Free(&p);
}

TEST_F(CryptoPrimeGen, HashIntLaysTheFirstDigestLowest) {
  uint8_t abSeed[3] = {0, 0, 0xFE};
  CRYPTO_BIGNUM x;
  CRYPTO_BN_Init(&x, &_Heap);
  ASSERT_EQ(0, CRYPTO_PRIME_ST_SHA256_HashInt(&x, 2, abSeed, 3, &_Heap));
  EXPECT_EQ("000100", ToHex(abSeed, 3));  // advanced by two, carrying
  uint8_t h0[32], h1[32];
  // Written out because abSeed has already moved on: the two digests are those of the start seed
  // and of the start seed plus one.
  const uint8_t s0[3] = {0, 0, 0xFE}, s1[3] = {0, 0, 0xFF};
  CRYPTO_SHA256_Calc(h0, 32, s0, 3);
  CRYPTO_SHA256_Calc(h1, 32, s1, 3);
  std::string Want = ToHex(h1, 32) + ToHex(h0, 32);
  std::string Got = _Hex(&x);
  // _Hex drops leading zero bytes, so Want is cut the same way. Clearing the lowest bit keeps the
  // cut on a byte boundary: a first nonzero digit at index 3 cuts at 2.
  EXPECT_EQ(Want.substr(Want.find_first_not_of('0') & ~(size_t)1), Got);
  CRYPTO_BN_Free(&x);
}

/* Heap blocks counted; refuses from request RefuseFrom on. */
struct COUNT {
  int Live = 0, Requests = 0, RefuseFrom = -1;
};
// Size 0 frees and a null p allocates. Resizing a live block leaves Live unchanged.
void* _Realloc(void* pPool, void* p, uint32_t n) {
  COUNT* c = static_cast<COUNT*>(pPool);
  if (n == 0) {
    if (p) c->Live--;
    free(p);
    return nullptr;
  }
  // Requests are counted only when RefuseFrom is not negative. With RefuseFrom 2, requests 0 and 1
  // succeed and later ones fail; a refused resize leaves the old block valid and still counted.
  if (c->RefuseFrom >= 0 && c->Requests++ >= c->RefuseFrom) return nullptr;
  void* r = realloc(p, n);
  if (!p) c->Live++;
  return r;
}
void _Free(void* pPool, void* p) {
  if (p) static_cast<COUNT*>(pPool)->Live--;
  free(p);
}
const CRYPTO_MEM_API _CountAPI = {nullptr, _Free, _Realloc, nullptr};

TEST_F(CryptoPrimeGen, RefusedMemoryReleasesEveryTemporary) {
  // Tries each refusal point up to 40, then every 23rd (63, 86 and so on), until a run needs no
  // more requests than it is granted.
  for (int k = 0;; k += k < 40 ? 1 : 23) {
    ASSERT_LT(k, 100000);
    COUNT Pool;
    Pool.RefuseFrom = k;
    CRYPTO_MEM_CONTEXT Mem = {&_CountAPI, 0, &Pool};
    uint8_t abSeed[8] = {1, 1, 2, 3, 5, 8, 13, 21};
    CRYPTO_BIGNUM p;
    CRYPTO_BN_Init(&p, &Mem);
    int r = CRYPTO_PRIME_ST_SHA224_Generate(&p, 80, abSeed, 8, &Mem);
    // Comes before the count is checked, because p's own storage is taken from Pool as well.
    CRYPTO_BN_Free(&p);
    EXPECT_EQ(0, Pool.Live) << "refused from request " << k;
    if (r == 0) break;
    ASSERT_EQ(CRYPTO_ERROR_NO_MEMORY, r) << k;
  }
}

}  // namespace
