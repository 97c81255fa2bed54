/*
 * Big numbers: the edges the python comparison (bn_check.py) does not reach:
 * exponentiation corner values, the Montgomery inverse, memory refusal with
 * every temporary released, one allocation per number from a fixed-block
 * allocator, buffer-backed numbers that would have to grow, wiping on release,
 * and the missing-hook and zero-divisor refusals.
 */
#include "CRYPTO_ALLOC.h"
#include "CRYPTO_BN.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

/* Heap allocator that counts live blocks, refuses from the Nth request on,
 * and checks that every block it gets back has been wiped. */
struct COUNTING_POOL {
  int Live = 0;           /* blocks handed out and not yet released */
  int Requests = 0;       /* new blocks and growths asked for */
  int RefuseFrom = -1;    /* request number from which to refuse; -1: never */
  int Unwiped = 0;        /* blocks released with non-zero bytes */
  std::map<void*, uint32_t> Size;
};

bool _Refuse(COUNTING_POOL* p) {
  int n = p->Requests++;
  return p->RefuseFrom >= 0 && n >= p->RefuseFrom;
}

void _CheckWiped(COUNTING_POOL* p, void* pBlock) {
  const uint8_t* b = static_cast<const uint8_t*>(pBlock);
  for (uint32_t i = 0; i < p->Size[pBlock]; i++) {
    if (b[i] != 0) {
      p->Unwiped++;
      return;
    }
  }
}

void* _CAlloc(void* pPool, uint32_t n) {
  COUNTING_POOL* p = static_cast<COUNTING_POOL*>(pPool);
  if (_Refuse(p)) return nullptr;
  void* r = malloc(n);
  p->Live++;
  p->Size[r] = n;
  return r;
}

void _CFree(void* pPool, void* pBlock) {
  COUNTING_POOL* p = static_cast<COUNTING_POOL*>(pPool);
  if (pBlock == nullptr) return;
  _CheckWiped(p, pBlock);
  p->Live--;
  p->Size.erase(pBlock);
  free(pBlock);
}

void* _CRealloc(void* pPool, void* pBlock, uint32_t n) {
  COUNTING_POOL* p = static_cast<COUNTING_POOL*>(pPool);
  if (pBlock == nullptr) return _CAlloc(pPool, n);
  if (n == 0) {
    _CFree(pPool, pBlock);
    return nullptr;
  }
  if (_Refuse(p)) return nullptr;
  uint32_t Old = p->Size[pBlock];
  void* r = malloc(n);
  memcpy(r, pBlock, Old < n ? Old : n);
  memset(pBlock, 0, Old);  // the old block is released by us, not by the number
  p->Size.erase(pBlock);
  free(pBlock);
  p->Size[r] = n;
  return r;
}

const CRYPTO_MEM_API _CountingAPI = {_CAlloc, _CFree, _CRealloc, nullptr};

struct Num {
  CRYPTO_BIGNUM v;
  explicit Num(CRYPTO_MEM_CONTEXT* pMem, const std::string& sHex = "") {
    CRYPTO_BN_Init(&v, pMem);
    if (!sHex.empty()) Set(sHex);
  }
  ~Num() { CRYPTO_BN_Free(&v); }
  void Set(std::string sHex) {
    bool Neg = sHex[0] == '-';
    if (Neg) sHex = sHex.substr(1);
    if (sHex.size() % 2) sHex = "0" + sHex;
    BYTES b = FromHex(sHex);
    ASSERT_EQ(0, CRYPTO_BN_LoadBytes(&v, b.data(), (uint32_t)b.size()));
    if (Neg) CRYPTO_BN_Negate(&v);
  }
  std::string Hex() const {
    uint32_t n = (CRYPTO_BN_BitLength(&v) + 7) / 8;
    BYTES b(n ? n : 1);
    CRYPTO_BN_StoreBytes(&v, b.data(), (uint32_t)b.size());
    std::string s = ToHex(b);
    size_t i = s.find_first_not_of('0');
    s = i == std::string::npos ? "0" : s.substr(i);
    return CRYPTO_BN_IsNegative(&v) ? "-" + s : s;
  }
};

CRYPTO_MEM_CONTEXT _Heap = {&CRYPTO_MEM_HEAP, 0, nullptr};

