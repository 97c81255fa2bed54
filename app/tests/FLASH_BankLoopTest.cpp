/* The per-bank loop of the flash engine on the simulated two-bank device:
 * which banks get their algorithm loaded and their callback called with
 * which slice, the prepare and restore around it, the disabled, overlapping,
 * refused and unknown banks, a cancelled progress, and the loaded algorithm
 * really working on the emulated flash. */
#include <functional>

#include "APP_ConnTestSupport.h"
#include "FLASH_ENGINE.h"
#include "GUI_SERVICES.h"
#include "PROGRESS.h"

namespace {

/* What the callback saw of one bank. */
struct BankCall {
  uint32_t BaseAddr;
  uint32_t AlgoType;
  // 0 stands for an empty slice as well as for no slice at all.
  uint32_t SliceBytes;
  bool     HasBankInfo;
};
// The callback gets no pointer to the test, so its record and its extra action are kept in
// globals, which SetUp resets for each test.
std::vector<BankCall> g_Calls;
std::function<int(FLASH_OP_CONTEXT*, FLASH_ALGO*)> g_OnBank;

// The bank is recorded before the extra action runs, so a bank whose action fails or cancels is
// still counted. The action's result goes back to the loop; without an action it is 0.
int RecordBank(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS*, MEMAREA* pSlice,
               const MCUDB_BANK_INFO* pInfo) {
  g_Calls.push_back({pAlgo->Bank.Info.BaseAddr, pAlgo->AlgoType,
                     pSlice != nullptr ? (uint32_t)MEMAREA_GetNumBytes(pSlice) : 0, pInfo != nullptr});
  return g_OnBank ? g_OnBank(pCtx, pAlgo) : 0;
}

class BankLoopTest : public ConnTest {
protected:
  // Owned by the fixture: made in SetUp, replaced by ClearData and deleted in TearDown. A pointer
  // to it must not be kept across ClearData or NextCase.
  MEMAREA* pImg = nullptr;

  // The order matters: the simulator's configuration is complete before Open(), and the project's
  // device, RAM size and banks are set before the target is connected.
  void SetUp() override {
    ConnTest::SetUp();
    g_Calls.clear();
    g_OnBank = nullptr;
    Sim().Config["targets"]["board1"]["core"] = "cortex-m";  /* runs the algorithms' code */
    Sim().Config["targets"]["board1"]["initial_state"] = "halted";
    Sim().Config["targets"]["board1"]["device"] = "SIM-DUAL";
    Sim().Config["targets"]["board1"]["flash_busy_polls"] = 1;
    Open();
    UseDevice("SIM-DUAL");
    Cpu([](PROJ_CPU& c) { c.RAMSize = 0x8000; });  /* the device's RAM */
    Banks([](PROJ_FLASH& f) { f.aBanks[1].Disabled = 0; });
    ASSERT_EQ(TARGET_Connect(), 0) << LastError();
    pImg = MEMAREA_Create();
    APP_BeginOperation("Bank loop");
    Gui.ClearLog();
  }
  void TearDown() override {
    APP_EndOperationEx(nullptr);
    FLASH_SetProgressInst(nullptr);
    MEMAREA_Delete(pImg);
    g_OnBank = nullptr;
    ConnTest::TearDown();
  }
  void Data(uint32_t Addr, uint32_t n, uint8_t v = 0x5A) {
    std::vector<uint8_t> a(n, v);
    ASSERT_EQ(MEMAREA_AddData(pImg, Addr, n, a.data()), 0);
  }
  void ClearData() {
    MEMAREA_Delete(pImg);
    pImg = MEMAREA_Create();
  }
  /* A new operation, log, record and image for the next case of a table. */
  void NextCase() {
    // The old operation is ended before the reporting is reset and a new one begun, so Errors()
    // shows the lines of the new case alone.
    APP_EndOperationEx(nullptr);
    APP_ResetReporting();
    APP_BeginOperation("Bank loop");
    Gui.ClearLog();
    g_Calls.clear();
    ClearData();
  }
  // The request stays zeroed because RecordBank ignores it. pDone may be null when a test does not
  // need the number of bytes done.
  int Run(uint32_t* pDone = nullptr) {
    FLASH_OP_PARAMS Req = {};
    return FLASH_ProcessBanks(RecordBank, &Req, pImg, pDone, 1, 1);
  }
  // Goes through the simulator's own read function, not through the flash engine, so it is an
  // independent witness. That function returns the number of bytes read.
  std::vector<uint8_t> Peek(uint32_t Addr, uint32_t n) {
    auto pf = reinterpret_cast<int (*)(uint32_t, uint32_t, void*)>(PROBEDLL_GetFunc("SIMPROBE_ReadMem"));
    std::vector<uint8_t> v(n);
    EXPECT_EQ(pf(Addr, n, v.data()), (int)n);
    return v;
  }
  void Poke(uint32_t Addr, const std::vector<uint8_t>& v) {
    auto pf = reinterpret_cast<int (*)(uint32_t, uint32_t, const void*)>(PROBEDLL_GetFunc("SIMPROBE_WriteMem"));
    EXPECT_EQ(pf(Addr, (uint32_t)v.size(), v.data()), (int)v.size());
  }
};

}  // namespace

