/*
 * DES (FIPS 46-3) and TDEA (SP 800-67). The round function uses eight
 * combined S-box-and-P tables indexed by the six expanded bits of each S-box;
 * the expansion E is a rotation of R read six bits at a time. The initial
 * and final permutations are five masked bit swaps. A subkey is kept as two
 * words of four 6-bit groups each (groups 0-3, then 4-7), one group per byte.
 */
#include "CRYPTO_TDES.h"
#include "CRYPTO_CipherModule_Internal.h"

#include "CRYPTO_DES_Tables.inc"

namespace {

const uint8_t _abPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                            35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                            46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t _abPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                            26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                            51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
const uint8_t _abShift[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

/* 16 subkeys of one 8-byte DES key into 32 words. */
void _Schedule(uint32_t* pSub, const uint8_t* pKey) {
  uint64_t K = CRYPTO_LoadBE64(pKey);
  uint32_t C = 0, D = 0;
  for (int i = 0; i < 28; i++) {
    C = (C << 1) | (uint32_t)((K >> (64 - _abPC1[i])) & 1);
    D = (D << 1) | (uint32_t)((K >> (64 - _abPC1[28 + i])) & 1);
  }
  for (int r = 0; r < 16; r++) {
    for (int s = 0; s < _abShift[r]; s++) {
      C = ((C << 1) | (C >> 27)) & 0x0FFFFFFF;
      D = ((D << 1) | (D >> 27)) & 0x0FFFFFFF;
    }
    uint64_t CD = ((uint64_t)C << 28) | D;  // bit 1 of the 56 is the top one
    uint32_t aGroup[8] = {0};
    for (int j = 0; j < 48; j++) {
      uint32_t Bit = (uint32_t)((CD >> (56 - _abPC2[j])) & 1);
      aGroup[j / 6] = (aGroup[j / 6] << 1) | Bit;
    }
    pSub[2 * r] = (aGroup[0] << 24) | (aGroup[1] << 16) | (aGroup[2] << 8) | aGroup[3];
    pSub[2 * r + 1] = (aGroup[4] << 24) | (aGroup[5] << 16) | (aGroup[6] << 8) | aGroup[7];
  }
}

inline uint32_t _F(uint32_t R, uint32_t K0, uint32_t K1) {
  uint32_t E = CRYPTO_Rotr32(R, 1);  // bit 32 of R ahead of bit 1: E reads six bits per group
  uint32_t f = 0;
  f ^= _aaSP[0][((E >> 26) ^ (K0 >> 24)) & 0x3F];
  f ^= _aaSP[1][((CRYPTO_Rotl32(E, 4) >> 26) ^ (K0 >> 16)) & 0x3F];
  f ^= _aaSP[2][((CRYPTO_Rotl32(E, 8) >> 26) ^ (K0 >> 8)) & 0x3F];
  f ^= _aaSP[3][((CRYPTO_Rotl32(E, 12) >> 26) ^ K0) & 0x3F];
  f ^= _aaSP[4][((CRYPTO_Rotl32(E, 16) >> 26) ^ (K1 >> 24)) & 0x3F];
  f ^= _aaSP[5][((CRYPTO_Rotl32(E, 20) >> 26) ^ (K1 >> 16)) & 0x3F];
  f ^= _aaSP[6][((CRYPTO_Rotl32(E, 24) >> 26) ^ (K1 >> 8)) & 0x3F];
  f ^= _aaSP[7][((CRYPTO_Rotl32(E, 28) >> 26) ^ K1) & 0x3F];
  return f;
}

inline void _Swap(uint32_t& a, uint32_t& b, unsigned Shift, uint32_t Mask) {
  uint32_t w = ((a >> Shift) ^ b) & Mask;
  b ^= w;
  a ^= w << Shift;
}

void _InitialPerm(uint32_t& L, uint32_t& R) {
  _Swap(L, R, 4, 0x0F0F0F0Fu);
  _Swap(L, R, 16, 0x0000FFFFu);
  _Swap(R, L, 2, 0x33333333u);
  _Swap(R, L, 8, 0x00FF00FFu);
  _Swap(L, R, 1, 0x55555555u);
}

void _FinalPerm(uint32_t& L, uint32_t& R) {
  _Swap(L, R, 1, 0x55555555u);
  _Swap(R, L, 8, 0x00FF00FFu);
  _Swap(R, L, 2, 0x33333333u);
  _Swap(L, R, 16, 0x0000FFFFu);
  _Swap(L, R, 4, 0x0F0F0F0Fu);
}

/* 16 rounds on the permuted halves; Decrypt walks the subkeys backwards. */
void _Rounds(const uint32_t* pSub, uint32_t& L, uint32_t& R, bool Decrypt) {
  for (int r = 0; r < 16; r++) {
    int k = Decrypt ? 15 - r : r;
    uint32_t t = L ^ _F(R, pSub[2 * k], pSub[2 * k + 1]);
    L = R;
    R = t;
  }
  uint32_t t = L;  // undo the last exchange
  L = R;
  R = t;
}

}  // namespace

CRYPTO_CIPHER_MODULE(TDES, CRYPTO_TDES_CONTEXT, 8, CRYPTO_TDES_SetKey, CRYPTO_TDES_SetKey,
                     CRYPTO_TDES_EncryptBlock, CRYPTO_TDES_DecryptBlock)

void CRYPTO_TDES_SetKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen != 8 && KeyLen != 16 && KeyLen != 24) {
    CRYPTO_Panic();
  }
  CRYPTO_TDES_CONTEXT* pCtx = static_cast<CRYPTO_TDES_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_TDES_SW;
  pCtx->KeyLen = KeyLen;
  _Schedule(pCtx->aaSchedule[0], pKey);
  if (KeyLen == 8) {
    return;
  }
  _Schedule(pCtx->aaSchedule[1], pKey + 8);
  _Schedule(pCtx->aaSchedule[2], KeyLen == 24 ? pKey + 16 : pKey);
}

