/*
 * HMAC over SHA-1 and the SHA-2 family. Members with one context shape share
 * one kill: SHA-224 with SHA-256, and SHA-384 and SHA-512/t with SHA-512.
 */
#include "CRYPTO_HMAC.h"
#include "CRYPTO_HMAC_Template_Internal.h"

namespace {

using H1 = CRYPTO_HMAC<CRYPTO_HMAC_SHA1_CONTEXT, 20, CRYPTO_SHA1_Init, CRYPTO_SHA1_Calc>;
using H224 = CRYPTO_HMAC<CRYPTO_HMAC_SHA256_CONTEXT, 28, CRYPTO_SHA224_Init, CRYPTO_SHA224_Calc>;
using H256 = CRYPTO_HMAC<CRYPTO_HMAC_SHA256_CONTEXT, 32, CRYPTO_SHA256_Init, CRYPTO_SHA256_Calc>;
using H384 = CRYPTO_HMAC<CRYPTO_HMAC_SHA512_CONTEXT, 48, CRYPTO_SHA384_Init, CRYPTO_SHA384_Calc>;
using H512 = CRYPTO_HMAC<CRYPTO_HMAC_SHA512_CONTEXT, 64, CRYPTO_SHA512_Init, CRYPTO_SHA512_Calc>;
using H512_224 = CRYPTO_HMAC<CRYPTO_HMAC_SHA512_CONTEXT, 28, CRYPTO_SHA512_224_Init, CRYPTO_SHA512_224_Calc>;
using H512_256 = CRYPTO_HMAC<CRYPTO_HMAC_SHA512_CONTEXT, 32, CRYPTO_SHA512_256_Init, CRYPTO_SHA512_256_Calc>;

/* The shared kills wipe sizeof of the shape they were written for. */
static_assert(sizeof(CRYPTO_HMAC_SHA224_CONTEXT) == sizeof(CRYPTO_HMAC_SHA256_CONTEXT), "one shape");
// The SHA-384 name is a typedef of the SHA-512 context, so this holds by definition. It starts to
// matter if SHA-384 gets a struct of its own: the build then stops on a size difference, before
// the shared kill could wipe the wrong number of bytes.
static_assert(sizeof(CRYPTO_HMAC_SHA384_CONTEXT) == sizeof(CRYPTO_HMAC_SHA512_CONTEXT), "one shape");
static_assert(sizeof(CRYPTO_HMAC_SHA512_224_CONTEXT) == sizeof(CRYPTO_HMAC_SHA512_CONTEXT), "one shape");
static_assert(sizeof(CRYPTO_HMAC_SHA512_256_CONTEXT) == sizeof(CRYPTO_HMAC_SHA512_CONTEXT), "one shape");

}  // namespace

// A key of up to 64 bytes fills the pads directly; one of 65 bytes is replaced by its 20-byte
// hash.
void CRYPTO_HMAC_SHA1_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H1::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SHA1_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H1::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SHA1_Kill(void* p) { H1::Kill(p); }

// SHA-224 runs in the SHA-256 context but starts from other initial values, so its MAC is not the
// first 28 bytes of the SHA-256 one.
void CRYPTO_HMAC_SHA224_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H224::Init(p, pKey, KeyLen); }
// A request for 32 bytes writes 28 and leaves the last four of the caller's buffer as they were.
void CRYPTO_HMAC_SHA224_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H224::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SHA224_Kill(void* p) { CRYPTO_HMAC_SHA256_Kill(p); }

void CRYPTO_HMAC_SHA256_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H256::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SHA256_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H256::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SHA256_Kill(void* p) { H256::Kill(p); }
// Unlike Final, this leaves the context keyed, so calls can follow one another with only
// CRYPTO_HASH_Add between them. For 1000 messages of 32 bytes under a short key, the pads cost two
// compressions once and each MAC two more: 2002 in place of 4000. After Final or Kill a new Init
// is needed first.
void CRYPTO_HMAC_SHA256_Next(void* p, uint8_t* pOut, uint32_t OutLen) { H256::Next(p, pOut, OutLen); }

// The block is 128 bytes, so a 100-byte key is used unhashed here, whereas the SHA-256 member
// would hash it.
void CRYPTO_HMAC_SHA384_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H384::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SHA384_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H384::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SHA384_Kill(void* p) { CRYPTO_HMAC_SHA512_Kill(p); }

void CRYPTO_HMAC_SHA512_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H512::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SHA512_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H512::Final(p, pOut, OutLen); }
// This kill also serves SHA-384 and both SHA-512/t members, so a change here reaches all four.
void CRYPTO_HMAC_SHA512_Kill(void* p) { H512::Kill(p); }

// SHA-512/224 has its own initial values; cutting an HMAC-SHA-512 result to 28 bytes gives a
// different MAC.
void CRYPTO_HMAC_SHA512_224_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H512_224::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SHA512_224_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H512_224::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SHA512_224_Kill(void* p) { CRYPTO_HMAC_SHA512_Kill(p); }

// The MAC is 32 bytes, as with SHA-256, but the two are not interchangeable: context size, block
// length and hash all differ.
void CRYPTO_HMAC_SHA512_256_Init(void* p, const uint8_t* pKey, uint32_t KeyLen) { H512_256::Init(p, pKey, KeyLen); }
void CRYPTO_HMAC_SHA512_256_Final(void* p, uint8_t* pOut, uint32_t OutLen) { H512_256::Final(p, pOut, OutLen); }
void CRYPTO_HMAC_SHA512_256_Kill(void* p) { CRYPTO_HMAC_SHA512_Kill(p); }
