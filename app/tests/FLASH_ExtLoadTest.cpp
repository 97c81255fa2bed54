/* Loading the external and RAMLess algorithms through the per-bank loop on
 * SIM-CM4-EXT (a NOR chip at 0x60000000 beside the internal flash): an
 * auto-detected bank and a bank from the flash-device list programmed
 * through the library's NOR RAM code, the second image of type 6, a bank of
 * a type-13 loader with its script prepare and restore around flash
 * download switched off, a RAMLess bank through its script functions, a
 * RAMLess loader without script code, and an unknown type code. The NOR
 * and the flash are read through the back door. */
#include <functional>

#include "APP_ConnTestSupport.h"
#include "FLASHDEV.h"
#include "FLASH_ENGINE.h"

namespace {

const uint32_t kNor = 0x60000000;

struct Seen {
  uint32_t AlgoType = 0;
  uint32_t BankSize = 0;
  uint32_t Slice = 0;
  int      Result = 0;
};
std::vector<Seen> g_Seen;
std::vector<uint8_t> g_Data;  /* what the callback programs from the bank base */
uint32_t g_Sectors = 0;       /* sectors it erases and programs, all of the first sector's size */

/* Erases and programs the first g_Sectors sectors of the bank with g_Data. */
int ProgramBank(FLASH_OP_CONTEXT* pCtx, FLASH_ALGO* pAlgo, FLASH_OP_PARAMS*, MEMAREA* pSlice, const MCUDB_BANK_INFO*) {
  Seen s;
  s.AlgoType = pAlgo->AlgoType;
  s.BankSize = pAlgo->BankSize;
  s.Slice = pSlice != nullptr ? (uint32_t)MEMAREA_GetNumBytes(pSlice) : 0;
  const FLASH_ALGO_OPS* o = pAlgo->Bank.pOps;
  pCtx->Kind = FLASH_KIND_ERASE;
  pCtx->EraseOnly = 1;
  s.Result = o->pfEraseSectors(pCtx, 0, g_Sectors);
  pCtx->Kind = FLASH_KIND_PROGRAM;
  pCtx->EraseOnly = 0;
  std::vector<uint8_t> Copy = g_Data;
  if (s.Result == 0) {
    s.Result = o->pfProgram(pCtx, 0, g_Sectors, Copy.data(), nullptr);
  }
  auto* pfVerify = reinterpret_cast<FLASH_OPT_FUNC*>(o->pfGetFunc(pCtx, FLASH_FUNC_VERIFY));
  if (s.Result == 0 && pfVerify != nullptr) {
    FLASH_VERIFY_PARA v = {Copy.data(), pAlgo->Bank.Info.BaseAddr, (uint32_t)Copy.size()};
    pCtx->Kind = FLASH_KIND_VERIFY;
    s.Result = pfVerify(pCtx, &v);
  }
  g_Seen.push_back(s);
  return s.Result;
}

class ExtLoadTest : public ConnTest {
protected:
  MEMAREA* pImg = nullptr;

  void SetUp() override {
    ConnTest::SetUp();
    g_Seen.clear();
    Sim().Config["targets"]["board1"]["core"] = "cortex-m";
    Sim().Config["targets"]["board1"]["initial_state"] = "halted";
    Sim().Config["targets"]["board1"]["flash_busy_polls"] = 1;
    /* the external bus controller */
    Sim().Config["targets"]["board1"]["mmio"] = nlohmann::json::array({nlohmann::json::array({"0xA0000000", "0x1000"})});
    pImg = MEMAREA_Create();
  }
  void TearDown() override {
    APP_EndOperationEx(nullptr);
    MEMAREA_Delete(pImg);
    ConnTest::TearDown();
  }
  /* Starts the library with the device and connects. */
  void Start(const std::string& sDevice) {
    Sim().Config["targets"]["board1"]["device"] = sDevice;
    Open();
    UseDevice(sDevice);
    Cpu([](PROJ_CPU& c) { c.RAMSize = 0x10000; });
    ASSERT_EQ(TARGET_Connect(), 0) << LastError();
    APP_BeginOperation("Bank loop");
    Gui.ClearLog();
    Sim().MarkTrace();
  }
  void Banks(const std::function<void(PROJ_FLASH&)>& f) {
    std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
    PROJ_GetFlashSettings(p.get());
    f(*p);
    PROJ_SetFlashSettings(p.get());
  }
  /* Bank 1 an external bank at the NOR. */
  void External(bool AutoDetect) {
    Banks([&](PROJ_FLASH& f) {
      PROJ_FLASH_BANK& b = f.aBanks[1];
      b.IsInternal = 0;
      b.AutoDetect = AutoDetect ? 1 : 0;
      b.DeviceIndex = AutoDetect ? 0 : (uint32_t)FLASHDEV_FindDevice("SIM-NOR16-1M");
      b.OrgNumChips = 1;
      b.OrgNumBits = 16;
      b.BaseAddr = kNor;
      b.Disabled = 0;
    });
  }
  /* The image: n bytes of a pattern from Addr, which the callback programs. */
  void Image(uint32_t Addr, uint32_t n, uint32_t Sectors) {
    g_Data.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      g_Data[i] = (uint8_t)(i * 13 + 7);
    }
    g_Sectors = Sectors;
    ASSERT_EQ(MEMAREA_AddData(pImg, Addr, n, g_Data.data()), 0);
  }
  int Run() {
    FLASH_OP_PARAMS Req = {};
    return FLASH_ProcessBanks(ProgramBank, &Req, pImg, nullptr, 1, 1);
  }
  std::vector<uint8_t> Peek(uint32_t Addr, uint32_t n) {
    auto pf = reinterpret_cast<int (*)(uint32_t, uint32_t, void*)>(PROBEDLL_GetFunc("SIMPROBE_ReadMem"));
    std::vector<uint8_t> v(n);
    EXPECT_EQ(pf(Addr, n, v.data()), (int)n);
    return v;
  }
  /* The index of the first trace line containing s (from the mark), or -1. */
  int TraceAt(const std::string& s, int From = 0) {
    std::vector<std::string> v = Sim().Trace();
    for (int i = From; i < (int)v.size(); ++i) {
      if (v[i].find(s) != std::string::npos) {
        return i;
      }
    }
    return -1;
  }
};

}  // namespace

