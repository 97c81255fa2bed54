/* SWO capture, the target's ITM as executing code writes it, the synthetic
 * SWO bytes of "swo_feed", the speed list, and the instruction trace. */
#include <cstring>

#include "SP_TestBench.h"

namespace {

// Each feed entry is handed over by one read, and its hex bytes may be written with or without
// spaces. The second entry is the start of a 4-byte packet, which does not matter here because raw
// reads do not decode.
const char* const kCore = R"({"core": "cortex-m", "initial_state": "halted", "swo_feed": ["0141", "03 42"]})";

/* In RAM: r1 = the ITM; 'A' to port 0 as a byte, as a halfword; a word to
 * port 1; BKPT. */
const uint16_t kItmProgram[] = {0x4902, 0x2041, 0x7008, 0x8008, 0x6048, 0xBE00, 0x0000, 0xE000};

struct Swo : public TargetBench {
  static std::vector<uint8_t> Captured() {
    // The count goes in as the room in the buffer and comes back as the bytes delivered. Reading
    // from offset 0 removes nothing, so repeated calls see the same bytes until command 2 drops
    // them.
    std::vector<uint8_t> v(4096);
    uint32_t n = (uint32_t)v.size();
    TB_FN(SWO_Read)(v.data(), 0, &n);
    v.resize(n);
    return v;
  }
  static int Control(uint32_t Cmd, void* p) { return TB_FN(SWO_Control)(Cmd, p); }
  void RunProgram() {
    ASSERT_EQ(VEZOREVI_WriteMem(TB_RAM, sizeof(kItmProgram), kItmProgram), 0);
    // The program counter has to be set for each run, since the previous one left the core halted
    // on the BKPT.
    VEZOREVI_WriteReg(TB_PC, TB_RAM);
    VEZOREVI_Go();
    ASSERT_TRUE(WaitHalted(100));
  }
};

TEST_F(Swo, ControlCommandsAndTheFeedSplitAcrossReads) {
  Start(kCore);
  std::vector<uint8_t> Drop(8);
  EXPECT_TRUE(Captured().empty());  /* no capture yet: the feed waits */
  // The first word is the block's size in bytes, 3 x 4 = 12; the same start with 8 is refused
  // further down.
  uint32_t aStart[3] = {12, 0, 1000000};
  ASSERT_EQ(Control(0, aStart), 0);
  EXPECT_EQ(Captured(), (std::vector<uint8_t>{0x01, 0x41}));
  EXPECT_EQ(Captured(), (std::vector<uint8_t>{0x01, 0x41, 0x03, 0x42}));  /* read without taking */
  // Command 2 drops from the oldest end: 01 41 goes and 03 42 stays.
  uint32_t n = 2;
  ASSERT_EQ(Control(2, &n), 0);
  EXPECT_EQ(Captured(), (std::vector<uint8_t>{0x03, 0x42}));
  uint32_t aSpeed[7] = {28, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(Control(3, aSpeed), 0);
  EXPECT_EQ(aSpeed[2], 50000000u);
  EXPECT_EQ(aSpeed[3], 1u);
  aSpeed[1] = 1;
  EXPECT_EQ(Control(3, aSpeed), -1);  /* only interface 0 */
  uint32_t aBad[3] = {8, 0, 1000000};
  EXPECT_EQ(Control(0, aBad), -1);
  EXPECT_EQ(Control(7, nullptr), -1);
  EXPECT_EQ(Control(1, nullptr), 0);
}

TEST_F(Swo, CompatibleSpeedsAreTheBaseOverDividers) {
  Start(kCore);
  struct CASE { uint32_t MaxHz; uint32_t n; std::vector<uint32_t> Want; };
  // The list starts at the first divider that respects the limit: 50 MHz / 2 is above 20 MHz, so
  // the second case begins with / 3. A limit of 0 means none.
  const CASE aCase[] = {
      {0, 3, {50000000u, 25000000u, 16666666u}},
      {20000000u, 3, {16666666u, 12500000u, 10000000u}},
      {0, 1, {50000000u}},
      {0, 0, {}},
  };
  for (const CASE& c : aCase) {
    uint32_t a[8] = {};
    int r = TB_FN(SWO_GetCompatibleSpeeds)(64000000u, c.MaxHz, a, c.n);
    ASSERT_EQ(r, (int)c.Want.size()) << c.MaxHz;
    EXPECT_EQ(std::vector<uint32_t>(a, a + r), c.Want) << c.MaxHz;
  }
}

TEST_F(Swo, TheITMWritesStimulusPacketsOfEnabledPorts) {
  Start(R"({"core": "cortex-m", "initial_state": "halted"})");
  EXPECT_EQ(TB_FN(SWO_EnableTarget)(64000000u, 50000000u, 1, 1), -1);   /* mode 0 only */
  // 50 MHz / 3 MHz is about 16.7, so no whole divider comes near this speed.
  EXPECT_EQ(TB_FN(SWO_EnableTarget)(64000000u, 3000000u, 0, 1), -1);    /* not a compatible speed */
  ASSERT_EQ(TB_FN(SWO_EnableTarget)(64000000u, 25000000u, 0, 1), 0);    /* port 0 only */
  RunProgram();
  // The byte store gives 01 41 and the halfword store 02 41 00; the word for port 1 leaves nothing
  // because that port is off. Enabling was enough to get bytes captured, as no start command was
  // given.
  EXPECT_EQ(Captured(), (std::vector<uint8_t>{0x01, 0x41, 0x02, 0x41, 0x00}));
  uint32_t v = 0;
  ASSERT_EQ(VEZOREVI_ReadMem(0xE0000000u, 4, &v), 0);
  EXPECT_EQ(v, 1u);  /* the stimulus FIFO is ready */
  ASSERT_EQ(VEZOREVI_ReadMem(0xE0000FB4u, 4, &v), 0);
  EXPECT_EQ(v, 3u);  /* locked */
  // The CoreSight unlock key clears the locked bit of the status register, which goes from 3 to 1.
  ASSERT_EQ(VEZOREVI_WriteU32(0xE0000FB0u, 0xC5ACCE55u), 0);
  ASSERT_EQ(VEZOREVI_ReadMem(0xE0000FB4u, 4, &v), 0);
  EXPECT_EQ(v, 1u);
  // Removes the five bytes of the first run, so the next comparison sees the second run alone.
  uint32_t n = 5;
  ASSERT_EQ(Control(2, &n), 0);
  // The mask is added to the ports already on: port 0 still writes its five bytes, followed by 0B,
  // port 1 with a 4-byte payload, and the word.
  ASSERT_EQ(TB_FN(SWO_EnableTarget)(64000000u, 25000000u, 0, 2), 0);    /* port 1 too */
  RunProgram();
  EXPECT_EQ(Captured(), (std::vector<uint8_t>{0x01, 0x41, 0x02, 0x41, 0x00, 0x0B, 0x41, 0x00, 0x00, 0x00}));
  ASSERT_EQ(TB_FN(SWO_DisableTarget)(3), 0);
  // The second run left 2 + 3 + 5 = 10 bytes; with them gone, an empty capture proves that the
  // disabled ports wrote nothing.
  n = 10;
  ASSERT_EQ(Control(2, &n), 0);
  RunProgram();
  EXPECT_TRUE(Captured().empty());
  uint32_t aWin[2] = {0x12345678u, 0};
  EXPECT_EQ(VEZOREVI_WriteMem(0xE0001000u, 4, aWin), 0);  /* DWT and TPIU: storage */
  EXPECT_EQ(VEZOREVI_WriteMem(0xE0040000u, 4, aWin), 0);
  ASSERT_EQ(VEZOREVI_ReadMem(0xE0040000u, 4, &aWin[1]), 0);
  EXPECT_EQ(aWin[1], 0x12345678u);
}

TEST_F(Swo, AProbeWithoutSWORefusesEverything) {
  // Has to be set before Start, which brings the probe up with it.
  m_sProbes = R"([{"emu_caps": 0}])";
  Start(kCore);
  uint32_t aStart[3] = {12, 0, 1000000};
  uint32_t aSpeed[7] = {28, 0, 0, 0, 0, 0, 0};
  uint32_t n = 1;
  EXPECT_EQ(Control(0, aStart), -1);
  EXPECT_EQ(Control(1, nullptr), -1);
  EXPECT_EQ(Control(2, &n), -1);
  EXPECT_EQ(Control(3, aSpeed), -1);
  EXPECT_EQ(TB_FN(SWO_EnableTarget)(64000000u, 50000000u, 0, 1), -1);
  EXPECT_EQ(TB_FN(SWO_GetCompatibleSpeeds)(64000000u, 0, aSpeed, 1), -1);
  EXPECT_TRUE(Captured().empty());
}

TEST_F(Swo, TheTraceHoldsExecutedInstructionsNewestFirst) {
  Start(R"({"core": "cortex-m", "initial_state": "halted"})");
  uint32_t a[8] = {};
  EXPECT_EQ(TB_ZFN(STRACE_Read)(a, 8), -1);  /* never started */
  struct CFG { const char* s; int Want; };
  for (const CFG& c : {CFG{"", 0}, CFG{"PortWidth=1", 0}, CFG{" PortWidth=4 ", 0}, CFG{"PortWidth=3", -1},
                       CFG{"Width=1", -1}}) {
    EXPECT_EQ(TB_ZFN(STRACE_Config)(c.s), c.Want) << c.s;
  }
  // RunProgram is not used because it would run straight to the BKPT, while the first two
  // instructions are to be stepped one by one.
  ASSERT_EQ(VEZOREVI_WriteMem(TB_RAM, sizeof(kItmProgram), kItmProgram), 0);
  VEZOREVI_WriteReg(TB_PC, TB_RAM);
  ASSERT_EQ(TB_ZFN(STRACE_Start)(), 0);
  ASSERT_EQ(TB_FN(Step)(), 0);
  ASSERT_EQ(TB_FN(Step)(), 0);
  // The answer is the number of addresses available, 2 here, although there is room for 8.
  ASSERT_EQ(TB_ZFN(STRACE_Read)(a, 8), 2);
  EXPECT_EQ(a[0], TB_RAM + 2);
  EXPECT_EQ(a[1], TB_RAM);
  VEZOREVI_Go();
  ASSERT_TRUE(WaitHalted(100));
  ASSERT_EQ(Reg(TB_PC), TB_RAM + 10);  /* on the BKPT, which did not complete */
  // Five instructions have completed by now, at offsets 0 to 8; asking for 3 gives the newest
  // three.
  ASSERT_EQ(TB_ZFN(STRACE_Read)(a, 3), 3);
  EXPECT_EQ(a[0], TB_RAM + 8);
  EXPECT_EQ(a[1], TB_RAM + 6);
  EXPECT_EQ(a[2], TB_RAM + 4);
  ASSERT_EQ(TB_ZFN(STRACE_Stop)(), 0);
  VEZOREVI_WriteReg(TB_PC, TB_RAM);
  ASSERT_EQ(TB_FN(Step)(), 0);
  // Still the five from before: the step after the stop is not recorded, and the earlier reads
  // took nothing away.
  EXPECT_EQ(TB_ZFN(STRACE_Read)(a, 8), 5);  /* stopped: nothing added */
}

TEST_F(Swo, TheVirtualCoreCannotBeTraced) {
  Start(R"({"core": "virtual"})");
  EXPECT_EQ(TB_ZFN(STRACE_Start)(), -1);
}

}  // namespace
