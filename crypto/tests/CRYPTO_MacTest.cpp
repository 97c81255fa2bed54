/*
 * The cipher MACs (CMAC, GMAC, XCBC, Poly1305) and all MAC descriptors: the
 * descriptor path equals the family functions, MAC sizes, pieces against one
 * call, prefixes, clamping, wiping after final, and published values that
 * need an IV or nonce (the others run in `ciphratool selftest`; the outside
 * oracles in oracle_macs.py).
 */
#include "CRYPTO_CMAC.h"
#include "CRYPTO_GMAC.h"
#include "CRYPTO_HMAC.h"
#include "CRYPTO_MACDESC.h"
#include "CRYPTO_MICHAEL.h"
#include "CRYPTO_POLY1305.h"
#include "CRYPTO_TestUtil.h"
#include "CRYPTO_XCBC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Runs 46 MAC members through one table that pairs a descriptor with the direct functions of the
// same member. For random keys, IVs and messages the descriptor path and the direct path must give
// the same tag, whether the data comes whole or in pieces, and contexts must be zero after final
// and kill. Families without an IV are started by pfInit, the others by pfInitEx, and a helper
// makes that choice from the IV length in the table. Separate tests pin GMAC and Poly1305 to
// published values, and compile-time checks fix some context sizes and offsets.
struct alignas(16) CTX {
  uint8_t ab[8192];
};

/* One descriptor with the direct calls of its member. */
struct MAC_CASE {
  const char* sName;
  const CRYPTO_MAC_API* pDesc;
  uint32_t MacSize;      /* full MAC bytes */
  size_t ContextSize;    /* sizeof the member's context */
  uint32_t KeyLen;
  uint32_t IVLen;        /* 0: the family takes no IV */
  void (*pfDirectInit)(void* pContext, const uint8_t* pKey, uint32_t KeyLen, const uint8_t* pIV, uint32_t IVLen);
  void (*pfDirectAdd)(void* pContext, const uint8_t* pData, uint32_t NumBytes);
  void (*pfDirectFinal)(void* pContext, uint8_t* pOut, uint32_t OutLen);
};

