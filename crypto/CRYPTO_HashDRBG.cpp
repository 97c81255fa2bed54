/*
 * Hash_DRBG (SP 800-90A 10.1.1) over SHA-1 and the SHA-2 family, one
 * template over seed length and digest size. All additions are of
 * big-endian numbers modulo 2^(8 * seed length), done in V in place. The
 * digest size comes from the mechanism, not from the hash table (SHA-384 and
 * SHA-512/t contexts carry the SHA-512 table).
 */
#include "CRYPTO_DRBG.h"
#include "CRYPTO_DRBG_Internal.h"
#include "CRYPTO_SHA.h"

namespace {

/* V += the big-endian number p[0..n) (n <= SeedLen), modulo 2^(8 SeedLen). */
template <uint32_t SeedLen>
void _AddInto(uint8_t* pV, const uint8_t* p, uint32_t n) {
  uint32_t Carry = 0;
  for (uint32_t i = 0; i < SeedLen; i++) {
    uint32_t Sum = pV[SeedLen - 1 - i] + Carry + (i < n ? p[n - 1 - i] : 0u);
    pV[SeedLen - 1 - i] = (uint8_t)Sum;
    Carry = Sum >> 8;
    if (i >= n && Carry == 0) {
      break;
    }
  }
}

template <typename St, uint32_t SeedLen, uint32_t OutLen, typename HashCtx, void (*pfHashInit)(void*)>
struct HashDrbg {
  static_assert(sizeof(((St*)nullptr)->abV) == SeedLen, "V has seed length");

  /* out (OutLen bytes) = Hash(prefix byte (if Prefix >= 0) || pieces) */
  static void Hash(uint8_t* pOut, int Prefix, const CRYPTO_DRBG_INPUT& In) {
    HashCtx Ctx;
    pfHashInit(&Ctx);
    if (Prefix >= 0) {
      CRYPTO_HASH_Add(&Ctx, &CRYPTO_abSmall[Prefix], 1);
    }
    for (const CRYPTO_DRBG_PIECE& Piece : In.a) {
      if (Piece.n) {
        CRYPTO_HASH_Add(&Ctx, Piece.p, Piece.n);
      }
    }
    CRYPTO_HASH_Final(&Ctx, pOut, OutLen);
  }

  /* Hash_df: Hash(counter || N*8 || pieces) for counter = 1, 2, ... truncated to N. */
  static void Df(uint8_t* pOut, uint32_t N, const CRYPTO_DRBG_INPUT& In) {
    CRYPTO_OUTBUF Out;
    CRYPTO_OUTBUF_Init(&Out, pOut, N);
    uint8_t abHead[5];
    CRYPTO_StoreBE32(abHead + 1, N * 8);
    uint8_t abBlock[OutLen];
    for (uint32_t Counter = 1; CRYPTO_OUTBUF_Remaining(&Out) > 0; Counter++) {
      abHead[0] = (uint8_t)Counter;
      CRYPTO_DRBG_INPUT All = {{{abHead, 5}, In.a[0], In.a[1], In.a[2], In.a[3]}};
      if (In.a[4].n) {
        CRYPTO_Panic();  // at most four caller pieces fit behind the header
      }
      Hash(abBlock, -1, All);
      CRYPTO_OUTBUF_Write(&Out, abBlock, OutLen);
    }
    CRYPTO_Wipe(abBlock, sizeof(abBlock));
  }

  /* C = Hash_df(0x00 || V), reseed counter = 1. */
  static void DeriveC(St* pSt) {
    CRYPTO_DRBG_INPUT In = {{{&CRYPTO_abSmall[0], 1}, {pSt->abV, SeedLen}}};
    Df(pSt->abC, SeedLen, In);
    pSt->ReseedCounter = 1;
  }

  static int Instantiate(St* pSt, const uint8_t* pE, uint32_t nE, const uint8_t* pN, uint32_t nN,
                         const uint8_t* pP, uint32_t nP) {
    CRYPTO_DRBG_INPUT In = {{{pE, nE}, {pN, nN}, {pP, nP}}};
    Df(pSt->abV, SeedLen, In);
    DeriveC(pSt);
    return 0;
  }

