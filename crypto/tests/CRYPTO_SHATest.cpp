/*
 * SHA-1 and SHA-2: every member against python's own (non-OpenSSL) hash
 * modules for message lengths 0..300 and 1000, piecewise against one-shot,
 * reading a digest without disturbing the message, clamped output lengths,
 * unaligned data and the wipe on final.
 */
#include "CRYPTO_SHA.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Puts the SHA members through the same checks by looping over a table. A row ties a python
// expression to the descriptor, the one-shot function and the context size of one hash, so most
// tests name no hash themselves. For the oracle test the rows and lengths are turned into one
// python program, and its output lines are read back in the same nested order. The remaining tests
// compare the library with itself or with fixed digests.
struct Member {
  const char* sPython;          /* constructor in the oracle program */
  const CRYPTO_HASH_API* pDesc; /* our descriptor */
  void (*pfCalc)(uint8_t*, uint32_t, const uint8_t*, uint32_t);
  size_t ContextSize;           /* sizeof the member's context */
};

// The row order sets the order of the oracle's output. The lambdas make hashlib.new callable with
// the data alone, like the other constructors.
const Member _aMember[] = {
  {"_sha1.sha1", &CRYPTO_HASH_DESC_SHA1, CRYPTO_SHA1_Calc, sizeof(CRYPTO_SHA1_CONTEXT)},
  {"_sha256.sha224", &CRYPTO_HASH_DESC_SHA224, CRYPTO_SHA224_Calc, sizeof(CRYPTO_SHA224_CONTEXT)},
  {"_sha256.sha256", &CRYPTO_HASH_DESC_SHA256, CRYPTO_SHA256_Calc, sizeof(CRYPTO_SHA256_CONTEXT)},
  {"_sha512.sha384", &CRYPTO_HASH_DESC_SHA384, CRYPTO_SHA384_Calc, sizeof(CRYPTO_SHA384_CONTEXT)},
  {"_sha512.sha512", &CRYPTO_HASH_DESC_SHA512, CRYPTO_SHA512_Calc, sizeof(CRYPTO_SHA512_CONTEXT)},
  {"(lambda d: hashlib.new('sha512_224', d))", &CRYPTO_HASH_DESC_SHA512_224, CRYPTO_SHA512_224_Calc, sizeof(CRYPTO_SHA512_224_CONTEXT)},
  {"(lambda d: hashlib.new('sha512_256', d))", &CRYPTO_HASH_DESC_SHA512_256, CRYPTO_SHA512_256_Calc, sizeof(CRYPTO_SHA512_256_CONTEXT)},
};

/* The message of length n used on both sides. */
BYTES _Message(size_t n) {
  BYTES b(n);
  for (size_t i = 0; i < n; i++) {
    // Must stay equal to the expression in the python program. The cast does what & 255 does
    // there: byte 37 is 262 and becomes 6.
    b[i] = (uint8_t)(i * 7 + 3);
  }
  return b;
}

// The 302 lengths in the order of python's list(range(301)) + [1000]; change both together.
std::vector<size_t> _Lengths() {
  std::vector<size_t> v;
  for (size_t n = 0; n <= 300; n++) {
    v.push_back(n);
  }
  v.push_back(1000);
  return v;
}

// Storage for the context of whichever row is being tested. SHA-224 and the shortened SHA-512
// members have no field of their own, so their contexts must not be larger than this union.
union AnyContext {
  CRYPTO_SHA1_CONTEXT Sha1;
  CRYPTO_SHA256_CONTEXT Sha256;
  CRYPTO_SHA512_CONTEXT Sha512;
};

class CryptoSha : public testing::Test {
 protected:
  void SetUp() override {
    CRYPTO_Init();
    CRYPTO_InstallAll();
  }
};

TEST_F(CryptoSha, EveryMemberAndLengthMatchesPython) {
  std::string Program = "import _sha1, _sha256, _sha512, hashlib\n"
                        "for f in [";
  for (const Member& m : _aMember) {
    Program += std::string(m.sPython) + ", ";
  }
  Program += "]:\n"
             "    for n in list(range(301)) + [1000]:\n"
             "        print(f(bytes((i * 7 + 3) & 255 for i in range(n))).hexdigest())\n";
  std::vector<std::string> aWant = RunPython(Program);
  std::vector<size_t> aLen = _Lengths();
  // Seven rows of 302 lengths make 2114 lines. A failed python run returns none, and aWant[k++]
  // would then read past the end.
  ASSERT_EQ(aWant.size(), aLen.size() * (sizeof(_aMember) / sizeof(_aMember[0]))) << "python3 oracle failed";
  size_t k = 0;
  for (const Member& m : _aMember) {
    uint32_t Size = (uint32_t)m.pDesc->DigestSize;
    for (size_t n : aLen) {
      BYTES Msg = _Message(n);
      uint8_t abOut[64];
      m.pfCalc(abOut, Size, Msg.data(), (uint32_t)n);
      ASSERT_EQ(ToHex(abOut, Size), aWant[k++]) << m.sPython << " length " << n;
    }
  }
}

