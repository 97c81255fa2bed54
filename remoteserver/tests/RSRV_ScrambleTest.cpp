/*
 * The payload scrambler of the client protocol: the chain with its public
 * start value, checked against bytes worked out by hand, and decoding as
 * the inverse of encoding (in place, any length).
 */
#include "RSRV_Session.h"

#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace TestByteNames;

namespace {

std::string Encode(std::string s) {
  RSRV_EncodePayload(reinterpret_cast<uint8_t*>(&s[0]), (uint32_t)s.size());
  return s;
}

std::string Decode(std::string s) {
  RSRV_DecodePayload(reinterpret_cast<uint8_t*>(&s[0]), (uint32_t)s.size());
  return s;
}

}  // namespace

TEST(RSRV_Scramble, ChainStartsWithThePublicValue) {
  EXPECT_EQ(0x5Au, RSRV_SCRAMBLE_START);
  /* out[i] = in[i] ^ in[i-1], in[-1] = 0x5A */
  EXPECT_EQ(B(0x5A, 0x01, 0x03, 0xFD), Encode(B(0x00, 0x01, 0x02, 0xFF)));
  EXPECT_EQ(B(0x00, 0x01, 0x02, 0xFF), Decode(B(0x5A, 0x01, 0x03, 0xFD)));
  EXPECT_EQ(B(0x00, 0x00, 0x00), Encode(B(0x5A, 0x5A, 0x5A)));
  EXPECT_EQ("", Encode(""));
}

/* The chain byte by byte, as the protocol describes it. */
std::string Reference(const std::string& s, bool Encoding) {
  std::string Out(s.size(), '\0');
  uint8_t     Prev = RSRV_SCRAMBLE_START;
  for (size_t i = 0; i < s.size(); i++) {
    uint8_t In = (uint8_t)s[i];
    Out[i]     = (char)(In ^ Prev);
    Prev       = Encoding ? In : (uint8_t)Out[i];
  }
  return Out;
}

TEST(RSRV_Scramble, EveryLengthAsTheChainSays) {
  std::mt19937 Rng(11);
  for (size_t n : {1, 2, 7, 8, 9, 15, 16, 17, 8191, 8192, 65535}) {
    std::string s(n, '\0');
    for (char& c : s) {
      c = (char)Rng();
    }
    EXPECT_EQ(Reference(s, true), Encode(s)) << n;
    EXPECT_EQ(Reference(s, false), Decode(s)) << n;
    EXPECT_EQ(s, Decode(Encode(s))) << n;
  }
}
