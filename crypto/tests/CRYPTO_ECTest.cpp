/*
 * Curve and field descriptors: the table's names, flags, reductions and
 * constant storage, and the edge values of every fast reduction against the
 * division-based remainder. The outside comparisons are curve_check.py and
 * field_check.py.
 */
#include "CRYPTO_ALLOC.h"
#include "CRYPTO_EC.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Shared by the bignums in this file and also passed separately to the calls that take a memory
// context, so temporaries and results use the same heap. Its pool pointer is null.
CRYPTO_MEM_CONTEXT _Heap = {&CRYPTO_MEM_HEAP, 0, nullptr};

// CRYPTO_EC_ReduceP192 takes no memory context, so this adapter drops the argument to give it the
// signature the table's function pointer needs.
int _Reduce192(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT*) { return CRYPTO_EC_ReduceP192(x); }

struct REDUCTION {
  const char* sName;
  CRYPTO_EC_REDUCE_FUNC* pfReduce;
  const CRYPTO_BIGNUM* pP;
};

// The moduli are taken by position in CRYPTO_EC_Curves: 0, 2, 4, 6 and 7 are the secp r1 curves in
// the order the next test pins down. Reordering that table would pair a reducer with the wrong
// prime.
const REDUCTION _aReduction[] = {
  {"P-192", _Reduce192, &CRYPTO_EC_Curves[0].P},
  {"P-224", CRYPTO_EC_ReduceP224, &CRYPTO_EC_Curves[2].P},
  {"P-256", CRYPTO_EC_ReduceP256, &CRYPTO_EC_Curves[4].P},
  {"P-384", CRYPTO_EC_ReduceP384, &CRYPTO_EC_Curves[6].P},
  {"P-521", CRYPTO_EC_ReduceP521, &CRYPTO_EC_Curves[7].P},
  {"25519", CRYPTO_EC_Reduce25519, &CRYPTO_EC_Field25519.P},
  {"448", CRYPTO_EC_Reduce448, &CRYPTO_EC_Field448.P},
};

TEST(CryptoCurves, TableNamesFlagsAndReductions) {
  struct {
    const char* sName;
    int Flag;
    bool Fast;
    uint32_t Bits;
  } aWant[] = {
    {"secp192r1", 1, true, 192}, {"secp192k1", 0, false, 192}, {"secp224r1", 1, true, 224},
    {"secp224k1", 0, false, 224}, {"secp256r1", 1, true, 256}, {"secp256k1", 0, false, 256},
    {"secp384r1", 1, true, 384}, {"secp521r1", 1, true, 521},
    {"brainpoolP160r1", 0, false, 160}, {"brainpoolP160t1", 1, false, 160},
    {"brainpoolP192r1", 0, false, 192}, {"brainpoolP192t1", 1, false, 192},
    {"brainpoolP224r1", 0, false, 224}, {"brainpoolP224t1", 1, false, 224},
    {"brainpoolP256r1", 0, false, 256}, {"brainpoolP256t1", 1, false, 256},
    {"brainpoolP320r1", 0, false, 320}, {"brainpoolP320t1", 1, false, 320},
    {"brainpoolP384r1", 0, false, 384}, {"brainpoolP384t1", 1, false, 384},
    {"brainpoolP512r1", 0, false, 512}, {"brainpoolP512t1", 1, false, 512},
  };
  // Fatal on purpose: the loop below indexes aWant by curve number, so a longer curve table would
  // read past its end.
  ASSERT_EQ(sizeof(aWant) / sizeof(aWant[0]), (size_t)CRYPTO_EC_NUM_CURVES);
  for (int i = 0; i < CRYPTO_EC_NUM_CURVES; i++) {
    const CRYPTO_EC_CURVE& c = CRYPTO_EC_Curves[i];
    EXPECT_STREQ(aWant[i].sName, c.acName);
    // Compares addresses, so the lookup must return the table entry itself, and a duplicate name
    // earlier in the table would show up here.
    EXPECT_EQ(&c, CRYPTO_EC_FindCurve(aWant[i].sName));
    EXPECT_EQ(aWant[i].Flag, c.AIsMinus3) << c.acName;
    // A fast reducer is independent of the flag above: the brainpool t1 curves have flag 1 but no
    // reducer.
    EXPECT_EQ(aWant[i].Fast, c.pfReduce != nullptr) << c.acName;
    EXPECT_EQ(aWant[i].Bits, CRYPTO_BN_BitLength(&c.P)) << c.acName;
    for (const CRYPTO_BIGNUM* v : {&c.P, &c.A, &c.B, &c.Gx, &c.Gy, &c.N}) {
      EXPECT_TRUE(v->Fixed && v->pMem == nullptr) << c.acName;
    }
    EXPECT_TRUE(CRYPTO_BN_IsZero(&c.aReserved[0]) && CRYPTO_BN_IsZero(&c.aReserved[1]));
    // Five bytes is the encoded length of the short secp identifiers: in 1.3.132.0.34, 1.3 share
    // one byte, 132 takes two, and 0 and 34 take one each.
    EXPECT_GE(c.OIDLen, 5u);
  }
  EXPECT_TRUE(CRYPTO_BN_IsZero(&CRYPTO_EC_FindCurve("secp256k1")->A));  // a = 0 has no limbs
  // Differs from two real names only in its last character, so a lookup that matched prefixes
  // would fail here.
  EXPECT_EQ(nullptr, CRYPTO_EC_FindCurve("secp256r2"));
  EXPECT_EQ(nullptr, CRYPTO_EC_FindCurve(""));
}

