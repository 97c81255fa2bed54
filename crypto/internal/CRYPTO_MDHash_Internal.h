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

/* Writes min(OutLen, MaxLen) digest bytes; MaxLen is the member's digest size. */
template <typename T>
void CRYPTO_MD_Get(const void* pContext, uint8_t* pOut, uint32_t OutLen, uint32_t MaxLen) {
  typename T::Ctx Copy;
  memcpy(&Copy, pContext, sizeof(Copy));
  Copy.Acc.pBuffer = Copy.abBlock;
  uint64_t Bits = Copy.Length * 8;
  uint8_t abLen[8];
  if (T::BigEndianLength) {
    CRYPTO_StoreBE64(abLen, Bits);
  } else {
    CRYPTO_StoreLE64(abLen, Bits);
  }
  CRYPTO_MD_Add<T>(&Copy, &CRYPTO_bPad80, 1);
  if (Copy.Acc.Count > T::B - T::LenField) {
    CRYPTO_MD_Add<T>(&Copy, CRYPTO_abZeros, T::B - Copy.Acc.Count);
  }
  CRYPTO_MD_Add<T>(&Copy, CRYPTO_abZeros, T::B - T::LenField - Copy.Acc.Count);
  if (T::BigEndianLength) {
    CRYPTO_MD_Add<T>(&Copy, CRYPTO_abZeros, T::LenField - 8);
    CRYPTO_MD_Add<T>(&Copy, abLen, 8);
  } else {
    CRYPTO_MD_Add<T>(&Copy, abLen, 8);
    CRYPTO_MD_Add<T>(&Copy, CRYPTO_abZeros, T::LenField - 8);
  }
  uint8_t abState[T::StateSize];
  T::Output(&Copy, abState);
  memcpy(pOut, abState, OutLen < MaxLen ? OutLen : MaxLen);
  CRYPTO_Wipe(abState, sizeof(abState));
  CRYPTO_Wipe(abLen, sizeof(abLen));
  CRYPTO_Wipe(&Copy, sizeof(Copy));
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
