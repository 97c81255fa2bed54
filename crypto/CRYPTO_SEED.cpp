/*
 * SEED (RFC 4269): 16 Feistel rounds on two 64-bit halves; the F function is
 * three applications of G (four SS table lookups) with modular additions.
 * The key schedule rotates the key halves by 8 bits after every round key.
 */
#include "CRYPTO_SEED.h"
#include "CRYPTO_CipherModule_Internal.h"

#include "CRYPTO_SEED_Tables.inc"

namespace {

inline uint32_t _G(uint32_t x) {
  return _aaSS[0][x & 0xFF] ^ _aaSS[1][(x >> 8) & 0xFF] ^ _aaSS[2][(x >> 16) & 0xFF] ^ _aaSS[3][x >> 24];
}

/* KC_i: the golden-ratio constant rotated left by i bits. */
inline uint32_t _KC(uint32_t i) { return CRYPTO_Rotl32(0x9E3779B9u, i); }

void _Schedule(uint32_t* pKey, const uint8_t* p) {
  uint32_t k0 = CRYPTO_LoadBE32(p), k1 = CRYPTO_LoadBE32(p + 4), k2 = CRYPTO_LoadBE32(p + 8),
           k3 = CRYPTO_LoadBE32(p + 12);
  for (uint32_t i = 0; i < 16; i++) {
    pKey[2 * i] = _G(k0 + k2 - _KC(i));
    pKey[2 * i + 1] = _G(k1 - k3 + _KC(i));
    if (i % 2 == 0) {  // k0 || k1 rotated right by 8
      uint32_t t = k0;
      k0 = (k0 >> 8) | (k1 << 24);
      k1 = (k1 >> 8) | (t << 24);
    } else {  // k2 || k3 rotated left by 8
      uint32_t t = k2;
      k2 = (k2 << 8) | (k3 >> 24);
      k3 = (k3 << 8) | (t >> 24);
    }
  }
}

}  // namespace

CRYPTO_CIPHER_MODULE(SEED, CRYPTO_SEED_CONTEXT, 16, CRYPTO_SEED_SetEncryptKey, CRYPTO_SEED_SetDecryptKey,
                     CRYPTO_SEED_CryptBlock, CRYPTO_SEED_CryptBlock)

void CRYPTO_SEED_SetEncryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen != 16) {
    CRYPTO_Panic();  // 16 key bytes are read
  }
  CRYPTO_SEED_CONTEXT* pCtx = static_cast<CRYPTO_SEED_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_SEED_SW;
  _Schedule(pCtx->aRoundKey, pKey);
}

void CRYPTO_SEED_SetDecryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  CRYPTO_SEED_SetEncryptKey(pContext, pKey, KeyLen);
  uint32_t* k = static_cast<CRYPTO_SEED_CONTEXT*>(pContext)->aRoundKey;
  for (int i = 0; i < 8; i++) {  // pair i changes places with pair 15 - i
    uint32_t a = k[2 * i], b = k[2 * i + 1];
    k[2 * i] = k[30 - 2 * i];
    k[2 * i + 1] = k[31 - 2 * i];
    k[30 - 2 * i] = a;
    k[31 - 2 * i] = b;
  }
}

void CRYPTO_SEED_CryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const uint32_t* k = static_cast<const CRYPTO_SEED_CONTEXT*>(pContext)->aRoundKey;
  uint32_t L0 = CRYPTO_LoadBE32(pIn), L1 = CRYPTO_LoadBE32(pIn + 4), R0 = CRYPTO_LoadBE32(pIn + 8),
           R1 = CRYPTO_LoadBE32(pIn + 12);
  for (int r = 0; r < 16; r++) {
    uint32_t a = R0 ^ k[2 * r], b = R1 ^ k[2 * r + 1];
    uint32_t t1 = _G(a ^ b);
    uint32_t t2 = _G(t1 + a);
    uint32_t d = _G(t2 + t1);
    uint32_t c = d + t2;
    uint32_t n0 = L0 ^ c, n1 = L1 ^ d;
    L0 = R0;
    L1 = R1;
    R0 = n0;
    R1 = n1;
  }
  CRYPTO_StoreBE32(pOut, R0);  // no exchange after the last round
  CRYPTO_StoreBE32(pOut + 4, R1);
  CRYPTO_StoreBE32(pOut + 8, L0);
  CRYPTO_StoreBE32(pOut + 12, L1);
}
