/*
 * SHA-1 (FIPS 180-4). The five-word init and wipe are shared with
 * RIPEMD-160, whose context has the same shape and initial values. Ring of
 * 16 schedule words; four rounds per loop pass.
 */
#include "CRYPTO_MDHash_Internal.h"
#include "CRYPTO_SHA.h"

#include "CRYPTO_SHA_Constants.inc"

namespace {

// Computes SHA-1 by expanding a 64-byte block in a 16-word ring while 80 rounds update five
// working words. Init takes an implementation from the pair below into the context, and add, get
// and kill go through that table; the software table plugs the block routine into the shared
// CRYPTO_MD templates by way of the traits. The pair must be installed before init.
CRYPTO_PAIR<CRYPTO_HASH_API> _Pair;

const uint32_t _aIV[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

// Group 0 selects c or d by the bits of b, group 2 takes the bitwise majority, and groups 1 and 3
// share the parity in the default case.
inline uint32_t _F(int Group, uint32_t b, uint32_t c, uint32_t d) {
  switch (Group) {
    case 0: return (b & c) | (~b & d);
    case 2: return (b & c) | (b & d) | (c & d);
    default: return b ^ c ^ d;
  }
}

struct Traits {
  using Ctx = CRYPTO_SHA1_CONTEXT;
  static constexpr uint32_t B = 64;
  static constexpr uint32_t LenField = 8;
  static constexpr uint32_t StateSize = 20;
  static constexpr bool BigEndianLength = true;

  static void Compress(Ctx* pCtx, const uint8_t* p) {
    uint32_t W[16];
    for (int i = 0; i < 16; i++) {
      W[i] = CRYPTO_LoadBE32(p + 4 * i);
    }
    uint32_t v[5] = {pCtx->aH[0], pCtx->aH[1], pCtx->aH[2], pCtx->aH[3], pCtx->aH[4]};
    for (int t = 0; t < 80; t += 4) {
      // Constant over the four rounds of a pass, because 20 is a multiple of 4: t = 16 covers
      // rounds 16 to 19 in group 0, t = 20 opens group 1.
      int Group = t / 20;
      for (int k = 0; k < 4; k++) {
        int i = t + k;
        if (i >= 16) {
          // Slot i & 15 still holds the word of 16 rounds ago and is overwritten by the new one.
          // Round 16 combines slots 13, 8, 2 and 0 and stores into slot 0.
          W[i & 15] = CRYPTO_Rotl32(W[(i - 3) & 15] ^ W[(i - 8) & 15] ^ W[(i - 14) & 15] ^ W[i & 15], 1);
        }
        uint32_t T = CRYPTO_Rotl32(v[0], 5) + _F(Group, v[1], v[2], v[3]) + v[4] + _aSHA1_K[Group] + W[i & 15];
        // The shift runs from v[4] down so that each word is read before it is overwritten; T was
        // computed from the old values.
        v[4] = v[3];
        v[3] = v[2];
        v[2] = CRYPTO_Rotl32(v[1], 30);
        v[1] = v[0];
        v[0] = T;
      }
    }
    for (int i = 0; i < 5; i++) {
      pCtx->aH[i] += v[i];
    }
    CRYPTO_Wipe(W, sizeof(W));
    CRYPTO_Wipe(v, sizeof(v));
  }

  static void Output(const Ctx* pCtx, uint8_t* pState) {
    for (int i = 0; i < 5; i++) {
      CRYPTO_StoreBE32(pState + 4 * i, pCtx->aH[i]);
    }
  }
};

}  // namespace

/* The five-word init and wipe (SHA-1 and RIPEMD-160). */
void CRYPTO_SHA1_InitState(void* pContext) {
  CRYPTO_SHA1_CONTEXT* pCtx = static_cast<CRYPTO_SHA1_CONTEXT*>(pContext);
  // RIPEMD-160 can use this reset with the SHA-1 traits because its context type and block size
  // are the same.
  CRYPTO_MD_Reset<Traits>(pCtx);
  memcpy(pCtx->aH, _aIV, sizeof(pCtx->aH));
}
// The stored table pointer is cleared too, so the context needs a new init before further use.
void CRYPTO_SHA1_WipeState(void* pContext) { CRYPTO_Wipe(pContext, sizeof(CRYPTO_SHA1_CONTEXT)); }

namespace {

void _Get(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_MD_Get<Traits>(pContext, pOut, OutLen, 20); }
// Both arguments are ignored: the answer is the same descriptor whatever pair is passed.
const CRYPTO_HASH_API* _Desc(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SHA1; }

}  // namespace

constexpr CRYPTO_HASH_API CRYPTO_SHA1_SW = {20, nullptr, nullptr, CRYPTO_SHA1_InitState, CRYPTO_MD_Add<Traits>, _Get, CRYPTO_SHA1_WipeState};

constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SHA1 = {
  20, _Desc, nullptr, CRYPTO_SHA1_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};

void CRYPTO_SHA1_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary) {
  _Pair = {pPrimary, pSecondary};
}

void CRYPTO_SHA1_Init(void* pContext) {
  CRYPTO_MD_InitFromPair<CRYPTO_SHA1_CONTEXT>(pContext, _Pair);
}

void CRYPTO_SHA1_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_SHA1_CONTEXT Ctx;
  CRYPTO_SHA1_Init(&Ctx);
  CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
  // Final also wipes Ctx, so no message data stays behind in this local context.
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < 20 ? OutLen : 20);
}
