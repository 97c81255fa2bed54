/*
 * The further block ciphers (ARIA, Blowfish, Camellia, CAST-128, IDEA,
 * PRESENT, SEED, SM4, TDES, Twofish) through their descriptors and public functions: round trips,
 * in-place operation, kill, the table a set-up leaves in the context, the
 * TDES packed key, the IDEA arithmetic and the key lengths that must end
 * the process. Outside oracles are in oracle_ciphers.py and the
 * published vectors in `ciphratool selftest`.
 */
#include "CRYPTO_AES.h"
#include "CRYPTO_ARIA.h"
#include "CRYPTO_BLOWFISH.h"
#include "CRYPTO_CAMELLIA.h"
#include "CRYPTO_CAST.h"
#include "CRYPTO_IDEA.h"
#include "CRYPTO_PRESENT.h"
#include "CRYPTO_SEED.h"
#include "CRYPTO_SM4.h"
#include "CRYPTO_TDES.h"
#include "CRYPTO_TWOFISH.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

namespace {

// Drives each block cipher from one table of descriptors, set-up and kill functions and key
// lengths, then adds checks that belong to single ciphers. The table tests set up contexts in raw
// CTX buffers, so one loop serves context types of different sizes. Implementations have to be
// installed before a set-up, which is why the tests begin with CRYPTO_Init and CRYPTO_InstallAll.
// Keys and blocks come from generators with fixed seeds, so a failure repeats. The death tests
// come last in the text and cover set-ups that must end the process.
struct CIPHER_CASE {
  // Also selects rows: the shared-schedule test matches on this text, so renaming a row can
  // silently take it out of that test.
  const char* sName;
  const CRYPTO_CIPHER_API* pDesc;   /* descriptor */
  const CRYPTO_CIPHER_API* pSW;     /* software table the set-up must store */
  // The direct set-up function. Its context must encrypt exactly like the one set up through
  // pDesc.
  void (*pfInitEncrypt)(void*, const uint8_t*, uint32_t);
  void (*pfKill)(void*);
  // The number of bytes pfKill must zero. The kill test writes 64 guard bytes behind them, so a
  // context needs that much room left in CTX.
  size_t ContextSize;
  uint32_t KeyLen;
};

// Key lengths sit at the ends of a range or on both sides of a change: cast5-10 and cast5-11
// straddle the switch from 12 to 16 rounds, and the three DES rows cover one, two and three keys.
// The descriptor count in the first test is taken from this table.
const CIPHER_CASE _aCase[] = {
  {"aes-128", &CRYPTO_CIPHER_DESC_AES, &CRYPTO_AES_SW, CRYPTO_AES_InitEncrypt, CRYPTO_AES_Kill, sizeof(CRYPTO_AES_CONTEXT), 16},
  {"aria-128", &CRYPTO_CIPHER_DESC_ARIA, &CRYPTO_ARIA_SW, CRYPTO_ARIA_InitEncrypt, CRYPTO_ARIA_Kill, sizeof(CRYPTO_ARIA_CONTEXT), 16},
  {"aria-192", &CRYPTO_CIPHER_DESC_ARIA, &CRYPTO_ARIA_SW, CRYPTO_ARIA_InitEncrypt, CRYPTO_ARIA_Kill, sizeof(CRYPTO_ARIA_CONTEXT), 24},
  {"aria-256", &CRYPTO_CIPHER_DESC_ARIA, &CRYPTO_ARIA_SW, CRYPTO_ARIA_InitEncrypt, CRYPTO_ARIA_Kill, sizeof(CRYPTO_ARIA_CONTEXT), 32},
  {"bf-1", &CRYPTO_CIPHER_DESC_BLOWFISH, &CRYPTO_BLOWFISH_SW, CRYPTO_BLOWFISH_InitEncrypt, CRYPTO_BLOWFISH_Kill, sizeof(CRYPTO_BLOWFISH_CONTEXT), 1},
  {"bf-56", &CRYPTO_CIPHER_DESC_BLOWFISH, &CRYPTO_BLOWFISH_SW, CRYPTO_BLOWFISH_InitEncrypt, CRYPTO_BLOWFISH_Kill, sizeof(CRYPTO_BLOWFISH_CONTEXT), 56},
  {"bf-72", &CRYPTO_CIPHER_DESC_BLOWFISH, &CRYPTO_BLOWFISH_SW, CRYPTO_BLOWFISH_InitEncrypt, CRYPTO_BLOWFISH_Kill, sizeof(CRYPTO_BLOWFISH_CONTEXT), 72},
  {"camellia-128", &CRYPTO_CIPHER_DESC_CAMELLIA, &CRYPTO_CAMELLIA_SW, CRYPTO_CAMELLIA_InitEncrypt, CRYPTO_CAMELLIA_Kill, sizeof(CRYPTO_CAMELLIA_CONTEXT), 16},
  {"camellia-192", &CRYPTO_CIPHER_DESC_CAMELLIA, &CRYPTO_CAMELLIA_SW, CRYPTO_CAMELLIA_InitEncrypt, CRYPTO_CAMELLIA_Kill, sizeof(CRYPTO_CAMELLIA_CONTEXT), 24},
  {"camellia-256", &CRYPTO_CIPHER_DESC_CAMELLIA, &CRYPTO_CAMELLIA_SW, CRYPTO_CAMELLIA_InitEncrypt, CRYPTO_CAMELLIA_Kill, sizeof(CRYPTO_CAMELLIA_CONTEXT), 32},
  {"cast5-5", &CRYPTO_CIPHER_DESC_CAST, &CRYPTO_CAST_SW, CRYPTO_CAST_InitEncrypt, CRYPTO_CAST_Kill, sizeof(CRYPTO_CAST_CONTEXT), 5},
  {"cast5-10", &CRYPTO_CIPHER_DESC_CAST, &CRYPTO_CAST_SW, CRYPTO_CAST_InitEncrypt, CRYPTO_CAST_Kill, sizeof(CRYPTO_CAST_CONTEXT), 10},
  {"cast5-11", &CRYPTO_CIPHER_DESC_CAST, &CRYPTO_CAST_SW, CRYPTO_CAST_InitEncrypt, CRYPTO_CAST_Kill, sizeof(CRYPTO_CAST_CONTEXT), 11},
  {"cast5-16", &CRYPTO_CIPHER_DESC_CAST, &CRYPTO_CAST_SW, CRYPTO_CAST_InitEncrypt, CRYPTO_CAST_Kill, sizeof(CRYPTO_CAST_CONTEXT), 16},
  {"idea", &CRYPTO_CIPHER_DESC_IDEA, &CRYPTO_IDEA_SW, CRYPTO_IDEA_InitEncrypt, CRYPTO_IDEA_Kill, sizeof(CRYPTO_IDEA_CONTEXT), 16},
  {"present-80", &CRYPTO_CIPHER_DESC_PRESENT, &CRYPTO_PRESENT_SW, CRYPTO_PRESENT_InitEncrypt, CRYPTO_PRESENT_Kill, sizeof(CRYPTO_PRESENT_CONTEXT), 10},
  {"present-128", &CRYPTO_CIPHER_DESC_PRESENT, &CRYPTO_PRESENT_SW, CRYPTO_PRESENT_InitEncrypt, CRYPTO_PRESENT_Kill, sizeof(CRYPTO_PRESENT_CONTEXT), 16},
  {"seed", &CRYPTO_CIPHER_DESC_SEED, &CRYPTO_SEED_SW, CRYPTO_SEED_InitEncrypt, CRYPTO_SEED_Kill, sizeof(CRYPTO_SEED_CONTEXT), 16},
  {"sm4", &CRYPTO_CIPHER_DESC_SM4, &CRYPTO_SM4_SW, CRYPTO_SM4_InitEncrypt, CRYPTO_SM4_Kill, sizeof(CRYPTO_SM4_CONTEXT), 16},
  {"des", &CRYPTO_CIPHER_DESC_TDES, &CRYPTO_TDES_SW, CRYPTO_TDES_InitEncrypt, CRYPTO_TDES_Kill, sizeof(CRYPTO_TDES_CONTEXT), 8},
  {"tdes2", &CRYPTO_CIPHER_DESC_TDES, &CRYPTO_TDES_SW, CRYPTO_TDES_InitEncrypt, CRYPTO_TDES_Kill, sizeof(CRYPTO_TDES_CONTEXT), 16},
  {"tdes", &CRYPTO_CIPHER_DESC_TDES, &CRYPTO_TDES_SW, CRYPTO_TDES_InitEncrypt, CRYPTO_TDES_Kill, sizeof(CRYPTO_TDES_CONTEXT), 24},
  {"twofish-128", &CRYPTO_CIPHER_DESC_TWOFISH, &CRYPTO_TWOFISH_SW, CRYPTO_TWOFISH_InitEncrypt, CRYPTO_TWOFISH_Kill, sizeof(CRYPTO_TWOFISH_CONTEXT), 16},
  {"twofish-192", &CRYPTO_CIPHER_DESC_TWOFISH, &CRYPTO_TWOFISH_SW, CRYPTO_TWOFISH_InitEncrypt, CRYPTO_TWOFISH_Kill, sizeof(CRYPTO_TWOFISH_CONTEXT), 24},
  {"twofish-256", &CRYPTO_CIPHER_DESC_TWOFISH, &CRYPTO_TWOFISH_SW, CRYPTO_TWOFISH_InitEncrypt, CRYPTO_TWOFISH_Kill, sizeof(CRYPTO_TWOFISH_CONTEXT), 32},
};

// Untyped storage for one context of any row, aligned to 16 bytes. The contents start out
// indeterminate, so a set-up cannot count on zeroed memory.
struct alignas(16) CTX {
  uint8_t ab[8192];
};

// Bytes depend on the seed and on how many were drawn before, so inserting a row in _aCase changes
// the keys and blocks of the rows after it.
BYTES _Random(std::mt19937& Rng, size_t n) {
  BYTES b(n);
  for (auto& x : b) {
    // Keeps the low 8 bits of each 32-bit output, one generator step per byte.
    x = (uint8_t)Rng();
  }
  return b;
}

}  // namespace

