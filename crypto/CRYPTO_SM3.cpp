/*
 * SM3: message expansion to 68 + 64 words kept in a ring of 16 (word j + 4
 * is expanded just before round j needs it), 64 rounds.
 */
#include "CRYPTO_MDHash_Internal.h"
#include "CRYPTO_SM3.h"

namespace {

// Hashes with SM3 by handing a compression function, a block layout and an output order to the
// shared CRYPTO_MD templates through Traits. Init selects a table from the install pair and stores
// it in the context, so the pair must be filled first; add and get then run through that table.
// The chaining value in aH is the state carried from block to block.
CRYPTO_PAIR<CRYPTO_HASH_API> _Pair;

const uint32_t _aIV[8] = {0x7380166fu, 0x4914b2b9u, 0x172442d7u, 0xda8a0600u,
                          0xa96f30bcu, 0x163138aau, 0xe38dee4du, 0xb0fb0e4eu};

// _P0 diffuses the round output, _P1 the message expansion; their rotation counts differ and must
// not be swapped.
inline uint32_t _P0(uint32_t x) { return x ^ CRYPTO_Rotl32(x, 9) ^ CRYPTO_Rotl32(x, 17); }
inline uint32_t _P1(uint32_t x) { return x ^ CRYPTO_Rotl32(x, 15) ^ CRYPTO_Rotl32(x, 23); }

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
    for (int j = 0; j < 64; j++) {
      int k = j + 4;
      // Words 4 to 15 come straight from the block, so expansion starts in round 12 with word 16.
      // It lands in slot 0, whose old word 0 is read by the same expression before being
      // overwritten.
      if (k >= 16) {
        W[k & 15] = _P1(W[(k - 16) & 15] ^ W[(k - 9) & 15] ^ CRYPTO_Rotl32(W[(k - 3) & 15], 15)) ^
                    CRYPTO_Rotl32(W[(k - 13) & 15], 7) ^ W[(k - 6) & 15];
      }
      uint32_t T = j < 16 ? 0x79cc4519u : 0x7a879d8au;
      uint32_t A12 = CRYPTO_Rotl32(a, 12);
      // The constant is rotated by the round number modulo 32, so round 33 rotates by 1.
      uint32_t SS1 = CRYPTO_Rotl32(A12 + e + CRYPTO_Rotl32(T, j & 31), 7);
      uint32_t SS2 = SS1 ^ A12;
      uint32_t FF = j < 16 ? a ^ b ^ c : (a & b) | (a & c) | (b & c);
      uint32_t GG = j < 16 ? e ^ f ^ g : (e & f) | (~e & g);
      // The XOR of words j and j + 4 is the second expanded sequence of 64 words, formed here
      // instead of being stored.
      uint32_t TT1 = FF + d + SS2 + (W[j & 15] ^ W[k & 15]);
      uint32_t TT2 = GG + h + SS1 + W[j & 15];
      d = c;
      c = CRYPTO_Rotl32(b, 9);
      b = a;
      a = TT1;
      h = g;
      g = CRYPTO_Rotl32(f, 19);
      f = e;
      e = _P0(TT2);
    }
    // The old chaining value is mixed in by XOR, where SHA-256 adds.
    pCtx->aH[0] ^= a;
    pCtx->aH[1] ^= b;
    pCtx->aH[2] ^= c;
    pCtx->aH[3] ^= d;
    pCtx->aH[4] ^= e;
    pCtx->aH[5] ^= f;
    pCtx->aH[6] ^= g;
    pCtx->aH[7] ^= h;
    // W still holds words derived from the message.
    CRYPTO_Wipe(W, sizeof(W));
  }

  static void Output(const Ctx* pCtx, uint8_t* pState) {
    for (int i = 0; i < 8; i++) {
      CRYPTO_StoreBE32(pState + 4 * i, pCtx->aH[i]);
    }
  }
};

void _Init(void* pContext) {
  CRYPTO_SHA256_CONTEXT* pCtx = static_cast<CRYPTO_SHA256_CONTEXT*>(pContext);
  CRYPTO_MD_Reset<Traits>(pCtx);
  memcpy(pCtx->aH, _aIV, sizeof(pCtx->aH));
}
void _Get(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_MD_Get<Traits>(pContext, pOut, OutLen, 32); }
const CRYPTO_HASH_API* _Desc(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_SM3; }

}  // namespace

// The SHA-256 wipe fits because the context type is the same.
constexpr CRYPTO_HASH_API CRYPTO_SM3_SW = {32, nullptr, nullptr, _Init, CRYPTO_MD_Add<Traits>, _Get, CRYPTO_SHA256_WipeState};

constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_SM3 = {
  32, _Desc, nullptr, CRYPTO_SM3_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};

void CRYPTO_SM3_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary) {
  _Pair = {pPrimary, pSecondary};
}

void CRYPTO_SM3_Init(void* pContext) {
  CRYPTO_MD_InitFromPair<CRYPTO_SHA256_CONTEXT>(pContext, _Pair);
}

void CRYPTO_SM3_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_SHA256_CONTEXT Ctx;
  CRYPTO_SM3_Init(&Ctx);
  CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
  // Final wipes the local context through the table's kill entry after the digest is written.
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < 32 ? OutLen : 32);
}
