/*
 * CRYPTO_BLOWFISH: the Blowfish block cipher (8-byte blocks, 16 rounds) with
 * keys of 1 to 56 bytes; keys up to 72 bytes are accepted (only the first 72
 * bytes of a longer key are read); an empty key ends the process through
 * CRYPTO_Panic. Decryption uses the encryption schedule backwards.
 *
 *   CRYPTO_BLOWFISH_CONTEXT Ctx;
 *   CRYPTO_BLOWFISH_InitEncrypt(&Ctx, abKey, 16);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);
 *   CRYPTO_BLOWFISH_Kill(&Ctx);
 */
#ifndef CRYPTO_BLOWFISH_H
#define CRYPTO_BLOWFISH_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_BLOWFISH_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint32_t aP[18];                /* P-array */
  uint32_t aaS[4][256];           /* S-boxes */
} CRYPTO_BLOWFISH_CONTEXT;

/* Select from the Blowfish pair, store the table, build the schedule. */
void CRYPTO_BLOWFISH_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_BLOWFISH_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_BLOWFISH_Kill(void* pContext);
void CRYPTO_BLOWFISH_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation. */
extern const CRYPTO_CIPHER_API CRYPTO_BLOWFISH_SW;
void CRYPTO_BLOWFISH_SetKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Calls CRYPTO_BLOWFISH_InitEncrypt: the same schedule serves decryption. */
void CRYPTO_BLOWFISH_SetDecryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_BLOWFISH_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
void CRYPTO_BLOWFISH_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
/* 16 Feistel rounds on a pair of halves. */
void CRYPTO_BLOWFISH_Encipher(const CRYPTO_BLOWFISH_CONTEXT* pCtx, uint32_t* pL, uint32_t* pR);
void CRYPTO_BLOWFISH_Decipher(const CRYPTO_BLOWFISH_CONTEXT* pCtx, uint32_t* pL, uint32_t* pR);

extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_BLOWFISH;

#ifdef __cplusplus
}
#endif

#endif
