/*
 * CRYPTO_SEED: the SEED block cipher (16-byte blocks, 16-byte key, 16 Feistel
 * rounds). Another key length ends the process through CRYPTO_Panic. One
 * block routine serves both directions: the decryption set-up writes the
 * round-key pairs in reverse order.
 *
 *   CRYPTO_SEED_CONTEXT Ctx;
 *   CRYPTO_SEED_InitEncrypt(&Ctx, abKey, 16);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);  // in place is fine
 *   CRYPTO_SEED_Kill(&Ctx);                          // context is all zeros
 */
#ifndef CRYPTO_SEED_H
#define CRYPTO_SEED_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_SEED_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint32_t aRoundKey[32];         /* 16 pairs, in the order the block routine uses them */
} CRYPTO_SEED_CONTEXT;

/* Select by key length from the SEED install pair, store the table, build the
 * schedule for the direction. */
void CRYPTO_SEED_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_SEED_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Kill entry of the table, then a wipe of the whole context. */
void CRYPTO_SEED_Kill(void* pContext);
void CRYPTO_SEED_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation: its table and entries. */
extern const CRYPTO_CIPHER_API CRYPTO_SEED_SW;
void CRYPTO_SEED_SetEncryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_SEED_SetDecryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_SEED_CryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);

/* Cipher descriptor: drives SEED through the public set-up functions. */
extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_SEED;

#ifdef __cplusplus
}
#endif

#endif
