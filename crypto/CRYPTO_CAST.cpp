/*
 * CAST-128 (RFC 2144): a Feistel network of 12 or 16 rounds over two
 * big-endian halves, with the three round-function types in turn. The key
 * schedule works on the key x (zero-padded to 16 bytes) and a second buffer
 * z, alternately rewriting one from the other and drawing four subkeys after
 * each rewrite; two passes give K1..K32, of which Km = K1..K16 and
 * Kr = K17..K32 (low five bits). Decryption runs the rounds in reverse.
 */
#include "CRYPTO_CAST.h"
#include "CRYPTO_CipherModule_Internal.h"

#include "CRYPTO_CAST_Tables.inc"

namespace {

/* x and z side by side: x = t[0..15], z = t[16..31]; indexes below are into t. */
enum { _X = 0, _Z = 16 };

/* One rewritten word: t[Dst..Dst+3] = word at Base ^ S5[t[a]] ^ S6[t[b]] ^
 * S7[t[c]] ^ S8[t[d]] ^ S(5 + Box)[t[Extra]]. */
struct WORD_STEP {
  uint8_t Dst, Base, a, b, c, d, Extra, Box;
};

/* z from x, then x from z (four words each, in the RFC's order). */
const WORD_STEP _aZFromX[4] = {
  {_Z + 0, _X + 0, _X + 13, _X + 15, _X + 12, _X + 14, _X + 8, 2},
  {_Z + 4, _X + 8, _Z + 0, _Z + 2, _Z + 1, _Z + 3, _X + 10, 3},
  {_Z + 8, _X + 12, _Z + 7, _Z + 6, _Z + 5, _Z + 4, _X + 9, 0},
  {_Z + 12, _X + 4, _Z + 10, _Z + 9, _Z + 11, _Z + 8, _X + 11, 1},
};
const WORD_STEP _aXFromZ[4] = {
  {_X + 0, _Z + 8, _Z + 5, _Z + 7, _Z + 4, _Z + 6, _Z + 0, 2},
  {_X + 4, _Z + 0, _X + 0, _X + 2, _X + 1, _X + 3, _Z + 2, 3},
  {_X + 8, _Z + 4, _X + 7, _X + 6, _X + 5, _X + 4, _Z + 1, 0},
  {_X + 12, _Z + 12, _X + 10, _X + 9, _X + 11, _X + 8, _Z + 3, 1},
};

/* Subkey j of a pass: S5[s[a]] ^ S6[s[b]] ^ S7[s[c]] ^ S8[s[d]] ^ S(5 + j % 4)[s[e]],
 * s = z for the groups j / 4 = 0 and 2 (after z was rewritten), x for 1 and 3. */
const uint8_t _aaSubkey[16][5] = {
  {0x8, 0x9, 0x7, 0x6, 0x2}, {0xA, 0xB, 0x5, 0x4, 0x6}, {0xC, 0xD, 0x3, 0x2, 0x9}, {0xE, 0xF, 0x1, 0x0, 0xC},
  {0x3, 0x2, 0xC, 0xD, 0x8}, {0x1, 0x0, 0xE, 0xF, 0xD}, {0x7, 0x6, 0x8, 0x9, 0x3}, {0x5, 0x4, 0xA, 0xB, 0x7},
  {0x3, 0x2, 0xC, 0xD, 0x9}, {0x1, 0x0, 0xE, 0xF, 0xC}, {0x7, 0x6, 0x8, 0x9, 0x2}, {0x5, 0x4, 0xA, 0xB, 0x6},
  {0x8, 0x9, 0x7, 0x6, 0x3}, {0xA, 0xB, 0x5, 0x4, 0x7}, {0xC, 0xD, 0x3, 0x2, 0x8}, {0xE, 0xF, 0x1, 0x0, 0xD},
};

/* S5..S8 applied to four bytes. */
inline uint32_t _KeyBoxes(const uint8_t* t, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return _aaS[4][t[a]] ^ _aaS[5][t[b]] ^ _aaS[6][t[c]] ^ _aaS[7][t[d]];
}

void _Rewrite(uint8_t* t, const WORD_STEP* pStep) {
  for (int i = 0; i < 4; i++) {
    const WORD_STEP& s = pStep[i];
    uint32_t w = CRYPTO_LoadBE32(t + s.Base) ^ _KeyBoxes(t, s.a, s.b, s.c, s.d) ^ _aaS[4 + s.Box][t[s.Extra]];
    CRYPTO_StoreBE32(t + s.Dst, w);
  }
}

/* The three round functions; I's most significant byte indexes S1. */
inline uint32_t _F(uint32_t Round, uint32_t D, uint32_t Km, uint32_t Kr) {
  uint32_t I;
  switch (Round % 3) {
  case 0:
    I = CRYPTO_Rotl32(Km + D, Kr);
    return ((_aaS[0][I >> 24] ^ _aaS[1][(I >> 16) & 0xFF]) - _aaS[2][(I >> 8) & 0xFF]) + _aaS[3][I & 0xFF];
  case 1:
    I = CRYPTO_Rotl32(Km ^ D, Kr);
    return ((_aaS[0][I >> 24] - _aaS[1][(I >> 16) & 0xFF]) + _aaS[2][(I >> 8) & 0xFF]) ^ _aaS[3][I & 0xFF];
  default:
    I = CRYPTO_Rotl32(Km - D, Kr);
    return ((_aaS[0][I >> 24] + _aaS[1][(I >> 16) & 0xFF]) ^ _aaS[2][(I >> 8) & 0xFF]) - _aaS[3][I & 0xFF];
  }
}

inline uint32_t _Rounds(const CRYPTO_CAST_CONTEXT* pCtx) { return pCtx->KeyLen > 10 ? 16 : 12; }

void _Crypt(const CRYPTO_CAST_CONTEXT* pCtx, uint8_t* pOut, const uint8_t* pIn, bool Decrypt) {
  uint32_t L = CRYPTO_LoadBE32(pIn), R = CRYPTO_LoadBE32(pIn + 4), n = _Rounds(pCtx);
  for (uint32_t k = 0; k < n; k++) {
    uint32_t i = Decrypt ? n - 1 - k : k;
    uint32_t t = L ^ _F(i, R, pCtx->aKm[i], pCtx->aKr[i]);
    L = R;
    R = t;
  }
  CRYPTO_StoreBE32(pOut, R);
  CRYPTO_StoreBE32(pOut + 4, L);
}

}  // namespace