const CRYPTO_BN_REDUCER* const _apReducer[] = {&CRYPTO_BN_ReducerBasic, &CRYPTO_BN_ReducerBarrett,
                                               &CRYPTO_BN_ReducerMontgomery};

TEST(CryptoBigNum, ExponentiationCornerValuesAgreeAcrossReducers) {
  // Odd moduli of one, two and many limbs.
  const char* aMod[] = {"fffffffb", "ffffffffffffffc5", "c90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74020bbea63b139b2251"};
  for (const char* sMod : aMod) {
    for (const CRYPTO_BN_REDUCER* pRed : _apReducer) {
      struct {
        std::string sBase, sExp, sWant;
      } aCase[] = {
        {"0", "0", "0"},          // 0^0 mod m = 0
        {"0", "5", "0"},
        {"7", "0", "1"},          // x^0 = 1 for x != 0 mod m
        {sMod, "3", "0"},         // a base equal to m gives 0
        {sMod, "0", "0"},         // ... also with exponent 0 (it is 0 mod m)
        {"1", "ffffffffffffffffffff", "1"},
      };
      for (auto& c : aCase) {
        Num x(&_Heap, c.sBase), e(&_Heap, c.sExp), m(&_Heap, sMod);
        ASSERT_EQ(0, CRYPTO_BN_ModExpWith(&x.v, &e.v, &m.v, pRed, &_Heap));
        EXPECT_EQ(c.sWant, x.Hex()) << c.sBase << "^" << c.sExp << " mod " << sMod;
      }
      // m - 1 squared is 1.
      Num x(&_Heap, sMod), e(&_Heap, "2"), m(&_Heap, sMod);
      CRYPTO_BN_Dec(&x.v);
      ASSERT_EQ(0, CRYPTO_BN_ModExpWith(&x.v, &e.v, &m.v, pRed, &_Heap));
      EXPECT_EQ("1", x.Hex());
    }
  }
}

TEST(CryptoBigNum, MontgomeryInverseIsMinusOneOverEveryOddWord) {
  const uint32_t aEdge[3] = {1u, 0xFFFFFFFFu, 0x80000001u};
  std::mt19937 Rng(5);
  for (int i = 0; i < 200000; i++) {
    uint32_t m = i < 3 ? aEdge[i] : (Rng() | 1u);
    ASSERT_EQ(0xFFFFFFFFu, CRYPTO_BN_MontInverse32(m) * m) << m;
  }
}

/* Runs op under an allocator that refuses from request k on (every k up to
 * 64, then every 29th), until it succeeds: each refusal must be
 * CRYPTO_ERROR_NO_MEMORY, and after the operands are freed no block may be
 * left and none unwiped. */
template <typename OP>
void _ExpectRefusalsClean(const char* sName, OP Op) {
  for (int k = 0;; k += k < 64 ? 1 : 29) {
    ASSERT_LT(k, 100000) << sName << " never succeeded";
    COUNTING_POOL Pool;
    CRYPTO_MEM_CONTEXT Mem = {&_CountingAPI, 0, &Pool};
    int r = Op(&Mem, &Pool, k);
    EXPECT_EQ(0, Pool.Live) << sName << " refused from request " << k << " left blocks behind";
    EXPECT_EQ(0, Pool.Unwiped) << sName << " released limbs without wiping them";
    if (r == 0) {
      break;
    }
    ASSERT_EQ(CRYPTO_ERROR_NO_MEMORY, r) << sName << " at request " << k;
  }
}

