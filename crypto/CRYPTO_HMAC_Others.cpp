/*
 * HMAC over BLAKE2b, BLAKE2s, MD5, RIPEMD-160, SHA-3 and SM3 on the shared
 * construction. RIPEMD-160 and SM3 share the kill of the SHA-1 and SHA-256
 * members, whose contexts have exactly their shape.
 */
#include "CRYPTO_HMAC.h"
#include "CRYPTO_HMAC_Template_Internal.h"

namespace {

using HB2b = CRYPTO_HMAC<CRYPTO_HMAC_BLAKE2B_CONTEXT, 64, CRYPTO_BLAKE2B_Init, CRYPTO_BLAKE2B_Calc>;
using HB2s = CRYPTO_HMAC<CRYPTO_HMAC_BLAKE2S_CONTEXT, 32, CRYPTO_BLAKE2S_Init, CRYPTO_BLAKE2S_Calc>;
using HMd5 = CRYPTO_HMAC<CRYPTO_HMAC_MD5_CONTEXT, 16, CRYPTO_MD5_Init, CRYPTO_MD5_Calc>;
using HRmd = CRYPTO_HMAC<CRYPTO_HMAC_SHA1_CONTEXT, 20, CRYPTO_RIPEMD160_Init, CRYPTO_RIPEMD160_Calc>;
using H3_224 = CRYPTO_HMAC<CRYPTO_HMAC_SHA3_224_CONTEXT, 28, CRYPTO_SHA3_224_Init, CRYPTO_SHA3_224_Calc>;
using H3_256 = CRYPTO_HMAC<CRYPTO_HMAC_SHA3_256_CONTEXT, 32, CRYPTO_SHA3_256_Init, CRYPTO_SHA3_256_Calc>;
using H3_384 = CRYPTO_HMAC<CRYPTO_HMAC_SHA3_384_CONTEXT, 48, CRYPTO_SHA3_384_Init, CRYPTO_SHA3_384_Calc>;
using H3_512 = CRYPTO_HMAC<CRYPTO_HMAC_SHA3_512_CONTEXT, 64, CRYPTO_SHA3_512_Init, CRYPTO_SHA3_512_Calc>;
using HSm3 = CRYPTO_HMAC<CRYPTO_HMAC_SHA256_CONTEXT, 32, CRYPTO_SM3_Init, CRYPTO_SM3_Calc>;

// The SHA-1 shaped HMAC context holds a CRYPTO_SHA1_CONTEXT as its Hash field, yet the RIPEMD-160
// functions run on that field. Equal sizes keep them out of abIpad, which follows Hash directly.
// Only the size is compared here, not the order of the fields.
static_assert(sizeof(CRYPTO_SHA1_CONTEXT) == sizeof(CRYPTO_RIPEMD160_CONTEXT), "RIPEMD-160 shares the SHA-1 kill");
// SM3 depends on this three times over: Hash, Inner and Outer are all declared as SHA-256 contexts
// in the shape it borrows.
static_assert(sizeof(CRYPTO_SHA256_CONTEXT) == sizeof(CRYPTO_SM3_CONTEXT), "SM3 shares the SHA-256 kill");

}  // namespace

// The block is 128 bytes, so a 128-byte key goes into the pads as it is, while one of 129 bytes is
// first hashed to 64. Since this context has abOpad before abIpad, the pads must be reached by
// name and not by a fixed offset.
void CRYPTO_HMAC_BLAKE2B_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { HB2b::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_BLAKE2B_Final(void* p, uint8_t* pOut, uint32_t OutLen) { HB2b::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_BLAKE2B_Kill(void* p) { HB2b::Kill(p); }

// With 64-byte pads, a 65-byte key is already replaced by its 32-byte hash.
void CRYPTO_HMAC_BLAKE2S_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { HB2s::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_BLAKE2S_Final(void* p, uint8_t* pOut, uint32_t OutLen) { HB2s::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_BLAKE2S_Kill(void* p) { HB2s::Kill(p); }

void CRYPTO_HMAC_MD5_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { HMd5::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_MD5_Final(void* p, uint8_t* pOut, uint32_t OutLen) { HMd5::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_MD5_Kill(void* p) { HMd5::Kill(p); }

// Init has to run before any CRYPTO_HASH_Add on this context, because it is what makes the SHA-1
// shaped Hash field a RIPEMD-160 state.
void CRYPTO_HMAC_RIPEMD160_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { HRmd::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_RIPEMD160_Final(void* p, uint8_t* pOut, uint32_t OutLen) { HRmd::Final(p, pOut, OutLen); }
// A wipe depends on the context size and not on the hash, so the SHA-1 kill clears this context
// completely.
void CRYPTO_HMAC_RIPEMD160_Kill(void* p) { CRYPTO_HMAC_SHA1_Kill(p); }

// The four SHA-3 members share one hash context type but not one pad length, so each keeps its own
// kill. The rate is 200 minus twice the digest size: 200 - 2 * 28 = 144 bytes here.
void CRYPTO_HMAC_SHA3_224_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H3_224::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SHA3_224_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H3_224::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SHA3_224_Kill(void* p) { H3_224::Kill(p); }

void CRYPTO_HMAC_SHA3_256_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H3_256::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SHA3_256_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H3_256::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SHA3_256_Kill(void* p) { H3_256::Kill(p); }

void CRYPTO_HMAC_SHA3_384_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H3_384::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SHA3_384_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H3_384::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SHA3_384_Kill(void* p) { H3_384::Kill(p); }

// The longest digest leaves the smallest block, 200 - 2 * 64 = 72 bytes. A 100-byte key is
// therefore hashed first here, but fits unhashed in the 104-byte block of SHA3-384.
void CRYPTO_HMAC_SHA3_512_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H3_512::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SHA3_512_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H3_512::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SHA3_512_Kill(void* p) { H3_512::Kill(p); }

// Init and Final must come from the same member. The context type is also that of SHA-256 and
// arrives as void*, so the compiler cannot catch a mix-up.
void CRYPTO_HMAC_SM3_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { HSm3::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SM3_Final(void* p, uint8_t* pOut, uint32_t OutLen) { HSm3::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SM3_Kill(void* p) { CRYPTO_HMAC_SHA256_Kill(p); }
