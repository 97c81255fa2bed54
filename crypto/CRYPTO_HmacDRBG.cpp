/*
 * HMAC_DRBG (SP 800-90A 10.1.2) over the HMAC members of SHA-1 and the SHA-2
 * family, one template over the digest size. Key and V are replaced in
 * place: an HMAC keeps its pads, so it no longer needs the old key once
 * initialised, and it has absorbed V before its output overwrites it.
 */
#include "CRYPTO_DRBG.h"
#include "CRYPTO_DRBG_Internal.h"
#include "CRYPTO_HMAC.h"

namespace {

// These are function types, not pointer types; the template adds the pointer, which fixes the HMAC
// member at compile time.
typedef void HMAC_INIT(void* pContext, const uint8_t* pKey, uint32_t KeyLen);
typedef void HMAC_FINAL(void* pContext, uint8_t* pOut, uint32_t OutLen);

template <typename St, uint32_t L, typename HmacCtx, HMAC_INIT* pfInit, HMAC_FINAL* pfFinal>
struct HmacDrbg {
  // sizeof does not evaluate its operand, so the null pointer is never followed. abKey must hold L
  // bytes as well, since Mac reads and writes that many.
  static_assert(sizeof(((St*)nullptr)->abV) == L, "V has digest size");

  /* pOut (L bytes) = HMAC(Key, V [|| separator || pieces]) */
  static void Mac(uint8_t* pOut, const St* pSt, int Separator, const CRYPTO_DRBG_INPUT& In) {
    HmacCtx Ctx;
    pfInit(&Ctx, pSt->abKey, L);
    CRYPTO_HASH_Add(&Ctx, pSt->abV, L);
    // A negative separator means V alone, and In is then ignored. Zero cannot serve as that mark
    // because it is itself a valid separator.
    if (Separator >= 0) {
      CRYPTO_HASH_Add(&Ctx, &CRYPTO_abSmall[Separator], 1);
      for (const CRYPTO_DRBG_PIECE& Piece : In.a) {
        // Absent inputs arrive as pieces of length 0 and are skipped, so their pointers are not
        // used.
        if (Piece.n) {
          CRYPTO_HASH_Add(&Ctx, Piece.p, Piece.n);
        }
      }
    }
    pfFinal(&Ctx, pOut, L);
  }

  // Mixes the input into Key and V. Each V step runs under the Key made just before it, so the
  // order of the calls is part of the algorithm.
  static void Update(St* pSt, const CRYPTO_DRBG_INPUT& In) {
    static const CRYPTO_DRBG_INPUT None = {};
    Mac(pSt->abKey, pSt, 0, In);
    Mac(pSt->abV, pSt, -1, None);
    // Without input one pass is enough, and this is how Generate moves the state on when no
    // additional input is given.
    if (In.Length() == 0) {
      return;
    }
    // The second pass takes in the same pieces again, now under the Key and V of the first pass
    // and with separator 1.
    Mac(pSt->abKey, pSt, 1, In);
    Mac(pSt->abV, pSt, -1, None);
  }

  static int Instantiate(St* pSt, const uint8_t* pE, uint32_t nE, const uint8_t* pN, uint32_t nN,
                         const uint8_t* pP, uint32_t nP) {
    // Both fields need their starting values before Update, because its first Mac already reads
    // them.
    memset(pSt->abKey, 0x00, L);
    memset(pSt->abV, 0x01, L);
    CRYPTO_DRBG_INPUT In = {{{pE, nE}, {pN, nN}, {pP, nP}}};
    Update(pSt, In);
    pSt->ReseedCounter = 1;
    return 0;
  }

  // Key and V are not reset here, so the new state depends on the old one as well as on the fresh
  // input.
  static int Reseed(St* pSt, const uint8_t* pE, uint32_t nE, const uint8_t* pA, uint32_t nA) {
    CRYPTO_DRBG_INPUT In = {{{pE, nE}, {pA, nA}}};
    Update(pSt, In);
    pSt->ReseedCounter = 1;
    return 0;
  }

