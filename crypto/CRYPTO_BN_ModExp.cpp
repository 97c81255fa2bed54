/*
 * Big numbers: the modular-exponentiation engine (left-to-right
 * square-and-multiply over a reducer table) and its three reducers:
 * division, Barrett (HAC 14.42) and Montgomery (HAC 14.36). Not constant
 * time: the engine branches on the exponent bits.
 */
#include "CRYPTO_BN_Internal.h"

namespace {

/* ---- division reducer ---- */

int _BasicPrepare(CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                  CRYPTO_MEM_CONTEXT* pMem) {
  (void)pBase, (void)pWork, (void)pMem;
  // Room up front for the product of two residues. Starting from 1 is valid because a modulus of 1
  // never gets past the zero test in ModExpWith.
  CRYPTO_BN_TRY(CRYPTO_BN_Reserve(pAcc, 2u * pMod->Used));
  return CRYPTO_BN_SetWord(pAcc, 1);
}

// The division and Barrett reducers keep the accumulator as a plain residue, so nothing needs
// converting back.
int _NoFinish(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem) {
  (void)pAcc, (void)pWork, (void)pMod, (void)pMem;
  return 0;
}

int _BasicMul(CRYPTO_BIGNUM* pAcc, const CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
              CRYPTO_MEM_CONTEXT* pMem) {
  (void)pWork;
  return CRYPTO_BN_ModMul(pAcc, pBase, pMod, pMem);
}

int _BasicSqr(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem) {
  (void)pWork;
  return CRYPTO_BN_ModSqr(pAcc, pMod, pMem);
}

/* ---- Barrett reducer: pWork holds mu ---- */

int _BarrettPrepare(CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                    CRYPTO_MEM_CONTEXT* pMem) {
  (void)pBase;
  // pWork arrives on a four-limb stack buffer without a memory context and could not grow to hold
  // mu, so it is wiped and restarted as an allocating number.
  CRYPTO_BN_Free(pWork);
  CRYPTO_BN_Init(pWork, pMem);
  CRYPTO_BN_TRY(CRYPTO_BN_BarrettInit(pWork, pMod, pMem));
  return CRYPTO_BN_SetWord(pAcc, 1);
}

int _BarrettMul(CRYPTO_BIGNUM* pAcc, const CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                CRYPTO_MEM_CONTEXT* pMem) {
  // Both factors are below m, which keeps the product in the range BarrettReduce needs.
  CRYPTO_BN_TRY(CRYPTO_BN_Mul(pAcc, pBase, pMem));
  return CRYPTO_BN_BarrettReduce(pAcc, pWork, pMod, pMem);
}

int _BarrettSqr(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TRY(CRYPTO_BN_Sqr(pAcc, pMem));
  return CRYPTO_BN_BarrettReduce(pAcc, pWork, pMod, pMem);
}

/* ---- Montgomery reducer: limb 0 of pWork holds n' ---- */

int _MontPrepare(CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                 CRYPTO_MEM_CONTEXT* pMem) {
  // Needs an odd modulus, as an even one has no inverse modulo 2^32. The value is one limb, so the
  // stack buffer is enough.
  CRYPTO_BN_TRY(CRYPTO_BN_SetWord(pWork, CRYPTO_BN_MontInverse32(CRYPTO_BN_GetLimb(pMod, 0))));
  uint32_t RBits = 32u * pMod->Used;
  // This is the number 1 in Montgomery form, where a stands as a*R mod m.
  CRYPTO_BN_TRY(CRYPTO_BN_SetPow2(pAcc, RBits));  // A = R mod m
  CRYPTO_BN_TRY(CRYPTO_BN_Mod(pAcc, pMod, pMem));
  // pBase is the caller's x, converted in place; ModExpWith writes the result over it at the end.
  CRYPTO_BN_TRY(CRYPTO_BN_Shl(pBase, RBits));     // base = base * R mod m
  return CRYPTO_BN_Mod(pBase, pMod, pMem);
}

int _MontFinish(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem) {
  // Multiplying a*R by plain 1 gives a*R*R^-1 = a, which leaves Montgomery form.
  return CRYPTO_BN_MontMul(pAcc, &CRYPTO_BN_One, pWork, pMod, pMem);
}

int _MontMul(CRYPTO_BIGNUM* pAcc, const CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
             CRYPTO_MEM_CONTEXT* pMem) {
  return CRYPTO_BN_MontMul(pAcc, pBase, pWork, pMod, pMem);
}

int _MontSqr(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem) {
  return CRYPTO_BN_MontMul(pAcc, pAcc, pWork, pMod, pMem);
}

}  // namespace

