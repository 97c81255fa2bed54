/*
 * CRYPTO_HMAC: HMAC (RFC 2104) over the library's hashes, one member per
 * hash with Init, Final and Kill. The hash context comes first in every HMAC
 * context, so data is added with the generic CRYPTO_HASH_Add on the HMAC
 * context itself. The keyed pads stay in the context; the key does not.
 *
 *   CRYPTO_HMAC_SHA256_CONTEXT Ctx;
 *   CRYPTO_HMAC_SHA256_Init(&Ctx, pKey, KeyLen);   // null key = empty key
 *   CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
 *   CRYPTO_HMAC_SHA256_Final(&Ctx, abMac, 32);     // context is all zeros
 *
 * Final writes min(OutLen, MAC size) bytes: a shorter length gives the
 * leading bytes of the full MAC.
 */
#ifndef CRYPTO_HMAC_H
#define CRYPTO_HMAC_H

#include "CRYPTO.h"
#include "CRYPTO_SHA.h"

#ifdef __cplusplus
extern "C" {
#endif

/* {hash context; ipad; opad}, the pads one hash block long. */
typedef struct CRYPTO_HMAC_SHA1_CONTEXT {
  CRYPTO_SHA1_CONTEXT Hash;  /* inner hash while data is added, outer hash in final */
  uint8_t abIpad[64];        /* key ^ 0x36 */
  uint8_t abOpad[64];        /* key ^ 0x5C */
} CRYPTO_HMAC_SHA1_CONTEXT;

typedef struct CRYPTO_HMAC_SHA256_CONTEXT {
  CRYPTO_SHA256_CONTEXT Hash;  /* inner hash while data is added, outer hash in final */
  uint8_t abIpad[64];          /* key ^ 0x36 */
  uint8_t abOpad[64];          /* key ^ 0x5C */
} CRYPTO_HMAC_SHA256_CONTEXT;
typedef CRYPTO_HMAC_SHA256_CONTEXT CRYPTO_HMAC_SHA224_CONTEXT;

typedef struct CRYPTO_HMAC_SHA512_CONTEXT {
  CRYPTO_SHA512_CONTEXT Hash;  /* inner hash while data is added, outer hash in final */
  uint8_t abIpad[128];         /* key ^ 0x36 */
  uint8_t abOpad[128];         /* key ^ 0x5C */
} CRYPTO_HMAC_SHA512_CONTEXT;
typedef CRYPTO_HMAC_SHA512_CONTEXT CRYPTO_HMAC_SHA384_CONTEXT;
typedef CRYPTO_HMAC_SHA512_CONTEXT CRYPTO_HMAC_SHA512_224_CONTEXT;
typedef CRYPTO_HMAC_SHA512_CONTEXT CRYPTO_HMAC_SHA512_256_CONTEXT;

/* Init: key set-up (a key longer than the block is hashed first), start
 * the inner hash. Final: MAC into pOut, wipe. Kill: abandon, wipe. */
void CRYPTO_HMAC_SHA1_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA1_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA1_Kill(void* pContext);
void CRYPTO_HMAC_SHA224_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA224_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA224_Kill(void* pContext);
void CRYPTO_HMAC_SHA256_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA256_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA256_Kill(void* pContext);
void CRYPTO_HMAC_SHA384_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA384_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA384_Kill(void* pContext);
void CRYPTO_HMAC_SHA512_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA512_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA512_Kill(void* pContext);
void CRYPTO_HMAC_SHA512_224_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA512_224_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA512_224_Kill(void* pContext);
void CRYPTO_HMAC_SHA512_256_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA512_256_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA512_256_Kill(void* pContext);

#ifdef __cplusplus
}
#endif

#endif
