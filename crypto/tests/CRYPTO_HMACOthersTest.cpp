/*
 * HMAC over BLAKE2, MD5, RIPEMD-160, SHA-3 and SM3: the RFC 2202 (MD5) and
 * RFC 2286 (RIPEMD-160) cases, the key threshold at each member's block size
 * (the sponge rate for SHA-3), null and empty keys, clamped and truncated
 * outputs, pieces, and zeros after final and kill. All sixteen members are
 * compared with openssl and python by oracle_hashes.py.
 */
#include "CRYPTO_HMAC.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace {

// Drives nine HMAC members through one table of function pointers, so that the same checks run on
// hashes with different block sizes, MAC sizes and contexts. The fixture initialises the library
// and installs its implementations before each test. A helper runs init, add and final in caller
// storage, checks the guard byte behind the MAC and the zeroed context, and returns the MAC as
// hex. Expected values are published vectors or a second MAC made with an equivalent key.
class CryptoHmacOthers : public testing::Test {
 protected:
  void SetUp() override {
    CRYPTO_Init();
    CRYPTO_InstallAll();
  }
};

// One row per HMAC member. pfKeyHash is the plain hash of the same family, which lets a test hash
// a long key itself and compare; ContextSize tells how many bytes must be zero after final or
// kill.
struct Member {
  const char* sName;
  uint32_t B, L;  /* block and MAC size */
  void (*pfInit)(void*, const uint8_t*, uint32_t);
  void (*pfFinal)(void*, uint8_t*, uint32_t);
  void (*pfKill)(void*);
  void (*pfKeyHash)(uint8_t*, uint32_t, const uint8_t*, uint32_t);
  size_t ContextSize;
};

