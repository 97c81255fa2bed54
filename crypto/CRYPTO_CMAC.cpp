/*
 * CMAC (SP 800-38B). The lazy accumulator keeps the message's last block,
 * whole or partial, buffered until more data follows, so add never
 * processes it; final picks K1 for a whole last block and K2 (after 0x80
 * and zeros) otherwise. Every member context has the same leading fields,
 * so the two add routines reach the cipher at a fixed offset.
 */
#include "CRYPTO_CMAC.h"
#include "CRYPTO_Internal.h"

#include <stddef.h>

namespace {

template <uint32_t B>
struct HEAD {
  uint8_t abX[B], abK1[B], abK2[B], abBuffer[B];
  CRYPTO_BLOCKBUF Acc;
};
constexpr size_t _Offset16 = offsetof(CRYPTO_CMAC_AES_CONTEXT, Cipher);
constexpr size_t _Offset8 = offsetof(CRYPTO_CMAC_TDES_CONTEXT, Cipher);
static_assert(offsetof(CRYPTO_CMAC_SM4_CONTEXT, Cipher) == _Offset16 &&
                  offsetof(CRYPTO_CMAC_TWOFISH_CONTEXT, Cipher) == _Offset16 &&
                  offsetof(CRYPTO_CMAC_BLOWFISH_CONTEXT, Cipher) == _Offset8 &&
                  offsetof(CRYPTO_CMAC_PRESENT_CONTEXT, Cipher) == _Offset8 &&
                  offsetof(CRYPTO_CMAC_CAST_CONTEXT, Cipher) == _Offset8,
              "every member keeps its cipher context at one offset per block size");

template <uint32_t B>
void _Add(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  HEAD<B>* h = static_cast<HEAD<B>*>(pContext);
  void* pCipher = static_cast<uint8_t*>(pContext) + (B == 16 ? _Offset16 : _Offset8);
  CRYPTO_CBCMAC_Add(&h->Acc, h->abX, pCipher, B, pData, NumBytes);
}

/* K = L shifted left by one bit, R XORed into the last byte when a 1 fell out. */
template <uint32_t B>
void _Double(uint8_t* pOut, const uint8_t* pIn) {
  memcpy(pOut, pIn, B);
  unsigned Carry = CRYPTO_ShiftLeftBits(pOut, B, 1);
  pOut[B - 1] ^= (uint8_t)((B == 16 ? 0x87 : 0x1B) & (0u - Carry));
}

template <typename Ctx, uint32_t B, void (*pfInitEncrypt)(void*, const uint8_t*, uint32_t), void (*pfKill)(void*)>
struct MEMBER {
  static void Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {
    Ctx* c = static_cast<Ctx*>(pContext);
    CRYPTO_BLOCKBUF_Init(&c->Acc, c->abBuffer);
    memset(c->abX, 0, B);
    pfInitEncrypt(&c->Cipher, pKey, KeyLen);
    uint8_t abL[B];
    CRYPTO_CIPHER_Encrypt(&c->Cipher, abL, CRYPTO_abZeros);
    _Double<B>(c->abK1, abL);
    _Double<B>(c->abK2, c->abK1);
    CRYPTO_Wipe(abL, B);
  }

  static void Tag(Ctx* c, uint8_t* pTag) {
    CRYPTO_CBCMAC_Final(&c->Acc, c->abX, &c->Cipher, B, c->abK1, c->abK2, pTag);
  }

  using MAC = CRYPTO_CIPHER_MAC<Ctx, B, pfKill, Tag>;
};

}  // namespace

void CRYPTO_CMAC_Add128(void* pContext, const uint8_t* pData, uint32_t NumBytes) { _Add<16>(pContext, pData, NumBytes); }
void CRYPTO_CMAC_Add64(void* pContext, const uint8_t* pData, uint32_t NumBytes) { _Add<8>(pContext, pData, NumBytes); }

#define CRYPTO_CMAC_MEMBER(NAME, B)                                                                           \
  using NAME##_M = MEMBER<CRYPTO_CMAC_##NAME##_CONTEXT, B, CRYPTO_##NAME##_InitEncrypt, CRYPTO_##NAME##_Kill>; \
  void CRYPTO_CMAC_##NAME##_Init(void* pContext, const uint8_t* pKey, uint32_t KeyLen) {                     \
    NAME##_M::Init(pContext, pKey, KeyLen);                                                                   \
  }                                                                                                           \
  CRYPTO_CIPHER_MAC_EXPORTS(CMAC, NAME, NAME##_M::MAC)

CRYPTO_CMAC_MEMBER(AES, 16)
CRYPTO_CMAC_MEMBER(ARIA, 16)
CRYPTO_CMAC_MEMBER(BLOWFISH, 8)
CRYPTO_CMAC_MEMBER(CAMELLIA, 16)
CRYPTO_CMAC_MEMBER(CAST, 8)
CRYPTO_CMAC_MEMBER(IDEA, 8)
CRYPTO_CMAC_MEMBER(PRESENT, 8)
CRYPTO_CMAC_MEMBER(SEED, 16)
CRYPTO_CMAC_MEMBER(SM4, 16)
CRYPTO_CMAC_MEMBER(TDES, 8)
CRYPTO_CMAC_MEMBER(TWOFISH, 16)
