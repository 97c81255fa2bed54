/*
 * ARIA (RFC 5794). A round is round-key XOR, a substitution layer (type 1 in
 * odd rounds, type 2 in even rounds) and the involutive diffusion layer A.
 * 128-bit values are handled as 16-byte big-endian strings; the key
 * schedule's rotations go through a 128-bit integer.
 */
#include "CRYPTO_ARIA.h"
#include "CRYPTO_CipherModule_Internal.h"

#include "CRYPTO_ARIA_Tables.inc"

namespace {

typedef unsigned __int128 U128;

const uint8_t _aabCK[3][16] = {
  {0x51, 0x7c, 0xc1, 0xb7, 0x27, 0x22, 0x0a, 0x94, 0xfe, 0x13, 0xab, 0xe8, 0xfa, 0x9a, 0x6e, 0xe0},
  {0x6d, 0xb1, 0x4a, 0xcc, 0x9e, 0x21, 0xc8, 0x20, 0xff, 0x28, 0xb1, 0xd5, 0xef, 0x5d, 0xe2, 0xb0},
  {0xdb, 0x92, 0x37, 0x1d, 0x21, 0x26, 0xe9, 0x70, 0x03, 0x24, 0x97, 0x75, 0x04, 0xe8, 0xc9, 0x0e},
};

/* Output byte i of A is the XOR of the seven input bytes listed in row i. */
const uint8_t _aabA[16][7] = {
  {3, 4, 6, 8, 9, 13, 14},   {2, 5, 7, 8, 9, 12, 15},   {1, 4, 6, 10, 11, 12, 15}, {0, 5, 7, 10, 11, 13, 14},
  {0, 2, 5, 8, 11, 14, 15},  {1, 3, 4, 9, 10, 14, 15},  {0, 2, 7, 9, 10, 12, 13},  {1, 3, 6, 8, 11, 12, 13},
  {0, 1, 4, 7, 10, 13, 15},  {0, 1, 5, 6, 11, 12, 14},  {2, 3, 5, 6, 8, 13, 15},   {2, 3, 4, 7, 9, 12, 14},
  {1, 2, 6, 7, 9, 11, 12},   {0, 3, 6, 7, 8, 10, 13},   {0, 3, 4, 5, 9, 11, 14},   {1, 2, 4, 5, 8, 10, 15},
};

}  // namespace

/* Internal routines (not in the header). */
void CRYPTO_ARIA_Copy(uint8_t* pDest, const uint8_t* pSrc) { memcpy(pDest, pSrc, 16); }
void CRYPTO_ARIA_Xor(uint8_t* pDest, const uint8_t* pSrc) { CRYPTO_XorBytes(pDest, pSrc, 16); }

void CRYPTO_ARIA_Diffuse(uint8_t* p) {
  uint8_t x[16];
  memcpy(x, p, 16);
  for (int i = 0; i < 16; i++) {
    const uint8_t* r = _aabA[i];
    p[i] = x[r[0]] ^ x[r[1]] ^ x[r[2]] ^ x[r[3]] ^ x[r[4]] ^ x[r[5]] ^ x[r[6]];
  }
}

/* Type 1: SB1 SB2 SB3 SB4 repeated; type 2: SB3 SB4 SB1 SB2. */
void CRYPTO_ARIA_SubstOdd(uint8_t* p) {
  for (int i = 0; i < 16; i++) {
    p[i] = _aabS[i & 3][p[i]];
  }
}

void CRYPTO_ARIA_SubstEven(uint8_t* p) {
  for (int i = 0; i < 16; i++) {
    p[i] = _aabS[(i + 2) & 3][p[i]];
  }
}

void CRYPTO_ARIA_RoundOdd(uint8_t* p, const uint8_t* pKey) {
  CRYPTO_ARIA_Xor(p, pKey);
  CRYPTO_ARIA_SubstOdd(p);
  CRYPTO_ARIA_Diffuse(p);
}

void CRYPTO_ARIA_RoundEven(uint8_t* p, const uint8_t* pKey) {
  CRYPTO_ARIA_Xor(p, pKey);
  CRYPTO_ARIA_SubstEven(p);
  CRYPTO_ARIA_Diffuse(p);
}

namespace {

U128 _Load128(const uint8_t* p) { return ((U128)CRYPTO_LoadBE64(p) << 64) | CRYPTO_LoadBE64(p + 8); }

void _Store128(uint8_t* p, U128 v) {
  CRYPTO_StoreBE64(p, (uint64_t)(v >> 64));
  CRYPTO_StoreBE64(p + 8, (uint64_t)v);
}

inline U128 _Rotr128(U128 v, unsigned n) { return (v >> n) | (v << (128 - n)); }

}  // namespace

