/*
 * CTR_DRBG with the block-cipher derivation function (SP 800-90A 10.2.1 and
 * 10.3.2) over AES and three-key TDEA, one template over key length and
 * block size, with the cipher
 * reached through its public set-up and CRYPTO_CIPHER_Encrypt. The
 * derivation function streams S = L || N || input || 0x80 || zeros through
 * BCC without building it, and adds no zero block when 0x80 ends a block.
 */
#include "CRYPTO_AES.h"
#include "CRYPTO_DRBG.h"
#include "CRYPTO_DRBG_Internal.h"
#include "CRYPTO_TDES.h"

namespace {

// Binds key length, block size, context type and two functions at compile time, so that Df here
// and CtrDrbg below are written once for both ciphers.
template <uint32_t KeyLen, uint32_t BlockLen, typename CipherCtx, void (*pfSetKey)(void*, const uint8_t*),
          void (*pfKill)(void*)>
struct Cipher {
  using Ctx = CipherCtx;
  // Key and V are seeded together: 16 + 16 = 32 bytes for AES-128, 21 + 8 = 29 for TDEA.
  static constexpr uint32_t SeedLen = KeyLen + BlockLen;
  static void SetKey(void* p, const uint8_t* pKey) { pfSetKey(p, pKey); }
  static void Kill(void* p) { pfKill(p); }

  /* CBC-MAC with a zero start value, fed in pieces. */
  struct Bcc {
    CipherCtx* pCtx;
    uint8_t abChain[BlockLen];
    uint8_t abBlock[BlockLen];
    // Bytes waiting in abBlock, below BlockLen between calls of Feed; abChain covers the whole
    // input only when this is 0.
    uint32_t Fill;

    void Feed(const uint8_t* p, uint32_t n) {
      while (n > 0) {
        // With 16-byte blocks and Fill at 8, a 32-byte piece is taken as 8, 16 and 8 bytes.
        uint32_t k = BlockLen - Fill < n ? BlockLen - Fill : n;
        memcpy(abBlock + Fill, p, k);
        Fill += k;
        p += k;
        n -= k;
        if (Fill == BlockLen) {
          CRYPTO_XorBytes(abChain, abBlock, BlockLen);
          CRYPTO_CIPHER_Encrypt(pCtx, abChain, abChain);
          Fill = 0;
        }
      }
    }
  };

