/*
 * Programming against the simulated chip: the page lists in the trace, the
 * chip through the back door, the fit and blank checks and their texts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SETUP_SPI.h"
#include "SPI_EngineTestSupport.h"

namespace {

class SpiProgram : public SpiEngineTest {
protected:
  void TearDown() override {
    SETUP_SetAutoDisconnect(0);
    SETUP_SetAutoBlankCheck(1);
    SpiEngineTest::TearDown();
  }
public:
  /* Without download mode, connected (the chip exists from then on). */
  void StartList() {
    Start();
    FLASHDB_SelectDevice(-1, 0);
    ASSERT_EQ(TARGET_Connect(), 0);
    Clear();
  }
  static IMAGE Pattern(uint64_t Addr, size_t n, std::vector<uint8_t>* pData = nullptr) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
      v[i] = (uint8_t)(i * 7 + (i >> 8) + 1);
      v[i] = v[i] == 0xFF ? 0x00 : v[i];
    }
    IMAGE p(MEMAREA_Create());
    MEMAREA_AddData(p.get(), Addr, n, v.data());
    if (pData != nullptr) {
      *pData = v;
    }
    return p;
  }
  /* The number of descriptors of every entry-1 call. */
  std::vector<size_t> ListSizes() const {
    std::vector<size_t> v;
    for (const std::string& l : TraceWith("{\"entry\":1,")) {
      v.push_back(nlohmann::json::parse(l)["descs"].size());
    }
    return v;
  }
};

TEST_F(SpiProgram, ThirtyThreePagesMakeTwoLists) {
  StartList();
  std::vector<uint8_t> Data;
  IMAGE p = Pattern(0x10000, 33 * 256, &Data);
  Clear();
  TARGET_Program(p.get(), 1);
  EXPECT_EQ(ListSizes(), (std::vector<size_t>{32 * 4, 4})) << Gui.LogText();
  EXPECT_EQ(ReadSpi(0x10000, 33 * 256), Data);
  EXPECT_TRUE(Logged("Target programmed successfully"));
}

TEST_F(SpiProgram, PagesOf4KiBMakeListsOfTwo) {
  Chip()["page_size"] = 4096;
  Start();
  FLASHDB_SelectDevice(-1, 0);
  Flash([](SPI_FLASH_PARAMS& f) {
    f.PageSizeShift = 12;
    f.NumPages = 4096;
  });
  ASSERT_EQ(TARGET_Connect(), 0);
  std::vector<uint8_t> Data;
  IMAGE p = Pattern(0x20000, 3 * 4096, &Data);
  Clear();
  TARGET_Program(p.get(), 1);
  EXPECT_EQ(ListSizes(), (std::vector<size_t>{2 * 4, 4})) << Gui.LogText();
  EXPECT_EQ(ReadSpi(0x20000, 3 * 4096), Data);
}

TEST_F(SpiProgram, OneByteProgramsItsPage) {
  StartList();
  IMAGE p(MEMAREA_Create());
  MEMAREA_AddData(p.get(), 0x1234, 1, "\x42");
  Clear();
  TARGET_Program(p.get(), 1);
  std::vector<std::string> v = TraceWith("{\"entry\":1,");
  ASSERT_EQ(v.size(), 1u);
  std::string sOut = nlohmann::json::parse(v[0])["descs"][1]["out"];
  /* the trace shows the head of the frame: command, address, data from 0x1200 */
  const std::string sExpected = "02001200" + std::string(0x34 * 2, 'f') + "42";
  ASSERT_GE(sOut.size(), sExpected.size());
  EXPECT_EQ(sOut.substr(0, sExpected.size()), sExpected);
  EXPECT_EQ(nlohmann::json::parse(v[0])["descs"][1]["bits"], (1 + 3 + 256) * 8);
  std::vector<uint8_t> Page(256, 0xFF);
  Page[0x34] = 0x42;
  EXPECT_EQ(ReadSpi(0x1200, 256), Page);
}

