/*
 * AES (FIPS 197): public set-up through the AES install pair, and the
 * table-driven software implementation. The S-box stays apart from the
 * MixColumns tables: a round is SubWord on the ShiftRows-gathered column,
 * then MixWord. Decryption is the equivalent inverse cipher, with
 * InvMixColumns applied to round keys 1..Nr-1 at set-up. All four input
 * words are read before any output byte is written, so in place is fine.
 * The table lookups depend on key and data (a cache-timing channel that the
 * install pair lets a hardware primary remove).
 */
#include "CRYPTO_AES.h"
#include "CRYPTO_CipherModule_Internal.h"

#include "CRYPTO_AES_Tables.inc"

namespace {

inline uint32_t _Gather(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return (a & 0xFF000000u) | (b & 0x00FF0000u) | (c & 0x0000FF00u) | (d & 0x000000FFu);
}

/* MixWord(SubWord(gathered column)) with the gathering, the S-box and the
 * table lookups fused: the top byte of a, the second of b, the third of c
 * and the low byte of d. */
inline uint32_t _MixSub(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return _aaMix[0][_abSBox[a >> 24]] ^ _aaMix[1][_abSBox[(b >> 16) & 0xFF]] ^ _aaMix[2][_abSBox[(c >> 8) & 0xFF]] ^
         _aaMix[3][_abSBox[d & 0xFF]];
}

inline uint32_t _InvMixSub(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return _aaInvMix[0][_abInvSBox[a >> 24]] ^ _aaInvMix[1][_abInvSBox[(b >> 16) & 0xFF]] ^
         _aaInvMix[2][_abInvSBox[(c >> 8) & 0xFF]] ^ _aaInvMix[3][_abInvSBox[d & 0xFF]];
}

}  // namespace

CRYPTO_CIPHER_MODULE(AES, CRYPTO_AES_CONTEXT, 16, CRYPTO_AES_SetEncryptKey, CRYPTO_AES_SetDecryptKey,
                     CRYPTO_AES_EncryptBlock, CRYPTO_AES_DecryptBlock)

const CRYPTO_CIPHER_API* CRYPTO_AES_Select(uint32_t KeyLen) {
  (void)KeyLen;
  return &CRYPTO_AES_SW;
}

uint32_t CRYPTO_AES_SubWord(uint32_t w) {
  return ((uint32_t)_abSBox[w >> 24] << 24) | ((uint32_t)_abSBox[(w >> 16) & 0xFF] << 16) |
         ((uint32_t)_abSBox[(w >> 8) & 0xFF] << 8) | (uint32_t)_abSBox[w & 0xFF];
}

uint32_t CRYPTO_AES_InvSubWord(uint32_t w) {
  return ((uint32_t)_abInvSBox[w >> 24] << 24) | ((uint32_t)_abInvSBox[(w >> 16) & 0xFF] << 16) |
         ((uint32_t)_abInvSBox[(w >> 8) & 0xFF] << 8) | (uint32_t)_abInvSBox[w & 0xFF];
}

uint32_t CRYPTO_AES_MixWord(uint32_t w) {
  return _aaMix[0][w >> 24] ^ _aaMix[1][(w >> 16) & 0xFF] ^ _aaMix[2][(w >> 8) & 0xFF] ^ _aaMix[3][w & 0xFF];
}

uint32_t CRYPTO_AES_InvMixWord(uint32_t w) {
  return _aaInvMix[0][w >> 24] ^ _aaInvMix[1][(w >> 16) & 0xFF] ^ _aaInvMix[2][(w >> 8) & 0xFF] ^
         _aaInvMix[3][w & 0xFF];
}

void CRYPTO_AES_SetEncryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen != 16 && KeyLen != 24 && KeyLen != 32) {
    CRYPTO_Panic();  // a shorter key would be over-read
  }
  CRYPTO_AES_CONTEXT* pCtx = static_cast<CRYPTO_AES_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_AES_SW;
  uint32_t Nk = KeyLen / 4;
  uint32_t Nr = Nk + 6;
  pCtx->NumRounds = Nr;
  uint32_t* w = pCtx->aRoundKey;
  for (uint32_t i = 0; i < Nk; i++) {
    w[i] = CRYPTO_LoadBE32(pKey + 4 * i);
  }
  for (uint32_t i = Nk; i < 4 * Nr + 4; i++) {
    uint32_t t = w[i - 1];
    if (i % Nk == 0) {
      t = CRYPTO_AES_SubWord(CRYPTO_Rotl32(t, 8)) ^ _aRcon[i / Nk - 1];
    } else if (Nk == 8 && i % Nk == 4) {
      t = CRYPTO_AES_SubWord(t);
    }
    w[i] = w[i - Nk] ^ t;
  }
}

