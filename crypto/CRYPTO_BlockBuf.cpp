/*
 * Block accumulator of the hashes and MACs. Invariant: Count < BlockSize
 * between calls of Next; NextLazy may leave a full buffer (Count ==
 * BlockSize) behind, which it hands out only once more data arrives.
 */
#include "CRYPTO_Internal.h"

void CRYPTO_BLOCKBUF_Init(CRYPTO_BLOCKBUF* pAcc, uint8_t* pBuffer) {
  pAcc->Count = 0;
  pAcc->pBuffer = pBuffer;
}

static void _Fill(CRYPTO_BLOCKBUF* pAcc, const uint8_t** ppData, uint32_t* pNumBytes, uint32_t BlockSize) {
  uint32_t n = BlockSize - pAcc->Count;
  if (n > *pNumBytes) {
    n = *pNumBytes;
  }
  if (n) {
    memcpy(pAcc->pBuffer + pAcc->Count, *ppData, n);
  }
  pAcc->Count += n;
  *ppData += n;
  *pNumBytes -= n;
}

const uint8_t* CRYPTO_BLOCKBUF_Next(CRYPTO_BLOCKBUF* pAcc, const uint8_t** ppData,
                                    uint32_t* pNumBytes, uint32_t BlockSize) {
  if (pAcc->Count == 0 && *pNumBytes >= BlockSize) {
    const uint8_t* p = *ppData;
    *ppData += BlockSize;
    *pNumBytes -= BlockSize;
    return p;
  }
  if (*pNumBytes == 0) {
    return nullptr;
  }
  _Fill(pAcc, ppData, pNumBytes, BlockSize);
  if (pAcc->Count == BlockSize) {
    pAcc->Count = 0;
    return pAcc->pBuffer;
  }
  return nullptr;
}

const uint8_t* CRYPTO_BLOCKBUF_NextLazy(CRYPTO_BLOCKBUF* pAcc, const uint8_t** ppData,
                                        uint32_t* pNumBytes, uint32_t BlockSize) {
  if (pAcc->Count == 0 && *pNumBytes > BlockSize) {
    const uint8_t* p = *ppData;
    *ppData += BlockSize;
    *pNumBytes -= BlockSize;
    return p;
  }
  if (*pNumBytes == 0) {
    return nullptr;
  }
  _Fill(pAcc, ppData, pNumBytes, BlockSize);
  if (pAcc->Count == BlockSize && *pNumBytes > 0) {
    pAcc->Count = 0;
    return pAcc->pBuffer;
  }
  return nullptr;
}
