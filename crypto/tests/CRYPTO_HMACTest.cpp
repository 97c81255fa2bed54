/*
 * HMAC over SHA-1 and SHA-2: every member against python's hmac for the key
 * lengths around the block size, null and empty keys, long keys hashed
 * first, truncation and clamping, pieces, and the wipe on final and kill.
 */
#include "CRYPTO_HMAC.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks HMAC over seven SHA-1 and SHA-2 members, taking functions and sizes from one table. A
// helper runs init, add and final in a union of contexts, tests that final zeroed the context, and
// returns the MAC in hex. One test writes a Python program with a line for each case and compares
// its output in the same order; others compare two keys that must act alike, or a piecewise run
// with a whole one. The SHA-256 calls are also used directly to follow one context through
// repeated messages, a new key, final and kill.
struct Member {
  const char* sPython;  /* digest name for python's hmac */
  uint32_t B, L;        /* block and MAC size */
  void (*pfInit)(void*, const uint8_t*, uint32_t);
  void (*pfFinal)(void*, uint8_t*, uint32_t);
  void (*pfKill)(void*);
  size_t ContextSize;
};

#define MEMBER(py, M, B, L) \
  {py, B, L, CRYPTO_HMAC_##M##_Init, CRYPTO_HMAC_##M##_Final, CRYPTO_HMAC_##M##_Kill, sizeof(CRYPTO_HMAC_##M##_CONTEXT)}

const Member _aMember[] = {
  MEMBER("sha1", SHA1, 64, 20),
  MEMBER("sha224", SHA224, 64, 28),
  MEMBER("sha256", SHA256, 64, 32),
  MEMBER("sha384", SHA384, 128, 48),
  MEMBER("sha512", SHA512, 128, 64),
  MEMBER("sha512_224", SHA512_224, 128, 28),
  MEMBER("sha512_256", SHA512_256, 128, 32),
};

// Shared storage for the whole table: the largest of the three members must be at least as large
// as any ContextSize, since the helper reads that many bytes back after final.
union AnyContext {
  CRYPTO_HMAC_SHA1_CONTEXT a;
  CRYPTO_HMAC_SHA256_CONTEXT b;
  CRYPTO_HMAC_SHA512_CONTEXT c;
};

// Returns min(OutLen, L) bytes as hex, so a request for 16 bytes gives 32 digits. With a Piece
// above 0 an empty message leads to no add call at all.
std::string _Mac(const Member& m, const uint8_t* pKey, uint32_t KeyLen, const BYTES& Msg, uint32_t OutLen,
                 size_t Piece = 0) {
  AnyContext Ctx;
  m.pfInit(&Ctx, pKey, KeyLen);
  if (Piece == 0) {
    CRYPTO_HASH_Add(&Ctx, Msg.data(), (uint32_t)Msg.size());
  } else {
    for (size_t i = 0; i < Msg.size(); i += Piece) {
      CRYPTO_HASH_Add(&Ctx, Msg.data() + i, (uint32_t)std::min(Piece, Msg.size() - i));
    }
  }
  uint8_t abOut[64];
  m.pfFinal(&Ctx, abOut, OutLen);
  EXPECT_EQ(ToHex(reinterpret_cast<uint8_t*>(&Ctx), m.ContextSize), std::string(2 * m.ContextSize, '0'))
      << "context left after final";
  return ToHex(abOut, std::min(OutLen, m.L));
}

class CryptoHmac : public testing::Test {
 protected:
  void SetUp() override {
    CRYPTO_Init();
    CRYPTO_InstallAll();
  }
};

TEST_F(CryptoHmac, KeyLengthsAroundTheBlockMatchPython) {
  std::string Program = "import hmac\n";
  std::vector<std::string> aOurs;
  BYTES Msg = Pattern(150, 77);
  for (const Member& m : _aMember) {
    // For SHA-256 these are 0, 1, 32, 63, 64, 65 and 192 bytes: padded keys, a key that fills the
    // block, and two that are hashed first.
    for (uint32_t KeyLen : {0u, 1u, m.L, m.B - 1, m.B, m.B + 1, 3 * m.B}) {
      BYTES Key = Pattern(KeyLen, KeyLen);
      aOurs.push_back(_Mac(m, Key.data(), KeyLen, Msg, m.L));
      Program += "print(hmac.new(bytes.fromhex('" + ToHex(Key) + "'), bytes.fromhex('" + ToHex(Msg) + "'), '" +
                 m.sPython + "').hexdigest())\n";
    }
  }
  std::vector<std::string> aWant = RunPython(Program);
  // The counts have to match before the loop indexes aWant, and a failed interpreter is told apart
  // from a wrong MAC.
  ASSERT_EQ(aWant.size(), aOurs.size()) << "python3 oracle failed";
  for (size_t i = 0; i < aOurs.size(); i++) {
    EXPECT_EQ(aOurs[i], aWant[i]) << "case " << i;
  }
}

TEST_F(CryptoHmac, NullKeyEqualsEmptyKeyAndLZeroBytes) {
  BYTES Msg = Pattern(40, 5);
  for (const Member& m : _aMember) {
    // Empty holds one byte of 0x55 so that its pointer is not null; reading that byte in spite of
    // length 0 would change the MAC.
    BYTES Zeros(m.L, 0), Empty(1, 0x55);
    std::string Null = _Mac(m, nullptr, 0, Msg, m.L);
    EXPECT_EQ(_Mac(m, Empty.data(), 0, Msg, m.L), Null) << m.sPython;
    EXPECT_EQ(_Mac(m, Zeros.data(), m.L, Msg, m.L), Null) << m.sPython;
    EXPECT_EQ(_Mac(m, nullptr, 12345, Msg, m.L), Null) << m.sPython << ": a null key ignores its length";
  }
}

TEST_F(CryptoHmac, LongKeyIsHashedFirstAndBlockKeyUsedAsIs) {
  BYTES Msg = Pattern(33, 6);
  const Member& m = _aMember[2];  // SHA-256
  BYTES Key65 = Pattern(65, 1), Key64 = Pattern(64, 1);
  uint8_t abDigest[32];
  CRYPTO_SHA256_Calc(abDigest, 32, Key65.data(), 65);
  EXPECT_EQ(_Mac(m, Key65.data(), 65, Msg, 32), _Mac(m, abDigest, 32, Msg, 32));
  CRYPTO_SHA256_Calc(abDigest, 32, Key64.data(), 64);
  EXPECT_NE(_Mac(m, Key64.data(), 64, Msg, 32), _Mac(m, abDigest, 32, Msg, 32));
}

TEST_F(CryptoHmac, TruncationClampingAndPieces) {
  BYTES Msg = Pattern(300, 8), Key = Pattern(20, 9);
  for (const Member& m : _aMember) {
    std::string Full = _Mac(m, Key.data(), 20, Msg, m.L);
    EXPECT_EQ(_Mac(m, Key.data(), 20, Msg, 16), Full.substr(0, 32)) << m.sPython;
    // 129 is one byte more than two 64-byte blocks or one 128-byte block, so the pieces drift
    // against the block boundaries.
    for (size_t Piece : {1, 7, 64, 129}) {
      EXPECT_EQ(_Mac(m, Key.data(), 20, Msg, m.L, Piece), Full) << m.sPython << " pieces of " << Piece;
    }
    // Asking for more than the MAC writes the MAC and nothing beyond it.
    AnyContext Ctx;
    uint8_t abOut[80];
    std::memset(abOut, 0xEE, sizeof(abOut));
    m.pfInit(&Ctx, Key.data(), 20);
    CRYPTO_HASH_Add(&Ctx, Msg.data(), 300);
    m.pfFinal(&Ctx, abOut, 80);
    EXPECT_EQ(ToHex(abOut, m.L), Full);
    for (uint32_t i = m.L; i < 80; i++) {
      ASSERT_EQ(abOut[i], 0xEE) << m.sPython << " wrote byte " << i;
    }
  }
}

TEST_F(CryptoHmac, KillLeavesZerosAndMayRepeat) {
  // 200 bytes exceed both block sizes, so init goes through key hashing before the context is
  // killed.
  BYTES Key = Pattern(200, 3);
  for (const Member& m : _aMember) {
    AnyContext Ctx;
    m.pfInit(&Ctx, Key.data(), 200);
    CRYPTO_HASH_Add(&Ctx, Key.data(), 10);
    m.pfKill(&Ctx);
    EXPECT_EQ(ToHex(reinterpret_cast<uint8_t*>(&Ctx), m.ContextSize), std::string(2 * m.ContextSize, '0'))
        << m.sPython;
    m.pfKill(&Ctx);  // a killed context holds no table: nothing to call
  }
}

/* One key set-up serving many messages: each Next gives the MAC a fresh
 * context would, a truncated one included; an Init on a context in use
 * (keyed, data added) takes the new key and nothing of the old one; Final
 * and Kill after Next leave zeros. */
TEST_F(CryptoHmac, NextServesMessagesUnderOneKeyAndInitTakesANewKey) {
  const Member& m = _aMember[2];  // SHA-256
  BYTES K1 = Pattern(20, 11), K2 = Pattern(100, 12);  // K2 is hashed first
  // The empty message comes first, so the first Next runs straight after Init without any data.
  const BYTES aMsg[] = {BYTES(), Pattern(32, 13), Pattern(200, 14), Pattern(64, 15)};
  CRYPTO_HMAC_SHA256_CONTEXT Ctx;
  uint8_t abOut[32];
  CRYPTO_HMAC_SHA256_Init(&Ctx, K1.data(), 20);
  for (const BYTES& Msg : aMsg) {
    for (size_t i = 0; i < Msg.size(); i += 7) {
      CRYPTO_HASH_Add(&Ctx, Msg.data() + i, (uint32_t)std::min<size_t>(7, Msg.size() - i));
    }
    CRYPTO_HMAC_SHA256_Next(&Ctx, abOut, 32);
    EXPECT_EQ(ToHex(abOut, 32), _Mac(m, K1.data(), 20, Msg, 32)) << "message of " << Msg.size();
  }
  // The context still has to serve K1 here although four messages have been finished, and the
  // 16-byte request must give the first half of the full MAC.
  CRYPTO_HASH_Add(&Ctx, aMsg[1].data(), 32);
  CRYPTO_HMAC_SHA256_Next(&Ctx, abOut, 16);
  EXPECT_EQ(ToHex(abOut, 16), _Mac(m, K1.data(), 20, aMsg[1], 16));
  CRYPTO_HASH_Add(&Ctx, aMsg[2].data(), 50);  // left behind by the new key
  CRYPTO_HMAC_SHA256_Init(&Ctx, K2.data(), 100);
  for (const BYTES& Msg : aMsg) {
    CRYPTO_HASH_Add(&Ctx, Msg.data(), (uint32_t)Msg.size());
    CRYPTO_HMAC_SHA256_Next(&Ctx, abOut, 32);
    EXPECT_EQ(ToHex(abOut, 32), _Mac(m, K2.data(), 100, Msg, 32)) << "new key, message of " << Msg.size();
  }
  // Final has to work on the state that the last Next left behind, without another Init.
  CRYPTO_HASH_Add(&Ctx, aMsg[2].data(), 200);
  CRYPTO_HMAC_SHA256_Final(&Ctx, abOut, 32);
  EXPECT_EQ(ToHex(abOut, 32), _Mac(m, K2.data(), 100, aMsg[2], 32));
  EXPECT_EQ(ToHex(reinterpret_cast<uint8_t*>(&Ctx), sizeof(Ctx)), std::string(2 * sizeof(Ctx), '0'));
  CRYPTO_HMAC_SHA256_Init(&Ctx, nullptr, 0);
  CRYPTO_HMAC_SHA256_Next(&Ctx, abOut, 32);
  EXPECT_EQ(ToHex(abOut, 32), _Mac(m, nullptr, 0, BYTES(), 32));
  CRYPTO_HMAC_SHA256_Kill(&Ctx);
  EXPECT_EQ(ToHex(reinterpret_cast<uint8_t*>(&Ctx), sizeof(Ctx)), std::string(2 * sizeof(Ctx), '0'));
}

TEST_F(CryptoHmac, Rfc4231Case5TruncatedTo128Bits) {
  BYTES Key(20, 0x0c);
  std::string s = "Test With Truncation";
  BYTES Msg(s.begin(), s.end());
  // Rows 2 and 4 are SHA-256 and SHA-512; reordering the table would break these fixed indices.
  EXPECT_EQ(_Mac(_aMember[2], Key.data(), 20, Msg, 16), "a3b6167473100ee06e0c796c2955552b");
  EXPECT_EQ(_Mac(_aMember[4], Key.data(), 20, Msg, 16), "415fad6271580a531d4179bc891d87a6");
}

}  // namespace
