/* Faults of the flash operations that must never end in a success text:
 * bytes left unprogrammed, data outside every bank, a loader that cannot
 * be made, a negative program status, a failing secure function, and the
 * blank checks that cannot answer "blank" for what they did not check. */
#include "TARGET_OpsTestSupport.h"

namespace {

class MendedFaultsTest : public OpsTest {};

class SecureTest : public OpsTest {
protected:
  // What the simulated secure function returns, 0 for success. It has to be set in a constructor,
  // because Configure already reads it during SetUp.
  int m_SecureResult = 0;
  std::string DeviceName() const override { return "SIM-SECURE"; }
  void Configure() override {
    Sim().Device("SIM-SECURE")["banks"][0]["loaders"][0]["api"]["secure_result"] = m_SecureResult;
  }
};
class FailingSecureTest : public SecureTest {
protected:
  FailingSecureTest() { m_SecureResult = 1; }
};

/* The library offers bank 1's loader without any description of it. */
class BrokenLoaderTest : public OpsTest {
protected:
  void Configure() override {
    Sim().Device("SIM-DUAL")["banks"][1]["loaders"] = nlohmann::json::array({{{"name", "Default"}, {"type", 3}}});
  }
};

/* Every read of target memory by the probe library fails. */
class FailingReadTest : public OpsTest {
protected:
  void Configure() override {
    Sim().Config["library"]["faults"] = nlohmann::json::array({{{"call", "VEZOREVI_ReadMem"}, {"result", -1}}});
  }
};

/* An operations table of the test's own, for the steps alone. */
struct FakeAlgo {
  // Static because the table holds plain function pointers, and their lambdas cannot capture the
  // object. The constructor resets only this counter; the status and the rewrite flag carry over
  // from one object to the next, so a case that depends on them sets them itself.
  static int s_NumCalls;
  static int s_Status;
  static bool s_Rewrite;  /* the program call writes a checksum byte into the block */
  FLASH_ALGO_OPS Ops = {};
  FLASH_ALGO     Algo = {};
  FLASH_OP_CONTEXT Ctx = {};

  // Without the native check pfGetFunc stays null, and FLASH_CheckBlank has to read the target
  // memory instead.
  explicit FakeAlgo(bool NativeBlankCheck) {
    s_NumCalls = 0;
    Ops.sName = "Test";
    Ops.pfProgram = [](const FLASH_OP_CONTEXT*, uint32_t, uint32_t, void* pData, int* pStatus) {
      ++s_NumCalls;
      if (s_Rewrite) {
        static_cast<uint8_t*>(pData)[2] = 0xC5;
      }
      *pStatus = s_Status;
      // The call itself succeeds in every case. The algorithm's verdict travels only through
      // *pStatus, so the cases test how the engine judges that value.
      return 0;
    };
    if (NativeBlankCheck) {
      Ops.pfGetFunc = [](const FLASH_OP_CONTEXT*, uint32_t Id) -> void* {
        if (Id != FLASH_FUNC_BLANK_CHECK) {
          return nullptr;
        }
        FLASH_OPT_FUNC* pf = [](const FLASH_OP_CONTEXT*, void* pPara) {
          // The blank check shares its counter with the program call, so a case can tell whether
          // the engine asked the algorithm at all.
          ++s_NumCalls;
          *static_cast<FLASH_BLANK_PARA*>(pPara)->pNumNonBlank = 0;
          return 0;
        };
        return reinterpret_cast<void*>(pf);
      };
    }
    Algo.AlgoType = FLASH_ALGO_TYPE_CMSIS_DLL;
    // The algorithm points into this same object, so a FakeAlgo must stay where it was built: a
    // copy would still use the table of the first one.
    Algo.Bank.pOps = &Ops;
    Algo.Bank.Info.ErasedValueValid = 1;
    Algo.Bank.Info.ErasedValue = 0xFF;
  }
};
int FakeAlgo::s_NumCalls = 0;
int FakeAlgo::s_Status = 0;
bool FakeAlgo::s_Rewrite = false;

}  // namespace