TEST_F(BankLoopTest, EachBankWithDataGetsItsAlgorithmAndItsSlice) {
  Data(0x4000, 0x100);
  Data(0x10000000, 0x10);
  Data(0x0F000000, 0x10);  /* in no bank: in no slice */
  uint32_t Done = 0;
  EXPECT_EQ(Run(&Done), 0) << Gui.LogText();
  ASSERT_EQ(g_Calls.size(), 2u) << Gui.LogText();
  EXPECT_EQ(g_Calls[0].BaseAddr, 0u);
  EXPECT_EQ(g_Calls[0].AlgoType, (uint32_t)FLASH_ALGO_TYPE_CMSIS_DLL);
  EXPECT_EQ(g_Calls[0].SliceBytes, 0x100u);
  EXPECT_EQ(g_Calls[1].BaseAddr, 0x10000000u);
  /* the project's work RAM exceeds 2048 bytes and the loader has the second image */
  EXPECT_EQ(g_Calls[1].AlgoType, (uint32_t)FLASH_ALGO_TYPE_INTERN_3_LARGE);
  EXPECT_EQ(g_Calls[1].SliceBytes, 0x10u);
  EXPECT_TRUE(g_Calls[0].HasBankInfo && g_Calls[1].HasBankInfo);
  // 0x100 + 0x10 = 0x110: the 0x10 bytes outside both banks are not counted.
  EXPECT_EQ(Done, 0x110u);
  EXPECT_TRUE(Errors().empty()) << Gui.LogText();
  for (const char* s : {"Start of preparing flash programming", "End of preparing flash programming",
                        "Start of restoring", "End of restoring"}) {
    EXPECT_TRUE(Logged(s)) << s;
  }
}

TEST_F(BankLoopTest, TheLoadedAlgorithmWorksOnTheTargetBetweenPrepareAndRestore) {
  // Erased flash reads 0xFF, so both sectors are first filled with 0x00 to make an erase visible.
  Poke(0x4000, std::vector<uint8_t>(0x10, 0x00));
  Poke(0x8000, std::vector<uint8_t>(0x10, 0x00));
  Data(0x4000, 0x10);
  g_OnBank = [](FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo) {
    // The operation's kind is set in the context before the algorithm is called. The call then
    // erases one sector from index 1 on, which starts at 0x4000.
    pCtx->Kind = FLASH_KIND_ERASE;
    pCtx->EraseOnly = 1;
    return pAlgo->Bank.pOps->pfEraseSectors(pCtx, 1, 1);
  };
  EXPECT_EQ(Run(), 0) << Gui.LogText();
  ASSERT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(Peek(0x4000, 0x10), std::vector<uint8_t>(0x10, 0xFF)) << "sector 1 erased";
  EXPECT_EQ(Peek(0x8000, 0x10), std::vector<uint8_t>(0x10, 0x00)) << "sector 2 untouched";
}

TEST_F(BankLoopTest, BanksWithoutDataOrDisabledAreSkipped) {
  Data(0x10000000, 0x10);
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(g_Calls.size(), 1u) << "bank 0 has no data: not loaded";
  EXPECT_EQ(g_Calls[0].BaseAddr, 0x10000000u);

  g_Calls.clear();
  ClearData();
  Data(0x4000, 0x10);
  Data(0x10000000, 0x10);
  Banks([](PROJ_FLASH& f) { f.aBanks[0].Disabled = 1; });
  Gui.ClearLog();
  // The result is left open here; the case is about which banks are called and what is logged.
  Run();
  ASSERT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(g_Calls[0].BaseAddr, 0x10000000u);
  EXPECT_TRUE(Logged("WARNING: Flash bank 0 disabled, skipped.")) << Gui.LogText();
  EXPECT_TRUE(Errors().empty());
}

