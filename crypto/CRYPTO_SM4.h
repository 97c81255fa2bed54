/*
 * CRYPTO_SM4: the SM4 block cipher (16-byte blocks, 16-byte key). Another key
 * length ends the process through CRYPTO_Panic.
 *
 *   CRYPTO_SM4_CONTEXT Ctx;
 *   CRYPTO_SM4_InitEncrypt(&Ctx, abKey, 16);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);  // in place is fine
 *   CRYPTO_SM4_Kill(&Ctx);                          // context is all zeros
 */
#ifndef CRYPTO_SM4_H
#define CRYPTO_SM4_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_SM4_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint32_t aRoundKey[32];         /* rk0..rk31, encryption order */
} CRYPTO_SM4_CONTEXT;

/* Select by key length from the SM4 install pair, store the table, build the
 * schedule for the direction. */
void CRYPTO_SM4_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_SM4_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Kill entry of the table, then a wipe of the whole context. */
void CRYPTO_SM4_Kill(void* pContext);
void CRYPTO_SM4_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation: its table and entries. */
extern const CRYPTO_CIPHER_API CRYPTO_SM4_SW;
void CRYPTO_SM4_ExpandKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_SM4_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
void CRYPTO_SM4_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);

/* Cipher descriptor: drives SM4 through the public set-up functions. */
extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_SM4;

#ifdef __cplusplus
}
#endif

#endif
