/*
 * CRYPTO_AES: the AES block cipher (16-byte blocks; 16-, 24- or 32-byte keys)
 * on the install-pair pattern of CRYPTO.h. Another key length ends the
 * process through CRYPTO_Panic.
 *
 *   CRYPTO_AES_CONTEXT Ctx;
 *   CRYPTO_AES_InitEncrypt(&Ctx, abKey, 32);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);  // in place is fine
 *   CRYPTO_AES_Kill(&Ctx);                          // context is all zeros
 */
#ifndef CRYPTO_AES_H
#define CRYPTO_AES_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_AES_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint32_t NumRounds;             /* 10, 12 or 14 */
  uint32_t aRoundKey[60];         /* key schedule, big-endian words */
} CRYPTO_AES_CONTEXT;

/* Select by key length from the AES pair, store the table, build the schedule. */
void CRYPTO_AES_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_AES_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Kill entry of the table, then wipe the whole context. */
void CRYPTO_AES_Kill(void* pContext);
void CRYPTO_AES_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation: its table and entries. */
extern const CRYPTO_CIPHER_API CRYPTO_AES_SW;
const CRYPTO_CIPHER_API* CRYPTO_AES_Select(uint32_t KeyLen);  /* the software table for any length */
void CRYPTO_AES_SetEncryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_AES_SetDecryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_AES_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
void CRYPTO_AES_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
/* Word helpers: S-box per byte, and the column MixColumns makes of a word. */
uint32_t CRYPTO_AES_SubWord(uint32_t w);
uint32_t CRYPTO_AES_InvSubWord(uint32_t w);
uint32_t CRYPTO_AES_MixWord(uint32_t w);
uint32_t CRYPTO_AES_InvMixWord(uint32_t w);

/* Cipher descriptor: drives AES through the public set-up functions. */
extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_AES;

#ifdef __cplusplus
}
#endif

#endif
