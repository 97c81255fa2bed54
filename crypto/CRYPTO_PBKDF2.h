/*
 * CRYPTO_PBKDF2: PBKDF2 (RFC 8018, 5.2) with HMAC-SHA-256 as the
 * pseudorandom function. Needs CRYPTO_Init (the installed SHA-256).
 *
 *   uint8_t abKey[64];
 *   CRYPTO_PBKDF2_HMAC_SHA256_Calc(pPass, PassLen, pSalt, SaltLen, 10000, abKey, 64);
 */
#ifndef CRYPTO_PBKDF2_H
#define CRYPTO_PBKDF2_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Derives OutLen bytes (any length, 0 included) into pOut. A null password
 * is the empty password; iteration counts 0 and 1 both run one HMAC per
 * block. Returns 0. */
int CRYPTO_PBKDF2_HMAC_SHA256_Calc(const uint8_t* pPassword, uint32_t PasswordLen, const uint8_t* pSalt,
                                   uint32_t SaltLen, uint32_t Iterations, uint8_t* pOut, uint32_t OutLen);

#ifdef __cplusplus
}
#endif

#endif
