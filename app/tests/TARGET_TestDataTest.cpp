/* Test data over the selected sectors: the counter across cut words and
 * ranges in both byte orders, the test program at bank 0's base per core
 * family, cutting the selection to the size, and the refusals (size 0, no
 * selected space, a cancel). The project is SIM-CM4F (a Cortex-M) with
 * sectors 0, 1, 3, 4 and 8 of its internal bank at 0 selected: 0x0-0x7FFF,
 * 0xC000-0x13FFF, 0x20000-0x3FFFF. */
#include <cstring>

#include "APP_TestSupport.h"
#include "GUI_SERVICES.h"
#include "TARGET.h"

namespace {

const uint32_t B = 0;  /* the internal bank's base */

class TestDataTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    StartSim();
    ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
    std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
    PROJ_GetFlashSettings(p.get());
    p->NumBanks = 1;
    PROJ_FLASH_BANK& b = p->aBanks[0];
    std::memset(b.aSectorSel, 0, sizeof(b.aSectorSel));
    for (uint32_t s : {0u, 1u, 3u, 4u, 8u}) {
      b.aSectorSel[s / 8] |= (uint8_t)(1u << (s % 8));
    }
    b.HasSectorInfo = 1;
    PROJ_SetFlashSettings(p.get());
    Gui.ClearLog();
  }
  void TearDown() override {
    MEMAREA_Delete(pImg);
    AppTest::TearDown();
  }
  void Endian(uint8_t Mode) {
    std::unique_ptr<PROJ_CPU> p(new PROJ_CPU);
    PROJ_GetCpuSettings(p.get());
    p->EndianMode = Mode;
    PROJ_SetCpuSettings(p.get());
  }
  void Device(const char* sName) {
    std::unique_ptr<PROJ_CPU> p(new PROJ_CPU);
    PROJ_GetCpuSettings(p.get());
    int Dev = MCUDB_FindDevice(sName);
    ASSERT_GE(Dev, 0) << sName;
    p->DeviceIndex = (uint32_t)Dev;
    PROJ_SetCpuSettings(p.get());
  }
  std::vector<uint8_t> Bytes(uint64_t Addr, uint32_t n) {
    std::vector<uint8_t> v(n);
    MEMAREA_Read(pImg, Addr, n, v.data(), 0xEE);
    return v;
  }
  uint32_t U32(uint64_t Addr) {
    std::vector<uint8_t> v = Bytes(Addr, 4);
    return (uint32_t)v[0] | (uint32_t)v[1] << 8 | (uint32_t)v[2] << 16 | (uint32_t)v[3] << 24;
  }
  void Generate(uint64_t Start, uint32_t Size) {
    MEMAREA_Delete(pImg);
    APP_ResetReporting();
    pImg = TARGET_GenerateTestData(Start, Size);
  }
  MEMAREA* pImg = nullptr;
};

typedef std::vector<uint8_t> BYTES;

}  // namespace

/* A 6-byte range holds word 0 and half of word 1; the next range goes on
 * with word 2; the byte order follows the project. */
TEST_F(TestDataTest, CounterRunsOnAcrossCutWordsAndRanges) {
  static const struct {
    uint8_t EndianMode;
    BYTES   First, Second;
  } _aCase[] = {
      {0, {0, 0, 0, 0, 1, 0}, {2, 0, 0, 0, 3, 0, 0, 0}},
      {1, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 2, 0, 0, 0, 3}},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE((int)c.EndianMode);
    Endian(c.EndianMode);
    MEMAREA_Delete(pImg);
    pImg = MEMAREA_Create();
    uint32_t Counter = 0;
    TARGET_FillTestData(pImg, 0x100, 0x105, &Counter);
    EXPECT_EQ(Counter, 2u);
    TARGET_FillTestData(pImg, 0x200, 0x207, &Counter);
    EXPECT_EQ(Counter, 4u);
    TARGET_FillTestData(pImg, 0x300, 0x2FF, &Counter);  /* last below first: nothing */
    EXPECT_EQ(Counter, 4u);
    EXPECT_EQ(MEMAREA_GetNumBytes(pImg), 14u);
    EXPECT_EQ(Bytes(0x100, 6), c.First);
    EXPECT_EQ(Bytes(0x200, 8), c.Second);
  }
  /* blocks of 64 KB: the counter runs on into the second block */
  uint32_t Counter = 7;
  Endian(0);
  TARGET_FillTestData(pImg, 0x100000, 0x100000 + 0x10007, &Counter);
  EXPECT_EQ(Counter, 7u + 0x4002u);
  EXPECT_EQ(U32(0x100000 + 0x10004), 7u + 0x4001u);
}