  /* df(pieces, N) into pOut. */
  static void Df(uint8_t* pOut, uint32_t N, const CRYPTO_DRBG_INPUT& In) {
    // Rounded up to whole blocks: a 29-byte seed in 8-byte blocks needs 32 bytes.
    constexpr uint32_t TempLen = (SeedLen + BlockLen - 1) / BlockLen * BlockLen;
    uint8_t abK[KeyLen], abTemp[TempLen], abHead[8];
    for (uint32_t i = 0; i < KeyLen; i++) {
      abK[i] = (uint8_t)i;
    }
    CRYPTO_StoreBE32(abHead, In.Length());
    CRYPTO_StoreBE32(abHead + 4, N);
    // Zeros after the 0x80: with AES a 32-byte input gives 8 + 32 + 1 = 41, so 7 zeros reach 48; a
    // 39-byte input gives 48 at once and needs none.
    uint32_t PadLen = (BlockLen - (8 + In.Length() + 1) % BlockLen) % BlockLen;
    CipherCtx Ctx;
    SetKey(&Ctx, abK);
    for (uint32_t i = 0; i * BlockLen < SeedLen; i++) {
      // Each pass chains over the same S from a zero start; only the counter i at the front of
      // abIV makes the blocks differ.
      Bcc B = {&Ctx, {0}, {0}, 0};
      uint8_t abIV[BlockLen] = {0};
      CRYPTO_StoreBE32(abIV, i);
      B.Feed(abIV, BlockLen);
      B.Feed(abHead, 8);
      for (const CRYPTO_DRBG_PIECE& Piece : In.a) {
        if (Piece.n) {
          B.Feed(Piece.p, Piece.n);
        }
      }
      B.Feed(&CRYPTO_bPad80, 1);
      B.Feed(CRYPTO_abZeros, PadLen);
      // The padding has brought Fill back to 0, so the chain covers everything fed.
      memcpy(abTemp + i * BlockLen, B.abChain, BlockLen);
      CRYPTO_Wipe(&B, sizeof(B));
    }
    Kill(&Ctx);
    // The first KeyLen bytes of abTemp become the key and the next BlockLen the start block; a
    // rounded-up tail goes unused.
    SetKey(&Ctx, abTemp);
    uint8_t abX[BlockLen];
    memcpy(abX, abTemp + KeyLen, BlockLen);
    CRYPTO_OUTBUF Out;
    CRYPTO_OUTBUF_Init(&Out, pOut, N);
    while (CRYPTO_OUTBUF_Remaining(&Out) > 0) {
      CRYPTO_CIPHER_Encrypt(&Ctx, abX, abX);
      CRYPTO_OUTBUF_Write(&Out, abX, BlockLen);
    }
    Kill(&Ctx);
    CRYPTO_Wipe(abTemp, sizeof(abTemp));
    CRYPTO_Wipe(abX, sizeof(abX));
  }
};

template <typename St, typename C>
struct CtrDrbg {
  // sizeof does not evaluate its operand, so the null pointer is never followed; the state
  // record's arrays set the sizes.
  static constexpr uint32_t KeyLen = sizeof(((St*)nullptr)->abKey);
  static constexpr uint32_t BlockLen = sizeof(((St*)nullptr)->abV);
  static constexpr uint32_t SeedLen = C::SeedLen;
  static_assert(KeyLen + BlockLen == SeedLen, "state matches the cipher");

  /* Key || V = (E(Key, V + 1) || E(Key, V + 2) || ...) ^ provided. */
  static void Update(St* pSt, const uint8_t* pProvided) {
    constexpr uint32_t TempLen = (SeedLen + BlockLen - 1) / BlockLen * BlockLen;
    uint8_t abTemp[TempLen];
    typename C::Ctx Ctx;
    C::SetKey(&Ctx, pSt->abKey);
    for (uint32_t i = 0; i < TempLen; i += BlockLen) {
      CRYPTO_AddBE(pSt->abV, BlockLen, 1);
      CRYPTO_CIPHER_Encrypt(&Ctx, abTemp + i, pSt->abV);
    }
    C::Kill(&Ctx);
    // Only SeedLen bytes are mixed; with AES-192 the last 8 of 48 are dropped.
    CRYPTO_XorBytes(abTemp, pProvided, SeedLen);
    memcpy(pSt->abKey, abTemp, KeyLen);
    memcpy(pSt->abV, abTemp + KeyLen, BlockLen);
    CRYPTO_Wipe(abTemp, sizeof(abTemp));
  }

  static int Instantiate(St* pSt, const uint8_t* pE, uint32_t nE, const uint8_t* pN, uint32_t nN,
                         const uint8_t* pP, uint32_t nP) {
    uint8_t abSeed[SeedLen];
    // The first Update encrypts under this Key and V, so they must start from a fixed zero state.
    CRYPTO_Wipe(pSt, sizeof(*pSt));
    CRYPTO_DRBG_INPUT In = {{{pE, nE}, {pN, nN}, {pP, nP}}};
    C::Df(abSeed, SeedLen, In);
    Update(pSt, abSeed);
    CRYPTO_Wipe(abSeed, sizeof(abSeed));
    return 0;
  }

  static int Reseed(St* pSt, const uint8_t* pE, uint32_t nE, const uint8_t* pA, uint32_t nA) {
    uint8_t abSeed[SeedLen];
    CRYPTO_DRBG_INPUT In = {{{pE, nE}, {pA, nA}}};
    C::Df(abSeed, SeedLen, In);
    // The old Key and V are not cleared first, so they still count in the new state.
    Update(pSt, abSeed);
    pSt->GenerateCounter = 1;
    CRYPTO_Wipe(abSeed, sizeof(abSeed));
    return 0;
  }

