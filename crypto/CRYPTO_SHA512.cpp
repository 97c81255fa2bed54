/*
 * SHA-512 and the members that run on its table (FIPS 180-4): SHA-384,
 * SHA-512/224 and SHA-512/256 are SHA-512 with other initial values, put in
 * after the SHA-512 init; their contexts carry the SHA-512 table and their
 * one-shots cut the digest to the member's size. The rounds are the SHA-2
 * compression of CRYPTO_SHA2_Rounds_Internal.h on 64-bit words; the 128-bit length
 * field's upper half is zero.
 */
#include "CRYPTO_MDHash_Internal.h"
#include "CRYPTO_SHA.h"
#include "CRYPTO_SHA2_Rounds_Internal.h"

#include "CRYPTO_SHA_Constants.inc"

namespace {

CRYPTO_PAIR<CRYPTO_HASH_API> _Pair;

struct Words {
  using Word = uint64_t;
  static constexpr int Rounds = 80;
  static const Word* K() { return _aSHA512_K; }
  static Word Load(const uint8_t* p) { return CRYPTO_LoadBE64(p); }
  // The round's sigma functions as three independent rotations (the shortest
  // chain: the rounds wait for them), the schedule's nested (fewer moves):
  // ROTR 28^34^39, ROTR 14^18^41, ROTR 1^8 ^ SHR 7, ROTR 19^61 ^ SHR 6.
  static uint64_t S0(uint64_t x) { return CRYPTO_Rotr64(x, 28) ^ CRYPTO_Rotr64(x, 34) ^ CRYPTO_Rotr64(x, 39); }
  static uint64_t S1(uint64_t x) { return CRYPTO_Rotr64(x, 14) ^ CRYPTO_Rotr64(x, 18) ^ CRYPTO_Rotr64(x, 41); }
  static uint64_t s0(uint64_t x) { return CRYPTO_Rotr64(CRYPTO_Rotr64(x, 7) ^ x, 1) ^ (x >> 7); }
  static uint64_t s1(uint64_t x) { return CRYPTO_Rotr64(CRYPTO_Rotr64(x, 42) ^ x, 19) ^ (x >> 6); }
};

struct Traits {
  using Ctx = CRYPTO_SHA512_CONTEXT;
  static constexpr uint32_t B = 128;
  static constexpr uint32_t LenField = 16;
  static constexpr uint32_t StateSize = 64;
  static constexpr bool BigEndianLength = true;

  static void Compress(Ctx* pCtx, const uint8_t* p) { CRYPTO_SHA2_Compress<Words>(pCtx->aH, p); }

  static void Output(const Ctx* pCtx, uint8_t* pState) {
    for (int i = 0; i < 8; i++) {
      CRYPTO_StoreBE64(pState + 8 * i, pCtx->aH[i]);
    }
  }
};

void _Init(void* pContext) {
  CRYPTO_SHA512_CONTEXT* pCtx = static_cast<CRYPTO_SHA512_CONTEXT*>(pContext);
  CRYPTO_MD_Reset<Traits>(pCtx);
  memcpy(pCtx->aH, _aSHA512_IV, sizeof(pCtx->aH));
}

void _Get(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_MD_Get<Traits>(pContext, pOut, OutLen, 64); }

void _InitWith(void* pContext, const uint64_t* pIV) {
  CRYPTO_SHA512_Init(pContext);
  memcpy(static_cast<CRYPTO_SHA512_CONTEXT*>(pContext)->aH, pIV, 64);
}

void _Calc(void (*pfInit)(void*), uint32_t Size, uint8_t* pOut, uint32_t OutLen, const uint8_t* pData,
           uint32_t NumBytes) {
  CRYPTO_SHA512_CONTEXT Ctx;
  pfInit(&Ctx);
  CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < Size ? OutLen : Size);
}

/* The descriptors of the members on the SHA-512 table cut a get to their own
 * size: the table's own get stops only at 64 bytes. */
void _DescGet384(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_HASH_Get(pContext, pOut, OutLen < 48 ? OutLen : 48); }
void _DescGet224(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_HASH_Get(pContext, pOut, OutLen < 28 ? OutLen : 28); }
void _DescGet256(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_HASH_Get(pContext, pOut, OutLen < 32 ? OutLen : 32); }

const CRYPTO_HASH_API* _Desc512(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA512; }
const CRYPTO_HASH_API* _Desc384(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA384; }
const CRYPTO_HASH_API* _Desc224(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA512_224; }
const CRYPTO_HASH_API* _Desc256(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA512_256; }

}  // namespace

/* The wipe of the 64-bit shape (the SHA-512 family). */
void CRYPTO_SHA512_WipeState(void* pContext) { CRYPTO_Wipe(pContext, sizeof(CRYPTO_SHA512_CONTEXT)); }

constexpr CRYPTO_HASH_API CRYPTO_SHA512_SW = {64, nullptr, nullptr, _Init, CRYPTO_MD_Add<Traits>, _Get, CRYPTO_SHA512_WipeState};

constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA512 = {
  64, _Desc512, nullptr, CRYPTO_SHA512_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};
constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA384 = {
  48, _Desc384, nullptr, CRYPTO_SHA384_Init, CRYPTO_HASH_Add, _DescGet384, CRYPTO_HASH_Kill};
constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA512_224 = {
  28, _Desc224, nullptr, CRYPTO_SHA512_224_Init, CRYPTO_HASH_Add, _DescGet224, CRYPTO_HASH_Kill};
constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA512_256 = {
  32, _Desc256, nullptr, CRYPTO_SHA512_256_Init, CRYPTO_HASH_Add, _DescGet256, CRYPTO_HASH_Kill};

void CRYPTO_SHA512_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary) {
  _Pair = {pPrimary, pSecondary};
}

void CRYPTO_SHA512_Init(void* pContext) {
  CRYPTO_MD_InitFromPair<CRYPTO_SHA512_CONTEXT>(pContext, _Pair);
}

void CRYPTO_SHA384_Init(void* pContext) { _InitWith(pContext, _aSHA384_IV); }
void CRYPTO_SHA512_224_Init(void* pContext) { _InitWith(pContext, _aSHA512_224_IV); }
void CRYPTO_SHA512_256_Init(void* pContext) { _InitWith(pContext, _aSHA512_256_IV); }

void CRYPTO_SHA512_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  _Calc(CRYPTO_SHA512_Init, 64, pOut, OutLen, pData, NumBytes);
}
void CRYPTO_SHA384_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  _Calc(CRYPTO_SHA384_Init, 48, pOut, OutLen, pData, NumBytes);
}
void CRYPTO_SHA512_224_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  _Calc(CRYPTO_SHA512_224_Init, 28, pOut, OutLen, pData, NumBytes);
}
void CRYPTO_SHA512_256_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  _Calc(CRYPTO_SHA512_256_Init, 32, pOut, OutLen, pData, NumBytes);
}