const CRYPTO_BN_REDUCER CRYPTO_BN_ReducerBasic = {_BasicPrepare, _NoFinish, _BasicMul, _BasicSqr};
const CRYPTO_BN_REDUCER CRYPTO_BN_ReducerBarrett = {_BarrettPrepare, _NoFinish, _BarrettMul, _BarrettSqr};
const CRYPTO_BN_REDUCER CRYPTO_BN_ReducerMontgomery = {_MontPrepare, _MontFinish, _MontMul, _MontSqr};

// mu is floor(b^(2k) / m) with b = 2^32 and k the limb count of m, so it serves this m only.
int CRYPTO_BN_BarrettInit(CRYPTO_BIGNUM* mu, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem) {
  CRYPTO_BN_TRY(CRYPTO_BN_SetPow2(mu, 64u * m->Used));
  return CRYPTO_BN_Div(mu, m, pMem);
}

// Takes x from 0 to below b^(2k), with mu from BarrettInit for the same m. The quotient estimate
// is never too large and at most 2 too small, which is why two final subtractions are enough.
int CRYPTO_BN_BarrettReduce(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* mu, const CRYPTO_BIGNUM* m,
                            CRYPTO_MEM_CONTEXT* pMem) {
  uint32_t k = m->Used;
  CRYPTO_BN_TEMP q(pMem), r2(pMem);
  CRYPTO_BN_TRY(CRYPTO_BN_Copy(&q.v, x));  // q = floor(x / b^(k-1)) * mu / b^(k+1)
  CRYPTO_BN_ShrLimbs(&q.v, k - 1u);
  CRYPTO_BN_TRY(CRYPTO_BN_Mul(&q.v, mu, pMem));
  CRYPTO_BN_ShrLimbs(&q.v, k + 1u);
  CRYPTO_BN_TruncLimbs(x, k + 1u);         // r1 = x mod b^(k+1)
  CRYPTO_BN_TRY(CRYPTO_BN_Copy(&r2.v, &q.v));
  CRYPTO_BN_TRY(CRYPTO_BN_MulLow(&r2.v, m, k + 1u, pMem));  // r2 = q*m mod b^(k+1)
  CRYPTO_BN_TRY(CRYPTO_BN_Sub(x, &r2.v));
  // Both parts are known only modulo b^(k+1), so a negative difference is put right by adding
  // b^(k+1) once.
  if (CRYPTO_BN_IsNegative(x)) {
    CRYPTO_BN_TEMP Bk(pMem);
    CRYPTO_BN_TRY(CRYPTO_BN_SetPow2(&Bk.v, 32u * (k + 1u)));
    CRYPTO_BN_TRY(CRYPTO_BN_Add(x, &Bk.v));
  }
  for (int i = 0; i < 2 && CRYPTO_BN_CmpAbs(x, m) >= 0; i++) {
    CRYPTO_BN_SubAbs(x, m);
  }
  return 0;
}

// Each Newton step doubles the number of correct low bits. For m0 = 3 the start is 3 + 8 = 11 (33
// is 1 modulo 16) and the result is 0x55555555, as 3 * 0x55555555 is -1 modulo 2^32.
uint32_t CRYPTO_BN_MontInverse32(uint32_t m0) {
  uint32_t x = m0 + ((2u * m0 + 4u) & 8u);  // inverse modulo 16
  x *= 2u - m0 * x;                         // modulo 2^8
  x *= 2u - m0 * x;                         // modulo 2^16
  return (x * m0 - 2u) * x;                 // negated third step: -m0^-1 mod 2^32
}

