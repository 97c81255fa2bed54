/*
 * CRYPTO_MACDESC: one constant CRYPTO_MAC_API per MAC of the library, so
 * that a caller holding only a descriptor can key, feed and finish any MAC:
 * init (or init-ex with the IV), add any number of times, then final with at
 * most the MAC size (a longer request is clamped), or kill to abandon. The
 * entries forward to the family functions. GMAC and Poly1305 have no init
 * (they need an IV); Poly1305's init-ex takes a 32-byte key and a 16-byte
 * nonce and ends the process through CRYPTO_Panic on other lengths. The
 * caller provides a context of the member's own type (CRYPTO_CMAC_AES_CONTEXT,
 * CRYPTO_HMAC_SHA256_CONTEXT, ...): the tables carry no context size.
 *
 *   CRYPTO_CMAC_AES_CONTEXT Ctx;
 *   const CRYPTO_MAC_API* pMac = &CRYPTO_MAC_DESC_CMAC_AES;
 *   pMac->pfInit(&Ctx, abKey, 16, 0);
 *   pMac->pfAdd(&Ctx, pData, NumBytes);
 *   pMac->pfFinal(&Ctx, abTag, (uint32_t)pMac->MacSize);
 */
#ifndef CRYPTO_MACDESC_H
#define CRYPTO_MACDESC_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

/* CMAC, GMAC, HMAC, Michael, Poly1305 and XCBC, in that order. */
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_AES;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_ARIA;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_BLOWFISH;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_CAMELLIA;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_CAST;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_IDEA;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_PRESENT;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_SEED;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_SM4;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_TDES;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_CMAC_TWOFISH;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_GMAC_AES;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_GMAC_ARIA;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_GMAC_CAMELLIA;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_GMAC_SEED;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_GMAC_SM4;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_GMAC_TWOFISH;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_BLAKE2B;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_BLAKE2S;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_MD5;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_RIPEMD160;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA1;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA224;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA256;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA384;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA3_224;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA3_256;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA3_384;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA3_512;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA512;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA512_224;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SHA512_256;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_HMAC_SM3;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_MICHAEL;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_POLY1305_AES;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_POLY1305_ARIA;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_POLY1305_CAMELLIA;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_POLY1305_SEED;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_POLY1305_SM4;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_POLY1305_TWOFISH;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_XCBC_AES;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_XCBC_ARIA;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_XCBC_CAMELLIA;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_XCBC_SEED;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_XCBC_SM4;
extern const CRYPTO_MAC_API CRYPTO_MAC_DESC_XCBC_TWOFISH;

#ifdef __cplusplus
}
#endif

#endif
