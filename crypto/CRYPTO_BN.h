/*
 * CRYPTO_BN: signed multi-precision integers on 32-bit limbs (least
 * significant limb first) with the arithmetic that prime generation and
 * public-key work need: add, subtract, shift, multiply, square, division with
 * remainder, gcd, modular multiplication and exponentiation with three
 * interchangeable reducers (division, Barrett, Montgomery).
 *
 *   CRYPTO_BIGNUM x, e, m;
 *   CRYPTO_BN_Init(&x, &Mem); ... CRYPTO_BN_LoadBytes(&x, abValue, 32);
 *   r = CRYPTO_BN_ModExpWith(&x, &e, &m, &CRYPTO_BN_ReducerMontgomery, &Mem);
 *   CRYPTO_BN_Free(&x);
 *
 * All limb memory comes through a CRYPTO_MEM_CONTEXT. Operations that may
 * allocate return 0 or CRYPTO_ERROR_NO_MEMORY (-400); every temporary is
 * released before they return, also on failure. A number without a memory
 * context (buffer-backed or constant) that would have to grow gets
 * CRYPTO_ERROR_NO_MEMORY instead of a write past its buffer. Released limb
 * storage is wiped.
 *
 * Not for private-key operations: square-and-multiply, the final Montgomery
 * subtraction and the division loop branch on the values they process.
 *
 * Rules the callers keep: divisors are distinct records from the dividend
 * and quotient; Montgomery moduli are odd; constants are only read. A zero
 * divisor or modulus, and CRYPTO_BN_ModExp without an installed hook, are
 * refused with CRYPTO_ERROR_RANGE (-405).
 */
#ifndef CRYPTO_BN_H
#define CRYPTO_BN_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

struct CRYPTO_BIGNUM {
  CRYPTO_MEM_CONTEXT* pMem;  /* where the limbs come from; null for buffer-backed and constant numbers */
  uint32_t* pLimbs;          /* limb array, least significant first */
  uint32_t Capacity;         /* limbs the array holds */
  uint32_t Used;             /* limbs in use; 0 is the value zero */
  int32_t Negative;          /* non-zero: negative (ignored when Used is 0) */
  int32_t Fixed;             /* non-zero: static or borrowed limbs, never reallocated or released */
};

/* A modular-arithmetic method of the exponentiation engine (4 entries). */
typedef struct CRYPTO_BN_REDUCER {
  int (*pfPrepare)(CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                   CRYPTO_MEM_CONTEXT* pMem);  /* base into the domain, accumulator = the domain's one */
  int (*pfFinish)(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                  CRYPTO_MEM_CONTEXT* pMem);   /* accumulator back to ordinary form */
  int (*pfMultiply)(CRYPTO_BIGNUM* pAcc, const CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                    CRYPTO_MEM_CONTEXT* pMem); /* accumulator *= base in the domain */
  int (*pfSquare)(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                  CRYPTO_MEM_CONTEXT* pMem);   /* accumulator squared in the domain */
} CRYPTO_BN_REDUCER;

extern const CRYPTO_BN_REDUCER CRYPTO_BN_ReducerBasic;       /* reduction by division */
extern const CRYPTO_BN_REDUCER CRYPTO_BN_ReducerBarrett;     /* Barrett, mu = floor(b^2k / m) */
extern const CRYPTO_BN_REDUCER CRYPTO_BN_ReducerMontgomery;  /* Montgomery, odd moduli only */
extern const CRYPTO_BIGNUM CRYPTO_BN_One;                    /* the constant 1 */

/* Life cycle and storage. */
void CRYPTO_BN_Init(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem);                 /* empty value bound to pMem */
void CRYPTO_BN_InitOnBuffer(CRYPTO_BIGNUM* x, uint32_t* pStorage, uint32_t Capacity);  /* empty value on caller limbs */
void CRYPTO_BN_Free(CRYPTO_BIGNUM* x);            /* wipe and release the limbs (unless fixed); stays usable */
void CRYPTO_BN_ReleaseStorage(CRYPTO_BIGNUM* x);  /* give the limbs back through a size-0 realloc */
int  CRYPTO_BN_Reserve(CRYPTO_BIGNUM* x, uint32_t NumLimbs);        /* capacity >= NumLimbs, or the error */
int  CRYPTO_BN_ReserveZeroed(CRYPTO_BIGNUM* x, uint32_t NumBits);   /* capacity for bits rounded to 64, zero above used */
int  CRYPTO_BN_Extend(CRYPTO_BIGNUM* x, uint32_t NumLimbs);         /* zero-extend used to NumLimbs (no strip) */
int  CRYPTO_BN_Copy(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y);      /* x = y */
int  CRYPTO_BN_Move(CRYPTO_BIGNUM* x, CRYPTO_BIGNUM* y);            /* x = y, then y = 0 */
void CRYPTO_BN_Swap(CRYPTO_BIGNUM* x, CRYPTO_BIGNUM* y);            /* exchange the records */
void CRYPTO_BN_Zero(CRYPTO_BIGNUM* x);                              /* x = 0 */
int  CRYPTO_BN_SetWord(CRYPTO_BIGNUM* x, uint32_t w);               /* x = w */
int  CRYPTO_BN_SetPow2(CRYPTO_BIGNUM* x, uint32_t n);               /* x = 2^n */
int  CRYPTO_BN_LoadBytes(CRYPTO_BIGNUM* x, const uint8_t* p, uint32_t NumBytes);  /* unsigned big-endian */
/* Writes |x| big-endian into exactly NumBytes (leading zeros); CRYPTO_ERROR_RANGE when it does not fit. */
int  CRYPTO_BN_StoreBytes(const CRYPTO_BIGNUM* x, uint8_t* p, uint32_t NumBytes);