void CRYPTO_TDES_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const CRYPTO_TDES_CONTEXT* pCtx = static_cast<const CRYPTO_TDES_CONTEXT*>(pContext);
  uint32_t L = CRYPTO_LoadBE32(pIn), R = CRYPTO_LoadBE32(pIn + 4);
  _InitialPerm(L, R);
  _Rounds(pCtx->aaSchedule[0], L, R, false);
  if (pCtx->KeyLen > 8) {  // the final and initial permutations between the stages cancel
    _Rounds(pCtx->aaSchedule[1], L, R, true);
    _Rounds(pCtx->aaSchedule[2], L, R, false);
  }
  _FinalPerm(L, R);
  CRYPTO_StoreBE32(pOut, L);
  CRYPTO_StoreBE32(pOut + 4, R);
}

void CRYPTO_TDES_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const CRYPTO_TDES_CONTEXT* pCtx = static_cast<const CRYPTO_TDES_CONTEXT*>(pContext);
  uint32_t L = CRYPTO_LoadBE32(pIn), R = CRYPTO_LoadBE32(pIn + 4);
  _InitialPerm(L, R);
  if (pCtx->KeyLen > 8) {
    _Rounds(pCtx->aaSchedule[2], L, R, true);
    _Rounds(pCtx->aaSchedule[1], L, R, false);
  }
  _Rounds(pCtx->aaSchedule[0], L, R, true);
  _FinalPerm(L, R);
  CRYPTO_StoreBE32(pOut, L);
  CRYPTO_StoreBE32(pOut + 4, R);
}

void CRYPTO_TDES_PackKey(uint8_t* pKey, const uint8_t* pMaterial, uint32_t MaterialLen) {
  if (MaterialLen != 21) {
    CRYPTO_Panic();  // the key buffer holds exactly three packed 56-bit keys
  }
  memset(pKey, 0, 24);
  memcpy(pKey, pMaterial, 21);
  for (uint32_t i = 0; i < 24; i++) {
    // the bytes after i move right by one bit as one big-endian string
    if (i + 1 < 24) {
      CRYPTO_ShiftRightBits(pKey + i + 1, 24 - i - 1, 1);
      pKey[i + 1] |= (uint8_t)((pKey[i] & 1) << 7);
    }
    pKey[i] &= 0xFE;
  }
  for (uint32_t i = 0; i < 24; i++) {
    uint8_t b = pKey[i];
    b ^= b >> 4;
    b ^= b >> 2;
    b ^= b >> 1;
    pKey[i] |= (uint8_t)((b & 1) ^ 1);  // odd parity
  }
}

void CRYPTO_TDES_InitEncryptPacked(void* pContext, const uint8_t* pMaterial, uint32_t MaterialLen) {
  uint8_t abKey[24];
  CRYPTO_TDES_PackKey(abKey, pMaterial, MaterialLen);
  CRYPTO_TDES_InitEncrypt(pContext, abKey, 24);
  CRYPTO_Wipe(abKey, sizeof(abKey));
}
