/*
 * CRYPTO_SHA3: SHA3-224, SHA3-256, SHA3-384 and SHA3-512 (FIPS 202) on the
 * Keccak sponge, one install pair per digest size. The four tables share
 * add, get and kill; get pads a copy, so the context can take more data.
 *
 *   CRYPTO_SHA3_CONTEXT Ctx;
 *   CRYPTO_SHA3_256_Init(&Ctx);
 *   CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
 *   CRYPTO_HASH_Final(&Ctx, abDigest, 32);
 *
 * Output lengths above the digest size are clamped to it.
 */
#ifndef CRYPTO_SHA3_H
#define CRYPTO_SHA3_H

#include "CRYPTO.h"
#include "CRYPTO_KECCAK.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_SHA3_CONTEXT {
  const CRYPTO_HASH_API* pAPI;  /* implementation chosen at init */
  CRYPTO_KECCAK_STATE Sponge;   /* capacity = twice the digest size */
} CRYPTO_SHA3_CONTEXT;

/* Init: select from the size's pair, store the table, start a message. */
void CRYPTO_SHA3_224_Init(void* pContext);
void CRYPTO_SHA3_256_Init(void* pContext);
void CRYPTO_SHA3_384_Init(void* pContext);
void CRYPTO_SHA3_512_Init(void* pContext);
/* One-shot: init, add, final on a context of its own. */
void CRYPTO_SHA3_224_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_SHA3_256_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_SHA3_384_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_SHA3_512_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);
/* Install pairs (filled only by CRYPTO_InstallAll in this system). */
void CRYPTO_SHA3_224_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
void CRYPTO_SHA3_256_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
void CRYPTO_SHA3_384_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);
void CRYPTO_SHA3_512_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary);

/* Software tables. */
extern const CRYPTO_HASH_API CRYPTO_SHA3_224_SW;
extern const CRYPTO_HASH_API CRYPTO_SHA3_256_SW;
extern const CRYPTO_HASH_API CRYPTO_SHA3_384_SW;
extern const CRYPTO_HASH_API CRYPTO_SHA3_512_SW;
/* Hash descriptors (see CRYPTO_SHA.h). */
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA3_224;
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA3_256;
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA3_384;
extern const CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA3_512;

#ifdef __cplusplus
}
#endif

#endif
