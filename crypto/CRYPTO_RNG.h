/*
 * CRYPTO_RNG: the random-generator descriptors. Each binds one DRBG
 * mechanism of CRYPTO_DRBG.h, with one static state of its own, to the
 * generator interface CRYPTO_RNG_API, fed from the entropy source stored by
 * CRYPTO_RNG_Install:
 *   init   draws L bytes (the mechanism's seed length) and instantiates
 *          with them alone: no nonce, no personalisation string (enough
 *          here because L is at least 1.5 times the security strength);
 *   get    generates with no additional input;
 *   reseed draws L fresh bytes and reseeds with them;
 *   kill   returns 0; the state is neither wiped nor released.
 * A lock hook (the empty CRYPTO_DoNothing) runs before and after each use of
 * the shared state, so callers serialise their use of one descriptor.
 * CRYPTO_Init installs CRYPTO_RNG_HASH_DRBG_SHA256 (55 bytes of entropy).
 *
 *   CRYPTO_RNG_Install(&CRYPTO_RNG_HMAC_DRBG_SHA256, &CRYPTO_RNG_ENTROPY_SYSTEM);
 *   CRYPTO_RNG_HMAC_DRBG_SHA256.pfGet(abOut, 32);
 *
 * Init, get and reseed without an installed entropy source panic.
 */
#ifndef CRYPTO_RNG_H
#define CRYPTO_RNG_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const CRYPTO_RNG_API CRYPTO_RNG_CTR_DRBG_AES128;        /* 32 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_CTR_DRBG_AES192;        /* 40 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_CTR_DRBG_AES256;        /* 48 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_CTR_DRBG_TDES;          /* 29 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HASH_DRBG_SHA1;         /* 55 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HASH_DRBG_SHA224;       /* 55 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HASH_DRBG_SHA256;       /* 55 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HASH_DRBG_SHA384;       /* 111 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HASH_DRBG_SHA512;       /* 111 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HASH_DRBG_SHA512_224;   /* 55 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HASH_DRBG_SHA512_256;   /* 55 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HMAC_DRBG_SHA1;         /* 55 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HMAC_DRBG_SHA224;       /* 55 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HMAC_DRBG_SHA256;       /* 55 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HMAC_DRBG_SHA384;       /* 111 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HMAC_DRBG_SHA512;       /* 111 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HMAC_DRBG_SHA512_224;   /* 55 bytes of entropy */
extern const CRYPTO_RNG_API CRYPTO_RNG_HMAC_DRBG_SHA512_256;   /* 55 bytes of entropy */

#ifdef __cplusplus
}
#endif

#endif
