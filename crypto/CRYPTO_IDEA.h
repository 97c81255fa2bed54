/*
 * CRYPTO_IDEA: the IDEA block cipher (8-byte blocks, 16-byte key, 8 rounds and
 * the output transformation). Key and blocks are read as little-endian
 * 16-bit words: byte 2i is the low byte of word i, so a published vector
 * (big-endian words) is reproduced after swapping the bytes of every word.
 * Another key length ends the process through CRYPTO_Panic. Mul branches on
 * its operands: not constant time.
 *
 *   CRYPTO_IDEA_CONTEXT Ctx;
 *   CRYPTO_IDEA_InitEncrypt(&Ctx, abKey, 16);
 *   CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, abBlock);  // in place is fine
 *   CRYPTO_IDEA_Kill(&Ctx);                          // context is all zeros
 */
#ifndef CRYPTO_IDEA_H
#define CRYPTO_IDEA_H

#include "CRYPTO.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_IDEA_CONTEXT {
  const CRYPTO_CIPHER_API* pAPI;  /* implementation chosen at set-up */
  uint16_t aSubKey[52];           /* encryption or decryption subkeys */
} CRYPTO_IDEA_CONTEXT;

/* Select by key length from the IDEA install pair, store the table, build the
 * schedule for the direction. */
void CRYPTO_IDEA_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_IDEA_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
/* Kill entry of the table, then a wipe of the whole context. */
void CRYPTO_IDEA_Kill(void* pContext);
void CRYPTO_IDEA_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary);

/* Software implementation: its table and entries. */
extern const CRYPTO_CIPHER_API CRYPTO_IDEA_SW;
void CRYPTO_IDEA_SetEncryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_IDEA_SetDecryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_IDEA_CryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn);
/* Multiplication modulo 2^16 + 1 (0 stands for 2^16), its inverse (0 maps to
 * 0) and the additive inverse modulo 2^16. */
uint16_t CRYPTO_IDEA_Mul(uint16_t a, uint16_t b);
uint16_t CRYPTO_IDEA_MulInv(uint16_t a);
uint16_t CRYPTO_IDEA_AddInv(uint16_t a);

/* Cipher descriptor: drives IDEA through the public set-up functions. */
extern const CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_IDEA;

#ifdef __cplusplus
}
#endif

#endif
