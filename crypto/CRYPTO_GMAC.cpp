/*
 * GMAC and the GHASH it runs on. Every multiplication by H goes through
 * CRYPTO_GF128_Multiply, which takes the same time for every H. Whole
 * blocks are taken from the caller's data where the buffer is empty.
 */
#include "CRYPTO_GMAC.h"
#include "CRYPTO_Internal.h"

#include <stddef.h>

namespace {

// Computes a tag that authenticates data without encrypting it, with a choice of block ciphers.
// InitEx derives the hash key and the tag mask from key and IV, CRYPTO_GMAC_Add hashes the data
// into abY, and Tag closes the hash with the length and XORs it with the mask. CRYPTO_GMAC_Add
// knows nothing of the cipher: it sees a context through HEAD, the fields in front of Cipher. The
// CRYPTO_GHASH functions run the same hash on a separate state, which CRYPTO_GMAC_DeriveJ0 uses
// for IVs that are not 12 bytes long.
struct HEAD {
  uint8_t abY[16], abTagMask[16], abH[16], abBuffer[16];
  uint64_t Length;
  CRYPTO_BLOCKBUF Acc;
};
// This compares only where Cipher starts; the order of the fields before it must be kept the same
// as in HEAD by hand.
static_assert(offsetof(CRYPTO_GMAC_AES_CONTEXT, Cipher) == sizeof(HEAD) &&
                  offsetof(CRYPTO_GMAC_SM4_CONTEXT, Cipher) == sizeof(HEAD),
              "GMAC members share their leading fields");

void _Block(uint8_t* pY, const uint8_t* pH, const uint8_t* pBlock) {
  CRYPTO_XorBytes(pY, pBlock, 16);
  CRYPTO_GF128_Multiply(pY, pY, pH);
}

template <typename Ctx, void (*pfInitEncrypt)(void*, const uint8_t*, uint32_t), void (*pfKill)(void*)>
struct MEMBER {
  static void InitEx(void* pContext, const uint8_t* pKey, uint32_t KeyLen, const uint8_t* pIV, uint32_t IVLen) {
    Ctx* c = static_cast<Ctx*>(pContext);
    c->Length = 0;
    CRYPTO_BLOCKBUF_Init(&c->Acc, c->abBuffer);
    memset(c->abY, 0, 16);
    pfInitEncrypt(&c->Cipher, pKey, KeyLen);
    // H is the encrypted zero block. It must exist before CRYPTO_GMAC_DeriveJ0, which may hash the
    // IV with it.
    CRYPTO_CIPHER_Encrypt(&c->Cipher, c->abH, CRYPTO_abZeros);
    CRYPTO_GMAC_DeriveJ0(c->abTagMask, c->abH, pIV, IVLen);
    CRYPTO_CIPHER_Encrypt(&c->Cipher, c->abTagMask, c->abTagMask);
  }

  static void Tag(Ctx* c, uint8_t* pTag) {
    // Read before the padding, because CRYPTO_GMAC_Add counts the zeros as well: for 20 bytes of
    // data Bits is 160, while Length ends at 32.
    uint64_t Bits = c->Length * 8;
    if (c->Acc.Count != 0) {
      CRYPTO_GMAC_Add(c, CRYPTO_abZeros, 16 - c->Acc.Count);
    }
    uint8_t abLen[16] = {0};
    // The first 8 bytes hold the length of the authenticated data; the last 8, for ciphertext,
    // stay 0.
    CRYPTO_StoreBE64(abLen, Bits);
    _Block(c->abY, c->abH, abLen);
    // Overwrites the mask in the context, so the next tag needs a new InitEx.
    CRYPTO_XorBytes(c->abTagMask, c->abY, 16);
    memcpy(pTag, c->abTagMask, 16);
  }

  using MAC = CRYPTO_CIPHER_MAC<Ctx, 16, pfKill, Tag>;
};

}  // namespace

void CRYPTO_GHASH_Init(CRYPTO_GHASH_STATE* pState, const uint8_t* pH) {
  memset(pState->abY, 0, 16);
  memcpy(pState->abH, pH, 16);
  pState->Length = 0;
  CRYPTO_BLOCKBUF_Init(&pState->Acc, pState->abBuffer);
}