TEST(CryptoFields, InversionExponentIsPMinusTwo) {
  for (const CRYPTO_EC_FIELD* f : {&CRYPTO_EC_Field25519, &CRYPTO_EC_Field448}) {
    CRYPTO_BIGNUM t;
    CRYPTO_BN_Init(&t, &_Heap);
    ASSERT_EQ(0, CRYPTO_BN_Copy(&t, &f->P));
    ASSERT_EQ(0, CRYPTO_BN_SubWord(&t, 2));
    EXPECT_EQ(0, CRYPTO_BN_Cmp(&t, &f->PMinus2));
    // 3 * 3^(p-2) = 1 mod p through the field's own reducer.
    ASSERT_EQ(0, CRYPTO_BN_SetWord(&t, 3));
    // The base and the result share t. By Fermat's little theorem 3^(p-2) is the inverse of 3;
    // with p = 7, 3^5 = 243 = 5 mod 7, and 3 * 5 = 15 = 1 mod 7.
    ASSERT_EQ(0, CRYPTO_BN_ModExpWith(&t, &f->PMinus2, &f->P, &f->Reducer, &_Heap));
    ASSERT_EQ(0, CRYPTO_BN_MulWord(&t, 3));
    ASSERT_EQ(0, CRYPTO_BN_Mod(&t, &f->P, &_Heap));
    EXPECT_TRUE(CRYPTO_BN_IsOne(&t));
    CRYPTO_BN_Free(&t);
  }
}

