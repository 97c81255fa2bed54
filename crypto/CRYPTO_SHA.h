/*
 * CRYPTO_SHA: SHA-1 and the SHA-2 family (SHA-224, SHA-256, SHA-384,
 * SHA-512, SHA-512/224, SHA-512/256) on the install-pair pattern of CRYPTO.h.
 * Three context shapes serve the seven members; SHA-384 and SHA-512/t run on
 * the SHA-512 table (whose digest-size entry reads 64), so generic code takes
 * the true sizes from the hash descriptors below.
 *
 *   CRYPTO_SHA256_CONTEXT Ctx;
 *   CRYPTO_SHA256_Init(&Ctx);
 *   CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
 *   CRYPTO_HASH_Get(&Ctx, abDigest, 32);    // may be called any number of times
 *   CRYPTO_HASH_Final(&Ctx, abDigest, 32);  // get, then wipe the context
 *
 * Output lengths above the member's digest size are clamped to it, with one
 * exception: CRYPTO_HASH_Get on a SHA-384 or SHA-512/t context stops only at
 * the 64 bytes of the SHA-512 table it carries. Ask for the member's size, or
 * go through the member's descriptor, whose get stops at the member's size.
 */
#ifndef CRYPTO_SHA_H
#define CRYPTO_SHA_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

/* SHA-1 shape (five 32-bit chaining words). */
typedef struct CRYPTO_SHA1_CONTEXT {
  const CRYPTO_HASH_API* pAPI;  /* implementation chosen at init */
  uint64_t Length;              /* message bytes added so far */
  uint32_t aH[5];               /* chaining values */
  CRYPTO_BLOCKBUF Acc;          /* accumulator over abBlock */
  uint8_t abBlock[64];          /* partly filled block */
} CRYPTO_SHA1_CONTEXT;

/* SHA-256 shape (eight 32-bit chaining words); also SHA-224. */
typedef struct CRYPTO_SHA256_CONTEXT {
  const CRYPTO_HASH_API* pAPI;  /* implementation chosen at init */
  uint64_t Length;              /* message bytes added so far */
  uint32_t aH[8];               /* chaining values */
  CRYPTO_BLOCKBUF Acc;          /* accumulator over abBlock */
  uint8_t abBlock[64];          /* partly filled block */
} CRYPTO_SHA256_CONTEXT;
typedef CRYPTO_SHA256_CONTEXT CRYPTO_SHA224_CONTEXT;

/* SHA-512 shape (eight 64-bit chaining words); also SHA-384, SHA-512/224, SHA-512/256. */
typedef struct CRYPTO_SHA512_CONTEXT {
  const CRYPTO_HASH_API* pAPI;  /* implementation chosen at init */
  uint64_t Length;              /* message bytes added so far */
  uint64_t aH[8];               /* chaining values */
  CRYPTO_BLOCKBUF Acc;          /* accumulator over abBlock */
  uint8_t abBlock[128];         /* partly filled block */
} CRYPTO_SHA512_CONTEXT;
typedef CRYPTO_SHA512_CONTEXT CRYPTO_SHA384_CONTEXT;
typedef CRYPTO_SHA512_CONTEXT CRYPTO_SHA512_224_CONTEXT;
typedef CRYPTO_SHA512_CONTEXT CRYPTO_SHA512_256_CONTEXT;

/* Init: select from the member's pair, store the table, start a message. */
void CRYPTO_SHA1_Init(void* pContext);
void CRYPTO_SHA224_Init(void* pContext);
void CRYPTO_SHA256_Init(void* pContext);
void CRYPTO_SHA512_Init(void* pContext);
void CRYPTO_SHA384_Init(void* pContext);      /* SHA-512 init, then the SHA-384 initial values */
void CRYPTO_SHA512_224_Init(void* pContext);  /* SHA-512 init, then the SHA-512/224 initial values */
void CRYPTO_SHA512_256_Init(void* pContext);  /* SHA-512 init, then the SHA-512/256 initial values */

/* One-shot: init, add, final on a context of its own. */
void CRYPTO_SHA1_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_SHA224_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_SHA256_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_SHA384_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_SHA512_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_SHA512_224_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_SHA512_256_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);

/* Install pairs. */
void CRYPTO_SHA1_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
void CRYPTO_SHA224_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
void CRYPTO_SHA256_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
void CRYPTO_SHA512_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);

/* Software tables. */
extern const CRYPTO_HASH_API CRYPTO_SHA1_SW;
extern const CRYPTO_HASH_API CRYPTO_SHA224_SW;
extern const CRYPTO_HASH_API CRYPTO_SHA256_SW;
extern const CRYPTO_HASH_API CRYPTO_SHA512_SW;

/* Table entries shared with hashes of the same context shape: the five-word
 * init (SHA-1 and RIPEMD-160 initial values) and the whole-context wipes. */
void CRYPTO_SHA1_InitState(void* pContext);
void CRYPTO_SHA1_WipeState(void* pContext);    /* sizeof(CRYPTO_SHA1_CONTEXT) */
void CRYPTO_SHA256_WipeState(void* pContext);  /* sizeof(CRYPTO_SHA256_CONTEXT) */
void CRYPTO_SHA512_WipeState(void* pContext);  /* sizeof(CRYPTO_SHA512_CONTEXT) */

/* Hash descriptors: true digest sizes; init is the public Init, the other
 * entries act through the table in the context. */
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA1;
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA224;
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA256;
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA384;
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA512;
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA512_224;
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA512_256;

#ifdef __cplusplus
}
#endif

#endif
