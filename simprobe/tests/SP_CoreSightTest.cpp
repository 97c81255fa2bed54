/* The debug port and its MEM-AP as a debugger's raw register accesses see
 * them, and the chip erase with its refusals. */
#include "SP_TestBench.h"

namespace {

// Drives raw debug-port and access-port registers against a halted Cortex-M target, then checks
// chip erase on open, locked and secured flash. The register tests go through Read and Write,
// which expect success, and call the library directly where an access must fail with -1. DP
// register 2 selects the access port and bank for later AP accesses, so its value carries over
// from call to call.
const char* const kCore = R"({"core": "cortex-m", "initial_state": "halted"})";
constexpr uint8_t DP = 0, AP = 1;

struct CoreSight : public TargetBench {
  static uint32_t Read(uint8_t Index, uint8_t APnDP) {
    // The filler makes a read that reports success but stores nothing fail the caller's
    // comparison.
    uint32_t v = 0xDEADBEEFu;
    EXPECT_EQ(TB_FN(CORESIGHT_ReadAPDPReg)(Index, APnDP, &v), 0) << "index " << (int)Index;
    return v;
  }
  static void Write(uint8_t Index, uint8_t APnDP, uint32_t v) {
    EXPECT_EQ(TB_FN(CORESIGHT_WriteAPDPReg)(Index, APnDP, v), 0) << "index " << (int)Index;
  }
};

TEST_F(CoreSight, DebugPortRegistersAndPowerUpAcknowledge) {
  Start(kCore);
  EXPECT_EQ(Read(0, DP), 0x2BA01477u);
  Write(0, DP, 0x1E);  /* ABORT is accepted */
  Write(1, DP, 0x50000000u);
  // Request bits 28 and 30 read back with their acknowledge bits 29 and 31 set: 0x5 becomes 0xF in
  // the top nibble, and 0x1 becomes 0x3.
  EXPECT_EQ(Read(1, DP), 0xF0000000u);
  Write(1, DP, 0x10000000u);
  EXPECT_EQ(Read(1, DP), 0x30000000u);
  Write(2, DP, 0x000000F0u);
  EXPECT_EQ(Read(2, DP), 0x000000F0u);
  EXPECT_EQ(Read(3, AP), 0x24770011u);  /* IDR in bank 0xF */
  EXPECT_EQ(Read(3, DP), 0x24770011u);  /* RDBUFF: the last AP read */
  EXPECT_EQ(TB_FN(CORESIGHT_WriteAPDPReg)(3, AP, 1), -1);  /* IDR is read-only */
}

TEST_F(CoreSight, MemAPReadsAndWritesTheBusAtTARWithCSWsSize) {
  Start(kCore);
  Write(2, DP, 0);                  /* APSEL 0, bank 0 */
  EXPECT_EQ(Read(0, AP), 0x23000052u);
  Write(1, AP, TB_RAM + 0x100);     /* TAR */
  Write(3, AP, 0x11223344u);        /* DRW, TAR advances by 4 */
  Write(3, AP, 0x55667788u);
  EXPECT_EQ(Read(1, AP), TB_RAM + 0x108);
  uint32_t aWord[2] = {};
  ASSERT_EQ(VEZOREVI_ReadMem(TB_RAM + 0x100, 8, aWord), 0);
  EXPECT_EQ(aWord[0], 0x11223344u);
  EXPECT_EQ(aWord[1], 0x55667788u);
  Write(0, AP, 0x23000040u);        /* bytes, no increment */
  Write(1, AP, TB_RAM + 0x102);
  // The byte stays in its bus position: address 0x102 & 3 = 2, so 0x22 of 0x11223344 appears in
  // bits 16 to 23. The write below takes its byte from the same bits.
  EXPECT_EQ(Read(3, AP), 0x00220000u);  /* byte lane 2 */
  EXPECT_EQ(Read(1, AP), TB_RAM + 0x102);
  Write(3, AP, 0x00AB0000u);
  ASSERT_EQ(VEZOREVI_ReadMem(TB_RAM + 0x100, 4, aWord), 0);
  EXPECT_EQ(aWord[0], 0x11AB3344u);
  /* entry 57 answers from the same registers */
  auto pfItem = reinterpret_cast<ZELVO_ENTRY_READ_ITEM_AP_SPACE*>(TB_ZFN(GetpFunc)(57));
  ASSERT_NE(pfItem, nullptr);
  uint32_t v = 0;
  ASSERT_EQ(pfItem(0, 0x00, &v), 0);
  EXPECT_EQ(v, 0x23000040u);
  // 0xFC is the full register address, bank 0xF and index 3, so it reaches IDR although DP
  // register 2 still selects bank 0.
  ASSERT_EQ(pfItem(0, 0xFC, &v), 0);
  EXPECT_EQ(v, 0x24770011u);
  /* an unmapped TAR fails the access */
  Write(0, AP, 0x23000052u);
  // Setting TAR succeeds even for an unmapped address; only the data access through it fails.
  Write(1, AP, 0x70000000u);
  EXPECT_EQ(TB_FN(CORESIGHT_ReadAPDPReg)(3, AP, &v), -1);
}

TEST_F(CoreSight, OtherAccessPortsReadZeroAndRefuseWrites) {
  Start(kCore);
  Write(2, DP, 0x01000000u);  /* APSEL 1 */
  EXPECT_EQ(Read(0, AP), 0u);
  EXPECT_EQ(Read(3, AP), 0u);
  EXPECT_EQ(TB_FN(CORESIGHT_WriteAPDPReg)(1, AP, TB_RAM), -1);
  uint32_t v = 0;
  EXPECT_EQ(TB_FN(CORESIGHT_ReadAPDPReg)(4, DP, &v), -1);
}

TEST_F(CoreSight, EraseChipErasesTheFlashOrRefusesItWhole) {
  struct CASE { const char* sFlashCtrl; int Result; };
  const CASE aCase[] = {
      {"{}", 0},
      {R"({"locked_sectors": [3]})", -1},
      {R"({"secured": true})", -1},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sFlashCtrl);
    Start(std::string(R"({"core": "cortex-m", "initial_state": "halted", "flash_ctrl": )") + c.sFlashCtrl + "}");
    std::vector<uint8_t> Data(0x400, 0x5A);
    // Without this pattern, flash that was already blank would pass the 0xFF check.
    if (c.Result == 0) {
      ASSERT_EQ(VEZOREVI_WriteMem(0, (uint32_t)Data.size(), Data.data()), 0);
    }
    Log().clear();
    EXPECT_EQ(TB_ZFN(EraseChip)(), c.Result);
    std::vector<uint8_t> Got(0x400);
    if (c.Result == 0) {
      ASSERT_EQ(VEZOREVI_ReadMem(0, (uint32_t)Got.size(), Got.data()), 0);
      EXPECT_EQ(Got, std::vector<uint8_t>(0x400, 0xFF));
    }
    // Ends this case's session so the next Start loads its own flash settings.
    TearDown();
  }
}

}  // namespace
