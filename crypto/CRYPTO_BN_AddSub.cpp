/*
 * Big numbers: signed and magnitude addition and subtraction (limb-serial
 * with a 64-bit accumulator) and the shifts. The destination may be the same
 * record as the other operand.
 */
#include "CRYPTO_BN_Internal.h"

// Adds, subtracts and shifts sign-and-magnitude numbers in place, leaving the result in the first
// argument. The Abs routines work on magnitudes and keep the sign of x; _AddSigned chooses among
// them by sign and size, and the signed word forms reach it through a one-limb operand on the
// stack. Growth goes through CRYPTO_BN_Reserve, which may move the limbs, so limb pointers are
// taken after it. Computed limbs then pass through CRYPTO_BN_Normalize, which strips zero top
// limbs and the sign of zero.
int CRYPTO_BN_AddAbs(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y) {
  uint32_t nY = y->Used;  // read before x grows: y may be x
  uint32_t nX = x->Used;
  uint32_t n = nX > nY ? nX : nY;
  CRYPTO_BN_TRY(CRYPTO_BN_Reserve(x, n));
  const uint32_t* pY = y->pLimbs;
  uint64_t Acc = 0;
  for (uint32_t i = 0; i < n; i++) {
    Acc += (uint64_t)(i < nX ? x->pLimbs[i] : 0) + (i < nY ? pY[i] : 0);
    x->pLimbs[i] = (uint32_t)Acc;
    Acc >>= 32;
  }
  x->Used = n;
  if (Acc != 0) {
    // Only a carry out of the top needs one more limb.
    CRYPTO_BN_TRY(CRYPTO_BN_Reserve(x, n + 1u));
    x->pLimbs[n] = (uint32_t)Acc;
    x->Used = n + 1u;
  }
  int32_t Neg = x->Negative;
  CRYPTO_BN_Normalize(x);
  x->Negative = x->Used ? Neg : 0;
  return 0;
}

int CRYPTO_BN_AddAbsWord(CRYPTO_BIGNUM* x, uint32_t w) {
  uint32_t Limb[1] = {w};
  // A zero w gives used 0, because a zero limb may not count as used.
  CRYPTO_BIGNUM y = {nullptr, Limb, 1, w ? 1u : 0u, 0, 1};
  return CRYPTO_BN_AddAbs(x, &y);
}

// Needs |x| >= |y|, since a borrow out of the top limb is dropped. For x = 2^32 (limbs 0, 1) and y
// = 1, limb 0 becomes 0xFFFFFFFF with borrow -1, limb 1 becomes 0 and is stripped.
void CRYPTO_BN_SubAbs(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y) {
  int64_t Acc = 0;
  uint32_t nY = y->Used;
  for (uint32_t i = 0; i < x->Used; i++) {
    Acc += (int64_t)x->pLimbs[i] - (int64_t)(i < nY ? y->pLimbs[i] : 0);
    x->pLimbs[i] = (uint32_t)Acc;
    Acc >>= 32;  // arithmetic: 0 or -1
  }
  int32_t Neg = x->Negative;
  CRYPTO_BN_Normalize(x);
  x->Negative = x->Used ? Neg : 0;
}

// Forms |y| - |x| in x and needs |y| >= |x|. The old sign of x stays, so _AddSigned sets it
// afterwards.
int CRYPTO_BN_SubAbsReverse(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y) {
  uint32_t n = y->Used;
  CRYPTO_BN_TRY(CRYPTO_BN_Reserve(x, n));
  int64_t Acc = 0;
  for (uint32_t i = 0; i < n; i++) {
    Acc += (int64_t)y->pLimbs[i] - (int64_t)(i < x->Used ? x->pLimbs[i] : 0);
    x->pLimbs[i] = (uint32_t)Acc;
    Acc >>= 32;
  }
  // Raised only after the loop, which needs the old count to read missing limbs of x as zero.
  x->Used = n;
  int32_t Neg = x->Negative;
  CRYPTO_BN_Normalize(x);
  x->Negative = x->Used ? Neg : 0;
  return 0;
}

/* x = x + (negated ? -y : y). */
static int _AddSigned(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y, int YNegative) {
  if (x == y) {
    // x + x doubles, x - x is zero.
    if (YNegative != CRYPTO_BN_IsNegative(x)) {
      CRYPTO_BN_Zero(x);
      return 0;
    }
    return CRYPTO_BN_AddAbs(x, y);
  }
  if (CRYPTO_BN_IsNegative(x) == YNegative || x->Used == 0) {
    if (x->Used == 0) {
      // AddAbs keeps the sign it finds, so a zero x takes the sign of y first.
      x->Negative = YNegative;
    }
    return CRYPTO_BN_AddAbs(x, y);
  }
  int c = CRYPTO_BN_CmpAbs(x, y);
  if (c >= 0) {
    CRYPTO_BN_SubAbs(x, y);  // keeps the sign of x; zero becomes non-negative
    return 0;
  }
  CRYPTO_BN_TRY(CRYPTO_BN_SubAbsReverse(x, y));
  x->Negative = YNegative;
  return 0;
}

int CRYPTO_BN_Add(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y) {
  return _AddSigned(x, y, CRYPTO_BN_IsNegative(y));
}

