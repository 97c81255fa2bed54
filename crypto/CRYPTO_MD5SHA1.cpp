/*
 * MD5+SHA-1: two hash contexts fed the same data; the 36-byte digest is the
 * MD5 digest followed by the SHA-1 digest.
 */
#include "CRYPTO_Internal.h"
#include "CRYPTO_MD5.h"

namespace {

// Runs MD5 and SHA-1 side by side over the same input and joins their digests. Each half is a full
// context with its own table pointer, so every operation is simply issued twice, and either half
// may use a different implementation. Init must precede the other calls.
const CRYPTO_HASH_API* _Desc(const CRYPTO_HASH_API*, const CRYPTO_HASH_API*) { return &CRYPTO_HASH_DESC_MD5SHA1; }

}  // namespace

void CRYPTO_MD5SHA1_Init(void* pContext) {
  CRYPTO_MD5SHA1_CONTEXT* pCtx = static_cast<CRYPTO_MD5SHA1_CONTEXT*>(pContext);
  CRYPTO_MD5_Init(&pCtx->MD5);
  CRYPTO_SHA1_Init(&pCtx->SHA1);
}

void CRYPTO_MD5SHA1_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  CRYPTO_MD5SHA1_CONTEXT* pCtx = static_cast<CRYPTO_MD5SHA1_CONTEXT*>(pContext);
  CRYPTO_HASH_Add(&pCtx->MD5, pData, NumBytes);
  CRYPTO_HASH_Add(&pCtx->SHA1, pData, NumBytes);
}

void CRYPTO_MD5SHA1_Get(void* pContext, uint8_t* pOut, uint32_t OutLen) {
  CRYPTO_MD5SHA1_CONTEXT* pCtx = static_cast<CRYPTO_MD5SHA1_CONTEXT*>(pContext);
  if (OutLen > 36) {
    OutLen = 36;
  }
  CRYPTO_HASH_Get(&pCtx->MD5, pOut, OutLen < 16 ? OutLen : 16);
  // A request for 20 bytes takes 16 from MD5 and 4 from SHA-1 at pOut + 16. At 16 or fewer the
  // SHA-1 length is 0 and the offset stays 0, so no pointer beyond a short buffer is formed.
  CRYPTO_HASH_Get(&pCtx->SHA1, pOut + 16 * (OutLen > 16), OutLen > 16 ? OutLen - 16 : 0);
}

void CRYPTO_MD5SHA1_Kill(void* pContext) {
  CRYPTO_MD5SHA1_CONTEXT* pCtx = static_cast<CRYPTO_MD5SHA1_CONTEXT*>(pContext);
  CRYPTO_HASH_Kill(&pCtx->MD5);
  CRYPTO_HASH_Kill(&pCtx->SHA1);
}

constexpr CRYPTO_HASH_API CRYPTO_HASH_DESC_MD5SHA1 = {
  36, _Desc, nullptr, CRYPTO_MD5SHA1_Init, CRYPTO_MD5SHA1_Add, CRYPTO_MD5SHA1_Get, CRYPTO_MD5SHA1_Kill};
