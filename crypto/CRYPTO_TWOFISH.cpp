/*
 * Twofish (Schneier et al., 1998). The g function is evaluated byte by byte:
 * each input byte runs through up to five stages of q0/q1 (which one per
 * stage and byte position is the selector table), XORed with the matching
 * S-vector byte between stages, then through the MDS column table of its
 * position. The key-size class says at which stage a byte enters, so no
 * key-dependent S-boxes are built. Words are little-endian.
 */
#include "CRYPTO_TWOFISH.h"
#include "CRYPTO_CipherModule_Internal.h"

#include "CRYPTO_TWOFISH_Tables.inc"

namespace {

/* q permutation (0 = q0, 1 = q1) of stage s for byte position j: stages 0
 * and 1 exist for 32- and 24-byte keys, stages 2..4 always. */
const uint8_t _aabSel[4][5] = {
  {1, 1, 0, 0, 1},
  {0, 1, 1, 0, 0},
  {0, 0, 0, 1, 1},
  {1, 0, 1, 1, 0},
};

/* h(X, L) with L given as k words, L[0] applied last; Start = 4 - k. */
uint32_t _H(uint32_t X, const uint32_t* pL, uint32_t k) {
  uint32_t Start = 4 - k;
  uint32_t Z = 0;
  for (int j = 0; j < 4; j++) {
    uint8_t y = (uint8_t)(X >> (8 * j));
    for (uint32_t s = Start; s < 4; s++) {
      // stage s XORs word L[3 - s] after its permutation
      y = (uint8_t)(_aabQ[_aabSel[j][s]][y] ^ (uint8_t)(pL[3 - s] >> (8 * j)));
    }
    y = _aabQ[_aabSel[j][4]][y];
    Z ^= _aaMDS[j][y];
  }
  return Z;
}

/* g(X): h with the S vector in reverse order (L[i] = S[k - 1 - i]). */
inline uint32_t _G(const CRYPTO_TWOFISH_CONTEXT* c, uint32_t X) {
  uint32_t k = 4 - c->KeyClass;
  uint32_t L[4];
  for (uint32_t i = 0; i < k; i++) {
    L[i] = c->aS[k - 1 - i];
  }
  return _H(X, L, k);
}

/* RS code of 8 key bytes over GF(2^8) with x^8 + x^6 + x^3 + x^2 + 1. */
uint32_t _RS(const uint8_t* m) {
  static const uint8_t RS[4][8] = {
    {0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03},
  };
  uint32_t w = 0;
  for (int i = 0; i < 4; i++) {
    uint8_t s = 0;
    for (int j = 0; j < 8; j++) {
      uint32_t a = RS[i][j], b = m[j], r = 0;
      while (b) {
        if (b & 1) {
          r ^= a;
        }
        a <<= 1;
        if (a & 0x100) {
          a ^= 0x14D;
        }
        b >>= 1;
      }
      s ^= (uint8_t)r;
    }
    w |= (uint32_t)s << (8 * i);
  }
  return w;
}

}  // namespace

CRYPTO_CIPHER_MODULE(TWOFISH, CRYPTO_TWOFISH_CONTEXT, 16, CRYPTO_TWOFISH_ExpandKey, CRYPTO_TWOFISH_ExpandKey,
                     CRYPTO_TWOFISH_EncryptBlock, CRYPTO_TWOFISH_DecryptBlock)