  static int Generate(St* pSt, uint8_t* pOut, uint32_t NumBytes, const uint8_t* pA, uint32_t nA) {
    // Stays zero without additional input, and the last Update then XORs in nothing.
    uint8_t abAdd[SeedLen] = {0};
    if (nA != 0) {
      CRYPTO_DRBG_INPUT In = {{{pA, nA}}};
      C::Df(abAdd, SeedLen, In);
      Update(pSt, abAdd);
    }
    typename C::Ctx Ctx;
    // Must follow the Update above, which may have replaced the key.
    C::SetKey(&Ctx, pSt->abKey);
    uint8_t abBlock[BlockLen];
    CRYPTO_OUTBUF Out;
    CRYPTO_OUTBUF_Init(&Out, pOut, NumBytes);
    while (CRYPTO_OUTBUF_Remaining(&Out) > 0) {
      CRYPTO_AddBE(pSt->abV, BlockLen, 1);
      CRYPTO_CIPHER_Encrypt(&Ctx, abBlock, pSt->abV);
      CRYPTO_OUTBUF_Write(&Out, abBlock, BlockLen);
    }
    C::Kill(&Ctx);
    // Replaces Key and V once the output is done, so the stored state no longer holds the key that
    // made it; this runs for NumBytes 0 too.
    Update(pSt, abAdd);
    pSt->GenerateCounter++;
    CRYPTO_Wipe(abBlock, sizeof(abBlock));
    CRYPTO_Wipe(abAdd, sizeof(abAdd));
    return 0;
  }
};

template <uint32_t KeyLen>
void _AesSetKey(void* pContext, const uint8_t* pKey) {
  CRYPTO_AES_InitEncrypt(pContext, pKey, KeyLen);
}

/* A new cipher adds its key set-up (key bytes of the state) and one alias. */
template <uint32_t KeyLen>
using Aes = Cipher<KeyLen, 16, CRYPTO_AES_CONTEXT, _AesSetKey<KeyLen>, CRYPTO_AES_Kill>;

/* Three-key TDEA keyed from 21 bytes of packed material (parity added). */
void _TdesSetKey(void* pContext, const uint8_t* pKey) {
  // 21 bytes are 168 bits, three keys of 56.
  CRYPTO_TDES_InitEncryptPacked(pContext, pKey, 21);
}
using Tdes = Cipher<21, 8, CRYPTO_TDES_CONTEXT, _TdesSetKey, CRYPTO_TDES_Kill>;

using D128 = CtrDrbg<CRYPTO_CTRDRBG_AES128_STATE, Aes<16>>;
using D192 = CtrDrbg<CRYPTO_CTRDRBG_AES192_STATE, Aes<24>>;
using D256 = CtrDrbg<CRYPTO_CTRDRBG_AES256_STATE, Aes<32>>;
using DTdes = CtrDrbg<CRYPTO_CTRDRBG_TDES_STATE, Tdes>;

}  // namespace

CRYPTO_DRBG_MEMBER(CTRDRBG, AES128, D128)
CRYPTO_DRBG_MEMBER(CTRDRBG, AES192, D192)
CRYPTO_DRBG_MEMBER(CTRDRBG, AES256, D256)
CRYPTO_DRBG_MEMBER(CTRDRBG, TDES, DTdes)

void CRYPTO_CTRDRBG_AES128_Df(uint8_t* pOut, uint32_t N, const uint8_t* p1, uint32_t n1, const uint8_t* p2,
                              uint32_t n2, const uint8_t* p3, uint32_t n3) {
  CRYPTO_DRBG_INPUT In = {{{p1, n1}, {p2, n2}, {p3, n3}}};
  Aes<16>::Df(pOut, N, In);
}
