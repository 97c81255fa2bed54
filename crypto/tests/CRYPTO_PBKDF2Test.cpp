/*
 * PBKDF2-HMAC-SHA-256: RFC 7914 vector, output lengths around the 32-byte
 * block against python's hashlib, iteration counts 0 and 1, null and empty
 * passwords, and the remote server's parameters.
 */
#include "CRYPTO_PBKDF2.h"
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Derives keys with PBKDF2 and compares them with fixed hex, with python's answers, or with a
// second derivation from other arguments. Each derivation goes through _Derive, which expects a
// return value of 0 and checks eight guard bytes behind the output. The fixture runs CRYPTO_Init
// before each test.
class CryptoPbkdf2 : public testing::Test {
 protected:
  void SetUp() override { CRYPTO_Init(); }
};

// Returns Len bytes as hex, so Len 0 gives an empty string. The guard bytes also keep Out from
// being empty in that case.
std::string _Derive(const uint8_t* pPass, uint32_t PassLen, const BYTES& Salt, uint32_t Iter, uint32_t Len) {
  BYTES Out(Len + 8, 0xEE);
  EXPECT_EQ(CRYPTO_PBKDF2_HMAC_SHA256_Calc(pPass, PassLen, Salt.data(), (uint32_t)Salt.size(), Iter, Out.data(), Len),
            0);
  EXPECT_EQ(ToHex(Out.data() + Len, 8), "eeeeeeeeeeeeeeee") << "wrote past the output";
  return ToHex(Out.data(), Len);
}

TEST_F(CryptoPbkdf2, Rfc7914FirstVector) {
  std::string p = "passwd", s = "salt";
  EXPECT_EQ(_Derive(reinterpret_cast<const uint8_t*>(p.data()), 6, BYTES(s.begin(), s.end()), 1, 64),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

TEST_F(CryptoPbkdf2, OutputLengthsMatchHashlib) {
  BYTES Pass = Pattern(8, 1), Salt = Pattern(6, 2);
  std::vector<uint32_t> aLen = {0, 1, 31, 32, 33, 40, 64, 100};
  // hashlib refuses length 0; its output is empty by definition.
  std::string Program = "import hashlib\n"
                        "def dk(n): return hashlib.pbkdf2_hmac('sha256', bytes.fromhex('" + ToHex(Pass) +
                        "'), bytes.fromhex('" + ToHex(Salt) + "'), 3, n).hex() if n else ''\n";
  // One line per length, in the order of aLen. Length 0 prints an empty line, which RunPython
  // keeps, so both lists stay in step.
  for (uint32_t Len : aLen) {
    Program += "print(dk(" + std::to_string(Len) + "))\n";
  }
  std::vector<std::string> aWant = RunPython(Program);
  // Must stop the test: RunPython returns an empty list on failure, and the loop below would index
  // past it.
  ASSERT_EQ(aWant.size(), aLen.size()) << "python3 oracle failed";
  for (size_t i = 0; i < aLen.size(); i++) {
    EXPECT_EQ(_Derive(Pass.data(), 8, Salt, 3, aLen[i]), aWant[i]) << aLen[i];
  }
  std::string Long = _Derive(Pass.data(), 8, Salt, 3, 40);
  // 64 hex digits are the first 32 bytes; asking for more output must not change them.
  EXPECT_EQ(Long.substr(0, 64), _Derive(Pass.data(), 8, Salt, 3, 32));
}

TEST_F(CryptoPbkdf2, IterationsZeroAndOneAndNullPassword) {
  BYTES Salt = Pattern(16, 4), Pass = Pattern(100, 5);
  EXPECT_EQ(_Derive(Pass.data(), 100, Salt, 0, 48), _Derive(Pass.data(), 100, Salt, 1, 48));
  uint8_t b = 0x41;
  // The right-hand call passes a valid pointer with length 0, so the byte 0x41 must not enter the
  // result.
  EXPECT_EQ(_Derive(nullptr, 0, Salt, 2, 33), _Derive(&b, 0, Salt, 2, 33));
  EXPECT_NE(_Derive(Pass.data(), 100, Salt, 1, 32), _Derive(Pass.data(), 100, Salt, 2, 32));
}

TEST_F(CryptoPbkdf2, TunnelParameters) {
  const uint8_t abChallenge[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::string s = "secret";
  // The challenge is the password and the text is the salt. 64 bytes are derived, but only the
  // first 32 are compared.
  EXPECT_EQ(_Derive(abChallenge, 8, BYTES(s.begin(), s.end()), 10000, 64).substr(0, 64),
            "0482b3173acc57fd57ad39c8094e73b82ba4962980f87dbfefe709a42d5a6084");
}

}  // namespace