void CRYPTO_TWOFISH_ExpandKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen != 16 && KeyLen != 24 && KeyLen != 32) {
    CRYPTO_Panic();  // the key buffer holds 32 bytes; shorter keys would be over-read
  }
  CRYPTO_TWOFISH_CONTEXT* pCtx = static_cast<CRYPTO_TWOFISH_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_TWOFISH_SW;
  uint8_t abKey[32] = {0};
  memcpy(abKey, pKey, KeyLen);
  uint32_t k = KeyLen / 8;
  pCtx->KeyClass = 4 - k;
  uint32_t Me[4], Mo[4];
  for (uint32_t i = 0; i < k; i++) {
    pCtx->aS[i] = _RS(abKey + 8 * i);
    Me[i] = CRYPTO_LoadLE32(abKey + 8 * i);
    Mo[i] = CRYPTO_LoadLE32(abKey + 8 * i + 4);
  }
  for (uint32_t i = k; i < 4; i++) {
    pCtx->aS[i] = 0;
  }
  for (uint32_t i = 0; i < 20; i++) {
    uint32_t A = _H(2 * i * 0x01010101u, Me, k);
    uint32_t B = CRYPTO_Rotl32(_H((2 * i + 1) * 0x01010101u, Mo, k), 8);
    pCtx->aK[2 * i] = A + B;
    pCtx->aK[2 * i + 1] = CRYPTO_Rotl32(A + 2 * B, 9);
  }
  CRYPTO_Wipe(abKey, sizeof(abKey));
  CRYPTO_Wipe(Me, sizeof(Me));
  CRYPTO_Wipe(Mo, sizeof(Mo));
}

void CRYPTO_TWOFISH_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const CRYPTO_TWOFISH_CONTEXT* c = static_cast<const CRYPTO_TWOFISH_CONTEXT*>(pContext);
  uint32_t R[4];
  for (int i = 0; i < 4; i++) {
    R[i] = CRYPTO_LoadLE32(pIn + 4 * i) ^ c->aK[i];
  }
  for (int r = 0; r < 16; r += 2) {
    uint32_t T0 = _G(c, R[0]), T1 = _G(c, CRYPTO_Rotl32(R[1], 8));
    R[2] = CRYPTO_Rotr32(R[2] ^ (T0 + T1 + c->aK[2 * r + 8]), 1);
    R[3] = CRYPTO_Rotl32(R[3], 1) ^ (T0 + 2 * T1 + c->aK[2 * r + 9]);
    T0 = _G(c, R[2]);
    T1 = _G(c, CRYPTO_Rotl32(R[3], 8));
    R[0] = CRYPTO_Rotr32(R[0] ^ (T0 + T1 + c->aK[2 * r + 10]), 1);
    R[1] = CRYPTO_Rotl32(R[1], 1) ^ (T0 + 2 * T1 + c->aK[2 * r + 11]);
  }
  for (int i = 0; i < 4; i++) {
    CRYPTO_StoreLE32(pOut + 4 * i, R[(i + 2) % 4] ^ c->aK[i + 4]);
  }
}

void CRYPTO_TWOFISH_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const CRYPTO_TWOFISH_CONTEXT* c = static_cast<const CRYPTO_TWOFISH_CONTEXT*>(pContext);
  uint32_t R[4];
  for (int i = 0; i < 4; i++) {
    R[(i + 2) % 4] = CRYPTO_LoadLE32(pIn + 4 * i) ^ c->aK[i + 4];
  }
  for (int r = 14; r >= 0; r -= 2) {
    uint32_t T0 = _G(c, R[2]), T1 = _G(c, CRYPTO_Rotl32(R[3], 8));
    R[0] = CRYPTO_Rotl32(R[0], 1) ^ (T0 + T1 + c->aK[2 * r + 10]);
    R[1] = CRYPTO_Rotr32(R[1] ^ (T0 + 2 * T1 + c->aK[2 * r + 11]), 1);
    T0 = _G(c, R[0]);
    T1 = _G(c, CRYPTO_Rotl32(R[1], 8));
    R[2] = CRYPTO_Rotl32(R[2], 1) ^ (T0 + T1 + c->aK[2 * r + 8]);
    R[3] = CRYPTO_Rotr32(R[3] ^ (T0 + 2 * T1 + c->aK[2 * r + 9]), 1);
  }
  for (int i = 0; i < 4; i++) {
    CRYPTO_StoreLE32(pOut + 4 * i, R[i] ^ c->aK[i]);
  }
}
