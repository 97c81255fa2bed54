/* Reading the CFI information of a project's auto-detected bank on
 * SIM-CM4-NOR (one 16-bit NOR chip at 0x60000000): the log of the
 * operation, the loaded algorithm handed back, and a project without such
 * a bank. */
#include "APP_ConnTestSupport.h"
#include "FLASH_ENGINE.h"

namespace {

// Points the simulated board at the device with the NOR chip after the base setup and before a
// test opens its project. Tests that need another chip or device change the configuration again
// before Open.
class ReadCFITest : public ConnTest {
protected:
  void SetUp() override {
    ConnTest::SetUp();
    Sim().Config["targets"]["board1"]["core"] = "cortex-m";
    Sim().Config["targets"]["board1"]["initial_state"] = "halted";
    Sim().Config["targets"]["board1"]["device"] = "SIM-CM4-NOR";
  }
};

}  // namespace

TEST_F(ReadCFITest, AnAutoDetectedBankGetsTheChipsRegionsAndAlgorithm) {
  Open("sim-cm4-nor.parvi");
  FLASH_ALGO* pAlgo = nullptr;
  ASSERT_EQ(TARGET_ReadCFIInfo(&pAlgo), 0) << Gui.LogText();
  ASSERT_NE(pAlgo, nullptr);
  EXPECT_EQ(pAlgo->AlgoType, (uint32_t)FLASH_ALGO_TYPE_CFI);
  // The regions below add up to this: 8 * 0x2000 is 0x10000, 15 * 0x10000 is 0xF0000, together
  // 0x100000.
  EXPECT_EQ(pAlgo->BankSize, 0x100000u);
  const FLASH_SECTOR_REGION* r = pAlgo->Bank.Info.aRegions;
  EXPECT_EQ(r[0].NumSectors, 8u);
  EXPECT_EQ(r[0].SectorSize, 0x2000u);
  EXPECT_EQ(r[1].NumSectors, 15u);
  EXPECT_EQ(r[1].SectorSize, 0x10000u);
  // An entry with no sectors ends the region list.
  EXPECT_EQ(r[2].NumSectors, 0u);
  EXPECT_NE(pAlgo->Bank.Info.pAlgoInfo, nullptr);
  for (const char* s : {"Reading CFI info ...", "Start of determining flash info (Bank 1 @ 0x60000000)",
                        "Flash bank info:", "8 * 8 KB @ 0x60000000", "15 * 64 KB @ 0x60000000",
                        "Successfully read CFI info for flash bank 1"}) {
    EXPECT_TRUE(Logged(s)) << s << "\n" << Gui.LogText();
  }
  EXPECT_TRUE(Gui.Boxes().empty());
  // The caller owns the algorithm it gets and has to unload it, after it has finished with the
  // regions that belong to it.
  FLASH_UnloadAlgo(pAlgo);
}

TEST_F(ReadCFITest, AChipWithoutAQueryTableFailsWithTheTexts) {
  // The chip stays in place but no longer answers the CFI query, so detection starts and then
  // fails.
  Sim().Device("SIM-CM4-NOR")["nor"][0]["cfi"] = false;
  Open("sim-cm4-nor.parvi");
  FLASH_ALGO* pAlgo = nullptr;
  EXPECT_EQ(TARGET_ReadCFIInfo(&pAlgo), -1);
  for (const char* s : {"Could not find CFI compliant flash device",
                        "Error while determining flash info (Bank 1 @ 0x60000000)", "Error reading CFI info"}) {
    EXPECT_TRUE(Logged(s)) << s << "\n" << Gui.LogText();
  }
  // The failure leaves open what pAlgo holds, so it is handed back here too.
  FLASH_UnloadAlgo(pAlgo);
}

TEST_F(ReadCFITest, AProjectWithoutAnAutoDetectedBankGivesMinusOneSilently) {
  // Overrides the NOR device chosen in SetUp.
  Sim().Config["targets"]["board1"]["device"] = "SIM-CM4F";
  Open();
  // Drops the messages from opening the project, so the checks see only what the read itself logs.
  Gui.ClearLog();
  FLASH_ALGO* pAlgo = nullptr;
  EXPECT_EQ(TARGET_ReadCFIInfo(&pAlgo), -1);
  EXPECT_EQ(pAlgo, nullptr);
  EXPECT_FALSE(Logged("ERROR")) << Gui.LogText();
  EXPECT_FALSE(Logged("CFI info for")) << Gui.LogText();
}
