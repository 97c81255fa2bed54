/*
 * Programming against the simulated chip: the page lists in the trace, the
 * chip through the back door, the fit and blank checks and their texts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SETUP_SPI.h"
#include "SPI_EngineTestSupport.h"
#include "SYS.h"

namespace {

// Runs the programming calls against the simulated chip and judges them twice, by the descriptor
// lists in the trace and by the chip's bytes read through the back door. Clear has to come after a
// test's own connect, because the connect's ID read is an entry-1 call too and would be counted
// among the page lists.
class SpiProgram : public SpiEngineTest {
protected:
  // Puts both settings back, so that the auto-disconnect one test switches on does not reach the
  // next.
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
  // Byte i is i * 7 + (i >> 8) + 1, cut to 8 bits. The shifted term makes neighbouring pages
  // differ: page 0 starts with 1, page 1 with 2 (1794, low byte 2). A result of 0xFF, as at i =
  // 146 (1023), is stored as 0x00, so no page passes for blank and no unprogrammed byte looks
  // right.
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
  // One page more than a list takes: 32 pages make 128 descriptors and the last page a second list
  // of 4. The 1 passed to TARGET_Program leaves out the blank check, whose read would add a list.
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
  // 4096 pages of 4 KiB keep the flash at 16 MiB. Two such pages hold 8 KiB, as much as 32 pages
  // of 256 bytes, so three pages split into lists of 8 and 4 descriptors.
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
  // The second descriptor holds the page frame. 0x1234 is offset 0x34 of the page at 0x1200, so 52
  // bytes of 0xFF go ahead of the 0x42; programming 0xFF changes no bit on NOR flash.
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
    uint8_t DisableSkip, SendInit, Quad;
    std::vector<size_t> aLists;
  };
  // The image is three pages, 0x00, 0xFF, 0x00, and a list's size is programmed pages times
  // descriptors per page. The middle page counts only with DisableSkip. A page takes 4
  // descriptors, one more with the init command, two more in quad mode and three more with both.
  for (const ROW& r : {ROW{0, 0, 0, {2 * 4}}, ROW{1, 0, 0, {3 * 4}}, ROW{0, 1, 0, {2 * 5}}, ROW{0, 0, 1, {2 * 6}},
                       ROW{0, 1, 1, {2 * 7}}}) {
    if (r.Quad != 0) {
      Chip()["qe"] = "none";
    }
    Start();
    FLASHDB_SelectDevice(-1, 0);
    PROJ_SetPerformanceSettings(&r.DisableSkip);
    Flash([&](SPI_FLASH_PARAMS& f) {
      f.SendInitCommands = r.SendInit;
      f.CmdInitPageProg = 0x50;
      f.UseQuadMode = r.Quad;  /* the connection takes the four-lane interface */
      f.CmdWritePageQuad = 0x32;
      f.CmdReadDataQuad = 0x6B;
      f.NumDummyCyclesQuad = 8;
    });
    ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
    std::vector<uint8_t> v(3 * 256, 0x00);
    std::fill(v.begin() + 256, v.begin() + 512, 0xFF);
    IMAGE p(MEMAREA_Create());
    MEMAREA_AddData(p.get(), 0x3000, v.size(), v.data());
    Clear();
    TARGET_Program(p.get(), 1);
    EXPECT_EQ(ListSizes(), r.aLists) << (int)r.DisableSkip << (int)r.SendInit << (int)r.Quad << Gui.LogText();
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
  // The image ends at 0xFFFF00 + 0x200 - 1 = 0x10000FF, past 16 MiB. The second chip is large
  // enough, but its row leaves the address at three bytes, which reach no further than 0xFFFFFF,
  // so the refusal is the same.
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
    // Cut to three bytes, address 0x1000000 becomes 0, so data written past the end would have
    // landed here.
    EXPECT_EQ(ReadSpi(0x0, 0x100), std::vector<uint8_t>(0x100, 0xFF));
    TARGET_Disconnect();
  }
}

TEST_F(SpiProgram, BlankCheckAnsweredNo) {
  StartList();
  WriteSpi(0x5000, {0x00});
  IMAGE p = Pattern(0x5000, 0x100);
  Clear();
  // Answer 1 declines the erase; 0, in the test further down, accepts it. The single 0x00 byte
  // written above is enough to raise the question.
  Gui.QueueBoxAnswer("The programming area is not completely empty.", 1);
  TARGET_Program(p.get(), 0);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Programming canceled by user", "Failed to program target."}));
  EXPECT_EQ(TraceCount("\"out\":\"d8"), 0u);
  EXPECT_EQ(TraceCount("\"out\":\"02"), 0u);
}

