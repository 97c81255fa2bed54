/*
 * CRYPTO_TDES: DES and Triple DES (8-byte blocks) in encrypt-decrypt-encrypt
 * order: an 8-byte key is single DES, 16 bytes two-key TDEA (K3 = K1), 24
 * bytes three-key TDEA. Parity bits are ignored. Another key length ends the
 * process through CRYPTO_Panic. Single DES and two-key TDEA are deprecated;
 * they are offered for compatibility only.
 *
 *   CRYPTO_TDES_CONTEXT Ctx;
 *   CRYPTO_TDES_InitEncrypt(&Ctx, abKey, 24);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);
 *   CRYPTO_TDES_Kill(&Ctx);
 */
#ifndef CRYPTO_TDES_H
#define CRYPTO_TDES_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_TDES_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint32_t KeyLen;                /* 8, 16 or 24 */
  uint32_t aaSchedule[3][32];     /* DES schedules of K1, K2, K3: 16 subkeys as word pairs */
} CRYPTO_TDES_CONTEXT;

/* Select from the TDES pair, store the table, build the schedules (both
 * directions use the same schedule). */
void CRYPTO_TDES_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_TDES_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Builds a 24-byte key from 21 bytes of packed material (7 material bits in
 * the upper bits of each key byte, lowest bit set for odd parity) and calls
 * CRYPTO_TDES_InitEncrypt. Any other material length panics. */
void CRYPTO_TDES_InitEncryptPacked(void* pContext, const uint8_t* pMaterial, uint32_t MaterialLen);
/* The key CRYPTO_TDES_InitEncryptPacked builds (24 bytes into pKey). */
void CRYPTO_TDES_PackKey(uint8_t* pKey, const uint8_t* pMaterial, uint32_t MaterialLen);
void CRYPTO_TDES_Kill(void* pContext);
void CRYPTO_TDES_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation. */
extern const CRYPTO_CIPHER_API CRYPTO_TDES_SW;
void CRYPTO_TDES_SetKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_TDES_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
void CRYPTO_TDES_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);

/* Cipher descriptor: drives TDES through the public set-up functions. */
extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_TDES;

#ifdef __cplusplus
}
#endif

#endif