TEST(CryptoBigNum, RefusedMemoryGivesMinus400AndReleasesEveryTemporary) {
  const std::string sA = "c90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74020bbea6";
  const std::string sB = "9b2251c90fdaa221c4c6628b80dc1cd1";  // also the exponent: keeps the runs short
  const std::string sM = "ef2251c90fdaa22168c234c4c6628b80dc1cd129024e088a67cc7403";
  auto Run = [&](const char* sName, int (*pfOp)(CRYPTO_BIGNUM*, CRYPTO_BIGNUM*, CRYPTO_BIGNUM*, CRYPTO_MEM_CONTEXT*)) {
    _ExpectRefusalsClean(sName, [&](CRYPTO_MEM_CONTEXT* pMem, COUNTING_POOL* pPool, int k) {
      Num a(pMem, sA), b(pMem, sB), m(pMem, sM);
      pPool->RefuseFrom = pPool->Requests + k;  // the operands themselves are not refused
      return pfOp(&a.v, &b.v, &m.v, pMem);
    });
  };
  Run("mul", [](CRYPTO_BIGNUM* a, CRYPTO_BIGNUM* b, CRYPTO_BIGNUM*, CRYPTO_MEM_CONTEXT* p) { return CRYPTO_BN_Mul(a, b, p); });
  Run("sqr", [](CRYPTO_BIGNUM* a, CRYPTO_BIGNUM*, CRYPTO_BIGNUM*, CRYPTO_MEM_CONTEXT* p) { return CRYPTO_BN_Sqr(a, p); });
  Run("divmod", [](CRYPTO_BIGNUM* a, CRYPTO_BIGNUM* b, CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* p) {
    return CRYPTO_BN_DivMod(a, b, m, p);
  });
  Run("gcd", [](CRYPTO_BIGNUM* a, CRYPTO_BIGNUM* b, CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* p) { return CRYPTO_BN_Gcd(m, a, b, p); });
  Run("modexp-basic", [](CRYPTO_BIGNUM* a, CRYPTO_BIGNUM* b, CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* p) {
    return CRYPTO_BN_ModExpWith(a, b, m, &CRYPTO_BN_ReducerBasic, p);
  });
  Run("modexp-barrett", [](CRYPTO_BIGNUM* a, CRYPTO_BIGNUM* b, CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* p) {
    return CRYPTO_BN_ModExpWith(a, b, m, &CRYPTO_BN_ReducerBarrett, p);
  });
  Run("modexp-mont", [](CRYPTO_BIGNUM* a, CRYPTO_BIGNUM* b, CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* p) {
    return CRYPTO_BN_ModExpWith(a, b, m, &CRYPTO_BN_ReducerMontgomery, p);
  });
}

TEST(CryptoBigNum, FirstGrowthRefusedByAnEmptyAllocator) {
  COUNTING_POOL Pool;
  Pool.RefuseFrom = 0;
  CRYPTO_MEM_CONTEXT Mem = {&_CountingAPI, 0, &Pool};
  CRYPTO_BIGNUM x;
  CRYPTO_BN_Init(&x, &Mem);
  EXPECT_EQ(CRYPTO_ERROR_NO_MEMORY, CRYPTO_BN_SetWord(&x, 5));
  EXPECT_EQ(0, CRYPTO_BN_SetWord(&x, 0));  // zero needs no limbs
  EXPECT_EQ(nullptr, x.pLimbs);
  EXPECT_EQ(0u, x.Capacity);
}

/* A fixed-block pool whose table reports its block size: numbers then take
 * their whole block on the first reservation and never grow. */
uint32_t _FixedBlockSize(void* pPool) { return static_cast<CRYPTO_FIXED_POOL*>(pPool)->BlockSize; }
int _FixedGrowths = 0;
int _FixedAllocs = 0;
void* _FixedRealloc(void* pPool, void* p, uint32_t n) {
  if (p == nullptr) _FixedAllocs++;
  else if (n != 0) _FixedGrowths++;
  return CRYPTO_FIXED_Realloc(pPool, p, n);
}
const CRYPTO_MEM_API _FixedSizedAPI = {CRYPTO_FIXED_Alloc, CRYPTO_FIXED_Free, _FixedRealloc, _FixedBlockSize};

TEST(CryptoBigNum, FixedBlockAllocatorGivesOneAllocationPerNumber) {
  alignas(8) static uint8_t abRegion[64 * 1024];
  CRYPTO_FIXED_POOL Pool;
  ASSERT_EQ(0, CRYPTO_FIXED_InitPool(&Pool, abRegion, sizeof(abRegion), 1024));
  CRYPTO_MEM_CONTEXT Mem = {&_FixedSizedAPI, 0, &Pool};
  {
    Num x(&Mem, "3"), e(&Mem, "10001"), m(&Mem, "c90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74020bbea63b139b2251");
    int Before = _FixedAllocs;
    for (int i = 0; i < 20; i++) {
      ASSERT_EQ(0, CRYPTO_BN_Mul(&x.v, &m.v, &Mem));  // x grows by eight limbs a step
    }
    EXPECT_EQ(256u, x.v.Capacity);  // the whole 1024-byte block
    Num y(&Mem, "5");
    ASSERT_EQ(0, CRYPTO_BN_ModExpWith(&y.v, &e.v, &m.v, &CRYPTO_BN_ReducerMontgomery, &Mem));
    EXPECT_EQ(0, _FixedGrowths);  // no number ever asked for more than its block
    EXPECT_GT(_FixedAllocs, Before);
  }
  // Every block came back: the pool hands out all 64 again.
  std::vector<void*> All;
  while (void* p = CRYPTO_FIXED_Alloc(&Pool, 1)) All.push_back(p);
  EXPECT_EQ(64u, All.size());
  // A number larger than the block is refused, not overrun.
  for (void* p : All) CRYPTO_FIXED_Free(&Pool, p);
  Num Big(&Mem);
  EXPECT_EQ(CRYPTO_ERROR_NO_MEMORY, CRYPTO_BN_SetPow2(&Big.v, 8 * 1024));
}