TEST_F(ExtLoadTest, AnAutoDetectedBankIsMeasuredByItsChipAndProgrammed) {
  Start("SIM-CM4-EXT");
  External(true);
  Image(kNor, 0x6000, 3);
  EXPECT_EQ(Run(), 0) << Gui.LogText();
  ASSERT_EQ(g_Seen.size(), 1u) << Gui.LogText();
  EXPECT_EQ(g_Seen[0].AlgoType, (uint32_t)FLASH_ALGO_TYPE_CFI);
  EXPECT_EQ(g_Seen[0].BankSize, 0x100000u);
  EXPECT_EQ(g_Seen[0].Slice, 0x6000u);
  EXPECT_EQ(g_Seen[0].Result, 0) << Gui.LogText();
  EXPECT_EQ(Peek(kNor, 0x6000), g_Data);
  for (const char* s : {"Start of determining flash info (Bank 1 @ 0x60000000)", "Flash bank info:",
                        "8 * 8 KB @ 0x60000000", "15 * 64 KB @ 0x6000", "End of determining flash info"}) {
    EXPECT_TRUE(Logged(s)) << s << "\n" << Gui.LogText();
  }
}

TEST_F(ExtLoadTest, ABankFromTheFlashDeviceListProgramsWithTheChipsSectors) {
  Start("SIM-CM4-EXT");
  ASSERT_GT(FLASHDEV_FindDevice("SIM-NOR16-1M"), 0) << "the shipped list holds the simulated chip";
  External(false);
  Image(kNor, 0x6000, 3);
  EXPECT_EQ(Run(), 0) << Gui.LogText();
  ASSERT_EQ(g_Seen.size(), 1u) << Gui.LogText();
  EXPECT_EQ(g_Seen[0].AlgoType, (uint32_t)FLASH_ALGO_TYPE_CFI);
  EXPECT_EQ(g_Seen[0].BankSize, 0x100000u);
  EXPECT_EQ(g_Seen[0].Result, 0) << Gui.LogText();
  EXPECT_EQ(Peek(kNor, 0x6000), g_Data);
  EXPECT_TRUE(Logged("15 * 64 KB @ 0x6000")) << Gui.LogText();
  EXPECT_EQ(Sim().CountTrace("{\"fn\":\"VEZOREVI_WriteU16\""), 0u) << "no CFI query";
}

/* With the library's second image: type 6, and the instance runs that image. */
void ExpectTypeSix(ExtLoadTest* t, int Result) {
  EXPECT_EQ(Result, 0);
  ASSERT_EQ(g_Seen.size(), 1u);
  EXPECT_EQ(g_Seen[0].AlgoType, (uint32_t)FLASH_ALGO_TYPE_CFI_LARGE);
  EXPECT_EQ(g_Seen[0].Result, 0);
  (void)t;
}