TEST_F(CryptoSha, PiecesGetsAndOneShotAgree) {
  BYTES Msg = _Message(777);
  for (const Member& m : _aMember) {
    uint32_t Size = (uint32_t)m.pDesc->DigestSize;
    uint8_t abWant[64], abGot[64], abAgain[64];
    m.pfCalc(abWant, Size, Msg.data(), (uint32_t)Msg.size());
    // byte by byte
    AnyContext Ctx;
    m.pDesc->pfInit(&Ctx);
    for (uint8_t b : Msg) {
      m.pDesc->pfAdd(&Ctx, &b, 1);
    }
    m.pDesc->pfGet(&Ctx, abGot, Size);
    EXPECT_EQ(ToHex(abGot, Size), ToHex(abWant, Size)) << m.sPython;
    // uneven pieces with a get (twice) after each; data after a get continues the message
    m.pDesc->pfInit(&Ctx);
    size_t Pos = 0;
    // The sizes sit around the 64-byte and 128-byte blocks. The leading 0 makes the first get
    // return the digest of the empty message, and 1 + 63 then fills a 64-byte block exactly.
    static const size_t aPiece[] = {0, 1, 63, 64, 65, 127, 128, 129, 3};
    // One pass over the table takes 580 bytes, so it starts again; the last piece, due to be 127,
    // is cut to the 4 bytes left after 773.
    for (size_t i = 0; Pos < Msg.size(); i++) {
      size_t n = std::min(aPiece[i % 9], Msg.size() - Pos);
      m.pDesc->pfAdd(&Ctx, Msg.data() + Pos, (uint32_t)n);
      Pos += n;
      m.pDesc->pfGet(&Ctx, abGot, Size);
      m.pDesc->pfGet(&Ctx, abAgain, Size);
      EXPECT_EQ(ToHex(abGot, Size), ToHex(abAgain, Size));
      uint8_t abPrefix[64];
      // The reference is computed afresh over the first Pos bytes, so a get that disturbed the
      // state shows up at the next piece.
      m.pfCalc(abPrefix, Size, Msg.data(), (uint32_t)Pos);
      EXPECT_EQ(ToHex(abGot, Size), ToHex(abPrefix, Size)) << m.sPython << " after " << Pos;
    }
    // Final is given no descriptor, so it depends on what init left in the context.
    CRYPTO_HASH_Final(&Ctx, abGot, Size);
    EXPECT_EQ(ToHex(abGot, Size), ToHex(abWant, Size)) << m.sPython;
  }
}

TEST_F(CryptoSha, ShortGetIsThePrefixAndLongRequestsAreClamped) {
  BYTES Msg = _Message(100);
  uint8_t abFull[32];
  CRYPTO_SHA256_Calc(abFull, 32, Msg.data(), 100);
  CRYPTO_SHA256_CONTEXT Ctx;
  CRYPTO_SHA256_Init(&Ctx);
  CRYPTO_HASH_Add(&Ctx, Msg.data(), 100);
  // The longest digest takes 64 bytes, which leaves at least 16 guard bytes even when 80 are asked
  // for.
  uint8_t abOut[80];
  std::memset(abOut, 0xEE, sizeof(abOut));
  CRYPTO_HASH_Get(&Ctx, abOut, 16);
  // Reads one byte more than was asked for, to see the fill value right behind the prefix.
  EXPECT_EQ(ToHex(abOut, 17), ToHex(abFull, 16) + "ee");
  struct {
    const char* sWhat;
    void (*pfRun)(uint8_t* pOut, const BYTES& Msg);
    uint32_t Written;
  } aCase[] = {
    {"SHA-224 get asked for 32", [](uint8_t* p, const BYTES& m) {
       CRYPTO_SHA224_CONTEXT c;
       CRYPTO_SHA224_Init(&c);
       CRYPTO_HASH_Add(&c, m.data(), 100);
       CRYPTO_HASH_Final(&c, p, 32);
     }, 28},
    {"SHA-256 one-shot asked for 80", [](uint8_t* p, const BYTES& m) { CRYPTO_SHA256_Calc(p, 80, m.data(), 100); }, 32},
    {"SHA-1 one-shot asked for 64", [](uint8_t* p, const BYTES& m) { CRYPTO_SHA1_Calc(p, 64, m.data(), 100); }, 20},
    {"SHA-384 one-shot asked for 64", [](uint8_t* p, const BYTES& m) { CRYPTO_SHA384_Calc(p, 64, m.data(), 100); }, 48},
    {"SHA-512/224 one-shot asked for 64", [](uint8_t* p, const BYTES& m) { CRYPTO_SHA512_224_Calc(p, 64, m.data(), 100); }, 28},
    {"SHA-512 get asked for 80", [](uint8_t* p, const BYTES& m) {
       CRYPTO_SHA512_CONTEXT c;
       CRYPTO_SHA512_Init(&c);
       CRYPTO_HASH_Add(&c, m.data(), 100);
       CRYPTO_HASH_Final(&c, p, 80);
     }, 64},
  };
  for (const auto& c : aCase) {
    std::memset(abOut, 0xEE, sizeof(abOut));
    c.pfRun(abOut, Msg);
    // Works only while none of these digests ends in 0xEE; a new row or message has to keep to
    // that.
    EXPECT_NE(abOut[c.Written - 1], 0xEE) << c.sWhat;  // last digest byte written
    for (uint32_t i = c.Written; i < sizeof(abOut); i++) {
      ASSERT_EQ(abOut[i], 0xEE) << c.sWhat << " wrote byte " << i;
    }
  }
}

