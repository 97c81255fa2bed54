/*
 * SHA-256 and SHA-224 (FIPS 180-4): one compression function and context
 * shape; SHA-224 differs in its initial values and in a get that stops at 28
 * bytes. The message schedule is a ring of 16 words updated in place; the
 * rounds run two per loop pass.
 */
#include "CRYPTO_MDHash.h"
#include "CRYPTO_SHA.h"

#include "CRYPTO_SHA_Constants.inc"

namespace {

CRYPTO_PAIR<CRYPTO_HASH_API> _Pair256;
CRYPTO_PAIR<CRYPTO_HASH_API> _Pair224;

// The sigma functions with their rotations nested, so that one temporary serves:
// ROTR 2^13^22, ROTR 6^11^25, ROTR 7^18 ^ SHR 3, ROTR 17^19 ^ SHR 10.
inline uint32_t _S0(uint32_t x) { return CRYPTO_Rotr32(CRYPTO_Rotr32(CRYPTO_Rotr32(x, 9) ^ x, 11) ^ x, 2); }
inline uint32_t _S1(uint32_t x) { return CRYPTO_Rotr32(CRYPTO_Rotr32(CRYPTO_Rotr32(x, 14) ^ x, 5) ^ x, 6); }
inline uint32_t _Ch(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t _Maj(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (z & (x ^ y)); }
inline uint32_t _s0(uint32_t x) { return CRYPTO_Rotr32(CRYPTO_Rotr32(x, 11) ^ x, 7) ^ (x >> 3); }
inline uint32_t _s1(uint32_t x) { return CRYPTO_Rotr32(CRYPTO_Rotr32(x, 2) ^ x, 17) ^ (x >> 10); }

struct Traits {
  using Ctx = CRYPTO_SHA256_CONTEXT;
  static constexpr uint32_t B = 64;
  static constexpr uint32_t LenField = 8;
  static constexpr uint32_t StateSize = 32;
  static constexpr bool BigEndianLength = true;

  static void Compress(Ctx* pCtx, const uint8_t* p) {
    uint32_t W[16];
    for (int i = 0; i < 16; i++) {
      W[i] = CRYPTO_LoadBE32(p + 4 * i);
    }
    uint32_t a = pCtx->aH[0], b = pCtx->aH[1], c = pCtx->aH[2], d = pCtx->aH[3];
    uint32_t e = pCtx->aH[4], f = pCtx->aH[5], g = pCtx->aH[6], h = pCtx->aH[7];
    // Two rounds per step on the working variables named by the caller; the
    // loop passes rotate the names instead of moving the values.
    auto TwoRounds = [&W](int t, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t& e, uint32_t& f, uint32_t& g, uint32_t& h) {
      if (t >= 16) {
        W[t & 15] += _s1(W[(t - 2) & 15]) + W[(t - 7) & 15] + _s0(W[(t - 15) & 15]);
        W[(t + 1) & 15] += _s1(W[(t - 1) & 15]) + W[(t - 6) & 15] + _s0(W[(t - 14) & 15]);
      }
      uint32_t T1 = h + _S1(e) + _Ch(e, f, g) + _aSHA256_K[t] + W[t & 15];
      d += T1;
      h = T1 + _S0(a) + _Maj(a, b, c);
      T1 = g + _S1(d) + _Ch(d, e, f) + _aSHA256_K[t + 1] + W[(t + 1) & 15];
      c += T1;
      g = T1 + _S0(h) + _Maj(h, a, b);
    };
    for (int t = 0; t < 64; t += 8) {
      TwoRounds(t, a, b, c, d, e, f, g, h);
      TwoRounds(t + 2, g, h, a, b, c, d, e, f);
      TwoRounds(t + 4, e, f, g, h, a, b, c, d);
      TwoRounds(t + 6, c, d, e, f, g, h, a, b);
    }
    pCtx->aH[0] += a;
    pCtx->aH[1] += b;
    pCtx->aH[2] += c;
    pCtx->aH[3] += d;
    pCtx->aH[4] += e;
    pCtx->aH[5] += f;
    pCtx->aH[6] += g;
    pCtx->aH[7] += h;
    CRYPTO_Wipe(W, sizeof(W));
  }

  static void Output(const Ctx* pCtx, uint8_t* pState) {
    for (int i = 0; i < 8; i++) {
      CRYPTO_StoreBE32(pState + 4 * i, pCtx->aH[i]);
    }
  }
};

void _Start(void* pContext, const uint32_t* pIV) {
  CRYPTO_SHA256_CONTEXT* pCtx = static_cast<CRYPTO_SHA256_CONTEXT*>(pContext);
  CRYPTO_MD_Reset<Traits>(pCtx);
  memcpy(pCtx->aH, pIV, sizeof(pCtx->aH));
}

void _Init256(void* pContext) { _Start(pContext, _aSHA256_IV); }
void _Init224(void* pContext) { _Start(pContext, _aSHA224_IV); }
void _Get256(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_MD_Get<Traits>(pContext, pOut, OutLen, 32); }
void _Get224(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_MD_Get<Traits>(pContext, pOut, OutLen, 28); }

const CRYPTO_HASH_API* _Desc256(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA256; }
const CRYPTO_HASH_API* _Desc224(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA224; }

}  // namespace

/* The eight-word wipe (SHA-224, SHA-256 and SM3). */
static_assert(sizeof(CRYPTO_SHA224_CONTEXT) == sizeof(CRYPTO_SHA256_CONTEXT), "one shape");
void CRYPTO_SHA256_WipeState(void* pContext) { CRYPTO_Wipe(pContext, sizeof(CRYPTO_SHA256_CONTEXT)); }

constexpr CRYPTO_HASH_API CRYPTO_SHA256_SW = {32, nullptr, nullptr, _Init256, CRYPTO_MD_Add<Traits>, _Get256, CRYPTO_SHA256_WipeState};
constexpr CRYPTO_HASH_API CRYPTO_SHA224_SW = {28, nullptr, nullptr, _Init224, CRYPTO_MD_Add<Traits>, _Get224, CRYPTO_SHA256_WipeState};

constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA256 = {
  32, _Desc256, nullptr, CRYPTO_SHA256_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};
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
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < 28 ? OutLen : 28);
}
