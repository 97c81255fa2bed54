/*
 * The CBC-MAC chain under CMAC and XCBC: whole blocks are XORed into the
 * chaining value and encrypted; the last block, whole or partial, stays in
 * the lazy accumulator until the final step, which pads a partial block with
 * 0x80 and zeros and XORs the matching last-block key into it.
 */
#include "CRYPTO_Internal.h"

void CRYPTO_CBCMAC_Add(CRYPTO_BLOCKBUF* pAcc, uint8_t* pX, void* pCipher, uint32_t BlockSize,
                       const uint8_t* pData, uint32_t NumBytes) {
  if (NumBytes == 0) {
    return;  // an empty piece may come with a null pointer
  }
  const uint8_t* pBlock;
  while ((pBlock = CRYPTO_BLOCKBUF_NextLazy(pAcc, &pData, &NumBytes, BlockSize)) != nullptr) {
    CRYPTO_XorBytes(pX, pBlock, BlockSize);
    CRYPTO_CIPHER_Encrypt(pCipher, pX, pX);
  }
}

void CRYPTO_CBCMAC_Final(CRYPTO_BLOCKBUF* pAcc, uint8_t* pX, void* pCipher, uint32_t BlockSize,
                         const uint8_t* pKeyWhole, const uint8_t* pKeyPadded, uint8_t* pTag) {
  const uint8_t* pKey = pKeyWhole;
  if (pAcc->Count != BlockSize) {
    uint32_t Pad = BlockSize - pAcc->Count;  // 0x80 then zeros: fills the buffer, processes nothing
    CRYPTO_CBCMAC_Add(pAcc, pX, pCipher, BlockSize, &CRYPTO_bPad80, 1);
    CRYPTO_CBCMAC_Add(pAcc, pX, pCipher, BlockSize, CRYPTO_abZeros, Pad - 1);
    pKey = pKeyPadded;
  }
  CRYPTO_XorBytes(pAcc->pBuffer, pKey, BlockSize);
  CRYPTO_XorBytes(pX, pAcc->pBuffer, BlockSize);
  CRYPTO_CIPHER_Encrypt(pCipher, pTag, pX);
}