TEST_F(MendedFaultsTest, BytesOfADisabledBankAreAnErrorNotASuccess) {
  Banks([](PROJ_FLASH& f) { f.aBanks[1].Disabled = 1; });
  // srec_cat's end address is exclusive: 0x10000900 up to 0x10000A10 is 0x110, the 272 bytes the
  // error reports for the disabled bank.
  MEMAREA* pImg = Generate("-generate 0x4100 0x4200 -constant 1 -generate 0x10000900 0x10000A10 -constant 2");
  APP_SetCmdLinePass(1);
  TARGET_Program(pImg);
  EXPECT_TRUE(Logged("WARNING: Flash bank 1 disabled, skipped.")) << Gui.LogText();
  std::vector<std::string> Want = {"272 bytes could not be programmed.", "Failed to program target"};
  EXPECT_EQ(Errors(), Want) << Gui.LogText();
  EXPECT_FALSE(Logged("Target programmed successfully"));
  EXPECT_EQ(APP_GetCmdLineError(), 1) << "the command line's error flag";
  EXPECT_EQ(Peek(0x4100, 0x100), std::vector<uint8_t>(0x100, 1)) << "bank 0 was programmed";
}

TEST_F(MendedFaultsTest, DataOutsideEveryBankFailsAlsoWithAnAutoDetectedBank) {
  AddAutoDetectBank();
  // 0x0F000000 lies below bank 1 and far below the added bank at 0x60000000, so a bank whose size
  // is still undetected must not make the data pass as fitting.
  MEMAREA* pImg = Generate("-generate 0x4100 0x4200 -constant 1 -generate 0x0F000000 0x0F000010 -constant 2");
  TARGET_Program(pImg);
  std::vector<std::string> e = Errors();
  ASSERT_FALSE(e.empty()) << Gui.LogText();
  EXPECT_EQ(e.front().rfind("Selected Data (0xF000000 - 0xF00000F) does not fit into selected flash sectors.", 0), 0u)
      << Gui.LogText();
  EXPECT_EQ(e.back(), "Could not program target");
  EXPECT_FALSE(Logged("Start of preparing flash programming")) << "no flash work";
  EXPECT_FALSE(Logged("Target programmed successfully"));
}

TEST_F(BrokenLoaderTest, ALoaderThatCannotBeMadeNamesTheBankAndFails) {
  MEMAREA* pImg = Generate("-generate 0x10000100 0x10000200 -constant 1");
  TARGET_Program(pImg);
  std::vector<std::string> e = Errors();
  ASSERT_GE(e.size(), 2u) << Gui.LogText();
  EXPECT_EQ(e[e.size() - 2], "Flash bank 1 @ 0x10000000: Failed to get information of flash loader \"Default\" (-1).")
      << Gui.LogText();
  EXPECT_EQ(e.back(), "Failed to program target");
  EXPECT_FALSE(Logged("Target programmed successfully"));
}

