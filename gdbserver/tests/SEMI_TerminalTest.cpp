/* The terminal output ring: the CR rule of console output, the raw road of
 * ITM bytes, and the ring keeping only its newest 64 KB; the input ring
 * keeping the oldest typed bytes when the target does not read them. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SEMI.h"

namespace {

std::string Drain() {
  std::string s;
  char ab[4096];
  int n;
  while ((n = SEMI_TEST_ReadTermOutput(ab, sizeof(ab))) > 0) {
    s.append(ab, (size_t)n);
  }
  return s;
}

TEST(SemiTerminal, LoneLineFeedsGetACarriageReturn) {
  SEMI_TEST_CreateTermBuffer();
  Drain();
  struct CASE { std::vector<std::string> Calls; std::string Want; };
  const CASE aCase[] = {
      {{"a\nb"}, "a\r\nb"},
      {{"a\r\nb"}, "a\r\nb"},
      {{"\n\n"}, "\r\n\r\n"},
      {{"a\r"}, "a\r"},
      /* the rule looks within one call only: a CR that ended the call
       * before does not count */
      {{"a\r", "\nb"}, "a\r\r\nb"},
      {{std::string(5000, 'x') + "\n"}, std::string(5000, 'x') + "\r\n"},
  };
  for (const CASE& c : aCase) {
    for (const std::string& s : c.Calls) {
      SEMI_TermWrite(s.data(), (uint32_t)s.size());
    }
    EXPECT_EQ(Drain(), c.Want);
  }
}

TEST(SemiTerminal, RawBytesStayAsTheyAre) {
  SEMI_TEST_CreateTermBuffer();
  Drain();
  SEMI_TermWriteRaw("a\nb\0c", 5);
  EXPECT_EQ(Drain(), std::string("a\nb\0c", 5));
}

TEST(SemiTerminal, AFullRingKeepsTheNewestBytes) {
  SEMI_TEST_CreateTermBuffer();
  Drain();
  std::string s;
  for (uint32_t i = 0; i < 70000; ++i) {
    s += (char)('a' + i % 26);
  }
  SEMI_TermWrite(s.data(), (uint32_t)s.size());
  std::string Got = Drain();
  ASSERT_EQ(Got.size(), SEMI_TERM_BUFFER_SIZE - 1);
  EXPECT_EQ(Got, s.substr(s.size() - Got.size()));
}

TEST(SemiTerminal, TypedBytesBeyondTheInputRingAreDropped) {
  SEMI_Init();
  char ab[2048];
  while (SEMI_ReadInput(ab, sizeof(ab)) > 0) {
  }
  std::string Typed;
  for (uint32_t i = 0; i < 1500; ++i) {
    Typed += (char)('a' + i % 26);
    SEMI_PutInputChar((uint8_t)Typed.back());
  }
  int n = SEMI_ReadInput(ab, sizeof(ab));
  ASSERT_EQ(n, (int)SEMI_INPUT_BUFFER_SIZE - 1);
  EXPECT_EQ(std::string(ab, (size_t)n), Typed.substr(0, (size_t)n));
  EXPECT_EQ(SEMI_ReadInput(ab, sizeof(ab)), 0);
  SEMI_Free();
}

}  // namespace
