/*
 * CRYPTO_CAMELLIA: the Camellia block cipher (16-byte blocks; 16-, 24- or 32-byte
 * keys: 18 rounds for 16 bytes, 24 otherwise). Another key length ends the
 * process through CRYPTO_Panic. One key set-up serves both directions; the
 * decryption routine takes the subkeys in reverse order. The context has
 * the size of the ARIA context.
 *
 *   CRYPTO_CAMELLIA_CONTEXT Ctx;
 *   CRYPTO_CAMELLIA_InitEncrypt(&Ctx, abKey, 32);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);  // in place is fine
 *   CRYPTO_CAMELLIA_Kill(&Ctx);                          // context is all zeros
 */
#ifndef CRYPTO_CAMELLIA_H
#define CRYPTO_CAMELLIA_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_CAMELLIA_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint32_t KeyLen;                /* 16, 24 or 32 */
  uint64_t aKW[4];                /* whitening keys kw1..kw4 */
  uint64_t aK[24];                /* round keys k1..k24 (k1..k18 for 16-byte keys) */
  uint64_t aKE[6];                /* FL/FL^-1 keys ke1..ke6 (ke1..ke4 for 16-byte keys) */
} CRYPTO_CAMELLIA_CONTEXT;

/* Select by key length from the CAMELLIA install pair, store the table, build the
 * schedule for the direction. */
void CRYPTO_CAMELLIA_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_CAMELLIA_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Kill entry of the table, then a wipe of the whole context. */
void CRYPTO_CAMELLIA_Kill(void* pContext);
void CRYPTO_CAMELLIA_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation: its table and entries. */
extern const CRYPTO_CIPHER_API CRYPTO_CAMELLIA_SW;
void CRYPTO_CAMELLIA_SetKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_CAMELLIA_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
void CRYPTO_CAMELLIA_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
/* F-function with key, FL and FL^-1 on 64-bit values. */
uint64_t CRYPTO_CAMELLIA_F(uint64_t x, uint64_t k);
uint64_t CRYPTO_CAMELLIA_FL(uint64_t x, uint64_t k);
uint64_t CRYPTO_CAMELLIA_FLInv(uint64_t y, uint64_t k);

/* Cipher descriptor: drives CAMELLIA through the public set-up functions. */
extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_CAMELLIA;

#ifdef __cplusplus
}
#endif

#endif
