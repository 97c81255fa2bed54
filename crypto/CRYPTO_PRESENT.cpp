/*
 * PRESENT (CHES 2007, ISO/IEC 29192-2): 31 rounds of round-key XOR, sixteen
 * 4-bit S-boxes and the bit permutation P(i) = 16 i mod 63 (bit 63 fixed),
 * then a final key XOR. The 80- and 128-bit key schedules keep the key
 * register in a 128-bit integer; each round key is its top 64 bits.
 */
#include "CRYPTO_PRESENT.h"
#include "CRYPTO_CipherModule_Internal.h"

namespace {

const uint8_t _abS[16] = {0xC, 0x5, 0x6, 0xB, 0x9, 0x0, 0xA, 0xD, 0x3, 0xE, 0xF, 0x8, 0x4, 0x7, 0x1, 0x2};
// Inverse of _abS, so _abInvS[_abS[v]] == v: 0 maps to 0xC and 0xC back to 0. The two tables must
// change together.
const uint8_t _abInvS[16] = {0x5, 0xE, 0xF, 0x8, 0xC, 0x1, 0x2, 0xD, 0xB, 0x4, 0x6, 0x3, 0x0, 0x7, 0x9, 0xA};

typedef unsigned __int128 U128;

uint64_t _SLayer(uint64_t x, const uint8_t* pS) {
  uint64_t y = 0;
  for (int i = 0; i < 64; i += 4) {
    y |= (uint64_t)pS[(x >> i) & 0xF] << i;
  }
  return y;
}

// Moves bit i to 16 * i mod 63; bit 5 goes to 80 mod 63 = 17. Bit 63 is handled apart, since the
// formula would send it to 0, on top of bit 0.
uint64_t _PLayer(uint64_t x) {
  uint64_t y = 0;
  for (int i = 0; i < 63; i++) {
    y |= ((x >> i) & 1) << ((16 * i) % 63);
  }
  return y | (x & (1ull << 63));
}

// Reads each bit from the place where _PLayer put it, so bit 17 returns to 5.
uint64_t _InvPLayer(uint64_t x) {
  uint64_t y = 0;
  for (int i = 0; i < 63; i++) {
    y |= ((x >> ((16 * i) % 63)) & 1) << i;
  }
  return y | (x & (1ull << 63));
}

}  // namespace

// SetKey is given for both directions, because decryption uses the same schedule from its end.
CRYPTO_CIPHER_MODULE(PRESENT, CRYPTO_PRESENT_CONTEXT, 8, CRYPTO_PRESENT_SetKey, CRYPTO_PRESENT_SetKey,
                     CRYPTO_PRESENT_EncryptBlock, CRYPTO_PRESENT_DecryptBlock)

void CRYPTO_PRESENT_SetKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen != 10 && KeyLen != 16) {
    CRYPTO_Panic();  // a shorter key would be over-read
  }
  CRYPTO_PRESENT_CONTEXT* pCtx = static_cast<CRYPTO_PRESENT_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_PRESENT_SW;
  U128 K = 0;
  for (uint32_t i = 0; i < KeyLen; i++) {
    // Loads the key big-endian: pKey[0] becomes the top byte of the register.
    K = (K << 8) | pKey[i];
  }
  if (KeyLen == 10) {
    // The 80-bit register sits in the low end of K; the mask drops what the rotation shifts above
    // bit 79.
    const U128 Mask = ((U128)1 << 80) - 1;
    for (uint64_t r = 1; r <= 32; r++) {
      pCtx->aRoundKey[r - 1] = (uint64_t)(K >> 16);
      K = ((K << 61) | (K >> 19)) & Mask;
      U128 Top = (U128)_abS[(unsigned)(K >> 76) & 0xF] << 76;
      K = (K & ~((U128)0xF << 76)) | Top;
      // The round number goes into bits 15..19. For r = 32 it is 0, which has no effect as the
      // last round key is already stored.
      K ^= (U128)(r & 0x1F) << 15;
    }
  } else {
    for (uint64_t r = 1; r <= 32; r++) {
      pCtx->aRoundKey[r - 1] = (uint64_t)(K >> 64);
      K = (K << 61) | (K >> 67);
      // The 128-bit schedule substitutes the top two nibbles instead of one, and its round number
      // goes into bits 62..66.
      U128 Top = ((U128)_abS[(unsigned)(K >> 124) & 0xF] << 124) | ((U128)_abS[(unsigned)(K >> 120) & 0xF] << 120);
      K = (K & ~((U128)0xFF << 120)) | Top;
      K ^= (U128)(r & 0x1F) << 62;
    }
  }
  K = 0;
}

void CRYPTO_PRESENT_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const uint64_t* k = static_cast<const CRYPTO_PRESENT_CONTEXT*>(pContext)->aRoundKey;
  uint64_t x = CRYPTO_LoadBE64(pIn);
  for (int r = 0; r < 31; r++) {
    x = _PLayer(_SLayer(x ^ k[r], _abS));
  }
  CRYPTO_StoreBE64(pOut, x ^ k[31]);
}

void CRYPTO_PRESENT_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  const uint64_t* k = static_cast<const CRYPTO_PRESENT_CONTEXT*>(pContext)->aRoundKey;
  uint64_t x = CRYPTO_LoadBE64(pIn);
  for (int r = 31; r > 0; r--) {
    // Encryption substitutes and then permutes, so each round here undoes the permutation first.
    // k[31] is removed first and k[0] last.
    x = _SLayer(_InvPLayer(x ^ k[r]), _abInvS);
  }
  CRYPTO_StoreBE64(pOut, x ^ k[0]);
}
