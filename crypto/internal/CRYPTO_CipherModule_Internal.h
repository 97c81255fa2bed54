/*
 * Internals shared by the block-cipher modules: choosing the implementation
 * from a cipher's install pair, the public set-up that stores the chosen
 * table in the context, and the kill that wipes exactly one context type.
 * Not part of the library interface.
 */
#ifndef CRYPTO_CIPHERMODULE_INTERNAL_H
#define CRYPTO_CIPHERMODULE_INTERNAL_H

#include "CRYPTO_Internal.h"

/* The implementation for this key length; an empty pair (or one whose
 * members all decline) ends the process instead of calling through null. */
static inline const CRYPTO_CIPHER_API* CRYPTO_ChooseCipher(const CRYPTO_PAIR<CRYPTO_CIPHER_API>& Pair,
                                                           uint32_t KeyLen) {
  const CRYPTO_CIPHER_API* p = CRYPTO_SelectCipher(Pair.pPrimary, Pair.pSecondary, KeyLen);
  if (p == nullptr) {
    CRYPTO_Panic();
  }
  return p;
}

/* Public set-up: choose, store the table in the first word, call entry 3 or 4. */
static inline void CRYPTO_CipherSetUp(const CRYPTO_PAIR<CRYPTO_CIPHER_API>& Pair, void* pContext,
                                      const uint8_t* pKey, uint32_t KeyLen, bool Decrypt) {
  const CRYPTO_CIPHER_API* p = CRYPTO_ChooseCipher(Pair, KeyLen);
  memcpy(pContext, &p, sizeof(p));
  if (Decrypt) {
    p->pfInitDecrypt(pContext, pKey, KeyLen);
  } else {
    p->pfInitEncrypt(pContext, pKey, KeyLen);
  }
}

/* Kill entry of the stored table (when there is one), then a wipe of
 * sizeof(Ctx): every context type has its own kill. */
template <typename Ctx>
static inline void CRYPTO_CipherKill(void* pContext) {
  const CRYPTO_CIPHER_API* p;
  memcpy(&p, pContext, sizeof(p));
  if (p != nullptr && p->pfKill != nullptr) {
    p->pfKill(pContext);
  }
  CRYPTO_Wipe(pContext, (uint32_t)sizeof(Ctx));
}

/* The module frame of one block cipher NAME: its install pair, software
 * table CRYPTO_<NAME>_SW (select returns it for every key length, kill does
 * nothing), descriptor CRYPTO_CIPHER_DESC_<NAME>, and the public Install,
 * InitEncrypt, InitDecrypt and Kill (a wipe of sizeof(Ctx)). */
#define CRYPTO_CIPHER_MODULE(NAME, Ctx, Block, SetEncrypt, SetDecrypt, Encrypt, Decrypt)                      \
  namespace {                                                                                                 \
  CRYPTO_PAIR<CRYPTO_CIPHER_API> _Pair;                                                                       \
  const CRYPTO_CIPHER_API* _Select(uint32_t) { return &CRYPTO_##NAME##_SW; }                                  \
  const CRYPTO_CIPHER_API* _DescSelect(uint32_t) { return &CRYPTO_CIPHER_DESC_##NAME; }                       \
  }                                                                                                           \
  constexpr CRYPTO_CIPHER_API CRYPTO_##NAME##_SW = {                                                          \
    Block, _Select, CRYPTO_DoNothingContext, SetEncrypt, SetDecrypt, Encrypt, Decrypt, {}};                   \
  constexpr CRYPTO_CIPHER_API CRYPTO_CIPHER_DESC_##NAME = {                                                   \
    Block, _DescSelect, CRYPTO_DoNothingContext, CRYPTO_##NAME##_InitEncrypt, CRYPTO_##NAME##_InitDecrypt,    \
    CRYPTO_CIPHER_Encrypt, CRYPTO_CIPHER_Decrypt, {}};                                                        \
  void CRYPTO_##NAME##_Install(const CRYPTO_CIPHER_API* pPrimary, const CRYPTO_CIPHER_API* pSecondary) {      \
    _Pair.pPrimary = pPrimary;                                                                                \
    _Pair.pSecondary = pSecondary;                                                                            \
  }                                                                                                           \
  void CRYPTO_##NAME##_InitEncrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {                    \
    CRYPTO_CipherSetUp(_Pair, pContext, pKey, KeyLen, false);                                                 \
  }                                                                                                           \
  void CRYPTO_##NAME##_InitDecrypt(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {                    \
    CRYPTO_CipherSetUp(_Pair, pContext, pKey, KeyLen, true);                                                  \
  }                                                                                                           \
  void CRYPTO_##NAME##_Kill(void* pContext) { CRYPTO_CipherKill<Ctx>(pContext); }

#endif