TEST(CryptoFields, EveryReductionAtItsEdgesAndOnProducts) {
  // The fixed seed repeats the same operands on each run, so a reported product index can be
  // reproduced.
  std::mt19937 Rng(128);
  for (const REDUCTION& r : _aReduction) {
    CRYPTO_BIGNUM x, y, Want;
    CRYPTO_BN_Init(&x, &_Heap);
    CRYPTO_BN_Init(&y, &_Heap);
    CRYPTO_BN_Init(&Want, &_Heap);
    // p -> 0; p - 1 -> p - 1; (p - 1)^2 -> 1.
    ASSERT_EQ(0, CRYPTO_BN_Copy(&x, r.pP));
    ASSERT_EQ(0, r.pfReduce(&x, &_Heap));
    EXPECT_TRUE(CRYPTO_BN_IsZero(&x)) << r.sName;
    ASSERT_EQ(0, CRYPTO_BN_Copy(&x, r.pP));
    ASSERT_EQ(0, CRYPTO_BN_Dec(&x));
    // Reducers overwrite their argument, so y keeps p - 1 for the comparison.
    ASSERT_EQ(0, CRYPTO_BN_Copy(&y, &x));
    ASSERT_EQ(0, r.pfReduce(&x, &_Heap));
    EXPECT_EQ(0, CRYPTO_BN_Cmp(&x, &y)) << r.sName;
    // This is the largest product two reduced values can give. It equals p * (p - 2) + 1, hence
    // remainder 1; with p = 7, 36 = 7 * 5 + 1.
    ASSERT_EQ(0, CRYPTO_BN_Sqr(&x, &_Heap));
    ASSERT_EQ(0, r.pfReduce(&x, &_Heap));
    EXPECT_TRUE(CRYPTO_BN_IsOne(&x)) << r.sName;
    // Products of two reduced values agree with the division remainder.
    uint32_t Limbs = r.pP->Used;
    for (int i = 0; i < 300; i++) {
      CRYPTO_BN_Zero(&x);
      CRYPTO_BN_Zero(&y);
      for (uint32_t k = 0; k < Limbs; k++) {
        // Every seventh x is all ones and every fifth y is zero, so i = 0, 35, 70 and so on also
        // cover a zero product.
        ASSERT_EQ(0, CRYPTO_BN_SetLimb(&x, k, i % 7 == 0 ? 0xFFFFFFFFu : Rng()));
        ASSERT_EQ(0, CRYPTO_BN_SetLimb(&y, k, i % 5 == 0 ? 0 : Rng()));
      }
      // Filling whole limbs can exceed p, as 521 bits do not fill the top limb. Reducing both
      // operands first keeps the product below p squared.
      ASSERT_EQ(0, CRYPTO_BN_Mod(&x, r.pP, &_Heap));
      ASSERT_EQ(0, CRYPTO_BN_Mod(&y, r.pP, &_Heap));
      ASSERT_EQ(0, CRYPTO_BN_Mul(&x, &y, &_Heap));
      ASSERT_EQ(0, CRYPTO_BN_Copy(&Want, &x));
      ASSERT_EQ(0, CRYPTO_BN_Mod(&Want, r.pP, &_Heap));
      ASSERT_EQ(0, r.pfReduce(&x, &_Heap));
      // Stops at the first mismatch instead of reporting up to 300 for one broken reducer.
      ASSERT_EQ(0, CRYPTO_BN_Cmp(&x, &Want)) << r.sName << " product " << i;
    }
    CRYPTO_BN_Free(&x);
    CRYPTO_BN_Free(&y);
    CRYPTO_BN_Free(&Want);
  }
}

TEST(CryptoFields, ReductionOfAnInputShorterThanTheField) {
  // Short inputs are zero-extended before the words are read.
  for (const REDUCTION& r : _aReduction) {
    CRYPTO_BIGNUM x;
    CRYPTO_BN_Init(&x, &_Heap);
    ASSERT_EQ(0, CRYPTO_BN_SetWord(&x, 12345));
    ASSERT_EQ(0, r.pfReduce(&x, &_Heap));
    // 12345 is below every modulus in the table, so the value must come back unchanged, and any
    // zero limbs added for the reduction must be trimmed so that Used is 1 again.
    EXPECT_EQ(1u, x.Used) << r.sName;
    EXPECT_EQ(12345u, CRYPTO_BN_GetLimb(&x, 0)) << r.sName;
    CRYPTO_BN_Zero(&x);
    ASSERT_EQ(0, r.pfReduce(&x, &_Heap));
    EXPECT_TRUE(CRYPTO_BN_IsZero(&x)) << r.sName;
    CRYPTO_BN_Free(&x);
  }
}

}  // namespace