TEST_F(MendedFaultsTest, ANegativeProgramStatusStopsWithItsError) {
  struct Case {
    int Status;
    int Result;
    int NumCalls;
  };
  // Status -2 stops at the first block with result -3, so the second sector gets no call. 0 and 1
  // both count as success, and both sectors are programmed.
  const Case aCases[] = {{-2, -3, 1}, {0, 0, 2}, {1, 0, 2}};
  MEMAREA* pData = Generate("-generate 0x4000 0x4010 -constant 7");
  for (const Case& c : aCases) {
    NextCase();
    APP_BeginOperation("Steps");
    FakeAlgo f(false);
    FakeAlgo::s_Status = c.Status;
    FLASH_SECTOR_RUN_LIST List;
    FLASH_InitSectorRuns(&List);
    // Two sectors of 0x4000 bytes, starting with sector 1 at 0x4000. The image has only 16 bytes
    // in the first, yet both are programmed, and an error names the whole sector, 0x4000 - 0x7FFF.
    FLASH_SECTOR_RUN Run = {1, 0x4000, 0x4000, 2, 0};
    ASSERT_EQ(FLASH_AddSectorRun(&List, &Run), 0);
    FLASH_SetCPUClock(1000000);  /* 1 KB blocks: one block per sector */
    EXPECT_EQ(FLASH_ProgramRuns(&f.Ctx, &f.Algo, pData, &List), c.Result);
    // The clock is not tied to this algorithm object, so it is put back before it can affect other
    // cases.
    FLASH_SetCPUClock(0);
    EXPECT_EQ(FakeAlgo::s_NumCalls, c.NumCalls);
    std::vector<std::string> Want;
    if (c.Status < 0) {
      Want.push_back("Flash algorithm failed programming 0x00004000 - 0x00007FFF (status -2).");
    }
    EXPECT_EQ(Errors(), Want) << Gui.LogText();
    FLASH_FreeSectorRuns(&List);
    APP_EndOperation();
  }
}

TEST_F(MendedFaultsTest, ABlockTheAlgorithmRewroteComesBackIntoTheImage) {
  MEMAREA* pData = Generate("-generate 0x4000 0x4010 -constant 7");
  // The window shows the same image, so its change count tells whether the engine announced the
  // byte it wrote back.
  CHexEditor* pWin = GUI_CreateDataWindow(Gui.Window(), pData, nullptr, 0, 0);
  APP_BeginOperation("Steps");
  FakeAlgo f(false);
  FakeAlgo::s_Status = 1;
  FakeAlgo::s_Rewrite = true;
  FLASH_SECTOR_RUN_LIST List;
  FLASH_InitSectorRuns(&List);
  FLASH_SECTOR_RUN Run = {1, 0x4000, 0x4000, 1, 0};
  ASSERT_EQ(FLASH_AddSectorRun(&List, &Run), 0);
  EXPECT_EQ(FLASH_ProgramRuns(&f.Ctx, &f.Algo, pData, &List), 0);
  // The flag is static and would otherwise make later program calls alter their data too.
  FakeAlgo::s_Rewrite = false;
  // The fake writes 0xC5 at offset 2 of its block. The block starts at 0x4000, so only the byte at
  // 0x4002 differs from the generated 7.
  EXPECT_EQ(Bytes(pData, 0x4000, 4), (std::vector<uint8_t>{7, 7, 0xC5, 7}));
  std::vector<GUI_HEADLESS::DATA_WINDOW> w = Gui.DataWindows();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].NumDataChanged, 1) << "the window shows the new byte";
  FLASH_FreeSectorRuns(&List);
  APP_EndOperation();
  // The window has to go before TearDown deletes the image it shows.
  GUI_CloseDataWindow(Gui.Window(), pWin);
}

TEST_F(SecureTest, SecuringReportsSuccessWhenTheFunctionSecured) {
  TARGET_SecureChip();
  EXPECT_TRUE(Completed("Chip secured successfully")) << Gui.LogText();
  EXPECT_EQ(TraceCount("\"algo_api\":8,\"result\":0"), 1u);
}

TEST_F(FailingSecureTest, AFailingSecureFunctionFailsTheOperation) {
  TARGET_SecureChip();
  // The number in parentheses is the function's own result, the 1 set by the fixture's
  // constructor.
  std::vector<std::string> Want = {"Failed to secure flash bank 0 @ 0x00000000 (1).", "Failed to secure chip"};
  EXPECT_EQ(Errors(), Want) << Gui.LogText();
  EXPECT_FALSE(Logged("Chip secured successfully"));
}