CRYPTO_CIPHER_MODULE(CAST, CRYPTO_CAST_CONTEXT, 8, CRYPTO_CAST_SetKey, CRYPTO_CAST_SetKey, CRYPTO_CAST_EncryptBlock,
                     CRYPTO_CAST_DecryptBlock)

void CRYPTO_CAST_SetKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  CRYPTO_CAST_ExpandKey(pContext, pKey, KeyLen);
}

void CRYPTO_CAST_ExpandKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen < 5 || KeyLen > 16) {
    CRYPTO_Panic();  // the key is copied into a 16-byte buffer; RFC 2144 has no keys below 40 bits
  }
  CRYPTO_CAST_CONTEXT* pCtx = static_cast<CRYPTO_CAST_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_CAST_SW;
  pCtx->KeyLen = KeyLen;
  uint8_t t[32] = {0};
  memcpy(t + _X, pKey, KeyLen);
  uint32_t K[32];
  for (int j = 0; j < 32; j++) {
    int Group = (j / 4) % 4;
    if (j % 4 == 0) {
      _Rewrite(t, Group % 2 == 0 ? _aZFromX : _aXFromZ);
    }
    const uint8_t* s = t + (Group % 2 == 0 ? _Z : _X);
    const uint8_t* r = _aaSubkey[j % 16];
    K[j] = _KeyBoxes(s, r[0], r[1], r[2], r[3]) ^ _aaS[4 + j % 4][s[r[4]]];
  }
  for (int i = 0; i < 16; i++) {
    pCtx->aKm[i] = K[i];
    pCtx->aKr[i] = K[16 + i] & 31;
  }
  CRYPTO_Wipe(t, sizeof(t));
  CRYPTO_Wipe(K, sizeof(K));
}

void CRYPTO_CAST_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  _Crypt(static_cast<const CRYPTO_CAST_CONTEXT*>(pContext), pOut, pIn, false);
}

void CRYPTO_CAST_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  _Crypt(static_cast<const CRYPTO_CAST_CONTEXT*>(pContext), pOut, pIn, true);
}