TEST(CryptoBigNum, BufferBackedNumberThatMustGrowIsRefused) {
  uint32_t aStore[2] = {0, 0};
  uint32_t aGuard[2] = {0xA5A5A5A5u, 0xA5A5A5A5u};
  CRYPTO_BIGNUM x;
  CRYPTO_BN_InitOnBuffer(&x, aStore, 2);
  ASSERT_EQ(0, CRYPTO_BN_SetWord(&x, 0xFFFFFFFFu));
  ASSERT_EQ(0, CRYPTO_BN_Shl(&x, 32));  // still two limbs
  EXPECT_EQ(CRYPTO_ERROR_NO_MEMORY, CRYPTO_BN_Shl(&x, 1));
  EXPECT_EQ(CRYPTO_ERROR_NO_MEMORY, CRYPTO_BN_SetBit(&x, 64));
  EXPECT_EQ(CRYPTO_ERROR_NO_MEMORY, CRYPTO_BN_Sqr(&x, nullptr));
  EXPECT_EQ(0, CRYPTO_BN_AddWord(&x, 0xFFFFFFFFu));  // fills both limbs without a carry
  EXPECT_EQ(CRYPTO_ERROR_NO_MEMORY, CRYPTO_BN_AddWord(&x, 1));
  Num y(&_Heap, "1234567890abcdef1234");
  EXPECT_EQ(CRYPTO_ERROR_NO_MEMORY, CRYPTO_BN_Copy(&x, &y.v));
  EXPECT_EQ(0xA5A5A5A5u, aGuard[0]);
  EXPECT_EQ(2u, x.Capacity);
  EXPECT_EQ(aStore, x.pLimbs);
  // Constants are never grown either.
  CRYPTO_BIGNUM One = CRYPTO_BN_One;
  EXPECT_EQ(CRYPTO_ERROR_NO_MEMORY, CRYPTO_BN_Shl(&One, 40));
}

TEST(CryptoBigNum, LoadBytesAndStorageEdges) {
  const uint8_t ab[5] = {1, 2, 3, 4, 5};
  Num x(&_Heap);
  ASSERT_EQ(0, CRYPTO_BN_LoadBytes(&x.v, ab, 5));
  EXPECT_EQ(2u, x.v.Used);
  EXPECT_EQ(0x02030405u, x.v.pLimbs[0]);
  EXPECT_EQ(1u, x.v.pLimbs[1]);
  ASSERT_EQ(0, CRYPTO_BN_LoadBytes(&x.v, ab, 0));
  EXPECT_TRUE(CRYPTO_BN_IsZero(&x.v));
  // Leading zero bytes are stripped.
  const uint8_t abZero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 7};
  ASSERT_EQ(0, CRYPTO_BN_LoadBytes(&x.v, abZero, 9));
  EXPECT_EQ(1u, x.v.Used);
  uint8_t abOut[2];
  EXPECT_EQ(0, CRYPTO_BN_StoreBytes(&x.v, abOut, 2));
  x.Set("10000");
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_BN_StoreBytes(&x.v, abOut, 2));
}

