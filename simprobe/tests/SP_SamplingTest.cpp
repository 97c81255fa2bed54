/* Raw trace and the one-halfword disassembly of the simulated library
 * (high-speed sampling: SP_HssTest.cpp). */
#include <cstring>

#include "SP_TestBench.h"

namespace {

struct Sampling : public TargetBench {};

TEST_F(Sampling, RawTraceGivesTheFrequencyAndAPatternCountedAcrossReads) {
  Start(R"({"trace_hz": 1000000, "initial_state": "halted"})");
  uint8_t ab[300];
  EXPECT_EQ(TB_FN(RAWTRACE_Read)(ab, 4), -1);  /* not started */
  EXPECT_EQ(TB_FN(RAWTRACE_Control)(2, 0), 1000000);
  ASSERT_EQ(TB_FN(RAWTRACE_Control)(0, 0), 0);
  ASSERT_EQ(TB_FN(RAWTRACE_Read)(ab, 200), 200);
  ASSERT_EQ(TB_FN(RAWTRACE_Read)(ab + 200, 100), 100);
  // The pattern is the byte index modulo 256, so ab[256] is 0 again. ab[200], the first byte of
  // the second read, must be 200: a new read does not restart the count.
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(ab[i], (uint8_t)i) << i;
  }
  EXPECT_EQ(TB_FN(RAWTRACE_Control)(1, 0), 0);
  EXPECT_EQ(TB_FN(RAWTRACE_Read)(ab, 4), -1);
  EXPECT_EQ(TB_FN(RAWTRACE_Control)(7, 0), -1);
  // Called by hand so that the second Start begins from a closed bench.
  TearDown();
  Start("{}");
  EXPECT_EQ(TB_FN(RAWTRACE_Control)(2, 0), 0);  /* nothing measured */
}

TEST_F(Sampling, DisassemblyShowsTheHalfwordAndItsLength) {
  Start(R"({"initial_state": "halted"})");
  // Little-endian bytes: 70 47 in memory is the halfword 0x4770.
  ASSERT_EQ(m_pfWrite(TB_RAM, 2, "\x70\x47"), 2);
  char ac[64] = "";
  EXPECT_EQ(TB_FN(DisassembleInst)(ac, sizeof(ac), TB_RAM), 2);
  EXPECT_STREQ(ac, "DCW 0x4770");
  // Six bytes hold five characters and the terminator. The result stays 2, the instruction's
  // length and not the text's.
  char acSmall[6] = "";
  EXPECT_EQ(TB_FN(DisassembleInst)(acSmall, sizeof(acSmall), TB_RAM), 2);
  EXPECT_STREQ(acSmall, "DCW 0");  /* bounded */
  EXPECT_EQ(TB_FN(DisassembleInst)(ac, sizeof(ac), 0x60000000u), -1);
}

}  // namespace
