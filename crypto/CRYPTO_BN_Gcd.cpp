/*
 * Big numbers: greatest common divisor of the magnitudes, by Euclid's
 * remainder steps and by Lehmer's method (single-precision cosequences on
 * the leading 30 bits, applied to the full numbers as linear combinations).
 * Both give the non-negative gcd; gcd(a, 0) = |a|.
 */
#include "CRYPTO_BN_Internal.h"

namespace {

/* Copies of |a| and |b| into x, y with x >= y. */
int _Order(CRYPTO_BIGNUM* x, CRYPTO_BIGNUM* y, const CRYPTO_BIGNUM* a, const CRYPTO_BIGNUM* b) {
  CRYPTO_BN_TRY(CRYPTO_BN_Copy(x, a));
  CRYPTO_BN_TRY(CRYPTO_BN_Copy(y, b));
  x->Negative = 0;
  y->Negative = 0;
  if (CRYPTO_BN_CmpAbs(x, y) < 0) {
    CRYPTO_BN_Swap(x, y);
  }
  return 0;
}

/* Euclid on x >= y until y is zero; the gcd is left in x. */
int _Euclid(CRYPTO_BIGNUM* x, CRYPTO_BIGNUM* y, CRYPTO_MEM_CONTEXT* pMem) {
  while (y->Used != 0) {
    CRYPTO_BN_TRY(CRYPTO_BN_Mod(x, y, pMem));
    CRYPTO_BN_Swap(x, y);
  }
  return 0;
}

/* r = A*x + B*y (one cofactor may be negative; the result is not). */
int _Combine(CRYPTO_BIGNUM* r, const CRYPTO_BIGNUM* x, int32_t A, const CRYPTO_BIGNUM* y, int32_t B,
             CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TEMP t(pMem);
  CRYPTO_BN_TRY(CRYPTO_BN_Copy(r, x));
  CRYPTO_BN_TRY(CRYPTO_BN_MulInt(r, A));
  CRYPTO_BN_TRY(CRYPTO_BN_Copy(&t.v, y));
  CRYPTO_BN_TRY(CRYPTO_BN_MulInt(&t.v, B));
  return CRYPTO_BN_Add(r, &t.v);
}

}  // namespace

int CRYPTO_BN_GcdEuclid(CRYPTO_BIGNUM* g, const CRYPTO_BIGNUM* a, const CRYPTO_BIGNUM* b, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TEMP x(pMem), y(pMem);
  CRYPTO_BN_TRY(_Order(&x.v, &y.v, a, b));
  CRYPTO_BN_TRY(_Euclid(&x.v, &y.v, pMem));
  return CRYPTO_BN_Copy(g, &x.v);
}

int CRYPTO_BN_Gcd(CRYPTO_BIGNUM* g, const CRYPTO_BIGNUM* a, const CRYPTO_BIGNUM* b, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TEMP x(pMem), y(pMem), u(pMem), v(pMem);
  CRYPTO_BN_TRY(_Order(&x.v, &y.v, a, b));
  while (y.v.Used > 1u) {
    uint32_t Top = x.v.Used - 1u;
    uint32_t yTop = CRYPTO_BN_GetLimb(&y.v, Top);
    bool Stepped = false;
    if (yTop > 3u) {
      // Leading 30 bits of both, at the position of the larger's top limb.
      int64_t xs = x.v.pLimbs[Top] >> 2, ys = yTop >> 2;
      int64_t A = 1, B = 0, C = 0, D = 1;
      while (ys + C != 0 && ys + D != 0) {
        int64_t q1 = (xs + A) / (ys + C), q2 = (xs + B) / (ys + D);
        if (q1 != q2) {
          break;
        }
        int64_t t = A - q1 * C;
        A = C, C = t;
        t = B - q1 * D;
        B = D, D = t;
        t = xs - q1 * ys;
        xs = ys, ys = t;
      }
      if (B != 0) {
        // Cofactors stay below 2^30 in magnitude: they fit 32-bit signed words.
        CRYPTO_BN_TRY(_Combine(&u.v, &x.v, (int32_t)A, &y.v, (int32_t)B, pMem));
        CRYPTO_BN_TRY(_Combine(&v.v, &x.v, (int32_t)C, &y.v, (int32_t)D, pMem));
        CRYPTO_BN_Swap(&x.v, &u.v);
        CRYPTO_BN_Swap(&y.v, &v.v);
        x.v.Negative = 0;
        y.v.Negative = 0;
        if (CRYPTO_BN_CmpAbs(&x.v, &y.v) < 0) {
          CRYPTO_BN_Swap(&x.v, &y.v);
        }
        Stepped = true;
      }
    }
    if (!Stepped) {
      CRYPTO_BN_TRY(CRYPTO_BN_Mod(&x.v, &y.v, pMem));
      CRYPTO_BN_Swap(&x.v, &y.v);
    }
  }
  CRYPTO_BN_TRY(_Euclid(&x.v, &y.v, pMem));
  return CRYPTO_BN_Copy(g, &x.v);
}

int CRYPTO_BN_IsCoprime(const CRYPTO_BIGNUM* a, const CRYPTO_BIGNUM* b, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TEMP g(pMem);
  CRYPTO_BN_TRY(CRYPTO_BN_Gcd(&g.v, a, b, pMem));
  return CRYPTO_BN_IsOne(&g.v);
}