TEST_F(CryptoSha, Sha384ContextCarriesTheSha512Table) {
  CRYPTO_SHA384_CONTEXT Ctx;
  CRYPTO_SHA384_Init(&Ctx);
  EXPECT_EQ(Ctx.pAPI, &CRYPTO_SHA512_SW);
  // The size found through the context is 64 while the descriptor says 48, so code that needs the
  // SHA-384 length must not take it from pAPI.
  EXPECT_EQ(Ctx.pAPI->DigestSize, 64u);
  EXPECT_EQ(CRYPTO_HASH_DESC_SHA384.DigestSize, 48u);
  uint8_t abOut[64];
  std::memset(abOut, 0xEE, sizeof(abOut));
  CRYPTO_HASH_DESC_SHA384.pfGet(&Ctx, abOut, 64);  // the descriptor stops at 48
  EXPECT_EQ(ToHex(abOut + 48, 16), std::string(32, 'e'));
  CRYPTO_SHA384_Calc(abOut, 48, reinterpret_cast<const uint8_t*>("abc"), 3);
  EXPECT_EQ(ToHex(abOut, 48), "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
                              "8086072ba1e7cc2358baeca134c825a7");
}

TEST_F(CryptoSha, UnalignedDataAndZerosAfterFinalAndKill) {
  BYTES Buf = _Message(1 + 300);
  for (const Member& m : _aMember) {
    uint32_t Size = (uint32_t)m.pDesc->DigestSize;
    uint8_t abA[64], abB[64];
    // The same 300 bytes at the start of a vector's storage, which is aligned, while Buf is read
    // from one byte further on.
    BYTES Copy(Buf.begin() + 1, Buf.end());
    m.pfCalc(abA, Size, Buf.data() + 1, 300);  // whole blocks straight from an odd address
    m.pfCalc(abB, Size, Copy.data(), 300);
    EXPECT_EQ(ToHex(abA, Size), ToHex(abB, Size)) << m.sPython;
    AnyContext Ctx;
    m.pDesc->pfInit(&Ctx);
    // 70 bytes are no multiple of either block size, so message bytes are still waiting in the
    // context when it is wiped.
    m.pDesc->pfAdd(&Ctx, Buf.data(), 70);
    CRYPTO_HASH_Final(&Ctx, abA, Size);
    // Uses the member's own size because the union may be larger, and bytes beyond that context
    // are not its to clear.
    EXPECT_EQ(ToHex(reinterpret_cast<uint8_t*>(&Ctx), m.ContextSize), std::string(2 * m.ContextSize, '0')) << m.sPython;
    m.pDesc->pfInit(&Ctx);
    m.pDesc->pfAdd(&Ctx, Buf.data(), 70);
    CRYPTO_HASH_Kill(&Ctx);
    EXPECT_EQ(ToHex(reinterpret_cast<uint8_t*>(&Ctx), m.ContextSize), std::string(2 * m.ContextSize, '0')) << m.sPython;
  }
}

TEST_F(CryptoSha, MillionA) {
  // Exactly 15625 blocks of 64 bytes, so the padding needs a block of its own.
  BYTES Msg(1000000, 'a');
  uint8_t abOut[32];
  CRYPTO_SHA256_Calc(abOut, 32, Msg.data(), (uint32_t)Msg.size());
  EXPECT_EQ(ToHex(abOut, 32), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  CRYPTO_SHA1_Calc(abOut, 20, Msg.data(), (uint32_t)Msg.size());
  EXPECT_EQ(ToHex(abOut, 20), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

}  // namespace
