/*
 * CRYPTO_TWOFISH: the Twofish block cipher (16-byte blocks; 16-, 24- or 32-byte
 * keys). The key-dependent S-boxes are not expanded: every g evaluation runs
 * the bytes through q0/q1 with the S vector and the MDS tables. Another key
 * length ends the process through CRYPTO_Panic.
 *
 *   CRYPTO_TWOFISH_CONTEXT Ctx;
 *   CRYPTO_TWOFISH_InitEncrypt(&Ctx, abKey, 32);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);  // in place is fine
 *   CRYPTO_TWOFISH_Kill(&Ctx);                          // context is all zeros
 */
#ifndef CRYPTO_TWOFISH_H
#define CRYPTO_TWOFISH_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_TWOFISH_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint32_t aK[40];                /* whitening and round subkeys K0..K39 */
  uint32_t aS[4];                 /* S vector, one word per 8 key bytes */
  uint32_t KeyClass;              /* 2: 16-byte key, 1: 24, 0: 32 (first stage of g) */
} CRYPTO_TWOFISH_CONTEXT;

/* Select by key length from the TWOFISH install pair, store the table, build the
 * schedule for the direction. */
void CRYPTO_TWOFISH_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_TWOFISH_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Kill entry of the table, then a wipe of the whole context. */
void CRYPTO_TWOFISH_Kill(void* pContext);
void CRYPTO_TWOFISH_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation: its table and entries. */
extern const CRYPTO_CIPHER_API CRYPTO_TWOFISH_SW;
void CRYPTO_TWOFISH_ExpandKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_TWOFISH_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
void CRYPTO_TWOFISH_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);

/* Cipher descriptor: drives TWOFISH through the public set-up functions. */
extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_TWOFISH;

#ifdef __cplusplus
}
#endif

#endif
