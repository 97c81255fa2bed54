/*
 * CRYPTO_GMAC: GMAC (SP 800-38D: GCM with all input as additional data and
 * no plaintext) over the 16-byte block ciphers AES, ARIA, Camellia, SEED, SM4
 * and Twofish. The IV may have any length (12 bytes takes the fast path; any
 * other length, including 0, the GHASH derivation; SP 800-38D itself asks
 * for at least one byte, and a key must never see one IV twice). The tag
 * is 16 bytes; a longer request is clamped.
 *
 *   CRYPTO_GMAC_AES_CONTEXT Ctx;
 *   CRYPTO_GMAC_AES_InitEx(&Ctx, abKey, 16, abIV, 12);
 *   CRYPTO_GMAC_Add(&Ctx, pData, NumBytes);
 *   CRYPTO_GMAC_AES_Final(&Ctx, abTag, 16);   // context is all zeros afterwards
 */
#ifndef CRYPTO_GMAC_H
#define CRYPTO_GMAC_H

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

#define CRYPTO_GMAC_CONTEXT_OF(CIPHER)                                     \
  struct {                                                                 \
    uint8_t abY[16];       /* GHASH accumulator */                         \
    uint8_t abTagMask[16]; /* E_K(J0); the tag after final */              \
    uint8_t abH[16];       /* hash subkey E_K(0) */                        \
    uint8_t abBuffer[16];  /* partial block */                             \
    uint64_t Length;       /* data bytes added */                          \
    CRYPTO_BLOCKBUF Acc;   /* accumulator over abBuffer */                 \
    CIPHER Cipher;         /* the cipher, keyed for encryption */          \
  }

typedef CRYPTO_GMAC_CONTEXT_OF(CRYPTO_AES_CONTEXT) CRYPTO_GMAC_AES_CONTEXT;
typedef CRYPTO_GMAC_CONTEXT_OF(CRYPTO_ARIA_CONTEXT) CRYPTO_GMAC_ARIA_CONTEXT;
typedef CRYPTO_GMAC_CONTEXT_OF(CRYPTO_CAMELLIA_CONTEXT) CRYPTO_GMAC_CAMELLIA_CONTEXT;
typedef CRYPTO_GMAC_CONTEXT_OF(CRYPTO_SEED_CONTEXT) CRYPTO_GMAC_SEED_CONTEXT;
typedef CRYPTO_GMAC_CONTEXT_OF(CRYPTO_SM4_CONTEXT) CRYPTO_GMAC_SM4_CONTEXT;
typedef CRYPTO_GMAC_CONTEXT_OF(CRYPTO_TWOFISH_CONTEXT) CRYPTO_GMAC_TWOFISH_CONTEXT;

/* A short-lived GHASH (J0 from an IV that is not 12 bytes long). */
typedef struct CRYPTO_GHASH_STATE {
  uint8_t abY[16];       /* accumulator */
  uint8_t abH[16];       /* hash subkey */
  uint64_t Length;       /* bytes added */
  CRYPTO_BLOCKBUF Acc;   /* accumulator over abBuffer */
  uint8_t abBuffer[16];  /* partial block */
} CRYPTO_GHASH_STATE;

void CRYPTO_GHASH_Init(CRYPTO_GHASH_STATE* pState, const uint8_t* pH);
void CRYPTO_GHASH_Block(CRYPTO_GHASH_STATE* pState, const uint8_t* pBlock);  /* Y = (Y ^ block) * H */
void CRYPTO_GHASH_Add(CRYPTO_GHASH_STATE* pState, const uint8_t* pData, uint32_t NumBytes);
/* Zero-pads a partial block, adds 0^64 || [8 * length]_64, writes Y (16 bytes). */
void CRYPTO_GHASH_FinalIV(CRYPTO_GHASH_STATE* pState, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_GHASH_Wipe(CRYPTO_GHASH_STATE* pState);
/* J0 of SP 800-38D for this IV: IV || 00000001 for 12 bytes, else GHASH. */
void CRYPTO_GMAC_DeriveJ0(uint8_t* pJ0, const uint8_t* pH, const uint8_t* pIV, uint32_t IVLen);

/* Data, shared by every member. */
void CRYPTO_GMAC_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes);

/* Per member: InitEx keys the cipher, derives H and E_K(J0); Final writes
 * min(OutLen, 16) tag bytes and kills; Kill kills the cipher context and
 * wipes the whole GMAC context. */
#define CRYPTO_GMAC_DECLARE(NAME)                                                                         \
  void CRYPTO_GMAC_##NAME##_InitEx(void* pContext, const uint8_t* pKey, uint32_t KeyLen, const uint8_t* pIV, \
                                   uint32_t IVLen);                                                      \
  void CRYPTO_GMAC_##NAME##_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);                        \
  void CRYPTO_GMAC_##NAME##_Kill(void* pContext);
CRYPTO_GMAC_DECLARE(AES)
CRYPTO_GMAC_DECLARE(ARIA)
CRYPTO_GMAC_DECLARE(CAMELLIA)
CRYPTO_GMAC_DECLARE(SEED)
CRYPTO_GMAC_DECLARE(SM4)
CRYPTO_GMAC_DECLARE(TWOFISH)
#undef CRYPTO_GMAC_DECLARE

#ifdef __cplusplus
}
#endif

#endif
