/*
 * Bounded output writer: the derivation loops write whole blocks into it and
 * it keeps what fits. Invariant: pPos - pStart + Remaining == Capacity.
 */
#include "CRYPTO_Internal.h"

void CRYPTO_OUTBUF_Init(CRYPTO_OUTBUF* pOut, uint8_t* pDest, uint32_t Capacity) {
  pOut->pPos = pDest;
  pOut->Remaining = Capacity;
  pOut->Refused = 0;
  pOut->Capacity = Capacity;
  pOut->pStart = pDest;
}

uint32_t CRYPTO_OUTBUF_Remaining(const CRYPTO_OUTBUF* pOut) {
  return pOut->Remaining;
}

uint32_t CRYPTO_OUTBUF_Write(CRYPTO_OUTBUF* pOut, const uint8_t* pSrc, uint32_t NumBytes) {
  uint32_t n = NumBytes < pOut->Remaining ? NumBytes : pOut->Remaining;
  if (n) {
    memcpy(pOut->pPos, pSrc, n);
    pOut->pPos += n;
    pOut->Remaining -= n;
  }
  pOut->Refused += NumBytes - n;
  return n;
}