// For each row three contexts are keyed alike: encrypt and decrypt through the descriptor, and
// encrypt through the direct function. They must agree on 64 random blocks before the kills are
// checked.
TEST(CryptoCiphers, DescriptorRoundTripInPlaceAndKill) {
  CRYPTO_Init();
  // A set-up with nothing installed panics, as the death test below shows for SM4.
  CRYPTO_InstallAll();
  // A set folds the rows of one cipher together: the three ARIA rows count once, so the size is
  // the number of ciphers and not of rows.
  std::set<const CRYPTO_CIPHER_API*> Descriptors;
  for (const CIPHER_CASE& c : _aCase) {
    Descriptors.insert(c.pDesc);
  }
  EXPECT_EQ(Descriptors.size(), 11u) << "every cipher descriptor of the library";
  std::mt19937 Rng(11);
  for (const CIPHER_CASE& c : _aCase) {
    SCOPED_TRACE(c.sName);
    // Has to stop the test rather than just record a failure, because the set-ups below would
    // write past the buffers.
    ASSERT_LE(c.ContextSize, sizeof(CTX));
    uint32_t Block = (uint32_t)c.pDesc->BlockSize;
    BYTES Key = _Random(Rng, c.KeyLen);
    CTX Enc, Dec, Direct;
    c.pDesc->pfInitEncrypt(Enc.ab, Key.data(), c.KeyLen);
    c.pDesc->pfInitDecrypt(Dec.ab, Key.data(), c.KeyLen);
    c.pfInitEncrypt(Direct.ab, Key.data(), c.KeyLen);
    // the set-up stores the implementation, never the descriptor
    const CRYPTO_CIPHER_API* pStored;
    // Relies on the implementation pointer being the first member of each context. Copying the
    // bytes avoids reading the raw buffer through a pointer of another type.
    std::memcpy(&pStored, Enc.ab, sizeof(pStored));
    EXPECT_EQ(pStored, c.pSW);
    std::memcpy(&pStored, Dec.ab, sizeof(pStored));
    EXPECT_EQ(pStored, c.pSW);
    for (int i = 0; i < 64; i++) {
      // InPlace starts as a copy of In, so that encrypting it onto itself has the same plaintext
      // as the call with separate buffers.
      BYTES In = _Random(Rng, Block), Out(Block), InPlace = In, Direct1(Block), Back(Block);
      c.pDesc->pfEncrypt(Enc.ab, Out.data(), In.data());
      c.pDesc->pfEncrypt(Enc.ab, InPlace.data(), InPlace.data());
      // The generic call finds the cipher through the pointer stored in the context, so it takes
      // no descriptor.
      CRYPTO_CIPHER_Encrypt(Direct.ab, Direct1.data(), In.data());
      EXPECT_EQ(ToHex(Out), ToHex(InPlace));
      EXPECT_EQ(ToHex(Out), ToHex(Direct1));
      // Catches a routine that only copies its input, which the round trip alone would accept.
      EXPECT_NE(ToHex(Out), ToHex(In));
      c.pDesc->pfDecrypt(Dec.ab, Back.data(), Out.data());
      EXPECT_EQ(ToHex(Back), ToHex(In));
      // Overwrites the ciphertext, so it must come after the decryption into Back that still reads
      // it.
      c.pDesc->pfDecrypt(Dec.ab, Out.data(), Out.data());
      EXPECT_EQ(ToHex(Out), ToHex(In));
    }
    std::memset(Enc.ab + c.ContextSize, 0x5A, 64);  // the kill wipes its own context and no more
    c.pfKill(Enc.ab);
    // Stops at the first byte left over; otherwise one missed wipe would report a failure for each
    // byte of the context.
    for (size_t i = 0; i < c.ContextSize; i++) {
      ASSERT_EQ(Enc.ab[i], 0) << "byte " << i;
    }
    // The first byte behind the context is the one a wipe with too large a size would reach first.
    EXPECT_EQ(Enc.ab[c.ContextSize], 0x5A);
    c.pfKill(Dec.ab);
    c.pfKill(Direct.ab);
  }
}

