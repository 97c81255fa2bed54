/*
 * XCBC-MAC (RFC 3566). K1, K2, K3 are the encryptions of the blocks 0x01..,
 * 0x02.., 0x03.. under the derivation key; the cipher is then keyed with K1.
 * The lazy accumulator keeps the last block buffered, so final decides
 * between K2 (whole block) and K3 (0x80 and zeros appended).
 */
#include "CRYPTO_XCBC.h"
#include "CRYPTO_Internal.h"

#include <stddef.h>

namespace {

struct HEAD {
  uint8_t abE[16], abK1[16], abK2[16], abK3[16], abBuffer[16];
  CRYPTO_BLOCKBUF Acc;
};
static_assert(offsetof(CRYPTO_XCBC_AES_CONTEXT, Cipher) == sizeof(HEAD) &&
                  offsetof(CRYPTO_XCBC_TWOFISH_CONTEXT, Cipher) == sizeof(HEAD),
              "XCBC members share their leading fields");

template <typename Ctx, void (*pfInitEncrypt)(void*, const uint8_t*, uint32_t), void (*pfKill)(void*)>
struct MEMBER {
  static void Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
    Ctx* c = static_cast<Ctx*>(pContext);
    CRYPTO_BLOCKBUF_Init(&c->Acc, c->abBuffer);
    memset(c->abE, 0, 16);
    pfInitEncrypt(&c->Cipher, pKey, KeyLen);
    uint8_t* apK[3] = {c->abK1, c->abK2, c->abK3};
    for (int i = 0; i < 3; i++) {
      memset(apK[i], i + 1, 16);
      CRYPTO_CIPHER_Encrypt(&c->Cipher, apK[i], apK[i]);
    }
    pfKill(&c->Cipher);
    pfInitEncrypt(&c->Cipher, c->abK1, 16);
  }

  static void Tag(Ctx* c, uint8_t* pTag) {
    CRYPTO_CBCMAC_Final(&c->Acc, c->abE, &c->Cipher, 16, c->abK2, c->abK3, pTag);
  }

  using MAC = CRYPTO_CIPHER_MAC<Ctx, 16, pfKill, Tag>;
};

}  // namespace

void CRYPTO_XCBC_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  HEAD* h = static_cast<HEAD*>(pContext);
  CRYPTO_CBCMAC_Add(&h->Acc, h->abE, static_cast<uint8_t*>(pContext) + sizeof(HEAD), 16, pData, NumBytes);
}

#define CRYPTO_XCBC_MEMBER(NAME)                                                                            \
  using NAME##_M = MEMBER<CRYPTO_XCBC_##NAME##_CONTEXT, CRYPTO_##NAME##_InitEncrypt, CRYPTO_##NAME##_Kill>; \
  void CRYPTO_XCBC_##NAME##_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {                   \
    NAME##_M::Init(pContext, pKey, KeyLen);                                                                 \
  }                                                                                                         \
  CRYPTO_CIPHER_MAC_EXPORTS(XCBC, NAME, NAME##_M::MAC)

CRYPTO_XCBC_MEMBER(AES)
CRYPTO_XCBC_MEMBER(ARIA)
CRYPTO_XCBC_MEMBER(CAMELLIA)
CRYPTO_XCBC_MEMBER(SEED)
CRYPTO_XCBC_MEMBER(SM4)
CRYPTO_XCBC_MEMBER(TWOFISH)
