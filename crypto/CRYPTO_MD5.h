/*
 * CRYPTO_MD5: MD5 (RFC 1321) on the install-pair pattern of CRYPTO.h, and
 * the combined MD5+SHA-1 hash (36 bytes: the MD5 digest, then the SHA-1
 * digest of the same data), which drives the two hashes and has no install
 * pair of its own.
 *
 *   CRYPTO_MD5_Calc(abDigest, 16, pData, NumBytes);
 *   CRYPTO_MD5SHA1_CONTEXT Ctx;
 *   CRYPTO_MD5SHA1_Init(&Ctx);  ...  CRYPTO_MD5SHA1_Get(&Ctx, abOut, 36);  CRYPTO_MD5SHA1_Kill(&Ctx);
 *
 * Output lengths above 16 (MD5) or 36 (MD5+SHA-1) are clamped.
 */
#ifndef CRYPTO_MD5_H
#define CRYPTO_MD5_H

#include "CRYPTO.h"
#include "CRYPTO_SHA.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_MD5_CONTEXT {
  const CRYPTO_HASH_API* pAPI;  /* implementation chosen at init */
  uint64_t Length;              /* message bytes added so far */
  uint32_t aH[4];               /* chaining words A, B, C, D */
  CRYPTO_BLOCKBUF Acc;          /* accumulator over abBlock */
  uint8_t abBlock[64];          /* partly filled block */
} CRYPTO_MD5_CONTEXT;

typedef struct CRYPTO_MD5SHA1_CONTEXT {
  CRYPTO_MD5_CONTEXT MD5;    /* first 16 output bytes */
  CRYPTO_SHA1_CONTEXT SHA1;  /* next 20 output bytes */
} CRYPTO_MD5SHA1_CONTEXT;

/* MD5: select from the pair, store the table, start a message. */
void CRYPTO_MD5_Init(void* pContext);
void CRYPTO_MD5_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_MD5_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
/* Entries of the software table. */
void CRYPTO_MD5_InitState(void* pContext);
void CRYPTO_MD5_AddData(void* pContext, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_MD5_GetDigest(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_MD5_WipeState(void* pContext);
/* One 64-byte block through the compression function. */
void CRYPTO_MD5_Compress(CRYPTO_MD5_CONTEXT* pContext, const uint8_t* pBlock);
extern const CRYPTO_HASH_API CRYPTO_MD5_API;        /* the software implementation */
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_MD5;  /* descriptor, digest size 16 */

/* MD5+SHA-1: both parts are set up through their own pairs. Get writes
 * min(OutLen, 16) MD5 bytes, then up to 20 SHA-1 bytes after them. */
void CRYPTO_MD5SHA1_Init(void* pContext);
void CRYPTO_MD5SHA1_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_MD5SHA1_Get(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_MD5SHA1_Kill(void* pContext);
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_MD5SHA1;  /* descriptor, digest size 36 */

#ifdef __cplusplus
}
#endif

#endif
