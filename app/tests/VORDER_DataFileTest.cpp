/* The stand-alone programmer's data file, read back by the independent
 * checker vorder_check.py (table, running CRCs, header CRC) and compared
 * with the blocks worked out by hand from the image and SIM-CM4F's
 * sectors (8 x 16 KB, then 128 KB; the loader programs 1 KB pages). */
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "APP_ConnTestSupport.h"
#include "APP_VORDER_BUILD.h"
#include "FLASH_ENGINE.h"
#include "VORDER_PARVI.h"

namespace {

// One table entry as the checker reports it. Equality leaves out Crc, so the tests can write 0
// there in their expected records; the CRC values are left to the python checker, whose exit code
// Check() requires to be 0.
struct RECORD {
  uint32_t Addr, Len, Off, Crc;
  bool operator==(const RECORD& o) const { return Addr == o.Addr && Len == o.Len && Off == o.Off; }
};
std::ostream& operator<<(std::ostream& s, const RECORD& r) {
  return s << "{0x" << std::hex << r.Addr << ", " << std::dec << r.Len << ", " << r.Off << "}";
}

// A test fills pImg through Add() and calls Build(), which writes the data file into a buffer and
// hands it to Check(). The results are then in Records (the table), sBytes (the raw file) and
// Checked (the checker's whole answer).
class VorderDatTest : public ConnTest {
protected:
  nlohmann::json Checked;
  std::vector<RECORD> Records;
  std::string sBytes;
  MEMAREA* pImg = nullptr;

  void SetUp() override {
    ConnTest::SetUp();
    // The generated header carries date and time, so the clock is fixed to keep its text
    // predictable.
    SYS_TIME Now = {2026, 12, 27, 10, 5, 42, 0};
    SYS_TEST_SetFixedClock(&Now, 1000);
    pImg = MEMAREA_Create();
  }
  void TearDown() override {
    MEMAREA_Delete(pImg);
    ConnTest::TearDown();
  }
  void Add(uint32_t Addr, uint32_t Len, uint8_t Seed) {
    std::vector<uint8_t> v(Len);
    for (uint32_t i = 0; i < Len; ++i) {
      // The first byte equals Seed, and since 7 is odd the pattern runs through all 256 values
      // before it repeats, so shifted data would show.
      v[i] = (uint8_t)(Seed + i * 7);
    }
    ASSERT_EQ(MEMAREA_AddData(pImg, Addr, Len, v.data()), 0);
  }
  /* Checks the buffer's content with the python checker. */
  void Check(DYNBUFFER& Buf) {
    std::string sFile = P("Vorder.dat");
    // The length is passed explicitly because the content is binary and may hold zero bytes.
    sBytes.assign(reinterpret_cast<const char*>(Buf.pData), VORDER_GetContentSize(&Buf));
    TestWriteFile(sFile, sBytes);
    std::string sOut;
    int Exit = TestRunCommand("python3 " ZELVO_SOURCE_DIR "/app/tests/vorder_check.py dat " + sFile + " 2>&1", &sOut);
    ASSERT_EQ(Exit, 0) << sOut;
    Checked = nlohmann::json::parse(sOut);
    Records.clear();
    for (const auto& r : Checked["records"]) {
      Records.push_back({r[0].get<uint32_t>(), r[1].get<uint32_t>(), r[2].get<uint32_t>(), r[3].get<uint32_t>()});
    }
  }
  // Returns the writer's result. Check() runs only on success, so after a refused build Records
  // and sBytes keep what they held before.
  int Build() {
    DYNBUFFER Buf;
    EXPECT_EQ(APP_InitVorderBuffer(&Buf, APP_VORDER_BUF_DATA), 0);
    APP_BeginOperation("Saving data file");
    int r = APP_WriteVorderDataImage(&Buf, pImg);
    APP_EndOperation();
    if (r == 0) {
      Check(Buf);
    }
    DYNBUFFER_Free(&Buf);
    return r;
  }
};

TEST_F(VorderDatTest, ThreeBlocksGiveTheTableAndTheRunningCRCs) {
  Open();
  Add(0x100, 0x100, 1);      /* one page: 0x000..0x3FF, filled with the erased value */
  Add(0x8000, 0x400, 2);     /* one page */
  Add(0x20000, 0x800, 3);    /* the largest block */
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Checked["header"], "Vorder Data File V1.0 - Generated 2026-12-27 10:05 with Parvi V9.64");
  EXPECT_EQ(Checked["L"], 2048);
  // The first data block starts at L = 2048 and the others follow without gaps: 2048 + 0x400 =
  // 3072, then 3072 + 0x400 = 4096.
  EXPECT_EQ(Records, (std::vector<RECORD>{{0x0, 0x400, 2048, 0}, {0x8000, 0x400, 3072, 0}, {0x20000, 0x800, 4096, 0}}));
  ASSERT_EQ(sBytes.size(), 2048u + 0x400 + 0x400 + 0x800);
  EXPECT_EQ(sBytes.substr(2048, 0x100), std::string(0x100, '\xFF'));
  EXPECT_EQ((uint8_t)sBytes[2048 + 0x100], 1);
  EXPECT_EQ(sBytes.substr(2048 + 0x200, 0x200), std::string(0x200, '\xFF'));
  EXPECT_TRUE(Has(Gui.LogText(), "Preparing DAT file range: 0x00020000 - 0x000207FF (2048 bytes).")) << Gui.LogText();
  /* not connected: no target code ran */
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_Go"), 0u);
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_Connect\""), 0u);
}

