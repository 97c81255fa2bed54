/*
 * RIPEMD-160: two lines of five rounds of 16 steps each, over the word
 * selection, rotation and constant tables of the standard; message words,
 * length field and output little-endian.
 */
#include "CRYPTO_MDHash_Internal.h"
#include "CRYPTO_RIPEMD160.h"

namespace {

// Hashes 64-byte blocks by running two 80-step lines from the same five chaining words and adding
// both results back crosswise. An install call fills the pair below, init takes an implementation
// from it into the context, and add and final then work through the table stored there. The traits
// struct hands the block routine and the output format to the shared CRYPTO_MD templates, so
// buffering and padding are not written here. Install has to come before init.
CRYPTO_PAIR<CRYPTO_HASH_API> _Pair;

/* Message word of each step, left and right line. */
const uint8_t _aRL[80] = {
  0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
  7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
  3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
  1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
  4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13,
};
// The first row starts at 5 and adds 9 modulo 16 (5, 14, 7, 0, ...). Every row is a permutation of
// 0 to 15, so a round reads each message word exactly once.
const uint8_t _aRR[80] = {
  5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
  6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
  15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
  8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14,
  12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11,
};
/* Rotation of each step, left and right line. */
const uint8_t _aSL[80] = {
  11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
  7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
  11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
  11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12,
  9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6,
};
const uint8_t _aSR[80] = {
  8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
  9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
  9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
  15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8,
  8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11,
};
/* Round constants, left and right line. */
const uint32_t _aKL[5] = {0x00000000u, 0x5a827999u, 0x6ed9eba1u, 0x8f1bbcdcu, 0xa953fd4eu};
const uint32_t _aKR[5] = {0x50a28be6u, 0x5c4dd124u, 0x6d703ef3u, 0x7a6d76e9u, 0x00000000u};

// Cases 1 and 3 are bitwise selects: x chooses between y and z in case 1, z chooses between x and
// y in case 3. The default serves j = 4. The right line passes 4 - j and so runs through the
// functions backwards.
inline uint32_t _F(int j, uint32_t x, uint32_t y, uint32_t z) {
  switch (j) {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
  }
}

struct Traits {
  using Ctx = CRYPTO_SHA1_CONTEXT;
  static constexpr uint32_t B = 64;
  static constexpr uint32_t LenField = 8;
  static constexpr uint32_t StateSize = 20;
  static constexpr bool BigEndianLength = false;

  static void Compress(Ctx* pCtx, const uint8_t* p) {
    uint32_t X[16];
    for (int i = 0; i < 16; i++) {
      X[i] = CRYPTO_LoadLE32(p + 4 * i);
    }
    uint32_t* h = pCtx->aH;
    uint32_t al = h[0], bl = h[1], cl = h[2], dl = h[3], el = h[4];
    uint32_t ar = h[0], br = h[1], cr = h[2], dr = h[3], er = h[4];
    for (int i = 0; i < 80; i++) {
      int j = i >> 4;
      // In step 0 the left line takes X[0], adds constant 0 and rotates by 11; the right line
      // takes X[5] with function 4, adds 0x50a28be6 and rotates by 8. The fifth register is added
      // after the rotation, and t must be complete before the registers shift.
      uint32_t t = CRYPTO_Rotl32(al + _F(j, bl, cl, dl) + X[_aRL[i]] + _aKL[j], _aSL[i]) + el;
      al = el;
      el = dl;
      dl = CRYPTO_Rotl32(cl, 10);
      cl = bl;
      bl = t;
      t = CRYPTO_Rotl32(ar + _F(4 - j, br, cr, dr) + X[_aRR[i]] + _aKR[j], _aSR[i]) + er;
      ar = er;
      er = dr;
      dr = CRYPTO_Rotl32(cr, 10);
      cr = br;
      br = t;
    }
    // The new h[0] waits in t because the old h[0] is still needed for h[4]. Each sum joins one
    // old chaining word with one register from either line.
    uint32_t t = h[1] + cl + dr;
    h[1] = h[2] + dl + er;
    h[2] = h[3] + el + ar;
    h[3] = h[4] + al + br;
    h[4] = h[0] + bl + cr;
    h[0] = t;
    CRYPTO_Wipe(X, sizeof(X));
  }

  // Writes 20 bytes, low byte first: a word 0x67452301 comes out as 01 23 45 67.
  static void Output(const Ctx* pCtx, uint8_t* pState) {
    for (int i = 0; i < 5; i++) {
      CRYPTO_StoreLE32(pState + 4 * i, pCtx->aH[i]);
    }
  }
};

void _Get(void* pContext, uint8_t* pOut, uint32_t OutLen) { CRYPTO_MD_Get<Traits>(pContext, pOut, OutLen, 20); }
const CRYPTO_HASH_API* _Desc(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_RIPEMD160; }

}  // namespace

constexpr CRYPTO_HASH_API CRYPTO_RIPEMD160_SW = {
  20, nullptr, nullptr, CRYPTO_SHA1_InitState, CRYPTO_MD_Add<Traits>, _Get, CRYPTO_SHA1_WipeState};

constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_RIPEMD160 = {
  20, _Desc, nullptr, CRYPTO_RIPEMD160_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};

// Affects later inits only, since a context keeps the table it stored at its own init.
void CRYPTO_RIPEMD160_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary) {
  _Pair = {pPrimary, pSecondary};
}

void CRYPTO_RIPEMD160_Init(void* pContext) {
  CRYPTO_MD_InitFromPair<CRYPTO_SHA1_CONTEXT>(pContext, _Pair);
}

void CRYPTO_RIPEMD160_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_SHA1_CONTEXT Ctx;
  CRYPTO_RIPEMD160_Init(&Ctx);
  CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < 20 ? OutLen : 20);
}
