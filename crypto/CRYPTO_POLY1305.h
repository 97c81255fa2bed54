/*
 * CRYPTO_POLY1305: the Poly1305 one-time authenticator with a block cipher
 * deriving s from a nonce (Poly1305-AES, and the same construction over
 * ARIA, Camellia, SEED, SM4 and Twofish). The key is 32 bytes, the 16-byte cipher key
 * k followed by r; the nonce is one 16-byte block and must never repeat
 * under one key. The tag is 16 bytes; a longer request is clamped. The
 * context holds no method table (the caller keeps the MAC table beside it).
 *
 *   CRYPTO_POLY1305_CONTEXT Ctx;
 *   CRYPTO_POLY1305_AES_Init(&Ctx, abKey, abNonce);
 *   CRYPTO_POLY1305_Add(&Ctx, pData, NumBytes);
 *   CRYPTO_POLY1305_Final(&Ctx, abTag, 16);   // context is all zeros afterwards
 */
#ifndef CRYPTO_POLY1305_H
#define CRYPTO_POLY1305_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_POLY1305_CONTEXT {
  uint32_t aH[5];        /* accumulator, 26-bit limbs */
  uint32_t aR[5];        /* clamped r, 26-bit limbs */
  uint32_t aS[4];        /* s, little-endian words */
  CRYPTO_BLOCKBUF Acc;   /* accumulator over abBuffer */
  uint8_t abBuffer[16];  /* partial block */
} CRYPTO_POLY1305_CONTEXT;

/* Key set-up from r || s (32 bytes): clears the context, clamps r. */
void CRYPTO_POLY1305_SetKey(CRYPTO_POLY1305_CONTEXT* pCtx, const uint8_t* pRS);
/* Per cipher: s = E_k(nonce) with k = key bytes 0..15, r = key bytes 16..31. */
void CRYPTO_POLY1305_AES_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce);
void CRYPTO_POLY1305_ARIA_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce);
void CRYPTO_POLY1305_CAMELLIA_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce);
void CRYPTO_POLY1305_SEED_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce);
void CRYPTO_POLY1305_SM4_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce);
void CRYPTO_POLY1305_TWOFISH_Init(void* pContext, const uint8_t* pKey, const uint8_t* pNonce);
void CRYPTO_POLY1305_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes);
/* Writes min(OutLen, 16) tag bytes, then wipes the context. */
void CRYPTO_POLY1305_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_POLY1305_Kill(void* pContext);

#ifdef __cplusplus
}
#endif

#endif
