/*
 * CRYPTO_PRESENT: the PRESENT block cipher (8-byte blocks; 10-byte key for
 * PRESENT-80, 16-byte key for PRESENT-128). Another key length ends the
 * process through CRYPTO_Panic.
 *
 *   CRYPTO_PRESENT_CONTEXT Ctx;
 *   CRYPTO_PRESENT_InitEncrypt(&Ctx, abKey, 10);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);  // in place is fine
 *   CRYPTO_PRESENT_Kill(&Ctx);                          // context is all zeros
 */
#ifndef CRYPTO_PRESENT_H
#define CRYPTO_PRESENT_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_PRESENT_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint64_t aRoundKey[32];         /* K1..K32 */
} CRYPTO_PRESENT_CONTEXT;

/* Select by key length from the PRESENT install pair, store the table, build the
 * schedule for the direction. */
void CRYPTO_PRESENT_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_PRESENT_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Kill entry of the table, then a wipe of the whole context. */
void CRYPTO_PRESENT_Kill(void* pContext);
void CRYPTO_PRESENT_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation: its table and entries. */
extern const CRYPTO_CIPHER_API CRYPTO_PRESENT_SW;
void CRYPTO_PRESENT_SetKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_PRESENT_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
void CRYPTO_PRESENT_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);

/* Cipher descriptor: drives PRESENT through the public set-up functions. */
extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_PRESENT;

#ifdef __cplusplus
}
#endif

#endif