// Covers two different properties: ciphers whose decrypt set-up leaves a context that still
// encrypts, and SEED, where the order of the round keys alone decides the direction.
TEST(CryptoCiphers, SameScheduleBothWaysAndSeedDecryptScheduleThroughEncrypt) {
  CRYPTO_Init();
  CRYPTO_InstallAll();
  std::mt19937 Rng(12);
  // Camellia, CAST-128, PRESENT, SM4, TDES and Twofish build one schedule for both
  // directions: a context set up for decryption also encrypts.
  for (const CIPHER_CASE& c : _aCase) {
    // Chosen by name: the search for "des" picks up des, tdes2 and tdes, while the prefixes take
    // in all key lengths of a family. A cipher that gets a separate decryption schedule must leave
    // this list.
    bool Shared = std::strncmp(c.sName, "present", 7) == 0 || std::strncmp(c.sName, "camellia", 8) == 0 || std::strcmp(c.sName, "sm4") == 0 ||
                  std::strncmp(c.sName, "cast5", 5) == 0 ||
                  std::strstr(c.sName, "des") != nullptr || std::strncmp(c.sName, "twofish", 7) == 0;
    if (!Shared) {
      continue;
    }
    SCOPED_TRACE(c.sName);
    BYTES Key = _Random(Rng, c.KeyLen), In = _Random(Rng, c.pDesc->BlockSize), A(In.size()), B(In.size());
    CTX Enc, Dec;
    c.pDesc->pfInitEncrypt(Enc.ab, Key.data(), c.KeyLen);
    c.pDesc->pfInitDecrypt(Dec.ab, Key.data(), c.KeyLen);
    CRYPTO_CIPHER_Encrypt(Enc.ab, A.data(), In.data());
    // Encrypts with the context set up for decryption; B can equal A only if that set-up left a
    // schedule the encrypt routine can use as it stands.
    CRYPTO_CIPHER_Encrypt(Dec.ab, B.data(), In.data());
    EXPECT_EQ(ToHex(A), ToHex(B));
  }
  // SEED's block routine is the same both ways: the reversed schedule decrypts.
  BYTES Key = _Random(Rng, 16), In = _Random(Rng, 16), Ct(16), Back(16);
  CRYPTO_SEED_CONTEXT Enc, Dec;
  CRYPTO_SEED_InitEncrypt(&Enc, Key.data(), 16);
  CRYPTO_SEED_InitDecrypt(&Dec, Key.data(), 16);
  CRYPTO_CIPHER_Encrypt(&Enc, Ct.data(), In.data());
  // Calls encrypt on purpose: with the reversed schedule in Dec it turns the ciphertext back into
  // In.
  CRYPTO_CIPHER_Encrypt(&Dec, Back.data(), Ct.data());
  EXPECT_EQ(ToHex(Back), ToHex(In));
  CRYPTO_SEED_Kill(&Enc);
  CRYPTO_SEED_Kill(&Dec);
}