/* pOut = X ^ (Y rotated right by n bits); a left rotation is 128 - n. */
void CRYPTO_ARIA_RotXor(uint8_t* pOut, const uint8_t* pX, const uint8_t* pY, unsigned RightBits) {
  _Store128(pOut, _Load128(pX) ^ _Rotr128(_Load128(pY), RightBits));
}

void CRYPTO_ARIA_ExpandKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen != 16 && KeyLen != 24 && KeyLen != 32) {
    CRYPTO_Panic();  // a shorter key would be over-read
  }
  CRYPTO_ARIA_CONTEXT* pCtx = static_cast<CRYPTO_ARIA_CONTEXT*>(pContext);
  pCtx->NumRounds = KeyLen == 16 ? 12 : KeyLen == 24 ? 14 : 16;
  uint32_t First = (KeyLen - 16) / 8;  // CK1, CK2 or CK3 leads
  uint8_t KR[16] = {0}, W[4][16], t[16];
  memcpy(KR, pKey + 16, KeyLen - 16);
  CRYPTO_ARIA_Copy(W[0], pKey);
  CRYPTO_ARIA_Copy(t, W[0]);
  CRYPTO_ARIA_RoundOdd(t, _aabCK[First]);
  CRYPTO_ARIA_Xor(t, KR);
  CRYPTO_ARIA_Copy(W[1], t);
  CRYPTO_ARIA_RoundEven(t, _aabCK[(First + 1) % 3]);
  CRYPTO_ARIA_Xor(t, W[0]);
  CRYPTO_ARIA_Copy(W[2], t);
  CRYPTO_ARIA_RoundOdd(t, _aabCK[(First + 2) % 3]);
  CRYPTO_ARIA_Xor(t, W[1]);
  CRYPTO_ARIA_Copy(W[3], t);
  static const unsigned aRight[5] = {19, 31, 128 - 61, 128 - 31, 128 - 19};
  for (int i = 0; i < 17; i++) {
    CRYPTO_ARIA_RotXor(pCtx->aabRoundKey[i], W[i % 4], W[(i + 1) % 4], aRight[i / 4]);
  }
  CRYPTO_Wipe(KR, sizeof(KR));
  CRYPTO_Wipe(W, sizeof(W));
  CRYPTO_Wipe(t, sizeof(t));
}

CRYPTO_CIPHER_MODULE(ARIA, CRYPTO_ARIA_CONTEXT, 16, CRYPTO_ARIA_SetEncryptKey, CRYPTO_ARIA_SetDecryptKey,
                     CRYPTO_ARIA_CryptBlock, CRYPTO_ARIA_CryptBlock)

void CRYPTO_ARIA_SetEncryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  static_cast<CRYPTO_ARIA_CONTEXT*>(pContext)->pAPI = &CRYPTO_ARIA_SW;
  CRYPTO_ARIA_ExpandKey(pContext, pKey, KeyLen);
}

void CRYPTO_ARIA_SetDecryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  CRYPTO_ARIA_SetEncryptKey(pContext, pKey, KeyLen);
  CRYPTO_ARIA_CONTEXT* pCtx = static_cast<CRYPTO_ARIA_CONTEXT*>(pContext);
  uint32_t n = pCtx->NumRounds;
  for (uint32_t i = 1; i < n; i++) {
    CRYPTO_ARIA_Diffuse(pCtx->aabRoundKey[i]);
  }
  for (uint32_t i = 0, j = n; i < j; i++, j--) {
    uint8_t t[16];
    CRYPTO_ARIA_Copy(t, pCtx->aabRoundKey[i]);
    CRYPTO_ARIA_Copy(pCtx->aabRoundKey[i], pCtx->aabRoundKey[j]);
    CRYPTO_ARIA_Copy(pCtx->aabRoundKey[j], t);
  }
}

void CRYPTO_ARIA_CryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const CRYPTO_ARIA_CONTEXT* pCtx = static_cast<const CRYPTO_ARIA_CONTEXT*>(pContext);
  uint32_t n = pCtx->NumRounds;
  uint8_t x[16];
  CRYPTO_ARIA_Copy(x, pIn);
  uint32_t i = 0;
  for (; i + 2 < n - 1; i += 2) {
    CRYPTO_ARIA_RoundOdd(x, pCtx->aabRoundKey[i]);
    CRYPTO_ARIA_RoundEven(x, pCtx->aabRoundKey[i + 1]);
  }
  CRYPTO_ARIA_RoundOdd(x, pCtx->aabRoundKey[i]);  // round n - 1
  CRYPTO_ARIA_Xor(x, pCtx->aabRoundKey[n - 1]);
  CRYPTO_ARIA_SubstEven(x);
  CRYPTO_ARIA_Xor(x, pCtx->aabRoundKey[n]);
  CRYPTO_ARIA_Copy(pOut, x);
}