TEST_F(BankLoopTest, OverlappingBanksRunNoBank) {
  struct Case {
    uint32_t                 Base1;
    std::vector<std::string> Pairs;
  };
  const Case aCases[] = {
      {0x00000000, {"Bank[0] @ 0x0 <---> Bank[1] @ 0x0"}},
      {0x00010000, {"Bank[1] @ 0x10000 <---> Bank[0] 256 KB @ 0x0"}},
  };
  for (const Case& c : aCases) {
    // Base 0x0 puts both banks at the same address. Base 0x10000 lies inside bank 0, whose 256 KB
    // reach up to 0x3FFFF.
    Banks([&](PROJ_FLASH& f) { f.aBanks[1].BaseAddr = c.Base1; });
    NextCase();
    Data(0x4000, 0x10);
    EXPECT_EQ(Run(), -1);
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_FALSE(Logged("Start of preparing")) << "no algorithm loaded";
    std::vector<std::string> Want = {"Flash banks in the project are overlapping.",
                                     "Parvi cannot program when there are overlapping flash banks.",
                                     "The project settings need to be adjusted so that no flash banks are overlapping",
                                     "----------"};
    Want.insert(Want.end(), c.Pairs.begin(), c.Pairs.end());
    Want.push_back("----------");
    // The whole list is compared, so an additional, missing or reordered error line fails the
    // test.
    EXPECT_EQ(Errors(), Want) << Gui.LogText();
  }
}

TEST_F(BankLoopTest, ALoadFailureNamesTheBankAndEndsTheLoop) {
  struct Case {
    std::function<void(PROJ_FLASH&)> Edit;
    std::string                      Error;
    size_t                           NumCalls;  /* banks before the failing one */
  };
  const Case aCases[] = {
      {[](PROJ_FLASH& f) { std::strcpy(f.aBanks[1].LoaderName, "NoSuch"); },
       "Flash bank 1 @ 0x10000000: Failed to get information of flash loader \"NoSuch\" (-1).", 1},
      {[](PROJ_FLASH& f) {
         f.aBanks[0].IsInternal = 0;
         f.aBanks[0].AutoDetect = 0;
       },
       "Flash bank 0 @ 0x00000000: Failed to create flash algorithm \"Default\".", 0},  /* the library has no algorithm for the chip */
  };
  for (const Case& c : aCases) {
    // The edits of a case stay in the project, so each case selects the device again and repeats
    // the RAM size and the enabling of bank 1 from SetUp.
    UseDevice("SIM-DUAL");
    Cpu([](PROJ_CPU& c) { c.RAMSize = 0x8000; });
    Banks([&](PROJ_FLASH& f) {
      f.aBanks[1].Disabled = 0;
      c.Edit(f);
    });
    NextCase();
    Data(0x4000, 0x10);
    Data(0x10000000, 0x10);
    EXPECT_LT(Run(), 0);
    // The loop goes through the banks in order: with bank 1 failing, bank 0 has already been
    // called once; with bank 0 failing, none has.
    EXPECT_EQ(g_Calls.size(), c.NumCalls) << "later banks left untouched";
    std::vector<std::string> e = Errors();
    EXPECT_TRUE(std::find(e.begin(), e.end(), c.Error) != e.end()) << Gui.LogText();
  }
}

TEST_F(BankLoopTest, ACancelledProgressStopsBeforeTheNextBank) {
  PROGRESS_INST* p = GUI_CreateProgress(Gui.Window(), "Program", "", 0);
  ASSERT_NE(p, nullptr);
  FLASH_SetProgressInst(p);
  Data(0x4000, 0x10);
  Data(0x10000000, 0x10);
  // The callback cancels while bank 0 is running but reports success itself, so the -1 comes from
  // the loop noticing the cancelled progress.
  g_OnBank = [p](FLASH_OP_CONTEXT*, FLASH_ALGO*) {
    p->Canceled = 1;
    return 0;
  };
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(g_Calls.size(), 1u);
  EXPECT_EQ(TARGET_CheckContinue(), 0);
  // The engine must let go of the progress before it is closed below, or it would keep a pointer
  // to a closed instance. Without a progress the check allows going on again.
  FLASH_SetProgressInst(nullptr);
  EXPECT_EQ(TARGET_CheckContinue(), 1);
  GUI_CloseProgress(Gui.Window(), &p);
}
