/*
 * CRYPTO_XCBC: the XCBC-MAC of RFC 3566, over the 16-byte block ciphers
 * AES, ARIA, Camellia, SEED, SM4 and Twofish; the derivation key may have any length
 * the cipher accepts, the derived K1 keys the cipher as 16 bytes. The tag
 * is 16 bytes (RFC 3566's MAC-96 is its first 12); a longer request is
 * clamped. Each member has its own kill (its context size differs from
 * every other MAC's).
 *
 *   CRYPTO_XCBC_AES_CONTEXT Ctx;
 *   CRYPTO_XCBC_AES_Init(&Ctx, abKey, 16);
 *   CRYPTO_XCBC_Add(&Ctx, pData, NumBytes);
 *   CRYPTO_XCBC_AES_Final(&Ctx, abTag, 12);   // context is all zeros afterwards
 */
#ifndef CRYPTO_XCBC_H
#define CRYPTO_XCBC_H

#include "CRYPTO.h"
#include "CRYPTO_AES.h"
#include "CRYPTO_ARIA.h"
#include "CRYPTO_CAMELLIA.h"
#include "CRYPTO_SEED.h"
#include "CRYPTO_SM4.h"
#include "CRYPTO_TWOFISH.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CRYPTO_XCBC_CONTEXT_OF(CIPHER)                                 \
  struct {                                                             \
    uint8_t abE[16];       /* chaining block */                        \
    uint8_t abK1[16];      /* cipher key of every later encryption */  \
    uint8_t abK2[16];      /* last-block key for a whole block */      \
    uint8_t abK3[16];      /* last-block key for a padded block */     \
    uint8_t abBuffer[16];  /* last block, whole or partial */          \
    CRYPTO_BLOCKBUF Acc;   /* accumulator over abBuffer */             \
    CIPHER Cipher;         /* the cipher, keyed with K1 */             \
  }

typedef CRYPTO_XCBC_CONTEXT_OF(CRYPTO_AES_CONTEXT) CRYPTO_XCBC_AES_CONTEXT;
typedef CRYPTO_XCBC_CONTEXT_OF(CRYPTO_ARIA_CONTEXT) CRYPTO_XCBC_ARIA_CONTEXT;
typedef CRYPTO_XCBC_CONTEXT_OF(CRYPTO_CAMELLIA_CONTEXT) CRYPTO_XCBC_CAMELLIA_CONTEXT;
typedef CRYPTO_XCBC_CONTEXT_OF(CRYPTO_SEED_CONTEXT) CRYPTO_XCBC_SEED_CONTEXT;
typedef CRYPTO_XCBC_CONTEXT_OF(CRYPTO_SM4_CONTEXT) CRYPTO_XCBC_SM4_CONTEXT;
typedef CRYPTO_XCBC_CONTEXT_OF(CRYPTO_TWOFISH_CONTEXT) CRYPTO_XCBC_TWOFISH_CONTEXT;

/* Message bytes, shared by every member. */
void CRYPTO_XCBC_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes);

/* Per member: Init derives K1..K3 and keys the cipher with K1; Final writes
 * min(OutLen, 16) tag bytes and kills; Kill kills the cipher context and
 * wipes the whole XCBC context. */
#define CRYPTO_XCBC_DECLARE(NAME)                                                       \
  void CRYPTO_XCBC_##NAME##_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen); \
  void CRYPTO_XCBC_##NAME##_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);     \
  void CRYPTO_XCBC_##NAME##_Kill(void* pContext);
CRYPTO_XCBC_DECLARE(AES)
CRYPTO_XCBC_DECLARE(ARIA)
CRYPTO_XCBC_DECLARE(CAMELLIA)
CRYPTO_XCBC_DECLARE(SEED)
CRYPTO_XCBC_DECLARE(SM4)
CRYPTO_XCBC_DECLARE(TWOFISH)
#undef CRYPTO_XCBC_DECLARE

#ifdef __cplusplus
}
#endif

#endif
