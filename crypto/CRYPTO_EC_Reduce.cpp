/*
 * Fast reductions modulo the primes of special form, without division:
 * the NIST primes by the word sums of FIPS 186-4 D.2 (one table of terms per
 * prime: each term a coefficient and, per result word, the input word it
 * takes), P-521 by folding bits 521 and up, 2^255 - 19 by folding with 19,
 * 2^448 - 2^224 - 1 by 2^448 = 2^224 + 1. Results are exact residues in
 * [0, p) for inputs below 2^(2 * bits); a word sum that ends negative is
 * brought back by adding p.
 */
#include "CRYPTO_BN_Internal.h"
#include "CRYPTO_EC_Internal.h"

namespace {

// Brings products of field elements back below the prime, in place on the CRYPTO_BIGNUM handed in.
// Each reducer first replaces the high part of x by a small congruent sum, through _ReduceWords,
// _Fold or steps of its own, and then lets _Finish settle the last few multiples of p. The fields
// modulo 2^255 - 19 and 2^448 - 2^224 - 1 also bundle their prime, callbacks and p - 2 in a
// CRYPTO_EC_FIELD; their multiply and square callbacks run a plain bignum operation followed by
// the matching reducer.
constexpr auto _P192 = CRYPTO_EC_Limbs<6>("fffffffffffffffffffffffffffffffeffffffffffffffff");
constexpr auto _P224 = CRYPTO_EC_Limbs<7>("ffffffffffffffffffffffffffffffff000000000000000000000001");
constexpr auto _P256 = CRYPTO_EC_Limbs<8>("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
constexpr auto _P384 = CRYPTO_EC_Limbs<12>(
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffff0000000000000000ffffffff");
// Seventeen 32-bit limbs, as 521 = 16 * 32 + 9. The top limb holds just 9 bits, so this prime is
// split at a bit position and has no word table.
constexpr auto _P521 = CRYPTO_EC_Limbs<17>(
    "1fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
constexpr auto _P25519 = CRYPTO_EC_Limbs<8>("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed");
constexpr auto _P448 = CRYPTO_EC_Limbs<14>(
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "ff");
// p - 2 is the exponent that yields inverses: a^(p - 2) * a = a^(p - 1) = 1 mod p for a not
// divisible by p.
constexpr auto _P25519Minus2 = CRYPTO_EC_Limbs<8>("7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffeb");
constexpr auto _P448Minus2 = CRYPTO_EC_Limbs<14>(
    "fffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffffffffffffffffffffffffffffffffffffffffffffffffff"
    "fd");

/* One term of a word-sum reduction: Coef times the input words aIndex
 * (result word 0 first; -1 for a zero word). */
struct TERM {
  int Coef;
  // Tables for shorter primes fill only the first Words entries. The rest become 0, which means
  // input word 0 and not a zero word, so columns from Words on must not be read. In _aP192, input
  // word 6 stands in columns 0 and 2 because 2^192 = 2^64 + 1 mod p.
  int8_t aIndex[12];
};

/* FIPS 186-4 D.2.1 (P-192) on 32-bit words. */
const TERM _aP192[] = {
  {1, {0, 1, 2, 3, 4, 5}},
  {1, {6, 7, 6, 7, -1, -1}},
  {1, {-1, -1, 8, 9, 8, 9}},
  {1, {10, 11, 10, 11, 10, 11}},
};
/* D.2.2 (P-224). */
const TERM _aP224[] = {
  {1, {0, 1, 2, 3, 4, 5, 6}},
  {1, {-1, -1, -1, 7, 8, 9, 10}},
  {1, {-1, -1, -1, 11, 12, 13, -1}},
  {-1, {7, 8, 9, 10, 11, 12, 13}},
  {-1, {11, 12, 13, -1, -1, -1, -1}},
};
/* D.2.3 (P-256). */
const TERM _aP256[] = {
  {1, {0, 1, 2, 3, 4, 5, 6, 7}},
  {2, {-1, -1, -1, 11, 12, 13, 14, 15}},
  {2, {-1, -1, -1, 12, 13, 14, 15, -1}},
  {1, {8, 9, 10, -1, -1, -1, 14, 15}},
  {1, {9, 10, 11, 13, 14, 15, 13, 8}},
  {-1, {11, 12, 13, -1, -1, -1, 8, 10}},
  {-1, {12, 13, 14, 15, -1, -1, 9, 11}},
  {-1, {13, 14, 15, 8, 9, 10, -1, 12}},
  {-1, {14, 15, -1, 9, 10, 11, -1, 13}},
};
/* D.2.4 (P-384). */
const TERM _aP384[] = {
  {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  {2, {-1, -1, -1, -1, 21, 22, 23, -1, -1, -1, -1, -1}},
  {1, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
  {1, {21, 22, 23, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
  {1, {-1, 23, -1, 20, 12, 13, 14, 15, 16, 17, 18, 19}},
  {1, {-1, -1, -1, -1, 20, 21, 22, 23, -1, -1, -1, -1}},
  {1, {20, -1, -1, 21, 22, 23, -1, -1, -1, -1, -1, -1}},
  {-1, {23, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
  {-1, {-1, 20, 21, 22, 23, -1, -1, -1, -1, -1, -1, -1}},
  {-1, {-1, -1, -1, 23, 23, -1, -1, -1, -1, -1, -1, -1}},
};

/* Subtracts p while x >= p, after adding p while x is negative. */
int _Finish(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* p) {
  // Has to come first, since the next loop compares magnitudes only. Both loops move by a single
  // p, so callers must already have brought x within a few multiples of it.
  while (CRYPTO_BN_IsNegative(x)) {
    CRYPTO_BN_TRY(CRYPTO_BN_Add(x, p));
  }
  // Equality counts too: x = p has to end as 0.
  while (CRYPTO_BN_CmpAbs(x, p) >= 0) {
    CRYPTO_BN_SubAbs(x, p);
  }
  return 0;
}

template <size_t N>
int _ReduceWords(CRYPTO_BIGNUM* x, const TERM (&aTerm)[N], uint32_t Words, const CRYPTO_BIGNUM* p,
                 CRYPTO_MEM_CONTEXT* pMem) {
  uint32_t Bits = 32u * Words;
  // The tables address words up to 2 * Words - 1 however short x is, so the missing ones must read
  // as zero. Input bits from 2 * Bits up are dropped.
  CRYPTO_BN_TRY(CRYPTO_BN_ReserveZeroed(x, 2u * Bits));
  const uint32_t* A = x->pLimbs;  // every word below 2 * Bits is readable now
  uint32_t aR[12];
  int64_t Carry = 0;
  for (uint32_t i = 0; i < Words; i++) {
    int64_t Sum = Carry;
    for (const TERM& t : aTerm) {
      if (t.aIndex[i] >= 0) {
        Sum += (int64_t)t.Coef * A[t.aIndex[i]];
      }
    }
    // Low word and carry recombine exactly even below zero: Sum = -1 stores 0xffffffff and carries
    // -1, as -2^32 + 0xffffffff = -1.
    aR[i] = (uint32_t)Sum;
    Carry = Sum >> 32;  // arithmetic shift: the signed carry
  }
  for (uint32_t i = 0; i < Words; i++) {
    x->pLimbs[i] = aR[i];
  }
  x->Used = Words;
  x->Negative = 0;
  if (Carry > 0) {
    // Fits because 2 * Words words were reserved above.
    x->pLimbs[Words] = (uint32_t)Carry;
    x->Used = Words + 1u;
  }
  CRYPTO_BN_Normalize(x);
  if (Carry < 0) {
    // The stored words are too large by -Carry * 2^Bits, so that amount is taken off here. With
    // Carry = -1 this subtracts 2^Bits, which leaves x negative for _Finish to lift.
    CRYPTO_BN_TEMP t(pMem);
    CRYPTO_BN_TRY(CRYPTO_BN_SetWord(&t.v, (uint32_t)-Carry));
    CRYPTO_BN_TRY(CRYPTO_BN_Shl(&t.v, Bits));
    CRYPTO_BN_TRY(CRYPTO_BN_Sub(x, &t.v));
  }
  return _Finish(x, p);
}

// The other two primes need no constant here: their reducers pass the P member of their field to
// _Finish.
const CRYPTO_BIGNUM _P192Num = CRYPTO_EC_Const(_P192);
const CRYPTO_BIGNUM _P224Num = CRYPTO_EC_Const(_P224);
const CRYPTO_BIGNUM _P256Num = CRYPTO_EC_Const(_P256);
const CRYPTO_BIGNUM _P384Num = CRYPTO_EC_Const(_P384);
const CRYPTO_BIGNUM _P521Num = CRYPTO_EC_Const(_P521);

/* x = L + k * H, H = x >> Bits, L = x mod 2^Bits, until x < 2^Bits (x >= 0). */
int _Fold(CRYPTO_BIGNUM* x, uint32_t Bits, uint32_t k, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TEMP h(pMem);
  // The residue modulo 2^Bits - k is kept, because 2^Bits = k there, and x shrinks each round
  // since k is far below 2^Bits. With Bits = 255 and k = 19, x = 2^255 + 5 gives H = 1, L = 5 and
  // becomes 24. A 510-bit product can still exceed 255 bits after one round, hence the loop.
  while (CRYPTO_BN_BitLength(x) > Bits) {
    // The high part must be copied out before CRYPTO_BN_MaskBits cuts it from x.
    CRYPTO_BN_TRY(CRYPTO_BN_Copy(&h.v, x));
    CRYPTO_BN_Shr(&h.v, Bits);
    CRYPTO_BN_TRY(CRYPTO_BN_MulWord(&h.v, k));
    CRYPTO_BN_MaskBits(x, Bits);
    CRYPTO_BN_TRY(CRYPTO_BN_Add(x, &h.v));
  }
  return 0;
}

}  // namespace

const CRYPTO_EC_FIELD CRYPTO_EC_Field25519 = {
  CRYPTO_EC_Const(_P25519),
  {CRYPTO_EC_FieldPrepare, CRYPTO_EC_FieldFinish, CRYPTO_EC_Mul25519, CRYPTO_EC_Sqr25519},
  CRYPTO_EC_Const(_P25519Minus2),
};

int CRYPTO_EC_ReduceP192(CRYPTO_BIGNUM* x) {
  // The word sums of P-192 never go negative, so no temporary is needed.
  return _ReduceWords(x, _aP192, 6, &_P192Num, nullptr);
}

// pMem serves the temporary that _ReduceWords needs when the subtracted terms outweigh the others.
int CRYPTO_EC_ReduceP224(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem) {
  return _ReduceWords(x, _aP224, 7, &_P224Num, pMem);
}

int CRYPTO_EC_ReduceP256(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem) {
  return _ReduceWords(x, _aP256, 8, &_P256Num, pMem);
}

int CRYPTO_EC_ReduceP384(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem) {
  return _ReduceWords(x, _aP384, 12, &_P384Num, pMem);
}

int CRYPTO_EC_ReduceP521(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TEMP t(pMem);
  // Bits 521 to 1041 are added to the low 521 bits, as 2^521 = 1 mod p. Both parts are at most p,
  // so the sum is at most 2p and _Finish subtracts no more than twice.
  CRYPTO_BN_TRY(CRYPTO_BN_ExtractBits(&t.v, x, 521, 521));
  CRYPTO_BN_MaskBits(x, 521);
  CRYPTO_BN_TRY(CRYPTO_BN_Add(x, &t.v));
  return _Finish(x, &_P521Num);
}

int CRYPTO_EC_Reduce25519(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TRY(_Fold(x, 255, 19, pMem));
  // Here x < 2^255 = p + 19, so one subtraction is enough, needed just for p to p + 18.
  return _Finish(x, &CRYPTO_EC_Field25519.P);
}

int CRYPTO_EC_Reduce448(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem) {
  (void)pMem;
  CRYPTO_BN_TRY(CRYPTO_BN_ReserveZeroed(x, 896));
  const uint32_t* A = x->pLimbs;
  uint32_t aR[15];
  uint64_t Carry = 0;
  // With the high half written as H0 + 2^224 * H1, H0 adds once to both result halves, while H1
  // adds once to the low and twice to the high one, since 2^672 = 2 * 2^224 + 1 mod p. Input 2^448
  // (A[14] = 1) sets words 0 and 7, which is 2^224 + 1.
  for (uint32_t i = 0; i < 14; i++) {
    uint64_t Sum = Carry + A[i];
    if (i < 7) {
      Sum += (uint64_t)A[i + 14] + A[i + 21];
    } else {
      Sum += (uint64_t)A[i + 7] + 2u * (uint64_t)A[i + 14];
    }
    aR[i] = (uint32_t)Sum;
    Carry = Sum >> 32;
  }
  // At most 3: the weights in a column add up to 4 or less, so the sum stays below 4 * 2^32.
  aR[14] = (uint32_t)Carry;
  for (uint32_t i = 0; i < 15; i++) {
    x->pLimbs[i] = aR[i];
  }
  x->Used = 15;  // 480 bits
  x->Negative = 0;
  CRYPTO_BN_Normalize(x);
  return _Finish(x, &CRYPTO_EC_Field448.P);
}

int CRYPTO_EC_FieldPrepare(CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                           CRYPTO_MEM_CONTEXT* pMem) {
  (void)pBase, (void)pWork, (void)pMod, (void)pMem;
  // Starts the accumulator at 1 and leaves the base as it is. Elements stay plain residues, so
  // CRYPTO_EC_FieldFinish has no conversion to undo.
  return CRYPTO_BN_SetWord(pAcc, 1);
}

int CRYPTO_EC_FieldFinish(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem) {
  (void)pAcc, (void)pWork, (void)pMod, (void)pMem;
  return 0;
}

int CRYPTO_EC_Mul25519(CRYPTO_BIGNUM* pAcc, const CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                       CRYPTO_MEM_CONTEXT* pMem) {
  (void)pWork, (void)pMod;
  CRYPTO_BN_TRY(CRYPTO_BN_Mul(pAcc, pBase, pMem));
  return CRYPTO_EC_Reduce25519(pAcc, pMem);
}

int CRYPTO_EC_Sqr25519(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem) {
  (void)pWork, (void)pMod;
  CRYPTO_BN_TRY(CRYPTO_BN_Sqr(pAcc, pMem));
  return CRYPTO_EC_Reduce25519(pAcc, pMem);
}

int CRYPTO_EC_Mul448(CRYPTO_BIGNUM* pAcc, const CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                     CRYPTO_MEM_CONTEXT* pMem) {
  (void)pWork, (void)pMod;
  // Both factors must be below 2^448, because CRYPTO_EC_Reduce448 reads just the low 896 bits of
  // the product.
  CRYPTO_BN_TRY(CRYPTO_BN_Mul(pAcc, pBase, pMem));
  return CRYPTO_EC_Reduce448(pAcc, pMem);
}

int CRYPTO_EC_Sqr448(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem) {
  (void)pWork, (void)pMod;
  CRYPTO_BN_TRY(CRYPTO_BN_Sqr(pAcc, pMem));
  return CRYPTO_EC_Reduce448(pAcc, pMem);
}

const CRYPTO_EC_FIELD CRYPTO_EC_Field448 = {
  CRYPTO_EC_Const(_P448),
  {CRYPTO_EC_FieldPrepare, CRYPTO_EC_FieldFinish, CRYPTO_EC_Mul448, CRYPTO_EC_Sqr448},
  CRYPTO_EC_Const(_P448Minus2),
};