int CRYPTO_BN_Sub(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y) {
  return _AddSigned(x, y, y->Used != 0 && !CRYPTO_BN_IsNegative(y));
}

int CRYPTO_BN_AddWord(CRYPTO_BIGNUM* x, uint32_t w) {
  uint32_t Limb[1] = {w};
  CRYPTO_BIGNUM y = {nullptr, Limb, 1, w ? 1u : 0u, 0, 1};
  return CRYPTO_BN_Add(x, &y);
}

int CRYPTO_BN_AddU32(CRYPTO_BIGNUM* x, uint32_t w) {
  return CRYPTO_BN_AddWord(x, w);
}

int CRYPTO_BN_SubWord(CRYPTO_BIGNUM* x, uint32_t w) {
  uint32_t Limb[1] = {w};
  CRYPTO_BIGNUM y = {nullptr, Limb, 1, w ? 1u : 0u, 0, 1};
  return CRYPTO_BN_Sub(x, &y);
}

int CRYPTO_BN_Inc(CRYPTO_BIGNUM* x) {
  return CRYPTO_BN_AddWord(x, 1);
}

int CRYPTO_BN_Dec(CRYPTO_BIGNUM* x) {
  return CRYPTO_BN_SubWord(x, 1);
}

void CRYPTO_BN_Negate(CRYPTO_BIGNUM* x) {
  if (x->Used != 0) {
    x->Negative = !x->Negative;
  }
}

int CRYPTO_BN_Shl(CRYPTO_BIGNUM* x, uint32_t n) {
  if (x->Used == 0 || n == 0) {
    return 0;
  }
  uint32_t Limbs = n / 32u, Bits = n % 32u;
  if ((uint64_t)x->Used + Limbs + 1u > 0x3FFFFFFFu) {
    return CRYPTO_ERROR_NO_MEMORY;
  }
  uint32_t Old = x->Used;
  // One more limb only when bits leave the top limb.
  uint32_t Spill = Bits != 0 && (x->pLimbs[Old - 1u] >> (32u - Bits)) != 0 ? 1u : 0u;
  uint32_t New = Old + Limbs + Spill;
  CRYPTO_BN_TRY(CRYPTO_BN_Reserve(x, New));
  uint32_t* p = x->pLimbs;
  if (Spill) {
    p[New - 1u] = 0;
  }
  // Top limb first, as each write lands at or above the limb just read. Shifting 0x80000001 by 33
  // gives Limbs 1, Bits 1 and Spill 1: limb 2 gets 1, limb 1 gets 2, and limb 0 is cleared
  // afterwards.
  for (uint32_t i = Old; i-- > 0;) {
    uint32_t v = p[i];
    if (Bits != 0) {
      if (i + Limbs + 1u < New) {
        p[i + Limbs + 1u] |= v >> (32u - Bits);
      }
      p[i + Limbs] = v << Bits;
    } else {
      p[i + Limbs] = v;
    }
  }
  for (uint32_t i = 0; i < Limbs; i++) {
    p[i] = 0;
  }
  x->Used = New;
  int32_t Neg = x->Negative;
  CRYPTO_BN_Normalize(x);
  x->Negative = Neg;
  return 0;
}

// Drops low bits of the magnitude, so negative numbers round towards zero: -3 shifted by 1 is -1.
void CRYPTO_BN_Shr(CRYPTO_BIGNUM* x, uint32_t n) {
  uint32_t Limbs = n / 32u, Bits = n % 32u;
  if (Limbs >= x->Used) {
    CRYPTO_BN_Zero(x);
    return;
  }
  uint32_t New = x->Used - Limbs;
  uint32_t* p = x->pLimbs;
  for (uint32_t i = 0; i < New; i++) {
    uint32_t Lo = p[i + Limbs];
    uint32_t Hi = i + 1u < New ? p[i + Limbs + 1u] : 0;
    p[i] = Bits ? (Lo >> Bits) | (Hi << (32u - Bits)) : Lo;
  }
  x->Used = New;
  CRYPTO_BN_Normalize(x);
}

int CRYPTO_BN_Shl1(CRYPTO_BIGNUM* x) {
  return CRYPTO_BN_Shl(x, 1);
}

uint32_t CRYPTO_BN_Shr1(CRYPTO_BIGNUM* x) {
  uint32_t Out = CRYPTO_BN_GetLimb(x, 0) & 1u;
  CRYPTO_BN_Shr(x, 1);
  return Out;
}

void CRYPTO_BN_ShrLimbs(CRYPTO_BIGNUM* x, uint32_t n) {
  // 32 * n would wrap to 0 at n = 2^27 and turn a huge shift into none.
  CRYPTO_BN_Shr(x, n >= 0x08000000u ? 0xFFFFFFFFu : 32u * n);
}

int CRYPTO_BN_NormalizeShift(CRYPTO_BIGNUM* x) {
  if (x->Used == 0) {
    return 0;
  }
  // A top limb of 0x12345 has 17 bits, so s is 15. The caller needs s to undo the shift.
  int s = 32 - (int)CRYPTO_BN_WordBitLength(x->pLimbs[x->Used - 1u]);
  CRYPTO_BN_TRY(CRYPTO_BN_Shl(x, (uint32_t)s));
  return s;
}
