/* Raw trace, high-speed sampling and the one-halfword disassembly of the
 * simulated library. */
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
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(ab[i], (uint8_t)i) << i;
  }
  EXPECT_EQ(TB_FN(RAWTRACE_Control)(1, 0), 0);
  EXPECT_EQ(TB_FN(RAWTRACE_Read)(ab, 4), -1);
  EXPECT_EQ(TB_FN(RAWTRACE_Control)(7, 0), -1);
  TearDown();
  Start("{}");
  EXPECT_EQ(TB_FN(RAWTRACE_Control)(2, 0), 0);  /* nothing measured */
}

TEST_F(Sampling, RecordsAreDueOnePerPeriodOfVirtualTime) {
  Start(R"({"core": "virtual", "initial_state": "halted", "cpu_hz": 1000000, "quantum": 5000})");
  ASSERT_EQ(m_pfWrite(TB_RAM, 4, "\x11\x22\x33\x44"), 4);
  ZELVO_HSS_MEM_BLOCK_DESC Bad[] = {{0x60000000u, 4, 0, 0}};
  EXPECT_EQ(TB_ZFN(HSS_Start)(Bad, 1, 1000, 0), -1);  /* unreadable */
  ZELVO_HSS_MEM_BLOCK_DESC Desc[] = {{TB_RAM, 4, 0, 0}, {TB_RAM + 1, 2, 0, 0}};
  EXPECT_EQ(TB_ZFN(HSS_Start)(Desc, 0, 1000, 0), -1);
  uint8_t ab[200];
  EXPECT_EQ(TB_ZFN(HSS_Read)(ab, sizeof(ab)), -1);  /* not started */
  ASSERT_EQ(TB_ZFN(HSS_Start)(Desc, 2, 1000, 0), 0);
  EXPECT_EQ(TB_ZFN(HSS_Read)(ab, sizeof(ab)), 0);  /* halted: no time passed */
  VEZOREVI_Go();
  VEZOREVI_IsHalted();  /* each call runs a quantum: 5 ms of virtual time */
  VEZOREVI_Halt();
  int n = TB_ZFN(HSS_Read)(ab, 3 * 10);  /* room for 3 records of 10 bytes */
  ASSERT_EQ(n, 30);
  uint32_t First = 0, Second = 0;
  std::memcpy(&First, ab, 4);
  std::memcpy(&Second, ab + 10, 4);
  EXPECT_EQ(Second - First, 1000u);
  EXPECT_EQ(std::vector<uint8_t>(ab + 4, ab + 10), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x22, 0x33}));
  int Rest = TB_ZFN(HSS_Read)(ab, sizeof(ab));  /* the records still due, none twice */
  EXPECT_GT(Rest, 0);
  EXPECT_EQ(Rest % 10, 0);
  EXPECT_EQ(TB_ZFN(HSS_Read)(ab, sizeof(ab)), 0);
  EXPECT_EQ(TB_ZFN(HSS_Stop)(), 0);
  EXPECT_EQ(TB_ZFN(HSS_Read)(ab, sizeof(ab)), -1);
}

TEST_F(Sampling, DisassemblyShowsTheHalfwordAndItsLength) {
  Start(R"({"initial_state": "halted"})");
  ASSERT_EQ(m_pfWrite(TB_RAM, 2, "\x70\x47"), 2);
  char ac[64] = "";
  EXPECT_EQ(TB_FN(DisassembleInst)(ac, sizeof(ac), TB_RAM), 2);
  EXPECT_STREQ(ac, "DCW 0x4770");
  char acSmall[6] = "";
  EXPECT_EQ(TB_FN(DisassembleInst)(acSmall, sizeof(acSmall), TB_RAM), 2);
  EXPECT_STREQ(acSmall, "DCW 0");  /* bounded */
  EXPECT_EQ(TB_FN(DisassembleInst)(ac, sizeof(ac), 0x60000000u), -1);
}

}  // namespace