/* A page of 0xFF is left out on NOR flash, unless the project says otherwise. */
TEST_F(SpiProgram, BlankPagesAndInitCommands) {
  struct ROW {
    uint8_t DisableSkip, SendInit;
    std::vector<size_t> aLists;
  };
  for (const ROW& r : {ROW{0, 0, {2 * 4}}, ROW{1, 0, {3 * 4}}, ROW{0, 1, {2 * 5}}}) {
    StartList();
    PROJ_SetPerformanceSettings(&r.DisableSkip);
    Flash([&](SPI_FLASH_PARAMS& f) {
      f.SendInitCommands = r.SendInit;
      f.CmdInitPageProg = 0x50;
    });
    std::vector<uint8_t> v(3 * 256, 0x00);
    std::fill(v.begin() + 256, v.begin() + 512, 0xFF);
    IMAGE p(MEMAREA_Create());
    MEMAREA_AddData(p.get(), 0x3000, v.size(), v.data());
    Clear();
    TARGET_Program(p.get(), 1);
    EXPECT_EQ(ListSizes(), r.aLists) << (int)r.DisableSkip << (int)r.SendInit;
    if (r.SendInit != 0) {
      nlohmann::json d = nlohmann::json::parse(TraceWith("{\"entry\":1,")[0])["descs"];
      EXPECT_EQ(d[0]["out"], "06");
      EXPECT_EQ(d[1]["out"], "50");
    }
    EXPECT_EQ(ReadSpi(0x3000, v.size()), v);
    TARGET_Disconnect();
  }
}

TEST_F(SpiProgram, DataBeyondTheUsableFlashIsRefused) {
  struct ROW {
    uint32_t Size, NumPages;
  };
  for (const ROW& r : {ROW{16777216, 0x10000}, ROW{33554432, 0x20000}}) {
    Chip()["size"] = r.Size;
    Start();
    FLASHDB_SelectDevice(-1, 0);
    Flash([&](SPI_FLASH_PARAMS& f) { f.NumPages = r.NumPages; });
    ASSERT_EQ(TARGET_Connect(), 0);
    IMAGE p = Pattern(0xFFFF00, 0x200);
    Clear();
    TARGET_Program(p.get(), 0);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Program (0xFFFF00 - 0x10000FF) does not fit into flash chip.",
                                                  "Failed to program target."}))
        << r.Size;
    EXPECT_TRUE(SpiFrames().empty());
    EXPECT_EQ(TraceCount("{\"entry\":1,"), 0u);
    EXPECT_EQ(ReadSpi(0x0, 0x100), std::vector<uint8_t>(0x100, 0xFF));
    TARGET_Disconnect();
  }
}

TEST_F(SpiProgram, BlankCheckAnsweredNo) {
  StartList();
  WriteSpi(0x5000, {0x00});
  IMAGE p = Pattern(0x5000, 0x100);
  Clear();
  Gui.QueueBoxAnswer("The programming area is not completely empty.", 1);
  TARGET_Program(p.get(), 0);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Programming canceled by user", "Failed to program target."}));
  EXPECT_EQ(TraceCount("\"out\":\"d8"), 0u);
  EXPECT_EQ(TraceCount("\"out\":\"02"), 0u);
}

TEST_F(SpiProgram, BlankCheckAnsweredYesErasesThenPrograms) {
  StartList();
  SETUP_SetAutoDisconnect(1);
  WriteSpi(0x5000, {0x00});
  TARGET_Disconnect();
  std::vector<uint8_t> Data;
  IMAGE p = Pattern(0x5000, 0x100, &Data);
  Clear();
  Gui.QueueBoxAnswer("The programming area is not completely empty.", 0);
  TARGET_ProgramVerify(p.get());
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << Gui.LogText();
  EXPECT_TRUE(LoggedInOrder({"1 of 256 sectors affected", "Target programmed successfully",
                             "All loaded bytes verified OK!", "Target programmed and verified successfully."}));
  EXPECT_EQ(ReadSpi(0x5000, 0x100), Data);
  /* the inner operations leave the probe open: one open, one close */
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_Close\""), 1u);
  EXPECT_EQ(TARGET_IsConnected(), 0);
}

TEST_F(SpiProgram, ProgramAndVerifyInDownloadMode) {
  Start();
  const uint8_t abId[3] = {0xEF, 0x40, 0x18};
  FLASHDB_SelectDevice(FLASHDB_FindById(0x1840EF, abId, 3), 0);
  std::vector<uint8_t> Data;
  IMAGE p = Pattern(0x30000, 0x18000, &Data);
  Clear();
  TARGET_ProgramVerify(p.get());
  EXPECT_EQ(Errors(), std::vector<std::string>{}) << Gui.LogText();
  EXPECT_GE(TraceCount("{\"entry\":46,"), 2u);
  EXPECT_EQ(TraceCount("{\"entry\":1,"), 2u);  /* the connect's ID read and the blank check's read */
  EXPECT_EQ(ReadSpi(0x30000, 0x18000), Data);
}

TEST_F(SpiProgram, EmptyImageSucceeds) {
  StartList();
  IMAGE p(MEMAREA_Create());
  Clear();
  TARGET_ProgramVerify(p.get());
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_TRUE(Logged("Target programmed and verified successfully."));
  EXPECT_EQ(TraceCount("{\"entry\":1,"), 0u);
}

}  // namespace
