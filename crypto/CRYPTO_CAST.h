/*
 * CRYPTO_CAST: the CAST-128 block cipher (RFC 2144; 8-byte blocks) with keys
 * of 5 to 16 bytes: 12 rounds for keys of up to 10 bytes, 16 rounds above.
 * One schedule serves both directions. Another key length ends the process
 * through CRYPTO_Panic. The S-box lookups depend on the data: not constant
 * time.
 *
 *   CRYPTO_CAST_CONTEXT Ctx;
 *   CRYPTO_CAST_InitEncrypt(&Ctx, abKey, 16);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);  // in place is fine
 *   CRYPTO_CAST_Kill(&Ctx);                          // context is all zeros
 */
#ifndef CRYPTO_CAST_H
#define CRYPTO_CAST_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_CAST_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint32_t KeyLen;                /* key bytes: above 10 means 16 rounds */
  uint32_t aKm[16];               /* masking keys Km1..Km16 */
  uint32_t aKr[16];               /* rotation keys Kr1..Kr16 (0..31) */
} CRYPTO_CAST_CONTEXT;

/* Select from the CAST-128 install pair, store the table, build the schedule
 * (the same for both directions). */
void CRYPTO_CAST_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_CAST_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Kill entry of the table, then a wipe of the whole context. SM4 keeps its own
 * kill: its context is 136 bytes, this one 144. */
void CRYPTO_CAST_Kill(void* pContext);
void CRYPTO_CAST_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation: its table and entries. SetKey serves both
 * directions; ExpandKey stores the table and the key length and derives Km
 * and Kr from the key zero-padded to 16 bytes. */
extern const CRYPTO_CIPHER_API CRYPTO_CAST_SW;
void CRYPTO_CAST_SetKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_CAST_ExpandKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_CAST_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
void CRYPTO_CAST_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);

/* Cipher descriptor: drives CAST-128 through the public set-up functions. */
extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_CAST;

#ifdef __cplusplus
}
#endif

#endif
