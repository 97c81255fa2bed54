/*
 * Camellia (RFC 3713). 128-bit values of the key schedule are 128-bit
 * integers; the round keys are the halves of KL, KR, KA and KB rotated as
 * the RFC's tables say. Six rounds per group, FL / FL^-1 between groups and
 * kw whitening at both ends; decryption walks the same keys backwards.
 */
#include "CRYPTO_ARIA.h"
#include "CRYPTO_CAMELLIA.h"
#include "CRYPTO_CipherModule_Internal.h"

#include "CRYPTO_CAMELLIA_Tables.inc"

namespace {

// Key set-up expands the key into four 128-bit values and cuts every round, whitening and FL key
// out of them by table, writing them to the context. Both block routines then run one shared
// routine that only reads that context, with a flag that turns the key order around. Set-up
// therefore has to come before any block call, and a keyed context can serve both directions. The
// F, FL and inverse FL functions hold no state; F also drives the key set-up itself.
typedef unsigned __int128 U128;

// Fixed keys for F during set-up: the first four produce KA, the last two KB.
const uint64_t _aSigma[6] = {0xA09E667F3BCC908Bull, 0xB67AE8584CAA73B2ull, 0xC6EF372FE94F82BEull,
                             0x54FF53A5F1D36F1Cull, 0x10E527FADE682D1Dull, 0xB05688C2B3E6C1FDull};

// The zero case is separate because a shift by 128, the full width, is undefined; n must stay
// below 128.
inline U128 _Rotl128(U128 v, unsigned n) { return n == 0 ? v : (v << n) | (v >> (128 - n)); }

/* One schedule entry: which 128-bit value, rotated by how much, which half. */
struct SUBKEY {
  uint8_t Source;  // 0 KL, 1 KR, 2 KA, 3 KB
  // Left rotation in bits, at most 111 in the tables, so within the range of _Rotl128.
  uint8_t Rot;
  uint8_t Low;     // 0: left (upper) half, 1: right half
};

/* kw1..kw4, k1..k18, ke1..ke4 for 16-byte keys (RFC 3713 2.2). */
const SUBKEY _aSched128[26] = {
  {0, 0, 0},   {0, 0, 1},   {2, 111, 0}, {2, 111, 1},                                         // kw1..kw4
  {2, 0, 0},   {2, 0, 1},   {0, 15, 0},  {0, 15, 1},  {2, 15, 0},  {2, 15, 1},                 // k1..k6
  {0, 45, 0},  {0, 45, 1},  {2, 45, 0},  {0, 60, 1},  {2, 60, 0},  {2, 60, 1},                 // k7..k12
  {0, 94, 0},  {0, 94, 1},  {2, 94, 0},  {2, 94, 1},  {0, 111, 0}, {0, 111, 1},                // k13..k18
  {2, 30, 0},  {2, 30, 1},  {0, 77, 0},  {0, 77, 1},                                          // ke1..ke4
};

/* kw1..kw4, k1..k24, ke1..ke6 for 24- and 32-byte keys. */
const SUBKEY _aSched256[34] = {
  {0, 0, 0},   {0, 0, 1},   {3, 111, 0}, {3, 111, 1},                                         // kw1..kw4
  {3, 0, 0},   {3, 0, 1},   {1, 15, 0},  {1, 15, 1},  {2, 15, 0},  {2, 15, 1},                 // k1..k6
  {3, 30, 0},  {3, 30, 1},  {0, 45, 0},  {0, 45, 1},  {2, 45, 0},  {2, 45, 1},                 // k7..k12
  {1, 60, 0},  {1, 60, 1},  {3, 60, 0},  {3, 60, 1},  {0, 77, 0},  {0, 77, 1},                 // k13..k18
  {1, 94, 0},  {1, 94, 1},  {2, 94, 0},  {2, 94, 1},  {0, 111, 0}, {0, 111, 1},                // k19..k24
  {1, 30, 0},  {1, 30, 1},  {0, 60, 0},  {0, 60, 1},  {2, 77, 0},  {2, 77, 1},                 // ke1..ke6
};

/* 16 rounds of F pairs on (D1, D2) with the given keys and FL layers. */
void _Crypt(const CRYPTO_CAMELLIA_CONTEXT* c, uint8_t* pOut, const uint8_t* pIn, bool Decrypt) {
  // Each pass of the loop is two rounds: 9 pairs make 18 rounds, 12 make 24.
  uint32_t Pairs = c->KeyLen == 16 ? 9 : 12;
  // Both halves are loaded before anything is stored, so pOut may equal pIn.
  uint64_t D1 = CRYPTO_LoadBE64(pIn), D2 = CRYPTO_LoadBE64(pIn + 8);
  const uint64_t* kw = c->aKW;
  D1 ^= kw[Decrypt ? 2 : 0];
  D2 ^= kw[Decrypt ? 3 : 1];
  for (uint32_t i = 0; i < Pairs; i++) {
    uint32_t j = Decrypt ? Pairs - 1 - i : i;
    // Decryption reverses the pairs and also the two keys within a pair. With 9 pairs, its first
    // pass has j = 8 and uses aK[17], then aK[16].
    D2 ^= CRYPTO_CAMELLIA_F(D1, c->aK[2 * j + (Decrypt ? 1 : 0)]);
    D1 ^= CRYPTO_CAMELLIA_F(D2, c->aK[2 * j + (Decrypt ? 0 : 1)]);
    // An FL layer follows every third pair except the last: after i = 2 and 5 with 9 pairs, and
    // also after 8 with 12.
    if (i % 3 == 2 && i + 1 < Pairs) {
      // Decryption counts the layers down: with 9 pairs, i = 2 gives g = 1, so FL takes aKE[3] and
      // the inverse takes aKE[2].
      uint32_t g = Decrypt ? (Pairs / 3 - 2) - i / 3 : i / 3;  // FL layer number
      D1 = CRYPTO_CAMELLIA_FL(D1, c->aKE[2 * g + (Decrypt ? 1 : 0)]);
      D2 = CRYPTO_CAMELLIA_FLInv(D2, c->aKE[2 * g + (Decrypt ? 0 : 1)]);
    }
  }
  // The halves leave in swapped order, D2 first. This swap is what lets decryption run the same
  // loop with reversed keys.
  D2 ^= kw[Decrypt ? 0 : 2];
  D1 ^= kw[Decrypt ? 1 : 3];
  CRYPTO_StoreBE64(pOut, D2);
  CRYPTO_StoreBE64(pOut + 8, D1);
}

}  // namespace