// Triple DES encrypts with K1, decrypts with K2 and encrypts with K3. With three equal keys the
// first two steps cancel, leaving single DES; a 16-byte key uses K1 again as K3.
TEST(CryptoCiphers, TdesKeyingOptionsAgree) {
  CRYPTO_Init();
  CRYPTO_InstallAll();
  std::mt19937 Rng(13);
  for (int i = 0; i < 16; i++) {
    BYTES K = _Random(Rng, 24), In = _Random(Rng, 8), A(8), B(8);
    // Bytes 0 to 15 followed by 0 to 7 again, which spells out in 24 bytes what the 16-byte set-up
    // must do by itself.
    BYTES K121(K.begin(), K.begin() + 16);
    K121.insert(K121.end(), K.begin(), K.begin() + 8);
    BYTES K111(K.begin(), K.begin() + 8);
    K111.insert(K111.end(), K.begin(), K.begin() + 8);
    K111.insert(K111.end(), K.begin(), K.begin() + 8);
    CRYPTO_TDES_CONTEXT Ctx;
    CRYPTO_TDES_InitEncrypt(&Ctx, K.data(), 16);  // K1 K2 = K1 K2 K1
    CRYPTO_CIPHER_Encrypt(&Ctx, A.data(), In.data());
    CRYPTO_TDES_InitEncrypt(&Ctx, K121.data(), 24);
    CRYPTO_CIPHER_Encrypt(&Ctx, B.data(), In.data());
    EXPECT_EQ(ToHex(A), ToHex(B));
    CRYPTO_TDES_InitEncrypt(&Ctx, K111.data(), 24);  // K1 K1 K1 = single DES
    CRYPTO_CIPHER_Encrypt(&Ctx, A.data(), In.data());
    CRYPTO_TDES_InitEncrypt(&Ctx, K.data(), 8);
    CRYPTO_CIPHER_Encrypt(&Ctx, B.data(), In.data());
    EXPECT_EQ(ToHex(A), ToHex(B));
    // One context is keyed four times in a row without a kill between, so each set-up must fully
    // replace the previous schedule.
    CRYPTO_TDES_Kill(&Ctx);
  }
}