/* The first range generated, not at bank 0's base, starts with counter
 * words 0 and 1; the selection is cut to the size in address order. */
TEST_F(TestDataTest, DataAwayFromTheBaseIsPlainCounters) {
  static const struct {
    uint8_t EndianMode;
    BYTES   Start;
  } _aCase[] = {
      {1, {0, 0, 0, 0, 0, 0, 0, 1}},
      {0, {0, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE((int)c.EndianMode);
    Endian(c.EndianMode);
    Gui.ClearLog();
    Generate(B + 0x4000, 0x5000);
    ASSERT_NE(pImg, nullptr) << APP_GetCollection();
    EXPECT_EQ(Bytes(B + 0x4000, 8), c.Start);
    ASSERT_EQ(MEMAREA_GetNumRanges(pImg), 2);
    uint64_t Addr = 0, Len = 0;
    MEMAREA_GetRange(pImg, 1, &Addr, &Len);
    EXPECT_EQ(Addr, B + 0xC000u);
    EXPECT_EQ(Len, 0x1000u);
    /* the second range goes on with word 0x1000 */
    BYTES w = Bytes(B + 0xC000, 4);
    EXPECT_EQ(w, c.EndianMode == 1 ? (BYTES{0, 0, 0x10, 0}) : (BYTES{0, 0x10, 0, 0}));
    EXPECT_TRUE(Logged("5 of 9 sectors selected, 2 ranges, 0x4000 - 0x7FFF, 0xC000 - 0xCFFF"))
        << Gui.LogText();
    EXPECT_TRUE(Logged("Test data generated successfully. (20480 bytes, 2 ranges)")) << Gui.LogText();
    EXPECT_FALSE(Logged("Truncating"));
  }
}

/* At bank 0's base the core's program replaces the counters when the range
 * holds it; a shorter range keeps plain counters. */
TEST_F(TestDataTest, TestProgramAtBankZerosBase) {
  Generate(0, 0x1000);
  ASSERT_NE(pImg, nullptr) << APP_GetCollection();
  EXPECT_EQ(U32(B), 0x20000800u);
  EXPECT_EQ(U32(B + 4), B + 0x401);
  EXPECT_EQ(U32(B + 8), B + 0x401);
  EXPECT_EQ(U32(B + 12), B + 0x411);
  EXPECT_EQ(U32(B + 4 * 255), B + 1024 + 16 * 127 + 1);
  EXPECT_EQ(Bytes(B + 1024, 8), (BYTES{0x00, 0x26, 0x01, 0x37, 0x01, 0x36, 0xFD, 0xE7}));
  EXPECT_EQ(Bytes(B + 3072 - 16, 4), (BYTES{0x00, 0x26, 0x01, 0x37}));
  EXPECT_EQ(U32(B + 3072), 768u);  /* the counters go on after the program */

  Generate(0, 0x800);  /* shorter than the program */
  ASSERT_NE(pImg, nullptr);
  EXPECT_EQ(U32(B), 0u);
  EXPECT_EQ(U32(B + 4), 1u);
}

/* The program per core family and byte order, and only when it fits. */
TEST_F(TestDataTest, TestProgramPerCoreFamily) {
  static const struct {
    const char* sDevice;
    uint8_t     EndianMode;
    uint32_t    Size;
    BYTES       Start;  /* empty: nothing written */
  } _aCase[] = {
      {"ARM7", 0, 48, {0x06, 0x00, 0x00, 0xEA, 0xFE, 0xFF, 0xFF, 0xEA}},
      {"ARM7", 1, 48, {0xEA, 0x00, 0x00, 0x06, 0xEA, 0xFF, 0xFF, 0xFE}},
      {"ARM7", 0, 47, {}},
      {"SIM-CM4F", 1, 3072, {0x20, 0x00, 0x08, 0x00, 0x00, 0x00, 0x04, 0x01}},
      {"SIM-CM4F", 0, 3071, {}},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(std::string(c.sDevice) + " " + std::to_string(c.EndianMode) + " " + std::to_string(c.Size));
    Device(c.sDevice);
    Endian(c.EndianMode);
    MEMAREA_Delete(pImg);
    pImg = MEMAREA_Create();
    TARGET_AddTestProgram(pImg, 0, c.Size);
    if (c.Start.empty()) {
      EXPECT_EQ(MEMAREA_GetNumBytes(pImg), 0u);
    } else {
      EXPECT_EQ(Bytes(0, 8), c.Start);
    }
  }
  /* the ARM vectors sum to 0, the loop ends the program */
  Device("ARM7");
  Endian(0);
  MEMAREA_Delete(pImg);
  pImg = MEMAREA_Create();
  TARGET_AddTestProgram(pImg, 0, 0x100);
  ASSERT_EQ(MEMAREA_GetNumBytes(pImg), 48u);
  uint32_t Sum = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    Sum += U32(4 * i);
  }
  EXPECT_EQ(Sum, 0u);
  EXPECT_EQ(U32(44), 0xEAFFFFFDu);
}

TEST_F(TestDataTest, RefusalsAndTruncation) {
  static const struct {
    const char* sName;
    uint64_t    Start;
    uint32_t    Size;
    const char* sText;  /* the error; null: generated */
    bool        Dialog;
  } _aCase[] = {
      {"size 0", 0, 0, "Requested test data size (0) is invalid.", false},
      {"start above every sector", 0x10000000, 0x100, "Failed to generate test data. No space available.", false},
      {"more than the selected space", 0, 0x100000, nullptr, true},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    size_t NumProgress = Gui.Progress().size();
    Gui.ClearLog();
    Generate(c.Start, c.Size);
    EXPECT_EQ(Gui.Progress().size() > NumProgress, c.Dialog);
    if (c.sText != nullptr) {
      EXPECT_EQ(pImg, nullptr);
      EXPECT_TRUE(Logged(std::string("ERROR: ") + c.sText)) << Gui.LogText();
      continue;
    }
    ASSERT_NE(pImg, nullptr);
    EXPECT_TRUE(Logged("Requested size does not fit in available space. Truncating..."));
    EXPECT_EQ(MEMAREA_GetNumBytes(pImg), 0x30000u);
    EXPECT_EQ(MEMAREA_GetNumRanges(pImg), 3);
    const GUI_HEADLESS::PROGRESS p = Gui.Progress().back();
    EXPECT_EQ(p.Title, " Parvi");
    EXPECT_EQ(p.Max, 0x30000);
    EXPECT_EQ(p.Value, 0x30000);
    EXPECT_TRUE(p.Closed);
    EXPECT_EQ(p.Text, "Range 3/3, 0x20000 - 0x3FFFF");
  }
}

TEST_F(TestDataTest, CancelReturnsNoImage) {
  Gui.CancelProgress(1);
  Generate(0, 0x28000);
  EXPECT_EQ(pImg, nullptr);
  EXPECT_TRUE(Logged("Generation of test data canceled by user"));
  EXPECT_FALSE(Logged("Test data generated successfully"));
  EXPECT_EQ(APP_GetOperationDepth(), 0);
}
