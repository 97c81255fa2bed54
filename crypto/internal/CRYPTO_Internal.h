/*
 * Internals shared by the modules of the crypto library: byte-order loads and
 * stores (memcpy based, so any alignment is fine), the install-pair record
 * and the checked call of a table entry. Not part of the library interface.
 */
#ifndef CRYPTO_INTERNAL_H
#define CRYPTO_INTERNAL_H

#include "CRYPTO.h"

#include <string.h>

static inline uint32_t CRYPTO_LoadBE32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}
static inline uint64_t CRYPTO_LoadBE64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}
static inline uint32_t CRYPTO_LoadLE32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
static inline uint64_t CRYPTO_LoadLE64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, 8);
  return v;
}
static inline void CRYPTO_StoreBE32(uint8_t* p, uint32_t v) {
  v = __builtin_bswap32(v);
  memcpy(p, &v, 4);
}
static inline void CRYPTO_StoreBE64(uint8_t* p, uint64_t v) {
  v = __builtin_bswap64(v);
  memcpy(p, &v, 8);
}
static inline void CRYPTO_StoreLE32(uint8_t* p, uint32_t v) {
  memcpy(p, &v, 4);
}
static inline void CRYPTO_StoreLE64(uint8_t* p, uint64_t v) {
  memcpy(p, &v, 8);
}
static inline uint32_t CRYPTO_Rotl32(uint32_t x, unsigned n) {
  return (x << n) | (x >> ((32 - n) & 31));
}
static inline uint32_t CRYPTO_Rotr32(uint32_t x, unsigned n) {
  return (x >> n) | (x << ((32 - n) & 31));
}
static inline uint64_t CRYPTO_Rotr64(uint64_t x, unsigned n) {
  return (x >> n) | (x << ((64 - n) & 63));
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the load/store helpers assume a little-endian host");

/* The install pair of one algorithm. */
template <typename API>
struct CRYPTO_PAIR {
  const API* pPrimary;    /* tried first; may decline */
  const API* pSecondary;  /* fallback */
};

/* The table stored in a context; a context without one (never set up, or
 * killed) is a usage error that must not become a call through null. */
template <typename API>
static inline const API* CRYPTO_TableOf(const void* pContext) {
  const API* pAPI;
  memcpy(&pAPI, pContext, sizeof(pAPI));
  if (pAPI == nullptr) {
    CRYPTO_Panic();
  }
  return pAPI;
}

/* CBC-MAC chain of CMAC and XCBC over the accumulator pAcc and the chaining
 * value pX (BlockSize bytes), with pCipher keyed for encryption. Add chains
 * every block but the last one seen; Final pads a partial last block with
 * 0x80 and zeros, XORs pKeyWhole (last block whole) or pKeyPadded into it
 * and writes the BlockSize-byte tag to pTag. */
void CRYPTO_CBCMAC_Add(CRYPTO_BLOCKBUF* pAcc, uint8_t* pX, void* pCipher, uint32_t BlockSize,
                       const uint8_t* pData, uint32_t NumBytes);
void CRYPTO_CBCMAC_Final(CRYPTO_BLOCKBUF* pAcc, uint8_t* pX, void* pCipher, uint32_t BlockSize,
                         const uint8_t* pKeyWhole, const uint8_t* pKeyPadded, uint8_t* pTag);

/* Kill and Final of a MAC keyed by a block cipher (CMAC, XCBC, GMAC): the
 * member context Ctx holds the cipher's context as its member Cipher. Kill
 * runs the cipher's kill and wipes the whole context. Final has pfTag write
 * the TagLen-byte tag into a local copy, kills the context, then hands out
 * the first OutLen bytes (at most TagLen) and wipes the copy. */
template <typename Ctx, uint32_t TagLen, void (*pfCipherKill)(void*), void (*pfTag)(Ctx*, uint8_t*)>
struct CRYPTO_CIPHER_MAC {
  static void Kill(void* pContext) {
    Ctx* c = static_cast<Ctx*>(pContext);
    pfCipherKill(&c->Cipher);
    CRYPTO_Wipe(c, (uint32_t)sizeof(Ctx));
  }
  static void Final(void* pContext, uint8_t* pOut, uint32_t OutLen) {
    uint8_t abTag[TagLen];
    pfTag(static_cast<Ctx*>(pContext), abTag);
    Kill(pContext);
    memcpy(pOut, abTag, OutLen < TagLen ? OutLen : TagLen);
    CRYPTO_Wipe(abTag, TagLen);
  }
};

/* The exported Final and Kill of the member CRYPTO_<MAC>_<NAME>, served by
 * the CRYPTO_CIPHER_MAC instance M. */
#define CRYPTO_CIPHER_MAC_EXPORTS(MAC, NAME, M)                                     \
  void CRYPTO_##MAC##_##NAME##_Final(void* pContext, uint8_t* pOut, uint32_t OutLen) { \
    M::Final(pContext, pOut, OutLen);                                                \
  }                                                                                  \
  void CRYPTO_##MAC##_##NAME##_Kill(void* pContext) { M::Kill(pContext); }

#endif