uint64_t CRYPTO_CAMELLIA_F(uint64_t x, uint64_t k) {
  x ^= k;
  // One S-box lookup per byte, most significant first; the four tables are used in the order 0, 1,
  // 2, 3, 1, 2, 3, 0.
  uint8_t t1 = _aabS[0][x >> 56], t2 = _aabS[1][(x >> 48) & 0xFF], t3 = _aabS[2][(x >> 40) & 0xFF],
          t4 = _aabS[3][(x >> 32) & 0xFF], t5 = _aabS[1][(x >> 24) & 0xFF], t6 = _aabS[2][(x >> 16) & 0xFF],
          t7 = _aabS[3][(x >> 8) & 0xFF], t8 = _aabS[0][x & 0xFF];
  // Linear mixing: each output byte XORs five or six of the substituted bytes, so a change in one
  // input byte spreads over several.
  uint8_t y[8] = {
    (uint8_t)(t1 ^ t3 ^ t4 ^ t6 ^ t7 ^ t8), (uint8_t)(t1 ^ t2 ^ t4 ^ t5 ^ t7 ^ t8),
    (uint8_t)(t1 ^ t2 ^ t3 ^ t5 ^ t6 ^ t8), (uint8_t)(t2 ^ t3 ^ t4 ^ t5 ^ t6 ^ t7),
    (uint8_t)(t1 ^ t2 ^ t6 ^ t7 ^ t8),      (uint8_t)(t2 ^ t3 ^ t5 ^ t7 ^ t8),
    (uint8_t)(t3 ^ t4 ^ t5 ^ t6 ^ t8),      (uint8_t)(t1 ^ t4 ^ t5 ^ t6 ^ t7),
  };
  return CRYPTO_LoadBE64(y);
}

uint64_t CRYPTO_CAMELLIA_FL(uint64_t x, uint64_t k) {
  uint32_t xl = (uint32_t)(x >> 32), xr = (uint32_t)x, kl = (uint32_t)(k >> 32), kr = (uint32_t)k;
  // The right half changes first and its new value feeds the left half; CRYPTO_CAMELLIA_FLInv
  // depends on this order.
  xr ^= CRYPTO_Rotl32(xl & kl, 1);
  xl ^= xr | kr;
  return ((uint64_t)xl << 32) | xr;
}

uint64_t CRYPTO_CAMELLIA_FLInv(uint64_t y, uint64_t k) {
  uint32_t yl = (uint32_t)(y >> 32), yr = (uint32_t)y, kl = (uint32_t)(k >> 32), kr = (uint32_t)k;
  // Undoes the last step of FL first: yr is still the value FL used there, so the same XOR
  // restores the left half, which then restores the right.
  yl ^= yr | kr;
  yr ^= CRYPTO_Rotl32(yl & kl, 1);
  return ((uint64_t)yl << 32) | yr;
}

