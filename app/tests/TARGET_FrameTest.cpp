/* The frame every target operation shares: preconditions before connect,
 * overlapping banks, the project's hook before the flash work, the cancel
 * switch, the selection summary and the data-fit check with its offer to
 * relocate. */
#include "TARGET_OpsTestSupport.h"

namespace {

class FrameTest : public OpsTest {};

/* Bank 1 with 503 sectors: 512 sectors in the project. */
class ManySectorsTest : public FrameTest {
protected:
  // SetUp calls this before the application opens, so the device is read with the changed layout.
  // Bank 0 keeps its 9 sectors (8 of 16 KB and one of 128 KB), and 9 + 503 gives the 512.
  void Configure() override {
    Sim().Device("SIM-DUAL")["banks"][1]["regions"] = nlohmann::json::array({{503, "0x800", 0}});
  }
};

}  // namespace

TEST_F(FrameTest, OverlappingBanksAreReportedAndNoAlgorithmIsLoaded) {
  // Base 0 puts bank 1 on bank 0's first address. The operation has to refuse before any bank's
  // flash info is determined, and its own failure text still comes last.
  Banks([](PROJ_FLASH& f) { f.aBanks[1].BaseAddr = 0; });
  TARGET_SecureChip();  /* no selection or data check before the loop */
  std::vector<std::string> Want = {"Flash banks in the project are overlapping.",
                                   "Parvi cannot program when there are overlapping flash banks.",
                                   "The project settings need to be adjusted so that no flash banks are overlapping",
                                   "----------",
                                   "Bank[0] @ 0x0 <---> Bank[1] @ 0x0",
                                   "----------",
                                   "Failed to secure chip"};
  EXPECT_EQ(Errors(), Want) << Gui.LogText();
  EXPECT_FALSE(Logged("Start of determining flash info")) << "no algorithm loaded";
}

TEST_F(FrameTest, TheCancelSwitchEndsWithTheCancelText) {
  // The image has data in both banks, so a loop that ignored the cancel would go on and log the
  // start of bank 1.
  MEMAREA* pImg = Generate("-generate 0x4100 0x4200 -constant 1 -generate 0x10000900 0x10000A10 -constant 2");
  Gui.CancelProgress(1);
  TARGET_ProgramVerify(pImg);
  Gui.CancelProgress(-1);
  std::vector<std::string> Want = {"Programming canceled by user"};
  EXPECT_EQ(Errors(), Want) << Gui.LogText();
  EXPECT_FALSE(Logged("Start of determining flash info (Bank 1")) << "the loop stopped before bank 1";
}

TEST_F(FrameTest, AFailingHookBeforeTheFlashWorkRunsNoFlashWork) {
  TestWriteFile(P("project.pcs"), "int HandleBeforeFlashProg() { return -1; }\n");
  Cpu([](PROJ_CPU& c) {
    c.UseScriptFile = 1;
    UTIL_CopyString(c.ScriptFile, "project.pcs", sizeof(c.ScriptFile));
  });
  // SetUp connected before the script was set. Dropping that connection makes NextCase connect
  // again with the script in the project settings.
  TARGET_Disconnect();
  NextCase();
  MEMAREA* pImg = Generate("-generate 0x4100 0x4200 -constant 1");
  TARGET_Program(pImg);
  std::vector<std::string> e = Errors();
  ASSERT_FALSE(e.empty()) << Gui.LogText();
  EXPECT_EQ(e.back(), "Failed to execute HandleBeforeFlashProg() function") << Gui.LogText();
  EXPECT_FALSE(Logged("Start of preparing flash programming"));
  EXPECT_EQ(Peek(0x4100, 0x100), std::vector<uint8_t>(0x100, 0xFF));
}

TEST_F(FrameTest, WithoutAnImageNothingConnects) {
  TARGET_Disconnect();
  // NextCase connects again and then marks the trace, so the count of 0 connects covers the
  // operation alone. The unconnected state at the end comes from the failure, which disconnects.
  NextCase();
  TARGET_Program(nullptr);
  std::vector<std::string> Want = {"Could not program target, no data file opened"};
  EXPECT_EQ(Errors(), Want);
  EXPECT_EQ(TraceCount("VEZOREVI_Connect"), 0u);
  EXPECT_EQ(TARGET_IsConnected(), 0);
}