// Packing spreads 21 bytes, 168 bits, over 24 key bytes with 7 bits in each, and fills the lowest
// bit so that each byte has an odd number of ones.
TEST(CryptoCiphers, TdesPackedKeyHasOddParityAndCarriesTheMaterialBits) {
  CRYPTO_Init();
  CRYPTO_InstallAll();
  std::mt19937 Rng(14);
  // The two constant inputs force both parity values: seven zero bits need parity 1, giving 0x01,
  // and seven one bits need parity 0, giving 0xFE.
  BYTES Cases[] = {BYTES(21, 0x00), BYTES(21, 0xFF), _Random(Rng, 21), _Random(Rng, 21)};
  for (const BYTES& M : Cases) {
    SCOPED_TRACE(ToHex(M));
    uint8_t abKey[24];
    CRYPTO_TDES_PackKey(abKey, M.data(), 21);
    for (int i = 0; i < 24; i++) {
      EXPECT_EQ(__builtin_popcount(abKey[i]) % 2, 1) << "byte " << i;
    }
    // Bits count from the top of each byte. Bit 7 is the lowest bit of M[0] but the highest bit of
    // abKey[1], since the first key byte holds only bits 0 to 6.
    for (int Bit = 0; Bit < 168; Bit++) {
      int Material = (M[Bit / 8] >> (7 - Bit % 8)) & 1;
      // The shift runs from 7 down to 1, so the parity bit is left out of the comparison.
      int Key = (abKey[Bit / 7] >> (7 - Bit % 7)) & 1;
      ASSERT_EQ(Material, Key) << "bit " << Bit;
    }
    // the packed set-up equals the plain set-up with the built key
    BYTES In = _Random(Rng, 8), A(8), B(8);
    CRYPTO_TDES_CONTEXT Ctx;
    CRYPTO_TDES_InitEncryptPacked(&Ctx, M.data(), 21);
    CRYPTO_CIPHER_Encrypt(&Ctx, A.data(), In.data());
    CRYPTO_TDES_InitEncrypt(&Ctx, abKey, 24);
    CRYPTO_CIPHER_Encrypt(&Ctx, B.data(), In.data());
    EXPECT_EQ(ToHex(A), ToHex(B));
    CRYPTO_TDES_Kill(&Ctx);
  }
}

