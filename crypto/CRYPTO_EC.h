/*
 * CRYPTO_EC: constant descriptions of the named short-Weierstrass curves
 * y^2 = x^3 + ax + b over GF(p) that the library knows (SEC 2 secp*, RFC 5639
 * brainpool*), the fast reductions for primes of special form (the five NIST
 * primes, 2^255 - 19 and 2^448 - 2^224 - 1), and two prime fields whose
 * reducer plugs into the exponentiation engine of CRYPTO_BN.h.
 *
 *   const CRYPTO_EC_CURVE* pCurve = CRYPTO_EC_FindCurve("secp256r1");
 *   r = CRYPTO_EC_ReduceP256(&x, &Mem);                   // x mod p, x < p^2
 *   r = CRYPTO_BN_ModExpWith(&x, &CRYPTO_EC_Field25519.PMinus2, &CRYPTO_EC_Field25519.P,
 *                            &CRYPTO_EC_Field25519.Reducer, &Mem);   // inverse
 *
 * Every reduction takes a non-negative x below 2^(2 * field bits) and
 * replaces it by x mod p in [0, p); it returns 0 or CRYPTO_ERROR_NO_MEMORY.
 * All descriptors are read-only constants (fixed numbers, no memory context).
 */
#ifndef CRYPTO_EC_H
#define CRYPTO_EC_H

#include "CRYPTO_BN.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reduction of a curve's p: x = x mod p. */
typedef int CRYPTO_EC_REDUCE_FUNC(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem);

typedef struct CRYPTO_EC_CURVE {
  CRYPTO_BIGNUM P;              /* field prime */
  CRYPTO_BIGNUM A;              /* coefficient a (zero: no limbs) */
  CRYPTO_BIGNUM B;              /* coefficient b */
  CRYPTO_BIGNUM Gx;             /* base point x */
  CRYPTO_BIGNUM Gy;             /* base point y */
  CRYPTO_BIGNUM aReserved[2];   /* zero in every descriptor */
  CRYPTO_BIGNUM N;              /* order of G */
  uint8_t AIsMinus3;            /* 1 when a = p - 3 */
  char acName[16];              /* standard name, NUL-terminated */
  const uint8_t* pOID;          /* DER content of the object identifier (no tag, no length) */
  uint32_t OIDLen;              /* bytes at pOID */
  CRYPTO_EC_REDUCE_FUNC* pfReduce;  /* fast reduction for P, or null */
} CRYPTO_EC_CURVE;

enum { CRYPTO_EC_NUM_CURVES = 22 };
/* secp192r1, secp192k1, secp224r1, secp224k1, secp256r1, secp256k1,
 * secp384r1, secp521r1, then brainpoolP160r1, P160t1, ... P512r1, P512t1. */
extern const CRYPTO_EC_CURVE CRYPTO_EC_Curves[CRYPTO_EC_NUM_CURVES];
/* The curve of that standard name, or null. */
const CRYPTO_EC_CURVE* CRYPTO_EC_FindCurve(const char* sName);

/* A prime field with its reducer (accumulator = 1, ordinary form; multiply
 * and square are the full product followed by the field's reduction). */
typedef struct CRYPTO_EC_FIELD {
  CRYPTO_BIGNUM P;              /* the prime */
  CRYPTO_BN_REDUCER Reducer;    /* for CRYPTO_BN_ModExpWith with modulus P */
  CRYPTO_BIGNUM PMinus2;        /* exponent of inversion (Fermat) */
} CRYPTO_EC_FIELD;

extern const CRYPTO_EC_FIELD CRYPTO_EC_Field25519;  /* p = 2^255 - 19 */
extern const CRYPTO_EC_FIELD CRYPTO_EC_Field448;    /* p = 2^448 - 2^224 - 1 */

int CRYPTO_EC_ReduceP192(CRYPTO_BIGNUM* x);
int CRYPTO_EC_ReduceP224(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_EC_ReduceP256(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_EC_ReduceP384(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_EC_ReduceP521(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_EC_Reduce25519(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_EC_Reduce448(CRYPTO_BIGNUM* x, CRYPTO_MEM_CONTEXT* pMem);

/* Reducer entries of the two fields. */
int CRYPTO_EC_FieldPrepare(CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                           CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_EC_FieldFinish(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_EC_Mul25519(CRYPTO_BIGNUM* pAcc, const CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                       CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_EC_Sqr25519(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_EC_Mul448(CRYPTO_BIGNUM* pAcc, const CRYPTO_BIGNUM* pBase, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod,
                     CRYPTO_MEM_CONTEXT* pMem);
int CRYPTO_EC_Sqr448(CRYPTO_BIGNUM* pAcc, CRYPTO_BIGNUM* pWork, const CRYPTO_BIGNUM* pMod, CRYPTO_MEM_CONTEXT* pMem);

#ifdef __cplusplus
}
#endif

#endif
