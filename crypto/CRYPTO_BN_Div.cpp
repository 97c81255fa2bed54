/*
 * Big numbers: division with remainder (schoolbook long division after
 * normalising the divisor so that its top limb has its top bit set) and the
 * signed forms built on it. The divisor is never modified: when it needs
 * normalising, a shifted copy is divided by instead. A zero divisor is
 * refused with CRYPTO_ERROR_RANGE.
 */
#include "CRYPTO_BN_Internal.h"

namespace {

/* |x| / w for one word w: quotient into q (if given), remainder into x. */
int _DivWord(CRYPTO_BIGNUM* x, CRYPTO_BIGNUM* q, uint32_t w) {
  if (q != nullptr) {
    CRYPTO_BN_TRY(CRYPTO_BN_Reserve(q, x->Used));
  }
  uint64_t Rem = 0;
  for (uint32_t i = x->Used; i-- > 0;) {
    uint64_t Cur = Rem << 32 | x->pLimbs[i];
    if (q != nullptr) {
      q->pLimbs[i] = (uint32_t)(Cur / w);
    }
    Rem = Cur % w;
  }
  if (q != nullptr) {
    q->Used = x->Used;
    q->Negative = 0;
    CRYPTO_BN_Normalize(q);
  }
  int32_t Neg = x->Negative;
  CRYPTO_BN_TRY(CRYPTO_BN_SetWord(x, (uint32_t)Rem));
  x->Negative = x->Used ? Neg : 0;
  return 0;
}

/* Long division of u (normalised, with room for one more limb) by v
 * (normalised, at least two limbs): u becomes the remainder. */
int _DivLong(CRYPTO_BIGNUM* u, CRYPTO_BIGNUM* q, const CRYPTO_BIGNUM* v) {
  uint32_t n = v->Used, m = u->Used - n;
  CRYPTO_BN_TRY(CRYPTO_BN_Extend(u, u->Used + 1u));  // the zero top limb of the window
  if (q != nullptr) {
    CRYPTO_BN_TRY(CRYPTO_BN_Reserve(q, m + 1u));
  }
  uint32_t* U = u->pLimbs;
  const uint32_t* V = v->pLimbs;
  uint64_t Vtop = V[n - 1u], Vnext = V[n - 2u];
  for (uint32_t j = m + 1u; j-- > 0;) {
    uint64_t Num = (uint64_t)U[j + n] << 32 | U[j + n - 1u];
    uint64_t qhat = Num / Vtop, rhat = Num % Vtop;
    // Refine with the second divisor limb: the estimate is then at most one too large.
    while (qhat > 0xFFFFFFFFull || qhat * Vnext > (rhat << 32 | U[j + n - 2u])) {
      qhat--;
      rhat += Vtop;
      if (rhat > 0xFFFFFFFFull) {
        break;
      }
    }
    // U[j .. j+n] -= qhat * V.
    int64_t Borrow = 0;
    uint64_t Carry = 0;
    for (uint32_t i = 0; i < n; i++) {
      uint64_t p = qhat * V[i] + Carry;
      Carry = p >> 32;
      int64_t t = (int64_t)U[i + j] - (int64_t)(uint32_t)p + Borrow;
      U[i + j] = (uint32_t)t;
      Borrow = t >> 32;
    }
    int64_t t = (int64_t)U[j + n] - (int64_t)Carry + Borrow;
    U[j + n] = (uint32_t)t;
    if (t < 0) {
      // The window went negative: add V back once.
      qhat--;
      uint64_t c = 0;
      for (uint32_t i = 0; i < n; i++) {
        uint64_t s = (uint64_t)U[i + j] + V[i] + c;
        U[i + j] = (uint32_t)s;
        c = s >> 32;
      }
      U[j + n] += (uint32_t)c;
    }
    if (q != nullptr) {
      q->pLimbs[j] = (uint32_t)qhat;
    }
  }
  if (q != nullptr) {
    q->Used = m + 1u;
    q->Negative = 0;
    CRYPTO_BN_Normalize(q);
  }
  int32_t Neg = u->Negative;
  u->Used = n;
  CRYPTO_BN_Normalize(u);
  u->Negative = u->Used ? Neg : 0;
  return 0;
}

}  // namespace

int CRYPTO_BN_DivRem(CRYPTO_BIGNUM* x, CRYPTO_BIGNUM* q, const CRYPTO_BIGNUM* d, CRYPTO_MEM_CONTEXT* pMem) {
  if (d->Used == 0) {
    return CRYPTO_ERROR_RANGE;
  }
  if (CRYPTO_BN_CmpAbs(x, d) < 0) {
    if (q != nullptr) {
      CRYPTO_BN_Zero(q);
    }
    return 0;
  }
  if (d->Used == 1) {
    return _DivWord(x, q, d->pLimbs[0]);
  }
  uint32_t s = 32u - CRYPTO_BN_WordBitLength(d->pLimbs[d->Used - 1u]);
  if (s == 0) {
    return _DivLong(x, q, d);
  }
  CRYPTO_BN_TEMP v(pMem);
  CRYPTO_BN_TRY(CRYPTO_BN_Copy(&v.v, d));
  v.v.Negative = 0;
  CRYPTO_BN_TRY(CRYPTO_BN_Shl(&v.v, s));
  CRYPTO_BN_TRY(CRYPTO_BN_Shl(x, s));
  CRYPTO_BN_TRY(_DivLong(x, q, &v.v));
  CRYPTO_BN_Shr(x, s);
  return 0;
}

int CRYPTO_BN_DivMod(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* d, CRYPTO_BIGNUM* r, CRYPTO_MEM_CONTEXT* pMem) {
  int Neg = CRYPTO_BN_IsNegative(x) != CRYPTO_BN_IsNegative(d);
  CRYPTO_BN_TEMP q(pMem);
  CRYPTO_BN_TRY(CRYPTO_BN_Copy(r, x));
  CRYPTO_BN_TRY(CRYPTO_BN_DivRem(r, &q.v, d, pMem));
  r->Negative = 0;
  q.v.Negative = q.v.Used ? Neg : 0;
  return CRYPTO_BN_Move(x, &q.v);
}

int CRYPTO_BN_Div(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* d, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TEMP r(pMem);
  return CRYPTO_BN_DivMod(x, d, &r.v, pMem);
}

int CRYPTO_BN_DivCeil(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* d, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TEMP r(pMem);
  CRYPTO_BN_TRY(CRYPTO_BN_DivMod(x, d, &r.v, pMem));
  return r.v.Used ? CRYPTO_BN_Inc(x) : 0;
}

int CRYPTO_BN_Mod(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* d, CRYPTO_MEM_CONTEXT* pMem) {
  return CRYPTO_BN_DivRem(x, nullptr, d, pMem);
}

int CRYPTO_BN_ReduceIfGreater(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem) {
  return CRYPTO_BN_Cmp(x, m) >= 0 ? CRYPTO_BN_Mod(x, m, pMem) : 0;
}

int CRYPTO_BN_ModMul(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TRY(CRYPTO_BN_Mul(x, y, pMem));
  return CRYPTO_BN_Mod(x, m, pMem);
}

int CRYPTO_BN_ModSqr(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TRY(CRYPTO_BN_Sqr(x, pMem));
  return CRYPTO_BN_Mod(x, m, pMem);
}