TEST_F(ExtLoadTest, WithTheSecondImageAnAutoDetectedBankLoadsAsTypeSix) {
  Sim().Config["library"]["nor_algo_large"] = true;
  Start("SIM-CM4-EXT");
  External(true);
  Image(kNor, 0x6000, 3);
  ExpectTypeSix(this, Run());
  EXPECT_EQ(Peek(kNor, 0x6000), g_Data);
  EXPECT_FALSE(Logged("Unknown flash algo type")) << Gui.LogText();
  EXPECT_TRUE(Logged("8 * 8 KB @ 0x60000000")) << Gui.LogText();
}

TEST_F(ExtLoadTest, WithTheSecondImageAListBankLoadsAsTypeSix) {
  Sim().Config["library"]["nor_algo_large"] = true;
  Start("SIM-CM4-EXT");
  External(false);
  Image(kNor, 0x6000, 3);
  ExpectTypeSix(this, Run());
  EXPECT_EQ(Peek(kNor, 0x6000), g_Data);
  EXPECT_FALSE(Logged("Unknown flash algo type")) << Gui.LogText();
}

TEST_F(ExtLoadTest, ATypeThirteenBankRunsItsScriptAroundDisabledFlashDownload) {
  Start("SIM-CM4-EXT2");
  Image(kNor, 0xC000, 3);  /* two chips side by side: 16 KB boot sectors */
  EXPECT_EQ(Run(), 0) << Gui.LogText();
  ASSERT_EQ(g_Seen.size(), 1u) << Gui.LogText();
  EXPECT_EQ(g_Seen[0].AlgoType, (uint32_t)FLASH_ALGO_TYPE_CFI_DLL);
  EXPECT_EQ(g_Seen[0].BankSize, 0x200000u);
  EXPECT_EQ(g_Seen[0].Result, 0) << Gui.LogText();
  EXPECT_EQ(Peek(kNor, 0xC000), g_Data);
  EXPECT_TRUE(Logged("8 * 16 KB @ 0x60000000")) << Gui.LogText();
  EXPECT_TRUE(Logged("15 * 128 KB @ 0x6000")) << Gui.LogText();
  int Prepare = TraceAt("{\"script\":\"FLASH_Prepare\"");
  int Disable = TraceAt("{\"command\":\"DisableFlashDL\"}", Prepare);
  int Restore = TraceAt("{\"script\":\"FLASH_Restore\"", Disable);
  int Enable = TraceAt("{\"command\":\"EnableFlashDL\"}", Restore);
  EXPECT_TRUE(Prepare >= 0 && Disable > Prepare && Restore > Disable && Enable > Restore)
      << Prepare << " " << Disable << " " << Restore << " " << Enable;
  EXPECT_TRUE(Logged("External bus: NOR chip select enabled")) << Gui.LogText();
}

TEST_F(ExtLoadTest, ARamlessBankWorksThroughItsScriptFunctions) {
  Start("SIM-CM4-EXT");
  Image(0, 0x8000, 2);
  EXPECT_EQ(Run(), 0) << Gui.LogText();
  ASSERT_EQ(g_Seen.size(), 1u) << Gui.LogText();
  EXPECT_EQ(g_Seen[0].AlgoType, (uint32_t)FLASH_ALGO_TYPE_RAMLESS);
  EXPECT_EQ(g_Seen[0].Result, 0) << Gui.LogText();
  EXPECT_EQ(Peek(0, 0x8000), g_Data);
  EXPECT_GE(TraceAt("{\"script\":\"FLASH_Erase\",\"args\":[1,0,0,0]"), 0);
  EXPECT_GE(TraceAt("{\"script\":\"FLASH_Program\",\"args\":[0,"), 0);
  EXPECT_GE(TraceAt("{\"script\":\"FLASH_Verify\",\"args\":[0,"), 0);
}

TEST_F(ExtLoadTest, LoadersWithoutScriptCodeOrWithAnUnknownTypeSayWhy) {
  struct Case {
    const char* sLoader;
    const char* sError;
    size_t Calls;
  };
  Start("SIM-CM4-EXT");
  for (const Case& c : {Case{"NoPCode", "No PCode is associated with this loader (Bank 0 @ 0x00000000)", 1},
                        Case{"Type7", "Unknown flash algo type @ addr. 0x00000000. Algorithm ignored.", 0}}) {
    SCOPED_TRACE(c.sLoader);
    g_Seen.clear();
    MEMAREA_Delete(pImg);
    pImg = MEMAREA_Create();
    Gui.ClearLog();
    APP_ResetReporting();
    Banks([&](PROJ_FLASH& f) { std::strcpy(f.aBanks[0].LoaderName, c.sLoader); });
    Image(0, 0x4000, 1);
    Run();
    EXPECT_TRUE(Logged(c.sError)) << Gui.LogText();
    EXPECT_EQ(g_Seen.size(), c.Calls);
  }
}
