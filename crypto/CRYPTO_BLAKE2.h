/*
 * CRYPTO_BLAKE2: BLAKE2b (64-byte digest, 128-byte blocks) and BLAKE2s
 * (32-byte digest, 64-byte blocks) of RFC 7693 on the install-pair pattern
 * of CRYPTO.h. The lazy accumulator keeps the last block of the data
 * buffered, so get can compress it with the final flag on a copy and the
 * context can take more data afterwards.
 *
 *   CRYPTO_BLAKE2B_Calc(abDigest, 64, pData, NumBytes);
 *
 * Output lengths above the context's digest length are clamped.
 */
#ifndef CRYPTO_BLAKE2_H
#define CRYPTO_BLAKE2_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_BLAKE2B_CONTEXT {
  const CRYPTO_HASH_API* pAPI;  /* implementation chosen at init */
  uint64_t aH[8];               /* chaining values */
  uint64_t Counter;             /* bytes compressed (t0; t1 is always 0) */
  uint32_t DigestLen;           /* digest bytes (1..64) */
  CRYPTO_BLOCKBUF Acc;          /* lazy accumulator over abBlock */
  uint8_t abBlock[128];         /* the last block seen, whole or partial */
} CRYPTO_BLAKE2B_CONTEXT;

typedef struct CRYPTO_BLAKE2S_CONTEXT {
  const CRYPTO_HASH_API* pAPI;  /* implementation chosen at init */
  uint32_t aH[8];               /* chaining values */
  uint64_t Counter;             /* bytes compressed (t0 low, t1 high half) */
  uint32_t DigestLen;           /* digest bytes (1..32) */
  CRYPTO_BLOCKBUF Acc;          /* lazy accumulator over abBlock */
  uint8_t abBlock[64];          /* the last block seen, whole or partial */
} CRYPTO_BLAKE2S_CONTEXT;

/* Init: select from the pair, store the table, start an unkeyed message. */
void CRYPTO_BLAKE2B_Init(void* pContext);
void CRYPTO_BLAKE2S_Init(void* pContext);
/* One-shot: init, add, final on a context of its own. */
void CRYPTO_BLAKE2B_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_BLAKE2S_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_BLAKE2B_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
void CRYPTO_BLAKE2S_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);

/* Parameter set-up of a context whose table is already stored: optional key
 * (fills the first block) and digest length, each 1..64 bytes (BLAKE2b) or
 * 1..32 (BLAKE2s); key length 0 means unkeyed. Out-of-range lengths panic. */
void CRYPTO_BLAKE2B_Setup(void* pContext, const uint8_t* pKey, uint32_t KeyLen, uint32_t DigestLen);
void CRYPTO_BLAKE2S_Setup(void* pContext, const uint8_t* pKey, uint32_t KeyLen, uint32_t DigestLen);

extern const CRYPTO_HASH_API CRYPTO_BLAKE2B_SW;        /* software tables */
extern const CRYPTO_HASH_API CRYPTO_BLAKE2S_SW;
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_BLAKE2B;  /* descriptors, digest sizes 64 and 32 */
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_BLAKE2S;

#ifdef __cplusplus
}
#endif

#endif
