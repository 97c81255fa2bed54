/*
 * Choosing an implementation from an install pair, and the generic calls that
 * go through the table stored in a context. A context without a table (never
 * set up, or killed) panics instead of calling through null.
 */
#include "CRYPTO_Internal.h"

const CRYPTO_CIPHER_API* CRYPTO_SelectCipher(const CRYPTO_CIPHER_API* pPrimary,
                                             const CRYPTO_CIPHER_API* pSecondary, uint32_t KeyLen) {
  if (pPrimary && pPrimary->pfSelect) {
    const CRYPTO_CIPHER_API* p = pPrimary->pfSelect(KeyLen);
    if (p) {
      return p;
    }
  }
  if (pSecondary && pSecondary->pfSelect) {
    return pSecondary->pfSelect(KeyLen);
  }
  return nullptr;
}

const CRYPTO_HASH_API* CRYPTO_SelectHash(const CRYPTO_HASH_API* pPrimary,
                                         const CRYPTO_HASH_API* pSecondary) {
  if (pPrimary == nullptr) {
    return pSecondary;
  }
  if (pPrimary->pfSelect == nullptr) {
    return pPrimary;
  }
  const CRYPTO_HASH_API* p = pPrimary->pfSelect(pPrimary, pSecondary);
  return p ? p : pSecondary;
}

void CRYPTO_CIPHER_Encrypt(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  CRYPTO_TableOf<CRYPTO_CIPHER_API>(pContext)->pfEncrypt(pContext, pOut, pIn);
}

void CRYPTO_CIPHER_Decrypt(void* pContext, uint8_t* pOut, const uint8_t* pIn) {
  CRYPTO_TableOf<CRYPTO_CIPHER_API>(pContext)->pfDecrypt(pContext, pOut, pIn);
}

void CRYPTO_HASH_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_TableOf<CRYPTO_HASH_API>(pContext)->pfAdd(pContext, pData, NumBytes);
}

void CRYPTO_HASH_Get(void* pContext, uint8_t* pOut, uint32_t OutLen) {
  CRYPTO_TableOf<CRYPTO_HASH_API>(pContext)->pfGet(pContext, pOut, OutLen);
}

void CRYPTO_HASH_Kill(void* pContext) {
  CRYPTO_TableOf<CRYPTO_HASH_API>(pContext)->pfKill(pContext);
}

void CRYPTO_HASH_Final(void* pContext, uint8_t* pOut, uint32_t OutLen) {
  CRYPTO_HASH_Get(pContext, pOut, OutLen);
  CRYPTO_HASH_Kill(pContext);
}

/* Every method-table entry is 8 bytes; the tables have 14, 7, 6, 4 and 4 entries. */
static_assert(sizeof(void (*)(void)) == 8 && sizeof(uint64_t) == 8, "8-byte entries");
static_assert(sizeof(CRYPTO_CIPHER_API) == 14 * 8, "cipher table: 14 entries");
static_assert(sizeof(CRYPTO_HASH_API) == 7 * 8, "hash table: 7 entries");
static_assert(sizeof(CRYPTO_MAC_API) == 6 * 8, "MAC table: 6 entries");
static_assert(sizeof(CRYPTO_RNG_API) == 4 * 8, "generator table: 4 entries");
static_assert(sizeof(CRYPTO_MEM_API) == 4 * 8, "allocator table: 4 entries");
