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
 *
 * Members: SHA-1 and the SHA-2 family (CRYPTO_HMAC_SHA.cpp), and BLAKE2b-512,
 * BLAKE2s-256, MD5, RIPEMD-160, SHA3-224/256/384/512 and SM3
 * (CRYPTO_HMAC_Others.cpp). BLAKE2 is used through the plain HMAC
 * construction, not its own keyed mode; SHA-3 uses the sponge rate as the
 * block size. The BLAKE2b member stores opad before ipad.
 */
#ifndef CRYPTO_HMAC_H
#define CRYPTO_HMAC_H

#include "CRYPTO.h"
#include "CRYPTO_BLAKE2.h"
#include "CRYPTO_MD5.h"
#include "CRYPTO_RIPEMD160.h"
#include "CRYPTO_SHA.h"
#include "CRYPTO_SHA3.h"
#include "CRYPTO_SM3.h"

#ifdef __cplusplus
extern "C" {
#endif

/* {hash context; ipad; opad}, the pads one hash block long. */
typedef struct CRYPTO_HMAC_SHA1_CONTEXT {
  CRYPTO_SHA1_CONTEXT Hash;  /* inner hash while data is added, outer hash in final */
  uint8_t abIpad[64];        /* key ^ 0x36 */
  uint8_t abOpad[64];        /* key ^ 0x5C */
} CRYPTO_HMAC_SHA1_CONTEXT;

/* The SHA-256 shape (SHA-224, SHA-256, SM3) also keeps the hash states
 * after each pad block, so a MAC under a key already set up costs two
 * compressions, not four (Next, below). */
typedef struct CRYPTO_HMAC_SHA256_CONTEXT {
  CRYPTO_SHA256_CONTEXT Hash;   /* inner hash while data is added, outer hash in final */
  uint8_t abIpad[64];           /* key ^ 0x36 */
  uint8_t abOpad[64];           /* key ^ 0x5C */
  CRYPTO_SHA256_CONTEXT Inner;  /* the hash after ipad: where each MAC under the key starts */
  CRYPTO_SHA256_CONTEXT Outer;  /* the hash after opad: where each MAC's outer hash starts */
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
/* The MAC of the data added since Init or the last Next into pOut (as
 * Final writes it), then the next MAC under the same key starts: the
 * context stays keyed and needs no Init; Final or Kill ends it. One key
 * set-up serves any number of messages (PBKDF2's rounds). */
void CRYPTO_HMAC_SHA256_Next(void* pContext, uint8_t* pOut, uint32_t OutLen);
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
