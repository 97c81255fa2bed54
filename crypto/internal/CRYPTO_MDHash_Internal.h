/*
 * The block-iterated ("Merkle-Damgard") hash skeleton shared by the hash
 * modules whose context is {table, byte length, chaining values, accumulator,
 * block}: add, get (pad a stack copy, so the running context never changes)
 * and the wipe. A member supplies a traits struct:
 *
 *   struct T { using Ctx = ...; static constexpr uint32_t B, LenField, StateSize;
 *              static constexpr bool BigEndianLength;
 *              static void Compress(Ctx*, const uint8_t* pBlock);
 *              static void Output(const Ctx*, uint8_t* pState); };
 *
 * LenField is 8 or 16 bytes; only the low 64 bits of the length are set.
 * Internal to the crypto library.
 */
#ifndef CRYPTO_MDHASH_INTERNAL_H
#define CRYPTO_MDHASH_INTERNAL_H

#include "CRYPTO_Internal.h"

template <typename T>
void CRYPTO_MD_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  typename T::Ctx* pCtx = static_cast<typename T::Ctx*>(pContext);
  pCtx->Length += NumBytes;
  const uint8_t* pBlock;
  while ((pBlock = CRYPTO_BLOCKBUF_Next(&pCtx->Acc, &pData, &NumBytes, T::B)) != nullptr) {
    T::Compress(pCtx, pBlock);
  }
}

/* Writes min(OutLen, MaxLen) digest bytes; MaxLen is the member's digest
 * size. The padding (0x80, zeros, the bit length) is laid into the copy's
 * own block, one or two compressions. */
template <typename T>
void CRYPTO_MD_Get(const void* pContext, uint8_t* pOut, uint32_t OutLen, uint32_t MaxLen) {
  typename T::Ctx Copy;
  memcpy(&Copy, pContext, sizeof(Copy));
  uint8_t* pBlock = Copy.abBlock;  /* the buffered bytes came along with the copy */
  uint32_t n = Copy.Acc.Count;
  uint64_t Bits = Copy.Length * 8;
  pBlock[n++] = CRYPTO_bPad80;
  if (n > T::B - T::LenField) {
    memset(pBlock + n, 0, T::B - n);
    T::Compress(&Copy, pBlock);
    n = 0;
  }
  memset(pBlock + n, 0, T::B - n);
  if (T::BigEndianLength) {
    CRYPTO_StoreBE64(pBlock + T::B - 8, Bits);  /* the top bytes of a longer field stay 0 */
  } else {
    CRYPTO_StoreLE64(pBlock + T::B - T::LenField, Bits);
  }
  T::Compress(&Copy, pBlock);
  uint8_t abState[T::StateSize];
  T::Output(&Copy, abState);
  memcpy(pOut, abState, OutLen < MaxLen ? OutLen : MaxLen);
  CRYPTO_Wipe(abState, sizeof(abState));
  CRYPTO_Wipe(&Copy, sizeof(Copy));
}

/* A copy of a running context: the accumulator points into the copy's own block. */
template <typename Ctx>
void CRYPTO_MD_Copy(Ctx* pDst, const Ctx* pSrc) {
  memcpy(pDst, pSrc, sizeof(Ctx));
  pDst->Acc.pBuffer = pDst->abBlock;
}

template <typename T>
void CRYPTO_MD_Reset(typename T::Ctx* pCtx) {
  pCtx->Length = 0;
  CRYPTO_BLOCKBUF_Init(&pCtx->Acc, pCtx->abBlock);
}

/* Select from a pair, store the table, run its init; an empty pair panics. */
template <typename Ctx>
void CRYPTO_MD_InitFromPair(void* pContext, const CRYPTO_PAIR<CRYPTO_HASH_API>& Pair) {
  const CRYPTO_HASH_API* p = CRYPTO_SelectHash(Pair.pPrimary, Pair.pSecondary);
  if (p == nullptr || p->pfInit == nullptr) {
    CRYPTO_Panic();
  }
  static_cast<Ctx*>(pContext)->pAPI = p;
  p->pfInit(pContext);
}

#endif