/* Access. */
uint32_t CRYPTO_BN_GetLimb(const CRYPTO_BIGNUM* x, uint32_t i);      /* limb i, 0 at and above used */
int  CRYPTO_BN_SetLimb(CRYPTO_BIGNUM* x, uint32_t i, uint32_t w);    /* store limb i, extending or stripping */
void CRYPTO_BN_PutLimb(CRYPTO_BIGNUM* x, uint32_t i, uint32_t w);    /* raw store (i < capacity); used unchanged */
uint64_t CRYPTO_BN_GetU64(const CRYPTO_BIGNUM* x, uint32_t i);       /* raw limbs 2i (low) and 2i+1 */
void CRYPTO_BN_PutU64(CRYPTO_BIGNUM* x, uint32_t i, uint64_t v);     /* raw store of limbs 2i and 2i+1 */
int  CRYPTO_BN_TestBit(const CRYPTO_BIGNUM* x, uint32_t n);          /* bit n of |x| */
uint32_t CRYPTO_BN_GetBits(const CRYPTO_BIGNUM* x, uint32_t Offset, uint32_t n);  /* n <= 32 bits from Offset */
int  CRYPTO_BN_ExtractBits(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y, uint32_t Offset, uint32_t n);  /* x = bits of |y| */
int  CRYPTO_BN_SetBit(CRYPTO_BIGNUM* x, uint32_t n);                 /* set bit n */
void CRYPTO_BN_MaskBits(CRYPTO_BIGNUM* x, uint32_t n);               /* x = |x| mod 2^n */
void CRYPTO_BN_TruncLimbs(CRYPTO_BIGNUM* x, uint32_t n);             /* keep at most n low limbs */
void CRYPTO_BN_SetBitSize(CRYPTO_BIGNUM* x, uint32_t NumBits);       /* used = ceil(bits/32), then mask (limbs are raw) */
void CRYPTO_BN_Normalize(CRYPTO_BIGNUM* x);                          /* strip leading zero limbs */
uint32_t CRYPTO_BN_BitLength(const CRYPTO_BIGNUM* x);                /* significant bits, 0 for zero */
uint32_t CRYPTO_BN_TopBitIndex(const CRYPTO_BIGNUM* x);              /* bit length - 1, 0 for zero */
uint32_t CRYPTO_BN_WordBitLength(uint32_t w);                        /* bit length of a word */
uint32_t CRYPTO_BN_LimbsForBits(uint32_t NumBits);                   /* ceil(bits/32) */
uint32_t CRYPTO_BN_LowMask(uint32_t n);                              /* 2^n - 1 for n = 0..32 */

/* Comparison: -1, 0, 1 (Abs: magnitudes). */
int CRYPTO_BN_CmpAbs(const CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y);
int CRYPTO_BN_Cmp(const CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y);
int CRYPTO_BN_IsGreater(const CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y);
int CRYPTO_BN_IsGreaterOrEqual(const CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y);
int CRYPTO_BN_IsZero(const CRYPTO_BIGNUM* x);
int CRYPTO_BN_IsNegative(const CRYPTO_BIGNUM* x);
int CRYPTO_BN_IsOne(const CRYPTO_BIGNUM* x);

/* Addition and subtraction (signed; y may be the same record as x). */
int CRYPTO_BN_Add(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y);
int CRYPTO_BN_Sub(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y);
int CRYPTO_BN_AddWord(CRYPTO_BIGNUM* x, uint32_t w);
int CRYPTO_BN_AddU32(CRYPTO_BIGNUM* x, uint32_t w);
int CRYPTO_BN_SubWord(CRYPTO_BIGNUM* x, uint32_t w);
int CRYPTO_BN_Inc(CRYPTO_BIGNUM* x);
int CRYPTO_BN_Dec(CRYPTO_BIGNUM* x);
void CRYPTO_BN_Negate(CRYPTO_BIGNUM* x);                              /* no effect on zero */
int CRYPTO_BN_AddAbs(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y);       /* |x| += |y| */
int CRYPTO_BN_AddAbsWord(CRYPTO_BIGNUM* x, uint32_t w);               /* |x| += w */
void CRYPTO_BN_SubAbs(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y);      /* |x| -= |y|, needs |x| >= |y| */
int CRYPTO_BN_SubAbsReverse(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y);/* |x| = |y| - |x|, needs |y| > |x| */