TEST_F(ManySectorsTest, TheBlankCheckSummaryNamesSectorsAndRanges) {
  Banks([](PROJ_FLASH& f) {
    std::memset(f.aBanks[0].aSectorSel, 0, sizeof(f.aBanks[0].aSectorSel));
    std::memset(f.aBanks[1].aSectorSel, 0, sizeof(f.aBanks[1].aSectorSel));
    // Bit n of the selection stands for sector n. Sectors 1 and 2 (0x4000 - 0x7FFF and 0x8000 -
    // 0xBFFF) adjoin and are reported as one range; the first 0x800 bytes of bank 1 are the
    // second.
    f.aBanks[0].aSectorSel[0] = 0x06;  /* sectors 1 and 2 */
    f.aBanks[1].aSectorSel[0] = 0x01;
    f.aBanks[1].HasSectorInfo = 1;
  });
  NextCase();
  TARGET_CheckBlank();
  EXPECT_TRUE(Logged("3 of 512 sectors selected, 2 ranges, 0x4000 - 0xBFFF, 0x10000000 - 0x100007FF\n"))
      << Gui.LogText();
  EXPECT_TRUE(Completed("Target is blank")) << Gui.LogText();
}

TEST_F(FrameTest, DataThatFitsOnlyMovedIsRelocatedOnlyWhenTheUserAgrees) {
  // Only 0x4000 - 0x7FFF is selected. The data is 0x4000 bytes long, exactly the sector's size,
  // but starts 0x100 too late, so -0x100 is the only shift that makes it fit.
  SelectBank0({1});
  struct Case {
    int  Answer;  /* -1: the default */
    bool Moved;
  };
  const Case aCases[] = {{-1, false}, {0, true}};
  for (const Case& c : aCases) {
    NextCase();
    // Each case needs a fresh image, because an accepted relocation moves the data inside the
    // image itself.
    MEMAREA* pImg = Generate("-generate 0x4100 0x8100 -constant 0x3C");
    if (c.Answer >= 0) {
      Gui.QueueBoxAnswer("Do you want to relocate?", c.Answer);
    }
    TARGET_Program(pImg);
    std::vector<GUI_HEADLESS::BOX> Asked = BoxesWith("Do you want to relocate?");
    ASSERT_EQ(Asked.size(), 1u) << Gui.LogText();
    EXPECT_EQ(Asked[0].Text,
              "Selected Data (0x4100 - 0x80FF) does not fit into selected flash sectors.\n"
              "Relocating it by -0x100 bytes would fix this problem.\nDo you want to relocate?");
    if (!c.Moved) {
      std::vector<std::string> Want = {"Programming cannot be done without relocation of selected data.",
                                       "Could not program target"};
      EXPECT_EQ(Errors(), Want) << Gui.LogText();
      EXPECT_EQ(MEMAREA_GetStartAddr(pImg), 0x4100u);
    } else {
      EXPECT_TRUE(Completed("Target programmed successfully")) << Gui.LogText();
      EXPECT_EQ(MEMAREA_GetStartAddr(pImg), 0x4000u);
      EXPECT_EQ(Peek(0x4000, 0x4000), std::vector<uint8_t>(0x4000, 0x3C));
    }
  }
}

TEST_F(FrameTest, CFIInformationNeedsAnAutoDetectedBank) {
  // The non-null start value shows that the call itself stores null when no bank detects its chip.
  FLASH_ALGO* pAlgo = reinterpret_cast<FLASH_ALGO*>(1);
  EXPECT_EQ(TARGET_ReadCFIInfo(&pAlgo), -1);
  EXPECT_EQ(pAlgo, nullptr);
  EXPECT_TRUE(Errors().empty()) << "silently";
  AddAutoDetectBank();
  NextCase();
  /* no chip answers at the bank's base on this device */
  EXPECT_LT(TARGET_ReadCFIInfo(&pAlgo), 0);
  // A failed read still hands back the algorithm object, without a loaded instance, and the caller
  // has to release it.
  ASSERT_NE(pAlgo, nullptr);
  EXPECT_EQ(pAlgo->pInst, nullptr) << "nothing left loaded";
  std::vector<std::string> Want = {"Read CFI info: Failed to read CFI info",
                                   "Error while determining flash info (Bank 2 @ 0x60000000)",
                                   "Error reading CFI info"};
  EXPECT_EQ(Errors(), Want) << Gui.LogText();
  FLASH_UnloadAlgo(pAlgo);
}
