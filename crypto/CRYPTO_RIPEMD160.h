/*
 * CRYPTO_RIPEMD160: RIPEMD-160 (ISO/IEC 10118-3) on the install-pair pattern
 * of CRYPTO.h. It shares the SHA-1 context shape, initial values, init and
 * wipe; the compression, the little-endian length field and output differ.
 *
 *   CRYPTO_RIPEMD160_Calc(abDigest, 20, pData, NumBytes);
 *
 * Output lengths above 20 are clamped.
 */
#ifndef CRYPTO_RIPEMD160_H
#define CRYPTO_RIPEMD160_H

#include "CRYPTO.h"
#include "CRYPTO_SHA.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef CRYPTO_SHA1_CONTEXT CRYPTO_RIPEMD160_CONTEXT;  /* the five-word shape */

void CRYPTO_RIPEMD160_Init(void* pContext);
void CRYPTO_RIPEMD160_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_RIPEMD160_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
extern const CRYPTO_HASH_API CRYPTO_RIPEMD160_SW;        /* software table */
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_RIPEMD160;  /* descriptor, digest size 20 */

#ifdef __cplusplus
}
#endif

#endif
