/*
 * CRYPTO_CMAC: CMAC (SP 800-38B; RFC 4493 for AES) over the library's block
 * ciphers. One add routine per block size (16 and 8 bytes); per cipher a
 * set-up, a final and a kill that differ in the embedded cipher context.
 * The MAC is one cipher block; a shorter output is a prefix and a longer
 * request is clamped to the block size.
 *
 *   CRYPTO_CMAC_AES_CONTEXT Ctx;
 *   CRYPTO_CMAC_AES_Init(&Ctx, abKey, 16);
 *   CRYPTO_CMAC_Add128(&Ctx, pData, NumBytes);
 *   CRYPTO_CMAC_AES_Final(&Ctx, abTag, 16);   // context is all zeros afterwards
 */
#ifndef CRYPTO_CMAC_H
#define CRYPTO_CMAC_H

#include "CRYPTO.h"
#include "CRYPTO_AES.h"
#include "CRYPTO_ARIA.h"
#include "CRYPTO_BLOWFISH.h"
#include "CRYPTO_CAMELLIA.h"
#include "CRYPTO_CAST.h"
#include "CRYPTO_IDEA.h"
#include "CRYPTO_PRESENT.h"
#include "CRYPTO_SEED.h"
#include "CRYPTO_SM4.h"
#include "CRYPTO_TDES.h"
#include "CRYPTO_TWOFISH.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Context of CMAC over a cipher with block size B and context type CIPHER. */
#define CRYPTO_CMAC_CONTEXT_OF(B, CIPHER)                                     \
  struct {                                                                    \
    uint8_t abX[B];        /* running chaining value */                       \
    uint8_t abK1[B];       /* subkey for a whole last block */                \
    uint8_t abK2[B];       /* subkey for a padded last block */               \
    uint8_t abBuffer[B];   /* last block, whole or partial */                 \
    CRYPTO_BLOCKBUF Acc;   /* accumulator over abBuffer */                    \
    CIPHER Cipher;         /* the cipher, keyed for encryption */             \
  }

typedef CRYPTO_CMAC_CONTEXT_OF(16, CRYPTO_AES_CONTEXT) CRYPTO_CMAC_AES_CONTEXT;
typedef CRYPTO_CMAC_CONTEXT_OF(16, CRYPTO_ARIA_CONTEXT) CRYPTO_CMAC_ARIA_CONTEXT;
typedef CRYPTO_CMAC_CONTEXT_OF(8, CRYPTO_BLOWFISH_CONTEXT) CRYPTO_CMAC_BLOWFISH_CONTEXT;
typedef CRYPTO_CMAC_CONTEXT_OF(16, CRYPTO_CAMELLIA_CONTEXT) CRYPTO_CMAC_CAMELLIA_CONTEXT;
typedef CRYPTO_CMAC_CONTEXT_OF(8, CRYPTO_CAST_CONTEXT) CRYPTO_CMAC_CAST_CONTEXT;
typedef CRYPTO_CMAC_CONTEXT_OF(8, CRYPTO_IDEA_CONTEXT) CRYPTO_CMAC_IDEA_CONTEXT;
typedef CRYPTO_CMAC_CONTEXT_OF(8, CRYPTO_PRESENT_CONTEXT) CRYPTO_CMAC_PRESENT_CONTEXT;
typedef CRYPTO_CMAC_CONTEXT_OF(16, CRYPTO_SEED_CONTEXT) CRYPTO_CMAC_SEED_CONTEXT;
typedef CRYPTO_CMAC_CONTEXT_OF(16, CRYPTO_SM4_CONTEXT) CRYPTO_CMAC_SM4_CONTEXT;
typedef CRYPTO_CMAC_CONTEXT_OF(8, CRYPTO_TDES_CONTEXT) CRYPTO_CMAC_TDES_CONTEXT;
typedef CRYPTO_CMAC_CONTEXT_OF(16, CRYPTO_TWOFISH_CONTEXT) CRYPTO_CMAC_TWOFISH_CONTEXT;

/* Message bytes for the 16-byte and the 8-byte ciphers. */
void CRYPTO_CMAC_Add128(void* pContext, const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_CMAC_Add64(void* pContext, const uint8_t* pData, uint32_t NumBytes);

/* Per member: Init keys the cipher and derives K1, K2 (the key length is the
 * cipher's); Final writes min(OutLen, block) tag bytes and kills; Kill kills
 * the cipher context and wipes the whole CMAC context. */
#define CRYPTO_CMAC_DECLARE(NAME)                                                 \
  void CRYPTO_CMAC_##NAME##_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen); \
  void CRYPTO_CMAC_##NAME##_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);     \
  void CRYPTO_CMAC_##NAME##_Kill(void* pContext);
CRYPTO_CMAC_DECLARE(AES)
CRYPTO_CMAC_DECLARE(ARIA)
CRYPTO_CMAC_DECLARE(BLOWFISH)
CRYPTO_CMAC_DECLARE(CAMELLIA)
CRYPTO_CMAC_DECLARE(CAST)
CRYPTO_CMAC_DECLARE(IDEA)
CRYPTO_CMAC_DECLARE(PRESENT)
CRYPTO_CMAC_DECLARE(SEED)
CRYPTO_CMAC_DECLARE(SM4)
CRYPTO_CMAC_DECLARE(TDES)
CRYPTO_CMAC_DECLARE(TWOFISH)
#undef CRYPTO_CMAC_DECLARE

#ifdef __cplusplus
}
#endif

#endif