// The set-key routine is passed twice because one schedule serves encryption and decryption.
CRYPTO_CIPHER_MODULE(CAMELLIA, CRYPTO_CAMELLIA_CONTEXT, 16, CRYPTO_CAMELLIA_SetKey, CRYPTO_CAMELLIA_SetKey,
                     CRYPTO_CAMELLIA_EncryptBlock, CRYPTO_CAMELLIA_DecryptBlock)

static_assert(sizeof(CRYPTO_CAMELLIA_CONTEXT) == sizeof(CRYPTO_ARIA_CONTEXT),
              "Camellia and ARIA contexts have one size (their MAC members share shapes)");

void CRYPTO_CAMELLIA_SetKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen != 16 && KeyLen != 24 && KeyLen != 32) {
    CRYPTO_Panic();  // a shorter key would be over-read
  }
  CRYPTO_CAMELLIA_CONTEXT* pCtx = static_cast<CRYPTO_CAMELLIA_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_CAMELLIA_SW;
  pCtx->KeyLen = KeyLen;
  const U128 M64 = ~(uint64_t)0;
  U128 KL = ((U128)CRYPTO_LoadBE64(pKey) << 64) | CRYPTO_LoadBE64(pKey + 8), KR = 0;
  if (KeyLen == 24) {
    uint64_t r = CRYPTO_LoadBE64(pKey + 16);
    // A 24-byte key fills only the left half of KR; the right half is its complement. For 16-byte
    // keys KR stays 0.
    KR = ((U128)r << 64) | (uint64_t)~r;
  } else if (KeyLen == 32) {
    KR = ((U128)CRYPTO_LoadBE64(pKey + 16) << 64) | CRYPTO_LoadBE64(pKey + 24);
  }
  uint64_t D1 = (uint64_t)((KL ^ KR) >> 64), D2 = (uint64_t)((KL ^ KR) & M64);
  D2 ^= CRYPTO_CAMELLIA_F(D1, _aSigma[0]);
  D1 ^= CRYPTO_CAMELLIA_F(D2, _aSigma[1]);
  // KL is mixed in again between the two pairs of F rounds; omitting or moving this step changes
  // KA and with it the subkeys.
  D1 ^= (uint64_t)(KL >> 64);
  D2 ^= (uint64_t)KL;
  D2 ^= CRYPTO_CAMELLIA_F(D1, _aSigma[2]);
  D1 ^= CRYPTO_CAMELLIA_F(D2, _aSigma[3]);
  U128 KA = ((U128)D1 << 64) | D2;
  // KB is computed for every key length, though the 16-byte table draws on KL and KA alone.
  D1 = (uint64_t)((KA ^ KR) >> 64);
  D2 = (uint64_t)(KA ^ KR);
  D2 ^= CRYPTO_CAMELLIA_F(D1, _aSigma[4]);
  D1 ^= CRYPTO_CAMELLIA_F(D2, _aSigma[5]);
  U128 KB = ((U128)D1 << 64) | D2;
  const U128 aSrc[4] = {KL, KR, KA, KB};
  const SUBKEY* pSched = KeyLen == 16 ? _aSched128 : _aSched256;
  uint32_t NumK = KeyLen == 16 ? 18 : 24, NumKE = KeyLen == 16 ? 4 : 6;
  uint64_t* apDest[3] = {pCtx->aKW, pCtx->aK, pCtx->aKE};
  uint32_t aCount[3] = {4, NumK, NumKE};
  // One call clears three arrays, which relies on aKW, aK and aKE staying adjacent and in this
  // order in the context. It leaves k19..k24, ke5 and ke6 zero for 16-byte keys.
  memset(pCtx->aKW, 0, sizeof(pCtx->aKW) + sizeof(pCtx->aK) + sizeof(pCtx->aKE));
  // n runs on across the parts, so the table order must match apDest: 4 + 18 + 4 = 26 entries or 4
  // + 24 + 6 = 34.
  for (int Part = 0, n = 0; Part < 3; Part++) {
    for (uint32_t i = 0; i < aCount[Part]; i++, n++) {
      U128 v = _Rotl128(aSrc[pSched[n].Source], pSched[n].Rot);
      apDest[Part][i] = pSched[n].Low ? (uint64_t)v : (uint64_t)(v >> 64);
    }
  }
  D1 = D2 = 0;
  KL = KR = KA = KB = 0;
}

void CRYPTO_CAMELLIA_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  _Crypt(static_cast<const CRYPTO_CAMELLIA_CONTEXT*>(pContext), pOut, pIn, false);
}

void CRYPTO_CAMELLIA_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  _Crypt(static_cast<const CRYPTO_CAMELLIA_CONTEXT*>(pContext), pOut, pIn, true);
}