TEST_F(MendedFaultsTest, ABlankCheckPastTheAddressSpaceIsAnError) {
  struct Case {
    uint32_t First, Last;
    int      Answer;
    int      NumChecks;
  };
  // In the second case the 3 bytes from 0xFFFFFFFD become 4 when rounded, and the last would lie
  // at 0x100000000. The third is 0x100 bytes, already whole words, and ends exactly on the last
  // address. The refused ranges must not reach the native check, hence their 0 calls.
  const Case aCases[] = {
      {0xFFFFFF00u, 0x000000FFu, FLASH_BLANK_NO, 0},   /* the range wraps */
      {0xFFFFFFFDu, 0xFFFFFFFFu, FLASH_BLANK_NO, 0},   /* rounded to words it would */
      {0xFFFFFF00u, 0xFFFFFFFFu, FLASH_BLANK_YES, 1},  /* up to the last address: checked */
  };
  for (const Case& c : aCases) {
    NextCase();
    APP_BeginOperation("Steps");
    FakeAlgo f(true);
    EXPECT_EQ(FLASH_CheckBlank(&f.Ctx, &f.Algo, c.First, c.Last, 0xFF, nullptr, nullptr, 0), c.Answer);
    EXPECT_EQ(FakeAlgo::s_NumCalls, c.NumChecks);
    std::vector<std::string> Want;
    if (c.Answer == FLASH_BLANK_NO) {
      Want.push_back("Blank check range exceeds the 32-bit address space.");
    }
    EXPECT_EQ(Errors(), Want);
    APP_EndOperation();
  }
}

TEST_F(FailingReadTest, AFailingReadIsNotBlankAndAnError) {
  APP_BeginOperation("Steps");
  FakeAlgo f(false);
  uint32_t At = 0;
  // No native check is offered, so the engine has to read. The end address is inclusive, which
  // makes 0x100 bytes, and the address reported as not blank is the start of the block that could
  // not be read.
  EXPECT_EQ(FLASH_CheckBlank(&f.Ctx, &f.Algo, 0x4000, 0x40FF, 0xFF, &At, nullptr, 0), FLASH_BLANK_NO);
  EXPECT_EQ(At, 0x4000u);
  std::vector<std::string> Want = {"Failed to read memory (0x100 bytes @ address 0x00004000)"};
  EXPECT_EQ(Errors(), Want) << Gui.LogText();
  APP_EndOperation();
}

TEST_F(MendedFaultsTest, ACancelBeforeTheCheckIsACancelAndReadsBackNoFill) {
  PROGRESS_INST* p = GUI_CreateProgress(Gui.Window(), "Test", "", 0);
  ASSERT_NE(p, nullptr);
  FLASH_SetProgressInst(p);
  p->Canceled = 1;
  // Both ways to check are tried, the algorithm's own and the one by reading. The cancel has to be
  // noticed before either starts, and must not be mistaken for a blank answer.
  for (bool Native : {true, false}) {
    FakeAlgo f(Native);
    EXPECT_EQ(FLASH_CheckBlank(&f.Ctx, &f.Algo, 0x4000, 0x40FF, 0xFF, nullptr, nullptr, 1), FLASH_BLANK_CANCELED);
    EXPECT_EQ(FakeAlgo::s_NumCalls, 0);
    MEMAREA* pDest = Own(MEMAREA_Create());
    FLASH_ReadBackRange(&f.Ctx, &f.Algo, pDest, 0x4000, 0x40FF);
    EXPECT_EQ(MEMAREA_GetNumRanges(pDest), 0) << "nothing is taken as blank";
  }
  // The engine keeps this pointer, so it is cleared before the progress instance is closed.
  FLASH_SetProgressInst(nullptr);
  GUI_CloseProgress(Gui.Window(), &p);

  NextCase();
  // The same cancel through a whole operation: it returns no image and ends with its own cancel
  // text.
  Gui.CancelProgress(0);
  EXPECT_EQ(TARGET_ReadRange(0x4000, 0x40FF), nullptr);
  Gui.CancelProgress(-1);
  std::vector<std::string> Want = {"Read target memory canceled by user"};
  EXPECT_EQ(Errors(), Want) << Gui.LogText();
}
