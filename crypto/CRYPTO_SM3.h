/*
 * CRYPTO_SM3: SM3 (GB/T 32905) on the install-pair pattern of CRYPTO.h, in
 * the SHA-256 context shape, with the SHA-256 padding and output order and
 * the SHA-256 wipe.
 *
 *   CRYPTO_SM3_Calc(abDigest, 32, pData, NumBytes);
 *
 * Output lengths above 32 are clamped.
 */
#ifndef CRYPTO_SM3_H
#define CRYPTO_SM3_H

#include "CRYPTO.h"
#include "CRYPTO_SHA.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef CRYPTO_SHA256_CONTEXT CRYPTO_SM3_CONTEXT;  /* the eight-word shape */

void CRYPTO_SM3_Init(void* pContext);
void CRYPTO_SM3_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_SM3_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
extern const CRYPTO_HASH_API CRYPTO_SM3_SW;        /* software table */
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SM3;  /* descriptor, digest size 32 */

#ifdef __cplusplus
}
#endif

#endif