// IDEA multiplies modulo 2^16 + 1 = 65537, a prime, with the 16-bit value 0 standing for 2^16. So
// each 16-bit value has an inverse, 0 included.
TEST(CryptoCiphers, IdeaArithmetic) {
  struct {
    uint16_t a, b, Product;
  } aMul[] = {
    {0, 0, 1},          // 2^16 * 2^16 = 1 mod 2^16 + 1
    {0, 1, 0},          // 2^16 * 1 = 2^16
    {1, 1, 1},
    {2, 0x8000, 0},     // 2 * 2^15 = 2^16
    {0xFFFF, 0xFFFF, 4},  // (-2)^2
    {3, 5, 15},
  };
  for (const auto& c : aMul) {
    EXPECT_EQ(CRYPTO_IDEA_Mul(c.a, c.b), c.Product) << c.a << " * " << c.b;
  }
  EXPECT_EQ(CRYPTO_IDEA_MulInv(1), 1);
  // 2^16 is -1 modulo 65537, and -1 times itself is 1, so the value coded as 0 is its own inverse.
  EXPECT_EQ(CRYPTO_IDEA_MulInv(0), 0);
  // Samples 262 values. The counter is wider than the operands because a 16-bit one would wrap
  // before reaching 65536 and the loop would not end.
  for (uint32_t a = 2; a < 65536; a += 251) {
    EXPECT_EQ(CRYPTO_IDEA_Mul((uint16_t)a, CRYPTO_IDEA_MulInv((uint16_t)a)), 1) << a;
  }
  // The additive inverse works modulo 2^16 instead, where 0 is plain zero and 1 + 0xFFFF wraps to
  // 0.
  EXPECT_EQ(CRYPTO_IDEA_AddInv(0), 0);
  EXPECT_EQ(CRYPTO_IDEA_AddInv(1), 0xFFFF);
}

