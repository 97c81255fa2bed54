/*
 * Internals of the DRBG mechanisms: an input made of up to five pieces
 * (pointer, length), concatenated by the caller's hash, HMAC or
 * derivation function without copying. Internal to the crypto library.
 */
#ifndef CRYPTO_DRBG_INTERNAL_H
#define CRYPTO_DRBG_INTERNAL_H

#include "CRYPTO_Internal.h"

struct CRYPTO_DRBG_PIECE {
  const uint8_t* p;  /* may be null when n is 0 */
  uint32_t n;        /* bytes */
};

/* Up to five pieces; unused ones are empty. A derivation function puts
 * its own header in front, so its callers pass at most four. */
struct CRYPTO_DRBG_INPUT {
  CRYPTO_DRBG_PIECE a[5];
  uint32_t Length() const { return a[0].n + a[1].n + a[2].n + a[3].n + a[4].n; }
};

/* The public Instantiate, Reseed and Generate of member MEMBER of mechanism
 * FAMILY (HASHDRBG, HMACDRBG, CTRDRBG), forwarded to the mechanism type D. */
#define CRYPTO_DRBG_MEMBER(FAMILY, MEMBER, D)                                                                 \
  int CRYPTO_##FAMILY##_##MEMBER##_Instantiate(CRYPTO_##FAMILY##_##MEMBER##_STATE* pSt, const uint8_t* pE,     \
                                               uint32_t nE, const uint8_t* pN, uint32_t nN, const uint8_t* pP, \
                                               uint32_t nP) {                                                 \
    return D::Instantiate(pSt, pE, nE, pN, nN, pP, nP);                                                       \
  }                                                                                                           \
  int CRYPTO_##FAMILY##_##MEMBER##_Reseed(CRYPTO_##FAMILY##_##MEMBER##_STATE* pSt, const uint8_t* pE,          \
                                          uint32_t nE, const uint8_t* pA, uint32_t nA) {                      \
    return D::Reseed(pSt, pE, nE, pA, nA);                                                                    \
  }                                                                                                           \
  int CRYPTO_##FAMILY##_##MEMBER##_Generate(CRYPTO_##FAMILY##_##MEMBER##_STATE* pSt, uint8_t* pOut,            \
                                            uint32_t NumBytes, const uint8_t* pA, uint32_t nA) {              \
    return D::Generate(pSt, pOut, NumBytes, pA, nA);                                                          \
  }

#endif