// The lambda captures nothing and so converts to the plain function pointer; it discards the IV
// and its length for families that take none.
#define KEYED(F) [](void* c, const uint8_t* k, uint32_t n, const uint8_t*, uint32_t) { F(c, k, n); }
// B serves twice: as the MAC size, and to choose the add function, since CMAC yields one cipher
// block. TDES with B = 8 gets CRYPTO_CMAC_Add64, AES with 16 gets CRYPTO_CMAC_Add128.
#define CMAC_CASE(M, B, K)                                                                                       \
  {"cmac-" #M, &CRYPTO_MAC_DESC_CMAC_##M, B, sizeof(CRYPTO_CMAC_##M##_CONTEXT), K, 0, KEYED(CRYPTO_CMAC_##M##_Init), \
   B == 16 ? CRYPTO_CMAC_Add128 : CRYPTO_CMAC_Add64, CRYPTO_CMAC_##M##_Final}
#define GMAC_CASE(M, K)                                                                                   \
  {"gmac-" #M, &CRYPTO_MAC_DESC_GMAC_##M, 16, sizeof(CRYPTO_GMAC_##M##_CONTEXT), K, 12, CRYPTO_GMAC_##M##_InitEx, \
   CRYPTO_GMAC_Add, CRYPTO_GMAC_##M##_Final}
// A 37-byte key is shorter than the hash blocks, so these rows cover padded keys, not hashed ones.
#define HMAC_CASE(M, L)                                                                                        \
  {"hmac-" #M, &CRYPTO_MAC_DESC_HMAC_##M, L, sizeof(CRYPTO_HMAC_##M##_CONTEXT), 37, 0, KEYED(CRYPTO_HMAC_##M##_Init), \
   CRYPTO_HASH_Add, CRYPTO_HMAC_##M##_Final}
// The direct init takes no lengths, so the lambda drops them; 32 key bytes and a 16-byte nonce are
// what the descriptor demands.
#define POLY_CASE(M)                                                                                        \
  {"poly1305-" #M, &CRYPTO_MAC_DESC_POLY1305_##M, 16, sizeof(CRYPTO_POLY1305_CONTEXT), 32, 16,             \
   [](void* c, const uint8_t* k, uint32_t, const uint8_t* iv, uint32_t) { CRYPTO_POLY1305_##M##_Init(c, k, iv); }, \
   CRYPTO_POLY1305_Add, CRYPTO_POLY1305_Final}
#define XCBC_CASE(M, K)                                                                                        \
  {"xcbc-" #M, &CRYPTO_MAC_DESC_XCBC_##M, 16, sizeof(CRYPTO_XCBC_##M##_CONTEXT), K, 0, KEYED(CRYPTO_XCBC_##M##_Init), \
   CRYPTO_XCBC_Add, CRYPTO_XCBC_##M##_Final}

const MAC_CASE _aCase[] = {
  CMAC_CASE(AES, 16, 16), CMAC_CASE(ARIA, 16, 24), CMAC_CASE(BLOWFISH, 8, 13), CMAC_CASE(CAMELLIA, 16, 24),
  CMAC_CASE(CAST, 8, 10), CMAC_CASE(IDEA, 8, 16), CMAC_CASE(PRESENT, 8, 10), CMAC_CASE(SEED, 16, 16), CMAC_CASE(SM4, 16, 16), CMAC_CASE(TDES, 8, 24),
  CMAC_CASE(TWOFISH, 16, 32),
  GMAC_CASE(AES, 32), GMAC_CASE(ARIA, 16), GMAC_CASE(CAMELLIA, 32), GMAC_CASE(SEED, 16), GMAC_CASE(SM4, 16), GMAC_CASE(TWOFISH, 24),
  HMAC_CASE(BLAKE2B, 64), HMAC_CASE(BLAKE2S, 32), HMAC_CASE(MD5, 16), HMAC_CASE(RIPEMD160, 20), HMAC_CASE(SHA1, 20),
  HMAC_CASE(SHA224, 28), HMAC_CASE(SHA256, 32), HMAC_CASE(SHA384, 48), HMAC_CASE(SHA3_224, 28),
  HMAC_CASE(SHA3_256, 32), HMAC_CASE(SHA3_384, 48), HMAC_CASE(SHA3_512, 64), HMAC_CASE(SHA512, 64),
  HMAC_CASE(SHA512_224, 28), HMAC_CASE(SHA512_256, 32), HMAC_CASE(SM3, 32),
  {"michael", &CRYPTO_MAC_DESC_MICHAEL, 8, sizeof(CRYPTO_MICHAEL_CONTEXT), 8, 0,
   [](void* c, const uint8_t* k, uint32_t n, const uint8_t*, uint32_t) { CRYPTO_MICHAEL_Init(c, k, n, 0); },
   CRYPTO_MICHAEL_Add, CRYPTO_MICHAEL_Final},
  POLY_CASE(AES), POLY_CASE(ARIA), POLY_CASE(CAMELLIA), POLY_CASE(SEED), POLY_CASE(SM4), POLY_CASE(TWOFISH),
  XCBC_CASE(AES, 16), XCBC_CASE(ARIA, 32), XCBC_CASE(CAMELLIA, 16), XCBC_CASE(SEED, 16), XCBC_CASE(SM4, 16), XCBC_CASE(TWOFISH, 24),
};

// The generator is passed by reference and advances one step per byte, so a fixed seed and call
// order repeat the same cases.
BYTES _Random(std::mt19937& Rng, size_t n) {
  BYTES b(n);
  for (auto& x : b) {
    x = (uint8_t)Rng();
  }
  return b;
}

// pfInit is a null pointer for families with an IV, so IVLen has to be looked at first.
void _DescInit(const MAC_CASE& c, void* pCtx, const BYTES& Key, const BYTES& IV) {
  if (c.IVLen == 0) {
    c.pDesc->pfInit(pCtx, Key.data(), (uint32_t)Key.size(), 0);
  } else {
    c.pDesc->pfInitEx(pCtx, nullptr, Key.data(), (uint32_t)Key.size(), IV.data(), (uint32_t)IV.size());
  }
}

bool _AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i++) {
    if (p[i] != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(CryptoMacDescriptors, DescriptorEqualsDirectCallsAndSizesHold) {
  CRYPTO_Init();
  CRYPTO_InstallAll();
  EXPECT_EQ(sizeof(_aCase) / sizeof(_aCase[0]), 46u) << "one case per descriptor of CRYPTO_MACDESC.h";
  std::mt19937 Rng(21);
  for (const MAC_CASE& c : _aCase) {
    SCOPED_TRACE(c.sName);
    ASSERT_LE(c.ContextSize, sizeof(CTX));
    EXPECT_EQ(c.pDesc->MacSize, c.MacSize);
    EXPECT_EQ(c.pDesc->pfInit == nullptr, c.IVLen != 0) << "only the IV families lack an init";
    // 15, 16 and 17 bytes lie around a 16-byte block, 0 leaves just the handling of an empty
    // message, and 200 ends in the middle of a 16-byte block but on an 8-byte boundary.
    for (uint32_t Len : {0u, 1u, 15u, 16u, 17u, 64u, 200u}) {
      BYTES Key = _Random(Rng, c.KeyLen), IV = _Random(Rng, c.IVLen), Msg = _Random(Rng, Len);
      CTX A, B, P;
      // 72 bytes are requested below: more than the largest MAC of 64, yet within the 80 of the
      // buffer, so byte MacSize is there to act as guard.
      BYTES TagA(80, 0xEE), TagB(80, 0xEE), TagP(c.MacSize), Prefix(4);
      _DescInit(c, A.ab, Key, IV);
      c.pDesc->pfAdd(A.ab, Msg.data(), Len);
      c.pDesc->pfFinal(A.ab, TagA.data(), 72);  // a longer request is clamped to the MAC size
      c.pfDirectInit(B.ab, Key.data(), c.KeyLen, IV.data(), c.IVLen);
      c.pfDirectAdd(B.ab, Msg.data(), Len);
      c.pfDirectFinal(B.ab, TagB.data(), c.MacSize);
      EXPECT_EQ(ToHex(TagA.data(), c.MacSize), ToHex(TagB.data(), c.MacSize)) << Len << " bytes";
      EXPECT_EQ(TagA[c.MacSize], 0xEE) << "wrote past the MAC size";
      EXPECT_TRUE(_AllZero(A.ab, c.ContextSize)) << "context after final";
      // byte by byte, with empty pieces, through the descriptor
      _DescInit(c, P.ab, Key, IV);
      for (uint32_t i = 0; i < Len; i++) {
        c.pDesc->pfAdd(P.ab, Msg.data() + i, 1);
        // An empty piece must leave the state alone, also when it arrives right after a full
        // block.
        c.pDesc->pfAdd(P.ab, Msg.data() + i, 0);
      }
      c.pDesc->pfFinal(P.ab, TagP.data(), c.MacSize);
      EXPECT_EQ(ToHex(TagP), ToHex(TagB.data(), c.MacSize)) << Len << " bytes in pieces";
      // a 4-byte request is the prefix of the full MAC
      _DescInit(c, P.ab, Key, IV);
      c.pDesc->pfAdd(P.ab, Msg.data(), Len);
      c.pDesc->pfFinal(P.ab, Prefix.data(), 4);
      EXPECT_EQ(ToHex(Prefix), ToHex(TagB.data(), 4));
      if (c.IVLen == 0) {
        // init-ex of a family without IV ignores whatever IV comes
        BYTES Junk = _Random(Rng, 9), TagX(c.MacSize);
        // Both the second argument and the 9 junk IV bytes must have no effect: the tag has to
        // equal that of the run without them.
        c.pDesc->pfInitEx(P.ab, &Junk, Key.data(), c.KeyLen, Junk.data(), 9);
        c.pDesc->pfAdd(P.ab, Msg.data(), Len);
        c.pDesc->pfFinal(P.ab, TagX.data(), c.MacSize);
        EXPECT_EQ(ToHex(TagX), ToHex(TagB.data(), c.MacSize));
      }
      // kill abandons and wipes
      _DescInit(c, P.ab, Key, IV);
      c.pDesc->pfAdd(P.ab, Msg.data(), Len);
      c.pDesc->pfKill(P.ab);
      EXPECT_TRUE(_AllZero(P.ab, c.ContextSize)) << "context after kill";
    }
  }
}

TEST(CryptoGmac, PublishedTagAndIvPaths) {
  CRYPTO_Init();
  CRYPTO_InstallAll();
  struct {
    const char *sKey, *sIV, *sData, *sTag;
  } aCase[] = {
    // first GCM test case: zero key, zero 12-byte IV, no data
    {"00000000000000000000000000000000", "000000000000000000000000", "", "58e2fccefa7e3061367f1d57a4e7455a"},
    // an empty IV is accepted: J0 = GHASH of the length block alone = 0 (its bit count is 0)
    {"00000000000000000000000000000000", "", "", "66e94bd4ef8a2c3b884cfa59ca342b2e"},
  };
  // Without data the GHASH part of the tag is zero, so the tag is the cipher output for J0 alone.
  // Both rows therefore test how J0 is built from the IV.
  for (const auto& c : aCase) {
    BYTES Key = FromHex(c.sKey), IV = FromHex(c.sIV), Data = FromHex(c.sData), Tag(16);
    CRYPTO_GMAC_AES_CONTEXT Ctx;
    CRYPTO_GMAC_AES_InitEx(&Ctx, Key.data(), 16, IV.data(), (uint32_t)IV.size());
    CRYPTO_GMAC_Add(&Ctx, Data.data(), (uint32_t)Data.size());
    CRYPTO_GMAC_AES_Final(&Ctx, Tag.data(), 16);
    EXPECT_EQ(ToHex(Tag), c.sTag) << "IV " << c.sIV;
  }
  // 12 bytes: IV || 00000001 without GHASH; 11 and 13 bytes take the GHASH path
  uint8_t abH[16] = {1}, abJ0[16];
  BYTES IV = FromHex("0102030405060708090a0b0c0d");
  // IV holds 13 bytes; passing 12 takes the short form, in which the hash key abH plays no part.
  CRYPTO_GMAC_DeriveJ0(abJ0, abH, IV.data(), 12);
  EXPECT_EQ(ToHex(abJ0, 16), "0102030405060708090a0b0c00000001");
  CRYPTO_GMAC_DeriveJ0(abJ0, abH, IV.data(), 13);
  // If 13 bytes were just cut and copied, the first 12 bytes of J0 would equal the IV; a
  // difference shows that hashing took place.
  EXPECT_NE(ToHex(abJ0, 12), "0102030405060708090a0b0c");
}

TEST(CryptoPoly1305, PublishedExamplesAndBlockBoundary) {
  CRYPTO_Init();
  struct {
    const char *sKey, *sNonce, *sMsg, *sTag;
  } aCase[] = {
    {"ec074c835580741701425b623235add6851fc40c3467ac0be05cc20404f3f700", "fb447350c4e868c52ac3275cf9d4327e", "f3f6",
     "f4c633c3044fc145f84f335cb81953de"},
    {"75deaa25c09f208e1dc4ce6b5cad3fbfa0f3080000f46400d0c7e9076c834403", "61ee09218d29b0aaed7e154a2c5509cc", "",
     "dd3fab2251f11ac759f0887129cc2ee7"},
  };
  // The 2-byte message checks the padded last block; the empty one has no block at all, so its tag
  // is the encrypted nonce.
  for (const auto& c : aCase) {
    BYTES Key = FromHex(c.sKey), Nonce = FromHex(c.sNonce), Msg = FromHex(c.sMsg), Tag(16);
    CRYPTO_POLY1305_CONTEXT Ctx;
    CRYPTO_POLY1305_AES_Init(&Ctx, Key.data(), Nonce.data());
    CRYPTO_POLY1305_Add(&Ctx, Msg.data(), (uint32_t)Msg.size());
    CRYPTO_POLY1305_Final(&Ctx, Tag.data(), 16);
    EXPECT_EQ(ToHex(Tag), c.sTag);
  }
  // the polynomial alone (r || s given directly): RFC 8439 2.5.2
  BYTES RS = FromHex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
  const char sMsg[] = "Cryptographic Forum Research Group";
  uint8_t abTag[16];
  CRYPTO_POLY1305_CONTEXT Ctx;
  // Sets r from the first 16 bytes and s from the last 16, so no cipher or nonce enters the tag.
  CRYPTO_POLY1305_SetKey(&Ctx, RS.data());
  CRYPTO_POLY1305_Add(&Ctx, reinterpret_cast<const uint8_t*>(sMsg), 34);
  CRYPTO_POLY1305_Final(&Ctx, abTag, 16);
  EXPECT_EQ(ToHex(abTag, 16), "a8061dc1305136c6c22b8baf0c0127a9");
  // r = 0: every block step leaves h = 0, so the tag is s itself (17 bytes: one full, one padded block)
  BYTES S = FromHex("00000000000000000000000000000000" "0102030405060708090a0b0c0d0e0f10");
  CRYPTO_POLY1305_SetKey(&Ctx, S.data());
  CRYPTO_POLY1305_Add(&Ctx, reinterpret_cast<const uint8_t*>(sMsg), 17);
  CRYPTO_POLY1305_Final(&Ctx, abTag, 16);
  EXPECT_EQ(ToHex(abTag, 16), "0102030405060708090a0b0c0d0e0f10");
}

TEST(CryptoMacDeathTest, Poly1305DescriptorRefusesOtherLengths) {
  // Key length 16 with a valid nonce; the length is refused although the buffer itself holds 32
  // bytes.
  EXPECT_EXIT(
      {
        CRYPTO_Init();
        CRYPTO_POLY1305_CONTEXT Ctx;
        uint8_t abKey[32] = {0};
        uint8_t abNonce[16] = {0};
        CRYPTO_MAC_DESC_POLY1305_AES.pfInitEx(&Ctx, nullptr, abKey, 16, abNonce, 16);
      },
      testing::ExitedWithCode(100), "CRYPTO: panic, system halted\\.");
  // Here the key length is right and the nonce is 12 bytes, so the two lengths are shown to be
  // checked separately.
  EXPECT_EXIT(
      {
        CRYPTO_Init();
        CRYPTO_POLY1305_CONTEXT Ctx;
        uint8_t abKey[32] = {0};
        uint8_t abNonce[16] = {0};
        CRYPTO_MAC_DESC_POLY1305_AES.pfInitEx(&Ctx, nullptr, abKey, 32, abNonce, 12);
      },
      testing::ExitedWithCode(100), "CRYPTO: panic, system halted\\.");
}

/* Kills that must not be shared between these contexts: their sizes differ. */
static_assert(sizeof(CRYPTO_GMAC_AES_CONTEXT) == 344 && sizeof(CRYPTO_XCBC_AES_CONTEXT) == 352,
              "GMAC-AES and XCBC-AES differ in size, so each has its own kill");
// From the cipher context to the end both structures have 256 bytes (344 - 88 and 352 - 96), so
// the 8 bytes of difference lie in front of it.
static_assert(offsetof(CRYPTO_GMAC_AES_CONTEXT, Cipher) == 88 && offsetof(CRYPTO_XCBC_AES_CONTEXT, Cipher) == 96,
              "the embedded AES context lies at different offsets");
