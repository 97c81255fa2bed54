/*
 * IDEA (Lai and Massey; ISO/IEC 18033-3) on little-endian 16-bit words.
 * Subkeys come from the 128-bit key rotated left by 25 bits per group of
 * eight; decryption subkeys are the inverses in reverse order, so one block
 * routine serves both directions. No tables: every product is computed.
 */
#include "CRYPTO_IDEA.h"
#include "CRYPTO_CipherModule_Internal.h"

namespace {

inline uint16_t _Load(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline void _Store(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}

void _Expand(uint16_t* Z, const uint8_t* pKey) {
  typedef unsigned __int128 U128;
  U128 K = 0;
  for (int i = 0; i < 8; i++) {
    K = (K << 16) | _Load(pKey + 2 * i);  // word 0 is the most significant
  }
  for (int i = 0; i < 52; i++) {
    if (i > 0 && i % 8 == 0) {
      K = (K << 25) | (K >> 103);
    }
    Z[i] = (uint16_t)(K >> (112 - 16 * (i % 8)));
  }
}

}  // namespace

CRYPTO_CIPHER_MODULE(IDEA, CRYPTO_IDEA_CONTEXT, 8, CRYPTO_IDEA_SetEncryptKey, CRYPTO_IDEA_SetDecryptKey,
                     CRYPTO_IDEA_CryptBlock, CRYPTO_IDEA_CryptBlock)

uint16_t CRYPTO_IDEA_Mul(uint16_t a, uint16_t b) {
  uint32_t p = (uint32_t)a * b;
  if (p == 0) {
    return (uint16_t)(1 - a - b);  // one factor stood for 2^16
  }
  uint32_t d = (p & 0xFFFF) - (p >> 16);
  return (uint16_t)(d - (d >> 16));
}

uint16_t CRYPTO_IDEA_MulInv(uint16_t a) {
  // a^(2^16 - 1) = a^-1 in the group of order 2^16: fifteen squarings with multiplies
  uint16_t r = a;
  for (int i = 0; i < 15; i++) {
    r = CRYPTO_IDEA_Mul(CRYPTO_IDEA_Mul(r, r), a);
  }
  return a <= 1 ? a : r;
}

uint16_t CRYPTO_IDEA_AddInv(uint16_t a) { return (uint16_t)(0u - a); }

void CRYPTO_IDEA_SetEncryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen != 16) {
    CRYPTO_Panic();  // 16 key bytes are read
  }
  CRYPTO_IDEA_CONTEXT* pCtx = static_cast<CRYPTO_IDEA_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_IDEA_SW;
  _Expand(pCtx->aSubKey, pKey);
}

void CRYPTO_IDEA_SetDecryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen != 16) {
    CRYPTO_Panic();
  }
  CRYPTO_IDEA_CONTEXT* pCtx = static_cast<CRYPTO_IDEA_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_IDEA_SW;
  uint16_t Z[52];
  _Expand(Z, pKey);
  uint16_t* D = pCtx->aSubKey;
  for (int r = 0; r <= 8; r++) {
    const uint16_t* E = Z + 48 - 6 * r;  // key group of round 9 - r (the output transformation first)
    bool Outer = r == 0 || r == 8;
    D[6 * r] = CRYPTO_IDEA_MulInv(E[0]);
    D[6 * r + 1] = CRYPTO_IDEA_AddInv(E[Outer ? 1 : 2]);
    D[6 * r + 2] = CRYPTO_IDEA_AddInv(E[Outer ? 2 : 1]);
    D[6 * r + 3] = CRYPTO_IDEA_MulInv(E[3]);
    if (r < 8) {
      D[6 * r + 4] = E[-2];
      D[6 * r + 5] = E[-1];
    }
  }
  CRYPTO_Wipe(Z, sizeof(Z));
}

void CRYPTO_IDEA_CryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const uint16_t* k = static_cast<const CRYPTO_IDEA_CONTEXT*>(pContext)->aSubKey;
  uint16_t x1 = _Load(pIn), x2 = _Load(pIn + 2), x3 = _Load(pIn + 4), x4 = _Load(pIn + 6);
  for (int Pass = 0; Pass < 2; Pass++) {
    for (int r = 0; r < 4; r++, k += 6) {
      x1 = CRYPTO_IDEA_Mul(x1, k[0]);
      x2 = (uint16_t)(x2 + k[1]);
      x3 = (uint16_t)(x3 + k[2]);
      x4 = CRYPTO_IDEA_Mul(x4, k[3]);
      uint16_t t0 = CRYPTO_IDEA_Mul(x1 ^ x3, k[4]);
      uint16_t t1 = CRYPTO_IDEA_Mul((uint16_t)((x2 ^ x4) + t0), k[5]);
      t0 = (uint16_t)(t0 + t1);
      x1 ^= t1;
      x4 ^= t0;
      uint16_t s = x2 ^ t0;  // the middle words change places
      x2 = x3 ^ t1;
      x3 = s;
    }
  }
  _Store(pOut, CRYPTO_IDEA_Mul(x1, k[0]));
  _Store(pOut + 2, (uint16_t)(x3 + k[1]));
  _Store(pOut + 4, (uint16_t)(x2 + k[2]));
  _Store(pOut + 6, CRYPTO_IDEA_Mul(x4, k[3]));
}
