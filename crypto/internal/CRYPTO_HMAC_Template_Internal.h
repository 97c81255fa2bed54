/*
 * The HMAC construction once, for every member: a member is an instance
 * over its context type (hash context first, then pads named abIpad and
 * abOpad, in whichever order the member stores them), its MAC size L, its
 * hash Init and its one-shot key hash. The block size B is the pad size.
 * Internal to the crypto library.
 *
 *   using M = CRYPTO_HMAC<CRYPTO_HMAC_SHA256_CONTEXT, 32, CRYPTO_SHA256_Init, CRYPTO_SHA256_Calc>;
 *   void CRYPTO_HMAC_SHA256_Init(void* p, const uint8_t* k, uint32_t n) { M::Init(p, k, n); }
 */
#ifndef CRYPTO_HMAC_TEMPLATE_INTERNAL_H
#define CRYPTO_HMAC_TEMPLATE_INTERNAL_H

#include <type_traits>

#include "CRYPTO_Internal.h"
#include "CRYPTO_MDHash_Internal.h"

/* A member context that keeps the keyed hash states (fields Inner and
 * Outer after the pads, block-iterated hashes only) starts every MAC from
 * them; the others absorb the pads again per MAC. */
template <typename Ctx, typename = void>
struct CRYPTO_HMAC_KEEPS_STATES : std::false_type {};
template <typename Ctx>
struct CRYPTO_HMAC_KEEPS_STATES<Ctx, std::void_t<decltype(&Ctx::Inner), decltype(&Ctx::Outer)>> : std::true_type {};

typedef void CRYPTO_HASH_INIT_FUNC(void* pContext);
typedef void CRYPTO_HASH_CALC_FUNC(uint8_t* pOut, uint32_t OutLen, const uint8_t* pData, uint32_t NumBytes);

template <typename Ctx, uint32_t L, CRYPTO_HASH_INIT_FUNC* pfHashInit, CRYPTO_HASH_CALC_FUNC* pfKeyHash>
struct CRYPTO_HMAC {
  static constexpr uint32_t B = sizeof(Ctx::abIpad);
  static_assert(sizeof(Ctx::abOpad) == B, "both pads are one block");
  static_assert(L <= B, "a digested key fits a pad");
  static_assert(offsetof(Ctx, Hash) == 0, "the generic hash add reaches the inner hash");

  static constexpr bool Keeps = CRYPTO_HMAC_KEEPS_STATES<Ctx>::value;

  static void Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
    Ctx* pCtx = static_cast<Ctx*>(pContext);
    uint8_t abKey[L] = {0};
    if (pKey == nullptr) {
      pKey = abKey;  // L zero bytes: the same pads as an empty key
      KeyLen = L;
    } else if (KeyLen > B) {
      pfKeyHash(abKey, L, pKey, KeyLen);
      pKey = abKey;
      KeyLen = L;
    }
    memset(pCtx->abIpad, 0x36, B);
    memset(pCtx->abOpad, 0x5C, B);
    CRYPTO_XorBytes(pCtx->abIpad, pKey, KeyLen);
    CRYPTO_XorBytes(pCtx->abOpad, pKey, KeyLen);
    pfHashInit(&pCtx->Hash);
    CRYPTO_HASH_Add(&pCtx->Hash, pCtx->abIpad, B);
    if constexpr (Keeps) {
      CRYPTO_MD_Copy(&pCtx->Inner, &pCtx->Hash);
      pfHashInit(&pCtx->Outer);
      CRYPTO_HASH_Add(&pCtx->Outer, pCtx->abOpad, B);
    }
    CRYPTO_Wipe(abKey, L);
  }

  /* The MAC into pOut; the hash context is left killed. */
  static void Mac(Ctx* pCtx, uint8_t* pOut, uint32_t OutLen) {
    uint8_t abInner[L];
    CRYPTO_HASH_Final(&pCtx->Hash, abInner, L);
    if constexpr (Keeps) {
      CRYPTO_MD_Copy(&pCtx->Hash, &pCtx->Outer);  // the same state as the init and opad block below
    } else {
      pfHashInit(&pCtx->Hash);
      CRYPTO_HASH_Add(&pCtx->Hash, pCtx->abOpad, B);
    }
    CRYPTO_HASH_Add(&pCtx->Hash, abInner, L);
    CRYPTO_HASH_Final(&pCtx->Hash, pOut, OutLen < L ? OutLen : L);
    CRYPTO_Wipe(abInner, L);
  }

  static void Final(void* pContext, uint8_t* pOut, uint32_t OutLen) {
    Ctx* pCtx = static_cast<Ctx*>(pContext);
    Mac(pCtx, pOut, OutLen);
    CRYPTO_Wipe(pCtx, sizeof(Ctx));
  }

  /* Final without the wipe: the next MAC under the key starts (keeping members only). */
  static void Next(void* pContext, uint8_t* pOut, uint32_t OutLen) {
    static_assert(Keeps, "only a member that keeps the keyed states goes on");
    Ctx* pCtx = static_cast<Ctx*>(pContext);
    Mac(pCtx, pOut, OutLen);
    CRYPTO_MD_Copy(&pCtx->Hash, &pCtx->Inner);
  }

  /* Depends on the context type only: members of one shape share it. */
  static void Kill(void* pContext) {
    Ctx* pCtx = static_cast<Ctx*>(pContext);
    if (pCtx->Hash.pAPI != nullptr) {
      CRYPTO_HASH_Kill(&pCtx->Hash);
    }
    CRYPTO_Wipe(pCtx, sizeof(Ctx));
  }
};

#endif
