/*
 * MD5 (RFC 1321): little-endian message words and length field, 64 steps
 * over the sine constants, shift amounts and message-word order below.
 */
#include "CRYPTO_MD5.h"
#include "CRYPTO_MDHash_Internal.h"

namespace {

// Supplies MD5's constants, compression function and digest output to the shared hash templates,
// and publishes them as two function tables. Install stores a pair of implementations here, and
// Init picks from that pair when a message starts. The software entries pass data and digest
// requests to the templates, with Traits describing MD5 to them; Compress advances the four
// chaining words one block at a time.
CRYPTO_PAIR<CRYPTO_HASH_API> _Pair;

const uint32_t _aIV[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

/* T[i] = floor(2^32 * |sin(i + 1)|) */
const uint32_t _aT[64] = {
  0xd76aa478u, 0xe8c7b756u, 0x242070dbu, 0xc1bdceeeu, 0xf57c0fafu, 0x4787c62au, 0xa8304613u, 0xfd469501u,
  0x698098d8u, 0x8b44f7afu, 0xffff5bb1u, 0x895cd7beu, 0x6b901122u, 0xfd987193u, 0xa679438eu, 0x49b40821u,
  0xf61e2562u, 0xc040b340u, 0x265e5a51u, 0xe9b6c7aau, 0xd62f105du, 0x02441453u, 0xd8a1e681u, 0xe7d3fbc8u,
  0x21e1cde6u, 0xc33707d6u, 0xf4d50d87u, 0x455a14edu, 0xa9e3e905u, 0xfcefa3f8u, 0x676f02d9u, 0x8d2a4c8au,
  0xfffa3942u, 0x8771f681u, 0x6d9d6122u, 0xfde5380cu, 0xa4beea44u, 0x4bdecfa9u, 0xf6bb4b60u, 0xbebfbc70u,
  0x289b7ec6u, 0xeaa127fau, 0xd4ef3085u, 0x04881d05u, 0xd9d4d039u, 0xe6db99e5u, 0x1fa27cf8u, 0xc4ac5665u,
  0xf4292244u, 0x432aff97u, 0xab9423a7u, 0xfc93a039u, 0x655b59c3u, 0x8f0ccc92u, 0xffeff47du, 0x85845dd1u,
  0x6fa87e4fu, 0xfe2ce6e0u, 0xa3014314u, 0x4e0811a1u, 0xf7537e82u, 0xbd3af235u, 0x2ad7d2bbu, 0xeb86d391u,
};

/* Shift amounts, four per round. */
const uint8_t _aS[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

/* Message word of each step. */
const uint8_t _aX[64] = {
  0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
  1, 6, 11, 0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12,
  5, 8, 11, 14, 1, 4, 7, 10, 13, 0, 3, 6, 9, 12, 15, 2,
  0, 7, 14, 5, 12, 3, 10, 1, 8, 15, 6, 13, 4, 11, 2, 9,
};

struct Traits {
  using Ctx = CRYPTO_MD5_CONTEXT;
  static constexpr uint32_t B = 64;
  static constexpr uint32_t LenField = 8;
  static constexpr uint32_t StateSize = 16;
  static constexpr bool BigEndianLength = false;

  static void Compress(Ctx* pCtx, const uint8_t* p) { CRYPTO_MD5_Compress(pCtx, p); }

  // Words leave low byte first: 0x67452301 is written as 01 23 45 67.
  static void Output(const Ctx* pCtx, uint8_t* pState) {
    for (int i = 0; i < 4; i++) {
      CRYPTO_StoreLE32(pState + 4 * i, pCtx->aH[i]);
    }
  }
};

// Both arguments are ignored, so the same descriptor comes back whatever pair is passed.
const CRYPTO_HASH_API* _Desc(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_MD5; }

}  // namespace

// Reads exactly 64 bytes at p and updates only aH; counting and buffering are left to the caller.
void CRYPTO_MD5_Compress(CRYPTO_MD5_CONTEXT* pCtx, const uint8_t* p) {
  uint32_t X[16];
  for (int i = 0; i < 16; i++) {
    X[i] = CRYPTO_LoadLE32(p + 4 * i);
  }
  uint32_t a = pCtx->aH[0], b = pCtx->aH[1], c = pCtx->aH[2], d = pCtx->aH[3];
  for (int i = 0; i < 64; i++) {
    uint32_t f;
    switch (i >> 4) {
      // Bitwise choice: c where b has a 1, d where it has a 0. The next case is the same choice
      // between b and c, steered by d.
      case 0: f = (b & c) | (~b & d); break;
      case 1: f = (b & d) | (c & ~d); break;
      case 2: f = b ^ c ^ d; break;
      default: f = c ^ (b | ~d); break;
    }
    // Step 17 is in round 1, so it takes message word 6 and rotates by 9. Sums wrap modulo 2^32,
    // as MD5 requires, and b is added after the rotation.
    uint32_t t = b + CRYPTO_Rotl32(a + f + X[_aX[i]] + _aT[i], _aS[i >> 4][i & 3]);
    a = d;
    d = c;
    c = b;
    b = t;
  }
  // Adding to the old chaining values, rather than replacing them, is part of the compression
  // function.
  pCtx->aH[0] += a;
  pCtx->aH[1] += b;
  pCtx->aH[2] += c;
  pCtx->aH[3] += d;
  // X holds a copy of message data, so it is cleared from the stack.
  CRYPTO_Wipe(X, sizeof(X));
}

void CRYPTO_MD5_InitState(void* pContext) {
  CRYPTO_MD5_CONTEXT* pCtx = static_cast<CRYPTO_MD5_CONTEXT*>(pContext);
  CRYPTO_MD_Reset<Traits>(pCtx);
  // The initial values go in after the reset, so they stand whatever the reset does to aH.
  memcpy(pCtx->aH, _aIV, sizeof(pCtx->aH));
}

void CRYPTO_MD5_AddData(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_MD_Add<Traits>(pContext, pData, NumBytes);
}

void CRYPTO_MD5_GetDigest(void* pContext, uint8_t* pOut, uint32_t OutLen) {
  CRYPTO_MD_Get<Traits>(pContext, pOut, OutLen, 16);
}

void CRYPTO_MD5_WipeState(void* pContext) {
  CRYPTO_Wipe(pContext, sizeof(CRYPTO_MD5_CONTEXT));
}

// The init entry here is the bare InitState, while the descriptor below uses CRYPTO_MD5_Init,
// which goes through the pair. Keep them distinct: this table can itself be in the pair. The
// header's extern declaration gives these constexpr objects external linkage.
constexpr CRYPTO_HASH_API CRYPTO_MD5_API = {
  16, nullptr, nullptr, CRYPTO_MD5_InitState, CRYPTO_MD5_AddData, CRYPTO_MD5_GetDigest, CRYPTO_MD5_WipeState};

constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_MD5 = {
  16, _Desc, nullptr, CRYPTO_MD5_Init, CRYPTO_HASH_Add, CRYPTO_HASH_Get, CRYPTO_HASH_Kill};

// A context that is already set up holds its own table pointer, so a new pair matters only to
// later inits.
void CRYPTO_MD5_Install(const CRYPTO_HASH_API* pPrimary, const CRYPTO_HASH_API* pSecondary) {
  _Pair = {pPrimary, pSecondary};
}

void CRYPTO_MD5_Init(void* pContext) {
  CRYPTO_MD_InitFromPair<CRYPTO_MD5_CONTEXT>(pContext, _Pair);
}

void CRYPTO_MD5_Calc(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_MD5_CONTEXT Ctx;
  CRYPTO_MD5_Init(&Ctx);
  CRYPTO_HASH_Add(&Ctx, pData, NumBytes);
  CRYPTO_HASH_Final(&Ctx, pOut, OutLen < 16 ? OutLen : 16);
}