// The checks happen at compile time, so a changed layout stops the build. The sums count 8 bytes
// for the table pointer and so assume a 64-bit target.
TEST(CryptoCiphers, ContextSizes) {
  // Contexts whose kill must not be shared: each kill wipes its own size.
  static_assert(sizeof(CRYPTO_SM4_CONTEXT) == 136, "SM4 context: table and 32 round keys");
  static_assert(sizeof(CRYPTO_CAST_CONTEXT) == 144, "CAST-128 context: table, key length, Km and Kr (padded): "
                                                    "wider than SM4's, so the two keep their own kills");
  // Adds up to 400 bytes, a multiple of the pointer's 8-byte alignment.
  static_assert(sizeof(CRYPTO_TDES_CONTEXT) == 8 + 4 + 3 * 32 * 4 + 4, "TDES context");
  static_assert(sizeof(CRYPTO_PRESENT_CONTEXT) == 8 + 32 * 8, "PRESENT context");
  static_assert(sizeof(CRYPTO_BLOWFISH_CONTEXT) == 8 + 18 * 4 + 4 * 256 * 4, "Blowfish context");
  SUCCEED();
}

// Each EXPECT_EXIT body runs in a child process, so what it installs does not reach the parent.
// GoogleTest runs suites whose names end in DeathTest before the others; the first case depends on
// that, as it needs a process where nothing has been installed yet.
TEST(CryptoCipherDeathTest, EmptyPairsAndKeyLengthsOutsideTheBuffersPanic) {
  // Before any install the pairs are empty.
  EXPECT_EXIT(
      {
        CTX Ctx;
        uint8_t abKey[16] = {0};
        CRYPTO_SM4_InitEncrypt(Ctx.ab, abKey, 16);
      },
      testing::ExitedWithCode(100), "^CRYPTO: panic, system halted\\.\n$");
  struct {
    const char* sWhat;
    void (*pfInit)(void*, const uint8_t*, uint32_t);
    uint32_t KeyLen;
  } aCase[] = {
    {"TDES 12", CRYPTO_TDES_InitEncrypt, 12},         {"TDES 32", CRYPTO_TDES_InitDecrypt, 32},
    {"Blowfish 0", CRYPTO_BLOWFISH_InitEncrypt, 0},   {"Twofish 20", CRYPTO_TWOFISH_InitEncrypt, 20},
    {"Twofish 40", CRYPTO_TWOFISH_InitDecrypt, 40},   {"PRESENT 12", CRYPTO_PRESENT_InitEncrypt, 12},
    {"IDEA 8", CRYPTO_IDEA_InitEncrypt, 8},           {"IDEA decrypt 8", CRYPTO_IDEA_InitDecrypt, 8},
    {"SM4 8", CRYPTO_SM4_InitEncrypt, 8},             {"SEED 8", CRYPTO_SEED_InitDecrypt, 8},
    {"ARIA 20", CRYPTO_ARIA_InitEncrypt, 20},         {"ARIA decrypt 8", CRYPTO_ARIA_InitDecrypt, 8},
    {"Camellia 20", CRYPTO_CAMELLIA_InitEncrypt, 20}, {"Camellia decrypt 0", CRYPTO_CAMELLIA_InitDecrypt, 0},
    {"CAST-128 4", CRYPTO_CAST_InitEncrypt, 4},       {"CAST-128 decrypt 17", CRYPTO_CAST_InitDecrypt, 17},
  };
  for (const auto& c : aCase) {
    // Installing first makes the key length the only cause left for the panic. The 64-byte key
    // buffer is longer than the largest length in the table, 40, so the call itself passes a valid
    // range.
    EXPECT_EXIT(
        {
          CRYPTO_InstallAll();
          CTX Ctx;
          uint8_t abKey[64] = {0};
          c.pfInit(Ctx.ab, abKey, c.KeyLen);
        },
        testing::ExitedWithCode(100), "CRYPTO: panic, system halted\\.")
        << c.sWhat;
  }
  // 28 bytes of material would spread to 32 key bytes, more than the 24 that three DES keys take.
  EXPECT_EXIT(
      {
        CRYPTO_InstallAll();
        CRYPTO_TDES_CONTEXT Ctx;
        uint8_t abMaterial[28] = {0};
        CRYPTO_TDES_InitEncryptPacked(&Ctx, abMaterial, 28);
      },
      testing::ExitedWithCode(100), "CRYPTO: panic, system halted\\.");
}
