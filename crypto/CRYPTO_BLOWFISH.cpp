/*
 * Blowfish (Schneier, 1993): P-array and S-boxes start as the hex digits of
 * pi, the key is XORed into P cyclically, then 521 encryptions of a running
 * block replace P and the S-boxes pair by pair.
 */
#include "CRYPTO_BLOWFISH.h"
#include "CRYPTO_CipherModule_Internal.h"

#include "CRYPTO_BLOWFISH_Tables.inc"

namespace {

// Each byte of x indexes its own S-box: 0x01020304 gives ((S0[1] + S1[2]) ^ S2[3]) + S3[4], with
// sums wrapping modulo 2^32.
inline uint32_t _F(const CRYPTO_BLOWFISH_CONTEXT* c, uint32_t x) {
  return ((c->aaS[0][x >> 24] + c->aaS[1][(x >> 16) & 0xFF]) ^ c->aaS[2][(x >> 8) & 0xFF]) + c->aaS[3][x & 0xFF];
}

}  // namespace

CRYPTO_CIPHER_MODULE(BLOWFISH, CRYPTO_BLOWFISH_CONTEXT, 8, CRYPTO_BLOWFISH_SetKey, CRYPTO_BLOWFISH_SetDecryptKey,
                     CRYPTO_BLOWFISH_EncryptBlock, CRYPTO_BLOWFISH_DecryptBlock)

void CRYPTO_BLOWFISH_Encipher(const CRYPTO_BLOWFISH_CONTEXT* pCtx, uint32_t* pL, uint32_t* pR) {
  uint32_t L = *pL, R = *pR;
  // Each pass does two rounds with the halves trading roles, so no swap is needed inside the loop.
  // The crossed stores after it settle the order and apply the last two P entries.
  for (int i = 0; i < 16; i += 2) {
    L ^= pCtx->aP[i];
    R ^= _F(pCtx, L);
    R ^= pCtx->aP[i + 1];
    L ^= _F(pCtx, R);
  }
  *pL = R ^ pCtx->aP[17];
  *pR = L ^ pCtx->aP[16];
}

void CRYPTO_BLOWFISH_Decipher(const CRYPTO_BLOWFISH_CONTEXT* pCtx, uint32_t* pL, uint32_t* pR) {
  uint32_t L = *pL, R = *pR;
  // Takes P[17] down to P[2] in eight passes, undoing the encryption rounds in reverse; P[0] and
  // P[1] are left for the output.
  for (int i = 17; i > 1; i -= 2) {
    L ^= pCtx->aP[i];
    R ^= _F(pCtx, L);
    R ^= pCtx->aP[i - 1];
    L ^= _F(pCtx, R);
  }
  *pL = R ^ pCtx->aP[0];
  *pR = L ^ pCtx->aP[1];
}

void CRYPTO_BLOWFISH_SetKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  if (KeyLen == 0) {
    CRYPTO_Panic();  // the cyclic key index would never advance
  }
  CRYPTO_BLOWFISH_CONTEXT* pCtx = static_cast<CRYPTO_BLOWFISH_CONTEXT*>(pContext);
  pCtx->pAPI = &CRYPTO_BLOWFISH_SW;
  memcpy(pCtx->aP, _aInitP, sizeof(pCtx->aP));
  memcpy(pCtx->aaS, _aaInitS, sizeof(pCtx->aaS));
  // The index runs on from word to word and wraps at KeyLen: key bytes k0 k1 k2 give k0 k1 k2 k0
  // for P[0] and k1 k2 k0 k1 for P[1].
  uint32_t j = 0;
  for (int i = 0; i < 18; i++) {
    uint32_t w = 0;
    for (int k = 0; k < 4; k++) {
      w = (w << 8) | pKey[j];
      j = j + 1 == KeyLen ? 0 : j + 1;
    }
    pCtx->aP[i] ^= w;
  }
  // The halves are not reset between calls: each encryption takes the previous output and uses the
  // entries replaced so far, so the order of these loops is part of the schedule. They run 9 + 512
  // encryptions.
  uint32_t L = 0, R = 0;
  for (int i = 0; i < 18; i += 2) {
    CRYPTO_BLOWFISH_Encipher(pCtx, &L, &R);
    pCtx->aP[i] = L;
    pCtx->aP[i + 1] = R;
  }
  for (int s = 0; s < 4; s++) {
    for (int i = 0; i < 256; i += 2) {
      CRYPTO_BLOWFISH_Encipher(pCtx, &L, &R);
      pCtx->aaS[s][i] = L;
      pCtx->aaS[s][i + 1] = R;
    }
  }
}

void CRYPTO_BLOWFISH_SetDecryptKey(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
  CRYPTO_BLOWFISH_InitEncrypt(pContext, pKey, KeyLen);
}

void CRYPTO_BLOWFISH_EncryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  // Both halves are loaded before anything is stored, so pOut may equal pIn.
  uint32_t L = CRYPTO_LoadBE32(pIn), R = CRYPTO_LoadBE32(pIn + 4);
  CRYPTO_BLOWFISH_Encipher(static_cast<const CRYPTO_BLOWFISH_CONTEXT*>(pContext), &L, &R);
  CRYPTO_StoreBE32(pOut, L);
  CRYPTO_StoreBE32(pOut + 4, R);
}

void CRYPTO_BLOWFISH_DecryptBlock(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  uint32_t L = CRYPTO_LoadBE32(pIn), R = CRYPTO_LoadBE32(pIn + 4);
  CRYPTO_BLOWFISH_Decipher(static_cast<const CRYPTO_BLOWFISH_CONTEXT*>(pContext), &L, &R);
  CRYPTO_StoreBE32(pOut, L);
  CRYPTO_StoreBE32(pOut + 4, R);
}