  static int Reseed(St* pSt, const uint8_t* pE, uint32_t nE, const uint8_t* pA, uint32_t nA) {
    uint8_t abV[SeedLen];
    CRYPTO_DRBG_INPUT In = {{{&CRYPTO_abSmall[1], 1}, {pSt->abV, SeedLen}, {pE, nE}, {pA, nA}}};
    Df(abV, SeedLen, In);
    memcpy(pSt->abV, abV, SeedLen);
    DeriveC(pSt);
    CRYPTO_Wipe(abV, sizeof(abV));
    return 0;
  }

  static int Generate(St* pSt, uint8_t* pOut, uint32_t NumBytes, const uint8_t* pA, uint32_t nA) {
    uint8_t abH[OutLen];
    if (nA != 0) {
      CRYPTO_DRBG_INPUT In = {{{pSt->abV, SeedLen}, {pA, nA}}};
      Hash(abH, 2, In);
      _AddInto<SeedLen>(pSt->abV, abH, OutLen);
    }
    // Hashgen over a copy of V.
    uint8_t abData[SeedLen];
    memcpy(abData, pSt->abV, SeedLen);
    CRYPTO_OUTBUF Out;
    CRYPTO_OUTBUF_Init(&Out, pOut, NumBytes);
    static const uint8_t abOne[1] = {1};
    while (CRYPTO_OUTBUF_Remaining(&Out) > 0) {
      CRYPTO_DRBG_INPUT In = {{{abData, SeedLen}}};
      Hash(abH, -1, In);
      CRYPTO_OUTBUF_Write(&Out, abH, OutLen);
      _AddInto<SeedLen>(abData, abOne, 1);
    }
    // V = V + Hash(0x03 || V) + C + reseed counter.
    CRYPTO_DRBG_INPUT In = {{{pSt->abV, SeedLen}}};
    Hash(abH, 3, In);
    _AddInto<SeedLen>(pSt->abV, abH, OutLen);
    _AddInto<SeedLen>(pSt->abV, pSt->abC, SeedLen);
    uint8_t abCounter[4];
    CRYPTO_StoreBE32(abCounter, pSt->ReseedCounter);
    _AddInto<SeedLen>(pSt->abV, abCounter, 4);
    pSt->ReseedCounter++;
    CRYPTO_Wipe(abData, sizeof(abData));
    CRYPTO_Wipe(abH, sizeof(abH));
    return 0;
  }
};

using D1 = HashDrbg<CRYPTO_HASHDRBG_STATE55, 55, 20, CRYPTO_SHA1_CONTEXT, CRYPTO_SHA1_Init>;
using D224 = HashDrbg<CRYPTO_HASHDRBG_STATE55, 55, 28, CRYPTO_SHA256_CONTEXT, CRYPTO_SHA224_Init>;
using D256 = HashDrbg<CRYPTO_HASHDRBG_STATE55, 55, 32, CRYPTO_SHA256_CONTEXT, CRYPTO_SHA256_Init>;
using D384 = HashDrbg<CRYPTO_HASHDRBG_STATE111, 111, 48, CRYPTO_SHA512_CONTEXT, CRYPTO_SHA384_Init>;
using D512 = HashDrbg<CRYPTO_HASHDRBG_STATE111, 111, 64, CRYPTO_SHA512_CONTEXT, CRYPTO_SHA512_Init>;
using D512_224 = HashDrbg<CRYPTO_HASHDRBG_STATE55, 55, 28, CRYPTO_SHA512_CONTEXT, CRYPTO_SHA512_224_Init>;
using D512_256 = HashDrbg<CRYPTO_HASHDRBG_STATE55, 55, 32, CRYPTO_SHA512_CONTEXT, CRYPTO_SHA512_256_Init>;

}  // namespace

CRYPTO_DRBG_MEMBER(HASHDRBG, SHA1, D1)
CRYPTO_DRBG_MEMBER(HASHDRBG, SHA224, D224)
CRYPTO_DRBG_MEMBER(HASHDRBG, SHA256, D256)
CRYPTO_DRBG_MEMBER(HASHDRBG, SHA384, D384)
CRYPTO_DRBG_MEMBER(HASHDRBG, SHA512, D512)
CRYPTO_DRBG_MEMBER(HASHDRBG, SHA512_224, D512_224)
CRYPTO_DRBG_MEMBER(HASHDRBG, SHA512_256, D512_256)