/* Shifts of the magnitude (the sign is kept). */
int CRYPTO_BN_Shl(CRYPTO_BIGNUM* x, uint32_t n);
void CRYPTO_BN_Shr(CRYPTO_BIGNUM* x, uint32_t n);
int CRYPTO_BN_Shl1(CRYPTO_BIGNUM* x);
uint32_t CRYPTO_BN_Shr1(CRYPTO_BIGNUM* x);                            /* returns the bit shifted out */
void CRYPTO_BN_ShrLimbs(CRYPTO_BIGNUM* x, uint32_t n);
/* Shifts x left until the top bit of its top limb is set; returns the shift
 * (0..31), or a negative result code. */
int CRYPTO_BN_NormalizeShift(CRYPTO_BIGNUM* x);

/* Multiplication (y may be x). */
int CRYPTO_BN_Mul(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_BN_MulLow(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y, uint32_t n, CRYPTO_MEM_CONTEXT* pMem);  /* mod 2^(32n) */
int CRYPTO_BN_Sqr(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_BN_MulWord(CRYPTO_BIGNUM* x, uint32_t w);
int CRYPTO_BN_MulInt(CRYPTO_BIGNUM* x, int32_t v);
/* pAcc[0..n) += pA[0..n) * w, the carry carried on upward through pAcc until
 * it is absorbed (the caller provides the room); returns the final carry. */
uint32_t CRYPTO_BN_MulAddWords(uint32_t* pAcc, const uint32_t* pA, uint32_t w, uint32_t n);

/* Division (d a record of its own; it is never modified; zero gives CRYPTO_ERROR_RANGE). */
int CRYPTO_BN_DivRem(CRYPTO_BIGNUM* x, CRYPTO_BIGNUM* q, const CRYPTO_BIGNUM* d, CRYPTO_MEM_CONTEXT* pMem);  /* x = |x| mod |d|, q = |x| / |d| */
int CRYPTO_BN_DivMod(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* d, CRYPTO_BIGNUM* r, CRYPTO_MEM_CONTEXT* pMem);  /* x = quotient, r = remainder */
int CRYPTO_BN_Div(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* d, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_BN_DivCeil(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* d, CRYPTO_MEM_CONTEXT* pMem);   /* non-negative operands */
int CRYPTO_BN_Mod(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* d, CRYPTO_MEM_CONTEXT* pMem);       /* truncated: sign of x */
int CRYPTO_BN_ReduceIfGreater(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem);

/* Modular and number-theoretic operations. */
int CRYPTO_BN_ModMul(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* y, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_BN_ModSqr(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem);
/* x = x^e mod m through the installed hook; CRYPTO_ERROR_RANGE when no hook is installed. */
int CRYPTO_BN_ModExp(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* e, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_BN_ModExpWith(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* e, const CRYPTO_BIGNUM* m,
                         const CRYPTO_BN_REDUCER* pReducer, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_BN_ModExpBasic(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* e, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_BN_Gcd(CRYPTO_BIGNUM* g, const CRYPTO_BIGNUM* a, const CRYPTO_BIGNUM* b, CRYPTO_MEM_CONTEXT* pMem);       /* Lehmer */
int CRYPTO_BN_GcdEuclid(CRYPTO_BIGNUM* g, const CRYPTO_BIGNUM* a, const CRYPTO_BIGNUM* b, CRYPTO_MEM_CONTEXT* pMem);
/* 1 when gcd(a, b) = 1, 0 when not, or a negative result code. */
int CRYPTO_BN_IsCoprime(const CRYPTO_BIGNUM* a, const CRYPTO_BIGNUM* b, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_BN_BarrettInit(CRYPTO_BIGNUM* mu, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_BN_BarrettReduce(CRYPTO_BIGNUM* x, const CRYPTO_BIGNUM* mu, const CRYPTO_BIGNUM* m, CRYPTO_MEM_CONTEXT* pMem);
/* a = a * b * R^-1 mod m (R = 2^(32k)); n' in limb 0 of pWork; a, b below m. */
int CRYPTO_BN_MontMul(CRYPTO_BIGNUM* a, const CRYPTO_BIGNUM* b, const CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* m,
                      CRYPTO_MEM_CONTEXT* pMem);
uint32_t CRYPTO_BN_MontInverse32(uint32_t m0);  /* -m0^-1 mod 2^32 for odd m0 */

#ifdef __cplusplus
}
#endif

#endif
