/*
 * CRYPTO_ARIA: the ARIA block cipher (16-byte blocks; 16-, 24- or 32-byte keys:
 * 12, 14 or 16 rounds). Another key length ends the process through
 * CRYPTO_Panic. One block routine serves both directions; the decryption
 * set-up writes the reversed, diffused schedule.
 *
 *   CRYPTO_ARIA_CONTEXT Ctx;
 *   CRYPTO_ARIA_InitEncrypt(&Ctx, abKey, 32);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);  // in place is fine
 *   CRYPTO_ARIA_Kill(&Ctx);                          // context is all zeros
 */
#ifndef CRYPTO_ARIA_H
#define CRYPTO_ARIA_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_ARIA_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint32_t NumRounds;             /* 12, 14 or 16 */
  uint8_t aabRoundKey[17][16];    /* round keys for the set-up's direction */
} CRYPTO_ARIA_CONTEXT;

/* Select by key length from the ARIA install pair, store the table, build the
 * schedule for the direction. */
void CRYPTO_ARIA_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_ARIA_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Kill entry of the table, then a wipe of the whole context. */
void CRYPTO_ARIA_Kill(void* pContext);
void CRYPTO_ARIA_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation: its table and entries. */
extern const CRYPTO_CIPHER_API CRYPTO_ARIA_SW;
void CRYPTO_ARIA_SetEncryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_ARIA_SetDecryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_ARIA_CryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);

/* Cipher descriptor: drives ARIA through the public set-up functions. */
extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_ARIA;

#ifdef __cplusplus
}
#endif

#endif