TEST_F(VorderDatTest, BlocksEndAtSectorEndsAndTheSerialNumberRangeIsFilled) {
  Open();
  Production([](PROJ_PRODUCTION& p) {
    p.ProgramSN = 1;
    p.SNAddr = 0x10000;  /* no data there: the range comes as erased bytes */
    p.SNLen = 4;
  });
  Add(0x3F00, 0x200, 4);     /* crosses the end of sector 0 at 0x3FFF */
  ASSERT_EQ(Build(), 0);
  // Rounded to 1 KB pages, 0x3F00..0x40FF becomes 0x3C00..0x43FF. Those 2048 bytes would fit one
  // block, but the sector end at 0x4000 splits them into two. The 4 serial number bytes grow to a
  // full page as well.
  EXPECT_EQ(Records, (std::vector<RECORD>{{0x3C00, 0x400, 2048, 0}, {0x4000, 0x400, 3072, 0}, {0x10000, 0x400, 4096, 0}}));
  EXPECT_EQ(sBytes.substr(4096, 0x400), std::string(0x400, '\xFF'));
}

TEST_F(VorderDatTest, AlignmentFromThePageSizeOfTheLoader) {
  Open();
  Add(0x1000, 0x10, 5);
  FLASH_ALGO Algo;
  std::memset(&Algo, 0, sizeof(Algo));
  ASSERT_EQ(FLASH_LoadAlgo(&Algo, 0, 0x40000, 0), 0);
  struct CASE {
    uint32_t PageSize;
    uint32_t Len;          /* of the one block */
    const char* sLog;
  };
  const CASE aCase[] = {
      {768, 1024, "Flash bank @ specifies non power of 2 as MinAlign. Rounding up to next power of 2"},
      {8192, 2048,
       "Warning: Required MinAlign of 0x00002000 bytes exceeds max. Vorder DAT block size. Alignment will be changed "
       "to 0x00000800 bytes."},
      {256, 256, nullptr},
  };
  // VORDER_DAT_Write() is called directly, not through Build(), so that each case can set its own
  // page size in the bank entry while the loader stays the same.
  for (const CASE& c : aCase) {
    DYNBUFFER Buf;
    ASSERT_EQ(APP_InitVorderBuffer(&Buf, APP_VORDER_BUF_DATA), 0);
    VORDER_DAT_INFO Info;
    std::memset(&Info, 0, sizeof(Info));
    Info.NumBanks = 1;
    // The sectors add up to 8 x 16 KB + 128 KB = 0x40000 bytes, hence the last address 0x3FFFF.
    Info.aBank[0] = {&Algo, 0, 0x3FFFF, 0, {0, 0, 0}, c.PageSize};
    Info.pfInfo = APP_LogOutCtx;
    Info.pfError = APP_ErrorOutCtx;
    Info.pBuf = &Buf;
    Info.sVersion = "V";
    Info.pImage = pImg;
    // Cleared for each case, so a message from an earlier one cannot satisfy the log check.
    Gui.ClearLog();
    APP_BeginOperation("Saving data file");
    EXPECT_EQ(VORDER_DAT_Write(&Info), 0);
    APP_EndOperation();
    Check(Buf);
    ASSERT_EQ(Records.size(), 1u) << c.PageSize;
    // The 16 bytes at 0x1000 grow to one alignment unit: 768 rounds up to 1024, 8192 is cut to
    // 2048, and 256 is kept.
    EXPECT_EQ(Records[0].Len, c.Len) << c.PageSize;
    EXPECT_EQ(Records[0].Addr % c.Len, 0u);
    if (c.sLog != nullptr) {
      EXPECT_TRUE(Has(Gui.LogText(), c.sLog)) << Gui.LogText();
    }
    DYNBUFFER_Free(&Buf);
  }
  FLASH_UnloadAlgo(&Algo);
}

// One range outside the banks fails the whole build, although the first range is valid. Records is
// still empty because Check() never ran.
TEST_F(VorderDatTest, DataOutsideTheSectorsIsRefused) {
  Open();
  Add(0x100, 0x10, 7);
  Add(0x30000000, 0x10, 8);  /* in no bank */
  EXPECT_EQ(Build(), -1);
  EXPECT_TRUE(Records.empty());
}

TEST_F(VorderDatTest, WithoutAnImageOrWithDisabledBanks) {
  Open();
  MEMAREA_Delete(pImg);
  // Build() must see a null image here, and TearDown() must not delete the old one again.
  pImg = nullptr;
  EXPECT_EQ(Build(), -1);
  EXPECT_EQ(LastError(), "No data file open. Please ensure that you have opened a data file.");
  pImg = MEMAREA_Create();
  Add(0x100, 0x10, 6);
  std::unique_ptr<PROJ_FLASH> pFlash(new PROJ_FLASH);
  // The settings are read, changed and written back, so only the Disabled flag differs from the
  // project.
  PROJ_GetFlashSettings(pFlash.get());
  pFlash->aBanks[0].Disabled = 1;
  PROJ_SetFlashSettings(pFlash.get());
  // Data in a disabled bank is left out and does not make the build fail, unlike data that lies in
  // no bank.
  ASSERT_EQ(Build(), 0);
  EXPECT_TRUE(Records.empty());
  EXPECT_EQ(sBytes.size(), 2048u);  /* the header and the zero record only */
  EXPECT_TRUE(Has(Gui.LogText(), "WARNING: Flash bank 0 disabled, skipped."));
}

}  // namespace