TEST(CryptoBigNum, SignedEdges) {
  Num a(&_Heap, "123456789abcdef0"), b(&_Heap, "123456789abcdef0");
  ASSERT_EQ(0, CRYPTO_BN_Sub(&a.v, &b.v));
  EXPECT_TRUE(CRYPTO_BN_IsZero(&a.v));
  EXPECT_FALSE(CRYPTO_BN_IsNegative(&a.v));
  CRYPTO_BN_Negate(&a.v);
  EXPECT_FALSE(CRYPTO_BN_IsNegative(&a.v));
  EXPECT_EQ(0, CRYPTO_BN_Cmp(&a.v, &CRYPTO_BN_One) + 1);
  // x - x and x + x on one record.
  ASSERT_EQ(0, CRYPTO_BN_Add(&b.v, &b.v));
  EXPECT_EQ("2468acf13579bde0", b.Hex());
  ASSERT_EQ(0, CRYPTO_BN_Sub(&b.v, &b.v));
  EXPECT_EQ("0", b.Hex());
  Num n(&_Heap, "-5"), p(&_Heap, "3");
  EXPECT_EQ(-1, CRYPTO_BN_Cmp(&n.v, &p.v));
  EXPECT_EQ(1, CRYPTO_BN_CmpAbs(&n.v, &p.v));
  Num m(&_Heap, "-7");
  EXPECT_EQ(1, CRYPTO_BN_Cmp(&n.v, &m.v));  // two negatives compare by reversed magnitude
}

TEST(CryptoBigNum, BitEdges) {
  Num x(&_Heap, std::string(64, 'f'));
  CRYPTO_BN_MaskBits(&x.v, 255);  // clears the top bit of limb 7
  EXPECT_EQ("7" + std::string(63, 'f'), x.Hex());
  CRYPTO_BN_MaskBits(&x.v, 64);   // a multiple of 32 keeps whole limbs
  EXPECT_EQ(std::string(16, 'f'), x.Hex());
  EXPECT_EQ(64u, CRYPTO_BN_BitLength(&x.v));
  EXPECT_EQ(63u, CRYPTO_BN_TopBitIndex(&x.v));
  EXPECT_EQ(0xFFu, CRYPTO_BN_GetBits(&x.v, 56, 16));  // crosses the top: 8 bits then zeros
  EXPECT_EQ(0xFFFFFFFFu, CRYPTO_BN_GetBits(&x.v, 16, 32));  // spans two limbs
  Num z(&_Heap);
  EXPECT_EQ(0u, CRYPTO_BN_TopBitIndex(&z.v));
  for (uint32_t n = 0; n <= 32; n++) {
    EXPECT_EQ(n == 32 ? 0xFFFFFFFFu : (1u << n) - 1u, CRYPTO_BN_LowMask(n));
  }
  EXPECT_EQ(0u, CRYPTO_BN_WordBitLength(0));
  EXPECT_EQ(32u, CRYPTO_BN_WordBitLength(0x80000000u));
  EXPECT_EQ(3u, CRYPTO_BN_LimbsForBits(65));
}

TEST(CryptoBigNum, DivisionEdges) {
  // Fewer limbs than the divisor: unchanged, quotient 0.
  Num x(&_Heap, "123456789"), d(&_Heap, "100000000000000000000"), q(&_Heap, "55");
  ASSERT_EQ(0, CRYPTO_BN_DivRem(&x.v, &q.v, &d.v, &_Heap));
  EXPECT_EQ("123456789", x.Hex());
  EXPECT_EQ("0", q.Hex());
  // A divisor without its top bit is shifted inside and comes back unchanged.
  Num y(&_Heap, "fedcba9876543210fedcba9876543210"), d2(&_Heap, "3000000000000000001");
  ASSERT_EQ(0, CRYPTO_BN_DivRem(&y.v, &q.v, &d2.v, &_Heap));
  EXPECT_EQ("3000000000000000001", d2.Hex());
  // A one-limb divisor without its top bit.
  Num w(&_Heap, "fedcba9876543210fedcba9876543210"), d3(&_Heap, "7");
  ASSERT_EQ(0, CRYPTO_BN_DivMod(&w.v, &d3.v, &q.v, &_Heap));
  EXPECT_EQ("2468acf13579be026d8d3f3a5a0c0726", w.Hex());
  EXPECT_EQ("6", q.Hex());
  struct {
    const char *sX, *sD, *sCeil;
  } aCeil[] = {{"a", "5", "2"}, {"b", "5", "3"}, {"0", "5", "0"}, {"4", "5", "1"}};
  for (auto& c : aCeil) {
    Num a(&_Heap, c.sX), b(&_Heap, c.sD);
    ASSERT_EQ(0, CRYPTO_BN_DivCeil(&a.v, &b.v, &_Heap));
    EXPECT_EQ(c.sCeil, a.Hex()) << c.sX << "/" << c.sD;
  }
  // A zero divisor or modulus is refused.
  Num zero(&_Heap), e(&_Heap, "3");
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_BN_Mod(&y.v, &zero.v, &_Heap));
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_BN_Div(&y.v, &zero.v, &_Heap));
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_BN_ModExpWith(&y.v, &e.v, &zero.v, &CRYPTO_BN_ReducerBasic, &_Heap));
}

