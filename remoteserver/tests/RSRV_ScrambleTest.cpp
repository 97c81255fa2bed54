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

TEST(RSRV_Scramble, DecodingUndoesEncoding) {
  std::mt19937 Rng(11);
  for (size_t n : {1, 2, 8192, 65535}) {
    std::string s(n, '\0');
    for (char& c : s) {
      c = (char)Rng();
    }
    EXPECT_EQ(s, Decode(Encode(s))) << n;
    EXPECT_NE(s, Encode(s)) << n;
  }
}
