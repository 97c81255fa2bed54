/*
 * CRYPTO_HMAC_Ext: the HMAC members over BLAKE2b-512, BLAKE2s-256, MD5,
 * RIPEMD-160, SHA3-224/256/384/512 and SM3, on the same construction and
 * calling order as CRYPTO_HMAC.h (hash context first, data through
 * CRYPTO_HASH_Add on the HMAC context). BLAKE2 is used through the plain
 * HMAC construction, not its own keyed mode; SHA-3 uses the sponge rate as
 * the block size. The BLAKE2b member stores opad before ipad.
 *
 *   CRYPTO_HMAC_SHA3_256_CONTEXT Ctx;
 *   CRYPTO_HMAC_SHA3_256_Init(&Ctx, pKey, KeyLen);
 *   CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
 *   CRYPTO_HMAC_SHA3_256_Final(&Ctx, abMac, 32);
 *
 * Final writes min(OutLen, MAC size) bytes.
 */
#ifndef CRYPTO_HMAC_EXT_H
#define CRYPTO_HMAC_EXT_H

#include "CRYPTO.h"
#include "CRYPTO_BLAKE2.h"
#include "CRYPTO_HMAC.h"
#include "CRYPTO_MD5.h"
#include "CRYPTO_RIPEMD160.h"
#include "CRYPTO_SHA3.h"
#include "CRYPTO_SM3.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CRYPTO_HMAC_BLAKE2B_CONTEXT {
  CRYPTO_BLAKE2B_CONTEXT Hash;  /* inner hash while data is added, outer hash in final */
  uint8_t abOpad[128];          /* key ^ 0x5C */
  uint8_t abIpad[128];          /* key ^ 0x36 */
} CRYPTO_HMAC_BLAKE2B_CONTEXT;

typedef struct CRYPTO_HMAC_BLAKE2S_CONTEXT {
  CRYPTO_BLAKE2S_CONTEXT Hash;
  uint8_t abIpad[64];
  uint8_t abOpad[64];
} CRYPTO_HMAC_BLAKE2S_CONTEXT;

typedef struct CRYPTO_HMAC_MD5_CONTEXT {
  CRYPTO_MD5_CONTEXT Hash;
  uint8_t abIpad[64];
  uint8_t abOpad[64];
} CRYPTO_HMAC_MD5_CONTEXT;

/* RIPEMD-160 has the SHA-1 shape and shares the SHA-1 member's kill. */
typedef CRYPTO_HMAC_SHA1_CONTEXT CRYPTO_HMAC_RIPEMD160_CONTEXT;
/* SM3 has the SHA-256 shape and shares the SHA-256 member's kill. */
typedef CRYPTO_HMAC_SHA256_CONTEXT CRYPTO_HMAC_SM3_CONTEXT;

typedef struct CRYPTO_HMAC_SHA3_224_CONTEXT {
  CRYPTO_SHA3_CONTEXT Hash;
  uint8_t abIpad[144];  /* block = sponge rate */
  uint8_t abOpad[144];
} CRYPTO_HMAC_SHA3_224_CONTEXT;

typedef struct CRYPTO_HMAC_SHA3_256_CONTEXT {
  CRYPTO_SHA3_CONTEXT Hash;
  uint8_t abIpad[136];
  uint8_t abOpad[136];
} CRYPTO_HMAC_SHA3_256_CONTEXT;

typedef struct CRYPTO_HMAC_SHA3_384_CONTEXT {
  CRYPTO_SHA3_CONTEXT Hash;
  uint8_t abIpad[104];
  uint8_t abOpad[104];
} CRYPTO_HMAC_SHA3_384_CONTEXT;

typedef struct CRYPTO_HMAC_SHA3_512_CONTEXT {
  CRYPTO_SHA3_CONTEXT Hash;
  uint8_t abIpad[72];
  uint8_t abOpad[72];
} CRYPTO_HMAC_SHA3_512_CONTEXT;

/* Init: key set-up (a key longer than the block is hashed first; a null key
 * equals an empty one), start the inner hash. Final: MAC, wipe. Kill: wipe. */
void CRYPTO_HMAC_BLAKE2B_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_BLAKE2B_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_BLAKE2B_Kill(void* pContext);
void CRYPTO_HMAC_BLAKE2S_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_BLAKE2S_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_BLAKE2S_Kill(void* pContext);
void CRYPTO_HMAC_MD5_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_MD5_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_MD5_Kill(void* pContext);
void CRYPTO_HMAC_RIPEMD160_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_RIPEMD160_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_RIPEMD160_Kill(void* pContext);
void CRYPTO_HMAC_SHA3_224_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA3_224_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA3_224_Kill(void* pContext);
void CRYPTO_HMAC_SHA3_256_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA3_256_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA3_256_Kill(void* pContext);
void CRYPTO_HMAC_SHA3_384_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA3_384_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA3_384_Kill(void* pContext);
void CRYPTO_HMAC_SHA3_512_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SHA3_512_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SHA3_512_Kill(void* pContext);
void CRYPTO_HMAC_SM3_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
void CRYPTO_HMAC_SM3_Final(void* pContext, uint8_t* pOut, uint32_t OutLen);
void CRYPTO_HMAC_SM3_Kill(void* pContext);

#ifdef __cplusplus
}
#endif

#endif