  static int Generate(St* pSt, uint8_t* pOut, uint32_t NumBytes, const uint8_t* pA, uint32_t nA) {
    static const CRYPTO_DRBG_INPUT None = {};
    CRYPTO_DRBG_INPUT Add = {{{pA, nA}}};
    if (nA != 0) {
      Update(pSt, Add);
    }
    CRYPTO_OUTBUF Out;
    CRYPTO_OUTBUF_Init(&Out, pOut, NumBytes);
    // Each round replaces V and hands it out. With L = 32 and 50 bytes wanted, two rounds run and
    // the second gives 18 bytes. For 0 bytes no round runs, but the update below still changes the
    // state.
    while (CRYPTO_OUTBUF_Remaining(&Out) > 0) {
      Mac(pSt->abV, pSt, -1, None);
      CRYPTO_OUTBUF_Write(&Out, pSt->abV, L);
    }
    // Replacing Key and V after the output keeps a later state from revealing the bytes just
    // produced. Additional input is mixed in a second time here.
    Update(pSt, Add);
    // Seeding sets the counter to 1, so it reads 2 after the first request.
    pSt->ReseedCounter++;
    return 0;
  }
};

using D1 = HmacDrbg<CRYPTO_HMACDRBG_STATE20, 20, CRYPTO_HMAC_SHA1_CONTEXT, CRYPTO_HMAC_SHA1_Init, CRYPTO_HMAC_SHA1_Final>;
using D224 = HmacDrbg<CRYPTO_HMACDRBG_STATE28, 28, CRYPTO_HMAC_SHA224_CONTEXT, CRYPTO_HMAC_SHA224_Init,
                      CRYPTO_HMAC_SHA224_Final>;
using D256 = HmacDrbg<CRYPTO_HMACDRBG_STATE32, 32, CRYPTO_HMAC_SHA256_CONTEXT, CRYPTO_HMAC_SHA256_Init,
                      CRYPTO_HMAC_SHA256_Final>;
using D384 = HmacDrbg<CRYPTO_HMACDRBG_STATE48, 48, CRYPTO_HMAC_SHA384_CONTEXT, CRYPTO_HMAC_SHA384_Init,
                      CRYPTO_HMAC_SHA384_Final>;
using D512 = HmacDrbg<CRYPTO_HMACDRBG_STATE64, 64, CRYPTO_HMAC_SHA512_CONTEXT, CRYPTO_HMAC_SHA512_Init,
                      CRYPTO_HMAC_SHA512_Final>;
using D512_224 = HmacDrbg<CRYPTO_HMACDRBG_STATE28, 28, CRYPTO_HMAC_SHA512_224_CONTEXT, CRYPTO_HMAC_SHA512_224_Init,
                          CRYPTO_HMAC_SHA512_224_Final>;
using D512_256 = HmacDrbg<CRYPTO_HMACDRBG_STATE32, 32, CRYPTO_HMAC_SHA512_256_CONTEXT, CRYPTO_HMAC_SHA512_256_Init,
                          CRYPTO_HMAC_SHA512_256_Final>;

}  // namespace

// Members of equal digest size share a state type, such as SHA-224 and SHA-512/224 with 28 bytes,
// but differ in their HMAC functions, so a state must stay with the member that seeded it.
CRYPTO_DRBG_MEMBER(HMACDRBG, SHA1, D1)
CRYPTO_DRBG_MEMBER(HMACDRBG, SHA224, D224)
CRYPTO_DRBG_MEMBER(HMACDRBG, SHA256, D256)
CRYPTO_DRBG_MEMBER(HMACDRBG, SHA384, D384)
CRYPTO_DRBG_MEMBER(HMACDRBG, SHA512, D512)
CRYPTO_DRBG_MEMBER(HMACDRBG, SHA512_224, D512_224)
CRYPTO_DRBG_MEMBER(HMACDRBG, SHA512_256, D512_256)