void CRYPTO_AES_SetDecryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  CRYPTO_AES_SetEncryptKey(pContext, pKey, KeyLen);
  CRYPTO_AES_CONTEXT* pCtx = static_cast<CRYPTO_AES_CONTEXT*>(pContext);
  for (uint32_t i = 4; i < 4 * pCtx->NumRounds; i++) {
    pCtx->aRoundKey[i] = CRYPTO_AES_InvMixWord(pCtx->aRoundKey[i]);
  }
}

void CRYPTO_AES_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const CRYPTO_AES_CONTEXT* pCtx = static_cast<const CRYPTO_AES_CONTEXT*>(pContext);
  const uint32_t* rk = pCtx->aRoundKey;
  uint32_t s0 = CRYPTO_LoadBE32(pIn) ^ rk[0];
  uint32_t s1 = CRYPTO_LoadBE32(pIn + 4) ^ rk[1];
  uint32_t s2 = CRYPTO_LoadBE32(pIn + 8) ^ rk[2];
  uint32_t s3 = CRYPTO_LoadBE32(pIn + 12) ^ rk[3];
  for (uint32_t r = 1; r < pCtx->NumRounds; r++) {
    rk += 4;
    uint32_t t0 = _MixSub(s0, s1, s2, s3) ^ rk[0];
    uint32_t t1 = _MixSub(s1, s2, s3, s0) ^ rk[1];
    uint32_t t2 = _MixSub(s2, s3, s0, s1) ^ rk[2];
    uint32_t t3 = _MixSub(s3, s0, s1, s2) ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  CRYPTO_StoreBE32(pOut, CRYPTO_AES_SubWord(_Gather(s0, s1, s2, s3)) ^ rk[0]);
  CRYPTO_StoreBE32(pOut + 4, CRYPTO_AES_SubWord(_Gather(s1, s2, s3, s0)) ^ rk[1]);
  CRYPTO_StoreBE32(pOut + 8, CRYPTO_AES_SubWord(_Gather(s2, s3, s0, s1)) ^ rk[2]);
  CRYPTO_StoreBE32(pOut + 12, CRYPTO_AES_SubWord(_Gather(s3, s0, s1, s2)) ^ rk[3]);
}

void CRYPTO_AES_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const CRYPTO_AES_CONTEXT* pCtx = static_cast<const CRYPTO_AES_CONTEXT*>(pContext);
  const uint32_t* rk = pCtx->aRoundKey + 4 * pCtx->NumRounds;
  uint32_t s0 = CRYPTO_LoadBE32(pIn) ^ rk[0];
  uint32_t s1 = CRYPTO_LoadBE32(pIn + 4) ^ rk[1];
  uint32_t s2 = CRYPTO_LoadBE32(pIn + 8) ^ rk[2];
  uint32_t s3 = CRYPTO_LoadBE32(pIn + 12) ^ rk[3];
  for (uint32_t r = 1; r < pCtx->NumRounds; r++) {
    rk -= 4;
    uint32_t t0 = _InvMixSub(s0, s3, s2, s1) ^ rk[0];
    uint32_t t1 = _InvMixSub(s1, s0, s3, s2) ^ rk[1];
    uint32_t t2 = _InvMixSub(s2, s1, s0, s3) ^ rk[2];
    uint32_t t3 = _InvMixSub(s3, s2, s1, s0) ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk -= 4;
  CRYPTO_StoreBE32(pOut, CRYPTO_AES_InvSubWord(_Gather(s0, s3, s2, s1)) ^ rk[0]);
  CRYPTO_StoreBE32(pOut + 4, CRYPTO_AES_InvSubWord(_Gather(s1, s0, s3, s2)) ^ rk[1]);
  CRYPTO_StoreBE32(pOut + 8, CRYPTO_AES_InvSubWord(_Gather(s2, s1, s0, s3)) ^ rk[2]);
  CRYPTO_StoreBE32(pOut + 12, CRYPTO_AES_InvSubWord(_Gather(s3, s2, s1, s0)) ^ rk[3]);
}
