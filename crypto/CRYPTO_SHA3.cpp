/*
 * SHA-3 on the Keccak sponge: the digest is the first capacity/2 bits of the
 * state after padding a copy with the domain byte 0x06. One add, get and
 * kill serve all four sizes; the size follows from the sponge's capacity.
 */
#include "CRYPTO_Internal.h"
#include "CRYPTO_MDHash_Internal.h"
#include "CRYPTO_SHA3.h"

namespace {

// Computes the four SHA-3 digests through two layers of method tables. An init function selects a
// table from its size's install pair and stores it in the context; the generic add, get and kill
// calls then go through that stored table, which for the software tables leads to the static
// functions here. The descriptors sit above this, so their calls reach whichever table was
// selected. The pairs are shared by all contexts and start out null, so a size must be installed
// before its first init.
CRYPTO_PAIR<CRYPTO_HASH_API> _aPair[4];  // 224, 256, 384, 512

void _Add(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_KECCAK_Absorb(&static_cast<CRYPTO_SHA3_CONTEXT*>(pContext)->Sponge, pData, NumBytes);
}

void _Get(void* pContext, uint8_t* pOut, uint32_t OutLen) {
  CRYPTO_KECCAK_STATE Copy;
  memcpy(&Copy, &static_cast<const CRYPTO_SHA3_CONTEXT*>(pContext)->Sponge, sizeof(Copy));
  // The capacity is 2 * Bits, held as 64-bit lanes, so four bytes per lane give the digest size:
  // SHA3-256 has 512 bits = 8 lanes, hence 32 bytes.
  uint32_t DigestSize = Copy.CapacityLanes * 4;
  CRYPTO_KECCAK_Pad(&Copy, 0x06);
  uint8_t abOut[64];
  // Eight lanes cover the largest digest and still lie within the rate (9 lanes for SHA3-512), so
  // one squeeze is enough. The detour through abOut allows a cut inside a lane, as with the 28
  // bytes of SHA3-224.
  for (uint32_t i = 0; i < 8; i++) {
    CRYPTO_StoreLE64(abOut + 8 * i, Copy.aLane[i]);
  }
  memcpy(pOut, abOut, OutLen < DigestSize ? OutLen : DigestSize);
  CRYPTO_Wipe(abOut, sizeof(abOut));
  CRYPTO_Wipe(&Copy, sizeof(Copy));
}

void _Kill(void* pContext) {
  // This clears the table pointer too, so a generic call on the context panics until the next
  // init.
  CRYPTO_Wipe(pContext, sizeof(CRYPTO_SHA3_CONTEXT));
}

template <uint32_t Bits>
void _Start(void* pContext) {
  CRYPTO_KECCAK_Init(&static_cast<CRYPTO_SHA3_CONTEXT*>(pContext)->Sponge, 2 * Bits);
}

// Both arguments are ignored: selecting on a descriptor yields that descriptor, whatever pair it
// is asked with.
const CRYPTO_HASH_API* _Desc224(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA3_224; }
const CRYPTO_HASH_API* _Desc256(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA3_256; }
const CRYPTO_HASH_API* _Desc384(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA3_384; }
const CRYPTO_HASH_API* _Desc512(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA3_512; }

// Bytes must match the size that pfInit sets up. Final also kills the context, so no message state
// stays on the stack.
template <uint32_t Bytes>
void _Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes, void (*pfInit)(void*)) {
  CRYPTO_SHA3_CONTEXT Ctx;
  pfInit(&Ctx);
  CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < Bytes ? OutLen : Bytes);
}

}  // namespace

// The null select entry makes CRYPTO_SelectHash return such a table as it is when it is the
// primary. The extern declarations in the header give these constexpr objects external linkage.
constexpr CRYPTO_HASH_API CRYPTO_SHA3_224_SW = {28, nullptr, nullptr, _Start<224>, _Add, _Get, _Kill};
constexpr CRYPTO_HASH_API CRYPTO_SHA3_256_SW = {32, nullptr, nullptr, _Start<256>, _Add, _Get, _Kill};
constexpr CRYPTO_HASH_API CRYPTO_SHA3_384_SW = {48, nullptr, nullptr, _Start<384>, _Add, _Get, _Kill};
constexpr CRYPTO_HASH_API CRYPTO_SHA3_512_SW = {64, nullptr, nullptr, _Start<512>, _Add, _Get, _Kill};

constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA3_224 = {
  28, _Desc224, nullptr, CRYPTO_SHA3_224_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};
constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA3_256 = {
  32, _Desc256, nullptr, CRYPTO_SHA3_256_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};
constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA3_384 = {
  48, _Desc384, nullptr, CRYPTO_SHA3_384_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};
constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA3_512 = {
  64, _Desc512, nullptr, CRYPTO_SHA3_512_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};

// Only the pointers are kept, so the tables must outlive their use. Contexts already set up keep
// the table they stored.
void CRYPTO_SHA3_224_Install(const CRYPTO_HASH_API* p, const CRYPTO_HASH_API* s) { _aPair[0] = {p, s}; }
void CRYPTO_SHA3_256_Install(const CRYPTO_HASH_API* p, const CRYPTO_HASH_API* s) { _aPair[1] = {p, s}; }
void CRYPTO_SHA3_384_Install(const CRYPTO_HASH_API* p, const CRYPTO_HASH_API* s) { _aPair[2] = {p, s}; }
void CRYPTO_SHA3_512_Install(const CRYPTO_HASH_API* p, const CRYPTO_HASH_API* s) { _aPair[3] = {p, s}; }

void CRYPTO_SHA3_224_Init(void* pContext) { CRYPTO_MD_InitFromPair<CRYPTO_SHA3_CONTEXT>(pContext, _aPair[0]); }
void CRYPTO_SHA3_256_Init(void* pContext) { CRYPTO_MD_InitFromPair<CRYPTO_SHA3_CONTEXT>(pContext, _aPair[1]); }
void CRYPTO_SHA3_384_Init(void* pContext) { CRYPTO_MD_InitFromPair<CRYPTO_SHA3_CONTEXT>(pContext, _aPair[2]); }
void CRYPTO_SHA3_512_Init(void* pContext) { CRYPTO_MD_InitFromPair<CRYPTO_SHA3_CONTEXT>(pContext, _aPair[3]); }

void CRYPTO_SHA3_224_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  _Calc<28>(pOut, OutLen, pData, NumBytes, CRYPTO_SHA3_224_Init);
}
void CRYPTO_SHA3_256_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  _Calc<32>(pOut, OutLen, pData, NumBytes, CRYPTO_SHA3_256_Init);
}
void CRYPTO_SHA3_384_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  _Calc<48>(pOut, OutLen, pData, NumBytes, CRYPTO_SHA3_384_Init);
}
void CRYPTO_SHA3_512_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  _Calc<64>(pOut, OutLen, pData, NumBytes, CRYPTO_SHA3_512_Init);
}