#define MEMBER(M, B, L, KEYHASH)                                                                        \
  {#M, B, L, CRYPTO_HMAC_##M##_Init, CRYPTO_HMAC_##M##_Final, CRYPTO_HMAC_##M##_Kill, KEYHASH,          \
   sizeof(CRYPTO_HMAC_##M##_CONTEXT)}

const Member _aMember[] = {
  MEMBER(BLAKE2B, 128, 64, CRYPTO_BLAKE2B_Calc),
  MEMBER(BLAKE2S, 64, 32, CRYPTO_BLAKE2S_Calc),
  MEMBER(MD5, 64, 16, CRYPTO_MD5_Calc),
  MEMBER(RIPEMD160, 64, 20, CRYPTO_RIPEMD160_Calc),
  MEMBER(SHA3_224, 144, 28, CRYPTO_SHA3_224_Calc),
  MEMBER(SHA3_256, 136, 32, CRYPTO_SHA3_256_Calc),
  MEMBER(SHA3_384, 104, 48, CRYPTO_SHA3_384_Calc),
  MEMBER(SHA3_512, 72, 64, CRYPTO_SHA3_512_Calc),
  MEMBER(SM3, 64, 32, CRYPTO_SM3_Calc),
};

// Has to be larger than the largest ContextSize by at least one byte, because the kill test reads
// the byte just behind the context.
struct alignas(16) Storage {
  uint8_t ab[640];
};

// The default OutLen of 64 covers the largest L in the table, so it asks for the full MAC. A Piece
// of 0 adds the message in one call; otherwise the last piece is cut to what remains, for example
// 33 bytes in pieces of 7 give four of 7 and one of 5.
std::string _Mac(const Member& m, const uint8_t* pKey, uint32_t KeyLen, const BYTES& Msg, uint32_t OutLen = 64,
                 size_t Piece = 0) {
  Storage S;
  m.pfInit(S.ab, pKey, KeyLen);
  if (Piece == 0) {
    CRYPTO_HASH_Add(S.ab, Msg.data(), (uint32_t)Msg.size());
  } else {
    for (size_t i = 0; i < Msg.size(); i += Piece) {
      CRYPTO_HASH_Add(S.ab, Msg.data() + i, (uint32_t)std::min(Piece, Msg.size() - i));
    }
  }
  uint8_t abOut[80];
  std::memset(abOut, 0xEE, sizeof(abOut));
  m.pfFinal(S.ab, abOut, OutLen);
  uint32_t n = std::min(OutLen, m.L);
  // n is at most 64 and abOut has 80 bytes, so a guard byte remains to be read even when OutLen is
  // L + 16.
  EXPECT_EQ(abOut[n], 0xEE) << m.sName << ": wrote past the MAC";
  EXPECT_EQ(ToHex(S.ab, m.ContextSize), std::string(2 * m.ContextSize, '0')) << m.sName << ": left after final";
  return ToHex(abOut, n);
}

const Member& _Find(const char* sName) {
  for (const Member& m : _aMember) {
    if (std::strcmp(m.sName, sName) == 0) {
      return m;
    }
  }
  return _aMember[0];
}

TEST_F(CryptoHmacOthers, PublishedMd5AndRipemd160Cases) {
  struct {
    const char* sMember;
    BYTES Key;
    std::string sMsg;
    const char* sWant;
  } aCase[] = {
    {"MD5", BYTES(16, 0x0b), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
    {"MD5", {'J', 'e', 'f', 'e'}, "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
    {"MD5", BYTES(16, 0xaa), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
    {"MD5", BYTES(80, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
     "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
    {"RIPEMD160", BYTES(20, 0x0b), "Hi There", "24cb4bd67d20fc1a5d2ed7732dcc39377f0a5668"},
    {"RIPEMD160", {'J', 'e', 'f', 'e'}, "what do ya want for nothing?", "dda6c0213a485a9e24f4742064a7f033b43c4069"},
    {"RIPEMD160", BYTES(20, 0xaa), std::string(50, '\xdd'), "b0b105360de759960ab4f35298e116e295d8e7c1"},
    {"RIPEMD160", BYTES(80, 0xaa), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
     "69ea60798d71616cce5fd0871e23754cd75d5a0a"},
  };
  for (const auto& c : aCase) {
    BYTES Msg(c.sMsg.begin(), c.sMsg.end());
    EXPECT_EQ(_Mac(_Find(c.sMember), c.Key.data(), (uint32_t)c.Key.size(), Msg), c.sWant) << c.sMember;
  }
}

TEST_F(CryptoHmacOthers, KeysUpToTheBlockAreUsedAndLongerKeysHashedFirst) {
  // A key of exactly B bytes is used unchanged; B + 1 bytes are replaced by
  // their digest (SHA3-224: 144/145, SHA3-512: 72/73 - the sponge rates).
  BYTES Msg = Pattern(90, 7);
  for (const Member& m : _aMember) {
    BYTES Key = Pattern(m.B + 1, m.B);
    uint8_t abDigest[64];
    m.pfKeyHash(abDigest, m.L, Key.data(), m.B + 1);
    EXPECT_EQ(_Mac(m, Key.data(), m.B + 1, Msg), _Mac(m, abDigest, m.L, Msg)) << m.sName << " B+1";
    // B bytes: differs from its digest's MAC and from B - 1 bytes plus a zero
    // byte only where the key really differs.
    BYTES Padded(Key.begin(), Key.begin() + (m.B - 1));
    Padded.push_back(0);
    // HMAC fills a short key with zeros up to the block, so for B = 64 a key of 63 bytes and the
    // same 63 bytes plus one zero are the same key.
    EXPECT_EQ(_Mac(m, Key.data(), m.B - 1, Msg), _Mac(m, Padded.data(), m.B, Msg)) << m.sName << " zero-padded key";
    m.pfKeyHash(abDigest, m.L, Key.data(), m.B);
    EXPECT_NE(_Mac(m, Key.data(), m.B, Msg), _Mac(m, abDigest, m.L, Msg)) << m.sName << " B";
  }
}

TEST_F(CryptoHmacOthers, NullEmptyAndZeroKeysAgreeAndOutputsTruncateOrClamp) {
  BYTES Msg = Pattern(33, 8);
  for (const Member& m : _aMember) {
    BYTES Zeros(m.L, 0);
    std::string Full = _Mac(m, nullptr, 0, Msg);
    EXPECT_EQ(Full.size(), 2u * m.L) << m.sName;
    EXPECT_EQ(_Mac(m, Zeros.data(), 0, Msg), Full) << m.sName;
    // Works as an empty key because L is no larger than B in any row, so the zeros are padded and
    // not hashed.
    EXPECT_EQ(_Mac(m, Zeros.data(), m.L, Msg), Full) << m.sName;
    EXPECT_EQ(_Mac(m, nullptr, 0, Msg, 10), Full.substr(0, 20)) << m.sName;
    EXPECT_EQ(_Mac(m, nullptr, 0, Msg, m.L + 16), Full) << m.sName;  // clamped
    EXPECT_EQ(_Mac(m, nullptr, 0, Msg, 64, 1), Full) << m.sName;     // byte by byte
    EXPECT_EQ(_Mac(m, nullptr, 0, Msg, 64, 7), Full) << m.sName;
  }
}

TEST_F(CryptoHmacOthers, KillLeavesZerosAndTheBlake2bPadsAreOpadFirst) {
  BYTES Key = Pattern(20, 9);
  for (const Member& m : _aMember) {
    Storage S;
    std::memset(S.ab, 0xAA, sizeof(S.ab));
    m.pfInit(S.ab, Key.data(), 20);
    CRYPTO_HASH_Add(S.ab, Key.data(), 20);
    m.pfKill(S.ab);
    EXPECT_EQ(ToHex(S.ab, m.ContextSize), std::string(2 * m.ContextSize, '0')) << m.sName;
    // The 0xAA fill from before init still has to stand in the first byte after the context, which
    // shows that kill keeps to its own size.
    EXPECT_EQ(S.ab[m.ContextSize], 0xAA) << m.sName << ": wiped past the context";
  }
  EXPECT_LT(offsetof(CRYPTO_HMAC_BLAKE2B_CONTEXT, abOpad), offsetof(CRYPTO_HMAC_BLAKE2B_CONTEXT, abIpad));
  EXPECT_LT(offsetof(CRYPTO_HMAC_SHA3_256_CONTEXT, abIpad), offsetof(CRYPTO_HMAC_SHA3_256_CONTEXT, abOpad));
  CRYPTO_HMAC_BLAKE2B_CONTEXT Ctx;
  CRYPTO_HMAC_BLAKE2B_Init(&Ctx, Key.data(), 20);
  // A 20-byte key is used unhashed, so the first pad byte is the first key byte XORed with the pad
  // constant; this ties the field names to the pads they hold.
  EXPECT_EQ(Ctx.abOpad[0], (uint8_t)(Key[0] ^ 0x5C));
  EXPECT_EQ(Ctx.abIpad[0], (uint8_t)(Key[0] ^ 0x36));
  CRYPTO_HMAC_BLAKE2B_Kill(&Ctx);
}

}  // namespace