// Bypasses the buffer and Length, so blocks hashed this way are not part of the length that
// CRYPTO_GHASH_FinalIV appends.
void CRYPTO_GHASH_Block(CRYPTO_GHASH_STATE* pState, const uint8_t* pBlock) { _Block(pState->abY, pState->abH, pBlock); }

void CRYPTO_GHASH_Add(CRYPTO_GHASH_STATE* pState, const uint8_t* pData, uint32_t NumBytes) {
  pState->Length += NumBytes;
  const uint8_t* pBlock;
  while ((pBlock = CRYPTO_BLOCKBUF_Next(&pState->Acc, &pData, &NumBytes, 16)) != nullptr) {
    CRYPTO_GHASH_Block(pState, pBlock);
  }
}

void CRYPTO_GHASH_FinalIV(CRYPTO_GHASH_STATE* pState, uint8_t* pOut, uint32_t OutLen) {
  uint64_t Bits = pState->Length * 8;
  if (pState->Acc.Count != 0) {
    uint32_t n = 16 - pState->Acc.Count;
    const uint8_t* p = CRYPTO_abZeros;
    // n completes the block exactly, so a single call returns it. A 20-byte IV leaves Count = 4
    // and takes 12 zeros.
    const uint8_t* pBlock = CRYPTO_BLOCKBUF_Next(&pState->Acc, &p, &n, 16);
    CRYPTO_GHASH_Block(pState, pBlock);
  }
  uint8_t abLen[16] = {0};
  // Unlike in Tag, the bit length goes into the last 8 bytes.
  CRYPTO_StoreBE64(abLen + 8, Bits);
  CRYPTO_GHASH_Block(pState, abLen);
  memcpy(pOut, pState->abY, OutLen < 16 ? OutLen : 16);
}

void CRYPTO_GHASH_Wipe(CRYPTO_GHASH_STATE* pState) { CRYPTO_Wipe(pState, sizeof(*pState)); }

void CRYPTO_GMAC_DeriveJ0(uint8_t* pJ0, const uint8_t* pH, const uint8_t* pIV, uint32_t IVLen) {
  // A 12-byte IV is used directly, followed by a 32-bit big-endian 1; pH is not read.
  if (IVLen == 12) {
    memcpy(pJ0, pIV, 12);
    pJ0[12] = pJ0[13] = pJ0[14] = 0;
    pJ0[15] = 1;
    return;
  }
  CRYPTO_GHASH_STATE State;
  CRYPTO_GHASH_Init(&State, pH);
  if (IVLen != 0) {
    CRYPTO_GHASH_Add(&State, pIV, IVLen);
  }
  CRYPTO_GHASH_FinalIV(&State, pJ0, 16);
  CRYPTO_GHASH_Wipe(&State);
}

void CRYPTO_GMAC_Add(void* pContext, const uint8_t* pData, uint32_t NumBytes) {
  HEAD* h = static_cast<HEAD*>(pContext);
  h->Length += NumBytes;
  const uint8_t* pBlock;
  while ((pBlock = CRYPTO_BLOCKBUF_Next(&h->Acc, &pData, &NumBytes, 16)) != nullptr) {
    _Block(h->abY, h->abH, pBlock);
  }
}

// A new member needs a context that begins with the fields of HEAD, plus InitEncrypt and Kill
// functions with the signatures MEMBER expects.
#define CRYPTO_GMAC_MEMBER(NAME)                                                                              \
  using NAME##_M = MEMBER<CRYPTO_GMAC_##NAME##_CONTEXT, CRYPTO_##NAME##_InitEncrypt, CRYPTO_##NAME##_Kill>;   \
  void CRYPTO_GMAC_##NAME##_InitEx(void* pContext, const uint8_t* pKey, uint32_t KeyLen, const uint8_t* pIV, \
                                   uint32_t IVLen) {                                                         \
    NAME##_M::InitEx(pContext, pKey, KeyLen, pIV, IVLen);                                                     \
  }                                                                                                           \
  CRYPTO_CIPHER_MAC_EXPORTS(GMAC, NAME, NAME##_M::MAC)

CRYPTO_GMAC_MEMBER(AES)
CRYPTO_GMAC_MEMBER(ARIA)
CRYPTO_GMAC_MEMBER(CAMELLIA)
CRYPTO_GMAC_MEMBER(SEED)
CRYPTO_GMAC_MEMBER(SM4)
CRYPTO_GMAC_MEMBER(TWOFISH)
