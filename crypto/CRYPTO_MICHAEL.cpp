/*
 * Michael (IEEE 802.11 TKIP): byte by byte into a 32-bit word; each complete
 * word is XORed into L and mixed by the block function. Final pads with 0x5A
 * and zeros up to one complete zero word after the word holding 0x5A.
 */
#include "CRYPTO_Internal.h"
#include "CRYPTO_MICHAEL.h"

namespace {

inline uint32_t _XSwap(uint32_t x) {
  return ((x & 0xff00ff00u) >> 8) | ((x & 0x00ff00ffu) << 8);
}

void _Block(CRYPTO_MICHAEL_CONTEXT* p) {
  p->R ^= CRYPTO_Rotl32(p->L, 17);
  p->L += p->R;
  p->R ^= _XSwap(p->L);
  p->L += p->R;
  p->R ^= CRYPTO_Rotl32(p->L, 3);
  p->L += p->R;
  p->R ^= CRYPTO_Rotr32(p->L, 2);
  p->L += p->R;
}

const uint8_t _abPad[8] = {0x5A, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

void CRYPTO_MICHAEL_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen, uint32_t Extra) {
  (void)Extra;
  if (KeyLen != 8 || pKey == nullptr) {
    CRYPTO_Panic();
  }
  CRYPTO_MICHAEL_CONTEXT* p = static_cast<CRYPTO_MICHAEL_CONTEXT*>(pContext);
  p->L = CRYPTO_LoadLE32(pKey);
  p->R = CRYPTO_LoadLE32(pKey + 4);
  p->M = 0;
  p->Position = 0;
}

void CRYPTO_MICHAEL_InitEx(void* pContext, void* pReserved, const uint8_t* pKey, uint32_t KeyLen, uint32_t Extra) {
  (void)pReserved;
  CRYPTO_MICHAEL_Init(pContext, pKey, KeyLen, Extra);
}

void CRYPTO_MICHAEL_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_MICHAEL_CONTEXT* p = static_cast<CRYPTO_MICHAEL_CONTEXT*>(pContext);
  for (uint32_t i = 0; i < NumBytes; i++) {
    p->M |= (uint32_t)pData[i] << p->Position;
    p->Position += 8;
    if (p->Position == 32) {
      p->L ^= p->M;
      _Block(p);
      p->M = 0;
      p->Position = 0;
    }
  }
}

void CRYPTO_MICHAEL_Final(void* pContext, uint8_t* pOut, uint32_t OutLen) {
  CRYPTO_MICHAEL_CONTEXT* p = static_cast<CRYPTO_MICHAEL_CONTEXT*>(pContext);
  CRYPTO_MICHAEL_Add(p, _abPad, 8 - p->Position / 8);
  uint8_t abMic[8];
  CRYPTO_StoreLE32(abMic, p->L);
  CRYPTO_StoreLE32(abMic + 4, p->R);
  memcpy(pOut, abMic, OutLen < 8 ? OutLen : 8);
  CRYPTO_Wipe(abMic, sizeof(abMic));
  CRYPTO_Wipe(p, sizeof(*p));
}

void CRYPTO_MICHAEL_Kill(void* pContext) {
  CRYPTO_Wipe(pContext, sizeof(CRYPTO_MICHAEL_CONTEXT));
}