TEST(CryptoBigNum, GcdVariantsAgreeWithZeroOperands) {
  struct {
    const char *sA, *sB, *sG;
  } aCase[] = {
    {"0", "0", "0"},
    {"0", "1234", "1234"},
    {"-1234", "0", "1234"},
    {"fffffffffffffffffffffffffffffffffffffffffffffff", "ffffffffffffffffffff", "f"},  // 2^188-1, 2^80-1
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", "-ffffffffffffffffffff", "ffffffffffffffffffff"},
    {"c90fdaa22168c234c4c6628b80dc1cd129024e088a67cc74", "-c4c6628b80dc1cd1", "1"},
  };
  for (auto& c : aCase) {
    Num a(&_Heap, c.sA), b(&_Heap, c.sB), g1(&_Heap), g2(&_Heap);
    ASSERT_EQ(0, CRYPTO_BN_Gcd(&g1.v, &a.v, &b.v, &_Heap));
    ASSERT_EQ(0, CRYPTO_BN_GcdEuclid(&g2.v, &a.v, &b.v, &_Heap));
    EXPECT_EQ(c.sG, g1.Hex()) << c.sA << ", " << c.sB;
    EXPECT_EQ(c.sG, g2.Hex()) << c.sA << ", " << c.sB;
    EXPECT_EQ(c.sG == std::string("1"), CRYPTO_BN_IsCoprime(&a.v, &b.v, &_Heap) == 1);
  }
}

TEST(CryptoBigNum, ModExpWithoutAnInstalledHookIsRefused) {
  // This process never ran CRYPTO_Init, so no hook is installed.
  ASSERT_EQ(nullptr, CRYPTO_BN_GetModExpHook());
  Num x(&_Heap, "3"), e(&_Heap, "5"), m(&_Heap, "7");
  EXPECT_EQ(CRYPTO_ERROR_RANGE, CRYPTO_BN_ModExp(&x.v, &e.v, &m.v, &_Heap));
  CRYPTO_Init();
  EXPECT_EQ(CRYPTO_BN_ModExpBasic, CRYPTO_BN_GetModExpHook());
  EXPECT_EQ(CRYPTO_BN_ModExpBasic, CRYPTO_BN_GetModExpAltHook());
  ASSERT_EQ(0, CRYPTO_BN_ModExp(&x.v, &e.v, &m.v, &_Heap));
  EXPECT_EQ("5", x.Hex());  // 243 mod 7
}

TEST(CryptoBigNum, FreeWipesAndKeepsTheRecordUsable) {
  COUNTING_POOL Pool;
  CRYPTO_MEM_CONTEXT Mem = {&_CountingAPI, 0, &Pool};
  Num x(&Mem, "deadbeefdeadbeefdeadbeef");
  CRYPTO_BN_Free(&x.v);
  EXPECT_EQ(0, Pool.Live);
  EXPECT_EQ(0, Pool.Unwiped);
  EXPECT_EQ(&Mem, x.v.pMem);
  x.Set("77");
  EXPECT_EQ("77", x.Hex());
  CRYPTO_BN_ReleaseStorage(&x.v);
  EXPECT_EQ(0, Pool.Live);
  EXPECT_EQ(0, Pool.Unwiped);
  // The buddy allocator's realloc releases on size 0 too.
  alignas(8) static uint8_t abRegion[4096];
  CRYPTO_BUDDY_POOL Buddy;
  ASSERT_EQ(0, CRYPTO_BUDDY_InitPool(&Buddy, abRegion, sizeof(abRegion), 12, 5));
  CRYPTO_MEM_CONTEXT BuddyMem = {&CRYPTO_MEM_BUDDY, 0, &Buddy};
  Num y(&BuddyMem, "123456789");
  CRYPTO_BN_ReleaseStorage(&y.v);
  EXPECT_EQ(nullptr, y.v.pLimbs);
  EXPECT_NE(nullptr, CRYPTO_BUDDY_Alloc(&Buddy, 4092));  // the whole region is one free block again
}

}  // namespace
