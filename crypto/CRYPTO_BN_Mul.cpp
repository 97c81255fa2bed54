/*
 * Big numbers: multiplication by product scanning (each result limb is the
 * sum of its column of partial products in a three-limb accumulator, so a
 * truncated product forms only the limbs asked for), squaring with each
 * cross product formed once, and the word multiply-accumulate kernel.
 */
#include "CRYPTO_BN_Internal.h"

namespace {

/* Three-limb column accumulator. */
struct ACC3 {
  uint64_t Lo = 0;  /* limbs 0 and 1 */
  uint32_t Hi = 0;  /* limb 2 */
  void Add(uint64_t p) {
    uint64_t s = Lo + p;
    Hi += s < p;
    Lo = s;
  }
  uint32_t Shift() {
    uint32_t Out = (uint32_t)Lo;
    Lo = (Lo >> 32) | (uint64_t)Hi << 32;
    Hi = 0;
    return Out;
  }
};

}  // namespace

int CRYPTO_BN_MulLow(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y, uint32_t n, CRYPTO_MEM_CONTEXT* pMem) {
  if (n == 0 || x->Used == 0 || y->Used == 0) {
    CRYPTO_BN_Zero(x);
    return 0;
  }
  if (n > x->Used + y->Used) {
    n = x->Used + y->Used;  // the limbs above the full product are zero
  }
  CRYPTO_BN_TEMP t(pMem);
  CRYPTO_BN_TRY(CRYPTO_BN_Reserve(x, n));
  CRYPTO_BN_TRY(CRYPTO_BN_Reserve(&t.v, n));
  const uint32_t* a = x->pLimbs;
  const uint32_t* b = y->pLimbs;  // read after x's reservation: y may be x
  uint32_t na = x->Used, nb = y->Used;
  ACC3 Acc;
  for (uint32_t i = 0; i < n; i++) {
    uint32_t jMin = i >= nb ? i - nb + 1u : 0;
    uint32_t jMax = i < na ? i : na - 1u;
    for (uint32_t j = jMin; j <= jMax && jMin <= jMax; j++) {
      Acc.Add((uint64_t)a[j] * b[i - j]);
    }
    t.v.pLimbs[i] = Acc.Shift();
  }
  t.v.Used = n;
  t.v.Negative = CRYPTO_BN_IsNegative(x) != CRYPTO_BN_IsNegative(y);
  CRYPTO_BN_Normalize(&t.v);
  return CRYPTO_BN_Move(x, &t.v);
}

int CRYPTO_BN_Mul(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y, CRYPTO_MEM_CONTEXT* pMem) {
  return CRYPTO_BN_MulLow(x, y, x->Used + y->Used, pMem);
}

int CRYPTO_BN_Sqr(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem) {
  uint32_t n = x->Used;
  if (n == 0) {
    return 0;
  }
  CRYPTO_BN_TEMP t(pMem);
  CRYPTO_BN_TRY(CRYPTO_BN_Reserve(&t.v, 2u * n));
  uint32_t* T = t.v.pLimbs;
  const uint32_t* a = x->pLimbs;
  for (uint32_t i = 0; i < 2u * n; i++) {
    T[i] = 0;
  }
  // Cross products a_i * a_j, i < j, once each.
  for (uint32_t i = 0; i + 1u < n; i++) {
    uint32_t Carry = CRYPTO_BN_MulAddWords(T + 2u * i + 1u, a + i + 1u, a[i], n - i - 1u);
    (void)Carry;  // absorbed inside the 2n limbs
  }
  // Double them, then add the squares along the diagonal.
  uint32_t Top = 0;
  for (uint32_t i = 0; i < 2u * n; i++) {
    uint32_t v = T[i];
    T[i] = (v << 1) | Top;
    Top = v >> 31;
  }
  uint64_t Carry = 0;
  for (uint32_t i = 0; i < n; i++) {
    uint64_t Sq = (uint64_t)a[i] * a[i];
    uint64_t s = (uint64_t)T[2u * i] + (uint32_t)Sq + Carry;
    T[2u * i] = (uint32_t)s;
    s = (uint64_t)T[2u * i + 1u] + (Sq >> 32) + (s >> 32);
    T[2u * i + 1u] = (uint32_t)s;
    Carry = s >> 32;
  }
  t.v.Used = 2u * n;
  CRYPTO_BN_Normalize(&t.v);
  return CRYPTO_BN_Move(x, &t.v);
}

int CRYPTO_BN_MulWord(CRYPTO_BIGNUM* x, uint32_t w) {
  if (w == 0 || x->Used == 0) {
    CRYPTO_BN_Zero(x);
    return 0;
  }
  uint64_t Carry = 0;
  for (uint32_t i = 0; i < x->Used; i++) {
    uint64_t p = (uint64_t)x->pLimbs[i] * w + Carry;
    x->pLimbs[i] = (uint32_t)p;
    Carry = p >> 32;
  }
  if (Carry != 0) {
    // The limbs are already multiplied: on refusal x holds the low part.
    CRYPTO_BN_TRY(CRYPTO_BN_Reserve(x, x->Used + 1u));
    x->pLimbs[x->Used++] = (uint32_t)Carry;
  }
  return 0;
}

int CRYPTO_BN_MulInt(CRYPTO_BIGNUM* x, int32_t v) {
  if (v < 0) {
    CRYPTO_BN_Negate(x);
  }
  return CRYPTO_BN_MulWord(x, v < 0 ? 0u - (uint32_t)v : (uint32_t)v);
}

uint32_t CRYPTO_BN_MulAddWords(uint32_t* pAcc, const uint32_t* pA, uint32_t w, uint32_t n) {
  uint64_t Carry = 0;
  uint32_t i = 0;
  for (; i + 8u <= n; i += 8u) {
    for (uint32_t k = 0; k < 8u; k++) {
      uint64_t s = (uint64_t)pA[i + k] * w + pAcc[i + k] + Carry;
      pAcc[i + k] = (uint32_t)s;
      Carry = s >> 32;
    }
  }
  for (; i < n; i++) {
    uint64_t s = (uint64_t)pA[i] * w + pAcc[i] + Carry;
    pAcc[i] = (uint32_t)s;
    Carry = s >> 32;
  }
  while (Carry != 0) {
    uint64_t s = (uint64_t)pAcc[i] + Carry;
    pAcc[i++] = (uint32_t)s;
    Carry = s >> 32;
  }
  return (uint32_t)Carry;
}
