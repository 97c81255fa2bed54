/*
 * Internals of the big-number modules: a temporary that is freed (and wiped)
 * on every way out of the function that made it, and the magnitude kernels
 * shared by the arithmetic files. Not part of the library interface.
 */
#ifndef CRYPTO_BN_INTERNAL_H
#define CRYPTO_BN_INTERNAL_H

#include "CRYPTO_BN.h"
#include "CRYPTO_Internal.h"

/* A number on a memory context, released when it goes out of scope. */
struct CRYPTO_BN_TEMP {
  CRYPTO_BIGNUM v;
  explicit CRYPTO_BN_TEMP(CRYPTO_MEM_CONTEXT* pMem) { CRYPTO_BN_Init(&v, pMem); }
  ~CRYPTO_BN_TEMP() { CRYPTO_BN_Free(&v); }
  CRYPTO_BN_TEMP(const CRYPTO_BN_TEMP&) = delete;
  CRYPTO_BN_TEMP& operator=(const CRYPTO_BN_TEMP&) = delete;
};

/* Returns from the calling function on a negative result. */
#define CRYPTO_BN_TRY(expr)   \
  do {                        \
    int _r = (expr);          \
    if (_r < 0) return _r;    \
  } while (0)

#endif
