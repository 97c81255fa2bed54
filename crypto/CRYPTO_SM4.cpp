/*
 * SM4 (GB/T 32907-2016): 32 rounds of the unbalanced Feistel structure over
 * four big-endian words; key expansion with FK, CK and the linear map L'.
 * Decryption runs the encryption schedule backwards.
 */
#include "CRYPTO_SM4.h"
#include "CRYPTO_CipherModule_Internal.h"

#include "CRYPTO_SM4_Tables.inc"

namespace {

// Provides the SM4 software cipher for the install-pair pattern. Key set-up turns 16 key bytes
// into 32 round keys in the context, and the block functions only read them, so one set-up serves
// both directions but must come before any block call.
const uint32_t _aFK[4] = {0xA3B1BAC6u, 0x56AA3350u, 0x677D9197u, 0xB27022DCu};

inline uint32_t _Tau(uint32_t x) {
  return ((uint32_t)_abSBox[x >> 24] << 24) | ((uint32_t)_abSBox[(x >> 16) & 0xFF] << 16) |
         ((uint32_t)_abSBox[(x >> 8) & 0xFF] << 8) | _abSBox[x & 0xFF];
}

inline uint32_t _T(uint32_t x) {
  uint32_t b = _Tau(x);
  return b ^ CRYPTO_Rotl32(b, 2) ^ CRYPTO_Rotl32(b, 10) ^ CRYPTO_Rotl32(b, 18) ^ CRYPTO_Rotl32(b, 24);
}

// Same S-box step as _T but with the lighter linear map, used for round keys only.
inline uint32_t _TKey(uint32_t x) {
  uint32_t b = _Tau(x);
  return b ^ CRYPTO_Rotl32(b, 13) ^ CRYPTO_Rotl32(b, 23);
}

/* CK_i: bytes (4i + j) * 7 mod 256, j = 0..3. */
inline uint32_t _CK(uint32_t i) {
  uint32_t w = 0;
  for (uint32_t j = 0; j < 4; j++) {
    // For i = 1 the bytes are 28, 35, 42 and 49, giving 0x1C232A31.
    w = (w << 8) | (((4 * i + j) * 7) & 0xFF);
  }
  return w;
}

void _Crypt(const uint32_t* rk, uint8_t* pOut, const uint8_t* pIn, bool Decrypt) {
  uint32_t x[4];
  for (int i = 0; i < 4; i++) {
    // The whole block is loaded before any output is written, so pOut may equal pIn.
    x[i] = CRYPTO_LoadBE32(pIn + 4 * i);
  }
  for (int r = 0; r < 32; r++) {
    uint32_t k = rk[Decrypt ? 31 - r : r];
    uint32_t t = x[0] ^ _T(x[1] ^ x[2] ^ x[3] ^ k);
    x[0] = x[1];
    x[1] = x[2];
    x[2] = x[3];
    x[3] = t;
  }
  for (int i = 0; i < 4; i++) {
    // The words leave in reverse order, which lets the same loop decrypt once the round keys are
    // reversed.
    CRYPTO_StoreBE32(pOut + 4 * i, x[3 - i]);
  }
}

}  // namespace

// Key expansion is passed for both directions because decryption reads the same schedule from its
// end.
CRYPTO_CIPHER_MODULE(SM4, CRYPTO_SM4_CONTEXT, 16, CRYPTO_SM4_ExpandKey, CRYPTO_SM4_ExpandKey,
                     CRYPTO_SM4_EncryptBlock, CRYPTO_SM4_DecryptBlock)

void CRYPTO_SM4_ExpandKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen != 16) {
    CRYPTO_Panic();  // 16 key bytes are read
  }
  CRYPTO_SM4_CONTEXT* pCtx = static_cast<CRYPTO_SM4_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_SM4_SW;
  uint32_t k[4];
  for (int i = 0; i < 4; i++) {
    k[i] = CRYPTO_LoadBE32(pKey + 4 * i) ^ _aFK[i];
  }
  for (uint32_t i = 0; i < 32; i++) {
    uint32_t t = k[0] ^ _TKey(k[1] ^ k[2] ^ k[3] ^ _CK(i));
    // Each new word is both a round key and an input to the next four steps.
    pCtx->aRoundKey[i] = t;
    k[0] = k[1];
    k[1] = k[2];
    k[2] = k[3];
    k[3] = t;
  }
  // k ends as the last four round keys, from which the schedule can be run back to the key.
  CRYPTO_Wipe(k, sizeof(k));
}

void CRYPTO_SM4_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  _Crypt(static_cast<const CRYPTO_SM4_CONTEXT*>(pContext)->aRoundKey, pOut, pIn, false);
}

void CRYPTO_SM4_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  _Crypt(static_cast<const CRYPTO_SM4_CONTEXT*>(pContext)->aRoundKey, pOut, pIn, true);
}