// Leaves a*b*R^-1 mod m in a, for a and b below m. With m = 3, a = b = 1 and n' = 0x55555555, u is
// 0x55555555, T becomes 1 + 0xFFFFFFFF = 2^32, and dropping one limb leaves 1.
int CRYPTO_BN_MontMul(CRYPTO_BIGNUM* a, const CRYPTO_BIGNUM* b, const CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* m,
                      CRYPTO_MEM_CONTEXT* pMem) {
  uint32_t k = m->Used;
  uint32_t nPrime = CRYPTO_BN_GetLimb(pWork, 0);
  CRYPTO_BN_TEMP T(pMem);
  CRYPTO_BN_TRY(CRYPTO_BN_Extend(&T.v, 2u * k + 1u));
  // The zero limbs added here let the loop read k limbs even when a is shorter.
  CRYPTO_BN_TRY(CRYPTO_BN_Extend(a, k + 1u));
  uint32_t nb = b->Used < k ? b->Used : k;
  const uint32_t* pB = b->pLimbs;  // read after a's extension: b may be a
  uint32_t b0 = nb ? pB[0] : 0;
  for (uint32_t i = 0; i < k; i++) {
    uint32_t ai = a->pLimbs[i];
    // u is chosen so that adding u*m clears limb i of T; the 32-bit wrap is intended.
    uint32_t u = (T.v.pLimbs[i] + ai * b0) * nPrime;
    if (nb != 0) {
      CRYPTO_BN_MulAddWords(T.v.pLimbs + i, pB, ai, nb);
    }
    CRYPTO_BN_MulAddWords(T.v.pLimbs + i, m->pLimbs, u, k);
  }
  CRYPTO_BN_Normalize(&T.v);
  // The low k limbs are zero by now, so this divides exactly by R. The quotient is below 2m, hence
  // the single subtraction below.
  CRYPTO_BN_ShrLimbs(&T.v, k);
  CRYPTO_BN_TRY(CRYPTO_BN_Copy(a, &T.v));
  CRYPTO_BN_Free(&T.v);
  if (CRYPTO_BN_CmpAbs(a, m) >= 0) {
    CRYPTO_BN_SubAbs(a, m);
  }
  return 0;
}

int CRYPTO_BN_ModExpWith(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* e, const CRYPTO_BIGNUM* m,
                         const CRYPTO_BN_REDUCER* pReducer, CRYPTO_MEM_CONTEXT* pMem) {
  if (m->Used == 0) {
    return CRYPTO_ERROR_RANGE;
  }
  if (CRYPTO_BN_CmpAbs(x, m) >= 0) {
    CRYPTO_BN_TRY(CRYPTO_BN_Mod(x, m, pMem));
  }
  if (x->Used == 0) {
    return 0;  // before the exponent test: 0^0 gives 0
  }
  if (e->Used == 0) {
    return CRYPTO_BN_SetWord(x, 1);
  }
  CRYPTO_BN_TEMP A(pMem);
  uint32_t aWork[4];
  CRYPTO_BIGNUM W;
  CRYPTO_BN_InitOnBuffer(&W, aWork, 4);
  // From here r carries a failure instead of an early return, so that W is freed and aWork wiped
  // on each path.
  int r = pReducer->pfPrepare(x, &A.v, &W, m, pMem);
  // Top bit first. For e = 5 (binary 101) the accumulator goes 1, x, x^2, x^4, x^5.
  for (uint32_t Bit = CRYPTO_BN_BitLength(e); r == 0 && Bit-- > 0;) {
    r = pReducer->pfSquare(&A.v, &W, m, pMem);
    if (r == 0 && CRYPTO_BN_TestBit(e, Bit)) {
      r = pReducer->pfMultiply(&A.v, x, &W, m, pMem);
    }
  }
  if (r == 0) {
    r = pReducer->pfFinish(&A.v, &W, m, pMem);
  }
  if (r == 0) {
    r = CRYPTO_BN_Copy(x, &A.v);
  }
  // Releases mu after a Barrett run; otherwise W still sits on aWork.
  CRYPTO_BN_Free(&W);
  CRYPTO_Wipe(aWork, sizeof(aWork));
  return r;
}

int CRYPTO_BN_ModExpBasic(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* e, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem) {
  return CRYPTO_BN_ModExpWith(x, e, m, &CRYPTO_BN_ReducerBasic, pMem);
}

int CRYPTO_BN_ModExp(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* e, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem) {
  // The function the hook returns does the work; with none set the call is refused and x stays as
  // it was.
  CRYPTO_BN_MODEXP_FUNC* pfHook = CRYPTO_BN_GetModExpHook();
  if (pfHook == nullptr) {
    return CRYPTO_ERROR_RANGE;
  }
  return pfHook(x, e, m, pMem);
}
