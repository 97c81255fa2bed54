/*
 * SHA-256 and SHA-224 (FIPS 180-4): one compression function and context
 * shape; SHA-224 differs in its initial values and in a get that stops at 28
 * bytes. The rounds are the SHA-2 compression of CRYPTO_SHA2_Rounds_Internal.h on
 * 32-bit words.
 */
#include "CRYPTO_MDHash_Internal.h"
#include "CRYPTO_SHA.h"
#include "CRYPTO_SHA2_Rounds_Internal.h"

#include "CRYPTO_SHA_Constants.inc"

namespace {

// Runs SHA-256 and SHA-224 on one block routine, one context type and one add and wipe; only the
// initial values, the digest length and the install pair are separate. A public init picks an
// implementation from its member's pair, and the generic hash calls then follow the table stored
// in the context. In the software tables, the words struct parametrises the SHA-2 rounds and the
// traits struct parametrises the CRYPTO_MD buffering around them. Each member's pair must be
// installed before its init.
CRYPTO_PAIR<CRYPTO_HASH_API> _Pair256;
// Kept apart from the SHA-256 pair, so installing an implementation for one member leaves the
// other unchanged.
CRYPTO_PAIR<CRYPTO_HASH_API> _Pair224;

// Supplies the 32-bit word type, round count, constants, big-endian load and sigma functions to
// CRYPTO_SHA2_Compress.
struct Words {
  using Word = uint32_t;
  static constexpr int Rounds = 64;
  static const Word* K() { return _aSHA256_K; }
  static Word Load(const uint8_t* p) { return CRYPTO_LoadBE32(p); }
  // The round's sigma functions as three independent rotations (the shortest
  // chain: the rounds wait for them), the schedule's nested (fewer moves):
  // ROTR 2^13^22, ROTR 6^11^25, ROTR 7^18 ^ SHR 3, ROTR 17^19 ^ SHR 10.
  static uint32_t S0(uint32_t x) { return CRYPTO_Rotr32(x, 2) ^ CRYPTO_Rotr32(x, 13) ^ CRYPTO_Rotr32(x, 22); }
  static uint32_t S1(uint32_t x) { return CRYPTO_Rotr32(x, 6) ^ CRYPTO_Rotr32(x, 11) ^ CRYPTO_Rotr32(x, 25); }
  // The outer rotation applies to both terms: rotating by 11 and then by 7 gives 18, and the plain
  // x gives 7. The shift stays outside because it drops bits instead of rotating them.
  static uint32_t s0(uint32_t x) { return CRYPTO_Rotr32(CRYPTO_Rotr32(x, 11) ^ x, 7) ^ (x >> 3); }
  // Same nesting: 2 + 17 = 19 for the inner term and 17 for x.
  static uint32_t s1(uint32_t x) { return CRYPTO_Rotr32(CRYPTO_Rotr32(x, 2) ^ x, 17) ^ (x >> 10); }
};

struct Traits {
  using Ctx = CRYPTO_SHA256_CONTEXT;
  static constexpr uint32_t B = 64;
  static constexpr uint32_t LenField = 8;
  static constexpr uint32_t StateSize = 32;
  static constexpr bool BigEndianLength = true;

  static void Compress(Ctx* pCtx, const uint8_t* p) { CRYPTO_SHA2_Compress<Words>(pCtx->aH, p); }

  // Stores all eight words, 32 bytes, for SHA-224 as well; the shorter digest comes from the limit
  // passed by its get.
  static void Output(const Ctx* pCtx, uint8_t* pState) {
    for (int i = 0; i < 8; i++) {
      CRYPTO_StoreBE32(pState + 4 * i, pCtx->aH[i]);
    }
  }
};

// pIV must point to eight words, since the copy length is that of aH (32 bytes).
void _Start(void* pContext, const uint32_t* pIV) {
  CRYPTO_SHA256_CONTEXT* pCtx = static_cast<CRYPTO_SHA256_CONTEXT*>(pContext);
  CRYPTO_MD_Reset<Traits>(pCtx);
  memcpy(pCtx->aH, pIV, sizeof(pCtx->aH));
}

void _Init256(void* pContext) { _Start(pContext, _aSHA256_IV); }
void _Init224(void* pContext) { _Start(pContext, _aSHA224_IV); }
void _Get256(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_MD_Get<Traits>(pContext, pOut, OutLen, 32); }
// The limit of 28 leaves out the last chaining word, aH[7], which still takes part in the
// compression.
void _Get224(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_MD_Get<Traits>(pContext, pOut, OutLen, 28); }

const CRYPTO_HASH_API* _Desc256(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA256; }
const CRYPTO_HASH_API* _Desc224(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA224; }

}  // namespace

/* The eight-word wipe (SHA-224, SHA-256 and SM3). */
static_assert(sizeof(CRYPTO_SHA224_CONTEXT) == sizeof(CRYPTO_SHA256_CONTEXT), "one shape");
void CRYPTO_SHA256_WipeState(void* pContext) { CRYPTO_Wipe(pContext, sizeof(CRYPTO_SHA256_CONTEXT)); }

constexpr CRYPTO_HASH_API CRYPTO_SHA256_SW = {32, nullptr, nullptr, _Init256, CRYPTO_MD_Add<Traits>, _Get256, CRYPTO_SHA256_WipeState};
// Shares add and wipe with the SHA-256 table; the size, init and get entries are its own.
constexpr CRYPTO_HASH_API CRYPTO_SHA224_SW = {28, nullptr, nullptr, _Init224, CRYPTO_MD_Add<Traits>, _Get224, CRYPTO_SHA256_WipeState};

constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA256 = {
  32, _Desc256, nullptr, CRYPTO_SHA256_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};
// The init entry is the public one, so a caller using the descriptor also gets the installed
// implementation.
constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA224 = {
  28, _Desc224, nullptr, CRYPTO_SHA224_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};

void CRYPTO_SHA256_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary) {
  _Pair256 = {pPrimary, pSecondary};
}

void CRYPTO_SHA224_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary) {
  _Pair224 = {pPrimary, pSecondary};
}

void CRYPTO_SHA256_Init(void* pContext) {
  CRYPTO_MD_InitFromPair<CRYPTO_SHA256_CONTEXT>(pContext, _Pair256);
}

// The SHA-256 context type is correct here, as the SHA-224 name is a typedef of it.
void CRYPTO_SHA224_Init(void* pContext) {
  CRYPTO_MD_InitFromPair<CRYPTO_SHA256_CONTEXT>(pContext, _Pair224);
}

void CRYPTO_SHA256_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_SHA256_CONTEXT Ctx;
  CRYPTO_SHA256_Init(&Ctx);
  CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < 32 ? OutLen : 32);
}

void CRYPTO_SHA224_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_SHA256_CONTEXT Ctx;
  CRYPTO_SHA224_Init(&Ctx);
  CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
  // OutLen above 28 is cut to 28, so bytes of pOut beyond the digest are not written; a smaller
  // OutLen gives a truncated digest.
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < 28 ? OutLen : 28);
}