/* A cancel during the blank check's read-back (after its first 128 KiB):
 * not "blank", the cancel text, and no page programmed. */
TEST_F(SpiProgram, CancelDuringTheBlankCheck) {
  StartList();
  // 256 KiB need two reads of 128 KiB, so a cancel after the first falls in the middle of the
  // check.
  IMAGE p = Pattern(0x40000, 0x40000);
  Clear();
  Gui.CancelProgress(1);
  TARGET_Program(p.get(), 0);
  Gui.CancelProgress(-1);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Read target memory canceled by user", "Programming canceled by user",
                                                "Failed to program target."}));
  EXPECT_EQ(TraceCount("{\"entry\":1,"), 1u);  /* one read list, no page list */
  EXPECT_EQ(ReadSpi(0x40000, 0x100), std::vector<uint8_t>(0x100, 0xFF));
}

TEST_F(SpiProgram, BlankCheckAnsweredYesErasesThenPrograms) {
  StartList();
  SETUP_SetAutoDisconnect(1);
  WriteSpi(0x5000, {0x00});
  // Closing the connection before Clear makes TARGET_ProgramVerify open and close the probe
  // itself, and the trace then shows that one close alone.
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
  // Nothing has connected yet, so the ID read falls into this trace. The 96 KiB fit into one
  // blank-check read, which makes two entry-1 calls; a page list would be a third.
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

/* The jobs never finish: the wait ends at its deadline (10 s at least, the
 * clock moved by the polls' pauses), drops the jobs and leaves the
 * download mode; a cancel during the wait ends it the same way. */
struct STUCK_CASE {
  const char*              sName;
  bool                     Cancel;  /* cancel at the first pause */
  std::vector<std::string> aErrors;
};

class SpiStuckJobs : public SpiProgram, public ::testing::WithParamInterface<STUCK_CASE> {
public:
  // The sleep hook is a plain function and cannot carry the test's object along, so the GUI to
  // cancel is kept in this static. Null means no cancel; the test sets it back to null after the
  // call, because Gui does not outlive the fixture.
  static GUI_HEADLESS*& CancelGui() {
    static GUI_HEADLESS* s_p = nullptr;
    return s_p;
  }
  // Takes the place of the real pause: records it, then moves the fixed clock on by the same time.
  // Without that step the clock would stand still and the deadline would not come.
  static void PauseMovesClock(uint32_t Ms) {
    TestSpiRecordSleep(Ms);
    SYS_TEST_AdvanceFixedClock(Ms);
    if (CancelGui() != nullptr) {
      CancelGui()->CancelProgress(0);
    }
  }
};

TEST_P(SpiStuckJobs, WaitEndsAndDropsTheJobs) {
  Probe()["spi_jobs_busy_calls"] = 100000000;
  Start();
  const uint8_t abId[3] = {0xEF, 0x40, 0x18};
  FLASHDB_SelectDevice(FLASHDB_FindById(0x1840EF, abId, 3), 0);
  ASSERT_EQ(TARGET_Connect(), 0);
  ASSERT_EQ(SPI_IsDownloadMode(), 1);
  const SYS_TIME t = {2026, 12, 28, 9, 0, 0, 0};
  SYS_TEST_SetFixedClock(&t, 1000);
  CancelGui() = GetParam().Cancel ? &Gui : nullptr;
  SPI_TEST_SetSleepFunc(PauseMovesClock);
  IMAGE p = Pattern(0x1000, 0x100);
  Clear();
  TARGET_Program(p.get(), 1);
  CancelGui() = nullptr;
  Gui.CancelProgress(-1);
  EXPECT_EQ(Errors(), GetParam().aErrors);
  EXPECT_EQ(TraceCount("{\"entry\":44"), 1u);
  EXPECT_EQ(SPI_IsDownloadMode(), 0);
  if (!GetParam().Cancel) {
    /* 100 polls without pause, then 1 ms pauses up to the 10 s */
    EXPECT_GE(TestSpiSleeps().size(), 9999u);
    EXPECT_LE(TestSpiSleeps().size(), 10001u);
  }
}

// A cancel in the job wait logs just its own line, while a timeout, like a cancel in the blank
// check, also logs "Failed to program target."
INSTANTIATE_TEST_SUITE_P(Table, SpiStuckJobs,
                         ::testing::Values(STUCK_CASE{"Deadline", false,
                                                      {"Programming failed (timeout occurred)", "Failed to program target."}},
                                           STUCK_CASE{"Canceled", true, {"Programming canceled by user"}}),
                         [](const ::testing::TestParamInfo<STUCK_CASE>& i) { return std::string(i.param.sName); });

}  // namespace
