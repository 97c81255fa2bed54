/*
 * The transfer layer against the simulated chip: building lists, big-endian
 * addresses, a programming list checked page by page, the raw ready poll
 * with its pause rule and exact time-out, and failed raw transfers.
 */
#include "SPI_EngineTestSupport.h"

#include "SYS.h"

namespace {

/* Records the pause and takes it. */
void _RecordAndSleep(uint32_t Ms) {
  TestSpiSleeps().push_back(Ms);
  SYS_Sleep(Ms);
}

}  // namespace

TEST(SpiLists, AddCmdAndReadNeedsTwoSlots) {
  SPI_CMD_DESC a[3];
  std::memset(a, 0x5A, sizeof(a));
  SPI_CMD_DESC b[3];
  std::memcpy(b, a, sizeof(a));
  const uint8_t Cmd = 0x9F;
  uint8_t abIn[4];
  SPI_CMD_DESC* p = &a[2];
  EXPECT_EQ(SPI_AddCmdAndRead(&p, 1, &Cmd, abIn, 4), -1);
  EXPECT_EQ(p, &a[2]);
  EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
  p = &a[1];
  EXPECT_EQ(SPI_AddCmdAndRead(&p, 2, &Cmd, abIn, 4), 0);
  EXPECT_EQ(p, &a[3]);
  EXPECT_EQ(a[1].pOut, &Cmd);
  EXPECT_EQ(a[1].NumBits, 8u);
  EXPECT_EQ(a[1].Flags, 2u);
  EXPECT_EQ(a[2].pIn, abIn);
  EXPECT_EQ(a[2].NumBits, 32u);
  EXPECT_EQ(a[2].Flags, 12u);
  EXPECT_EQ(a[2].Result, -1);
  EXPECT_EQ(a[2].pParams, nullptr);
  EXPECT_EQ(a[2].ParamsSize, 0u);
}

TEST(SpiLists, StoreAddrBE) {
  struct CASE {
    uint32_t             n;
    std::vector<uint8_t> Expected;  /* then the untouched 0xEE */
  };
  const CASE aCase[] = {
      {0, {}},
      {1, {0x44}},
      {3, {0x22, 0x33, 0x44}},
      {4, {0x11, 0x22, 0x33, 0x44}},
      {5, {0x00, 0x11, 0x22, 0x33, 0x44}},
      {7, {0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44}},
  };
  for (const CASE& c : aCase) {
    uint8_t ab[8];
    std::memset(ab, 0xEE, sizeof(ab));
    SPI_StoreAddrBE(ab, 0x11223344, c.n);
    std::vector<uint8_t> v = c.Expected;
    v.resize(8, 0xEE);
    EXPECT_EQ(std::vector<uint8_t>(ab, ab + 8), v) << c.n;
  }
}

/* Two pages of a programming list: write enable, the program frame, the
 * status command and the poll. The first page lacks its write enable (the
 * chip ignores the program and is ready at once); the second's program
 * never ends. */
class SpiProgList : public SpiEngineTest {
public:
  uint8_t         abWren[1] = {0x06}, abWrdi[1] = {0x04}, abRdsr[1] = {0x05};
  uint8_t         abProg[2][4 + 256];
  uint8_t         abStatus[2];
  SPI_POLL_PARAMS Poll = {0, 1, 0, SPI_POLL_TIMEOUT};
  SPI_CMD_DESC    aDesc[8];

  void Build() {
    for (int Page = 0; Page < 2; ++Page) {
      abProg[Page][0] = 0x02;
      SPI_StoreAddrBE(&abProg[Page][1], (uint32_t)Page * 256, 3);
      std::memset(&abProg[Page][4], 0x00, 256);
      SPI_CMD_DESC* d = &aDesc[Page * 4];
      SPI_InitCmdDesc(&d[0], SPI_DESC_TRANSFER, nullptr, 0, Page == 0 ? abWrdi : abWren, nullptr, 8, SPI_FLAGS_WHOLE_1LANE);
      SPI_InitCmdDesc(&d[1], SPI_DESC_TRANSFER, nullptr, 0, abProg[Page], nullptr, 8 * sizeof(abProg[Page]),
                      SPI_FLAGS_WHOLE_1LANE);
      SPI_InitCmdDesc(&d[2], SPI_DESC_TRANSFER, nullptr, 0, abRdsr, nullptr, 8, SPI_FLAGS_CMD_1LANE);
      SPI_InitCmdDesc(&d[3], SPI_DESC_POLL, &Poll, sizeof(Poll), nullptr, &abStatus[Page], 8, SPI_FLAGS_END);
    }
  }
};

TEST_F(SpiProgList, SecondPageTimesOut) {
  Chip()["never_ready"] = {"02"};
  Start();
  ASSERT_EQ(APP_OpenProbe(1, 1), 1);
  Build();
  Clear();
  EXPECT_EQ(SPI_ExecProgCmdList(aDesc, 2, 4, 0x1000, 256), -1);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Programming failed @ address 0x00001100 (timeout occurred)"}));
}

/* Blank pages are left out of a list: a failing page is named by its own
 * address, not by its place in the list. */
TEST_F(SpiProgList, PagesWithAGapNameTheirOwnAddress) {
  Chip()["never_ready"] = {"02"};
  Start();
  ASSERT_EQ(APP_OpenProbe(1, 1), 1);
  Build();
  Clear();
  const uint32_t aAddr[2] = {0x1000, 0x1200};
  EXPECT_EQ(SPI_ExecProgCmdListAt(aDesc, 2, 4, aAddr), -1);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Programming failed @ address 0x00001200 (timeout occurred)"}));
}

TEST_F(SpiProgList, CallFailures) {
  struct CASE {
    const char*                         sName;
    std::function<void(SpiEngineTest&)> Configure;
    const char*                         sError;
  };
  const CASE aCase[] = {
      {"NoMemory", [](SpiEngineTest& t) { t.Chip()["spi_out_of_memory"] = "once"; },
       "Programming failed @ address 0x00002000 (not enough memory)"},
      {"EntryMissing", [](SpiEngineTest& t) { t.Library()["hide_entries"] = {1}; },
       "Programming failed @ address 0x00002000 (API function not found)"},
      {"NotInSpiMode", nullptr, "Programming failed @ address 0x00002000 (feature not supported)"},
  };
  for (const CASE& c : aCase) {
    pSim.reset(new TestSimProbe(Source("simspi.json")));
    if (c.Configure) {
      c.Configure(*this);
    }
    Start();
    if (c.Configure) {
      ASSERT_EQ(APP_OpenProbe(1, 1), 1) << c.sName;
    }
    Build();
    Clear();
    EXPECT_EQ(SPI_ExecProgCmdList(aDesc, 2, 4, 0x2000, 256), -1) << c.sName;
    EXPECT_EQ(Errors(), (std::vector<std::string>{c.sError})) << c.sName;
    APP_CloseProbe();
    PROJ_SetModified(0);
    PROJ_Close();
  }
}

TEST_F(SpiProgList, ProgramsBothPagesWhenAllIsWell) {
  Start();
  ASSERT_EQ(APP_OpenProbe(1, 1), 1);
  Build();
  aDesc[0].pOut = abWren;
  Clear();
  EXPECT_EQ(SPI_ExecProgCmdList(aDesc, 2, 4, 0, 256), 0) << ::testing::PrintToString(Errors());
  EXPECT_EQ(ReadSpi(0, 512), std::vector<uint8_t>(512, 0x00));
}

/* The raw poll of a chip erase that never ends: the caller's time-out of
 * 200 ms holds, the first 100 reads come without a pause, every later one
 * after 1 ms, and the poll reports nothing itself. */
TEST_F(SpiEngineTest, RawPollPausesAfter100ReadsAndKeepsItsDeadline) {
  Chip()["never_ready"] = {"C7"};
  Start();
  Production([](SPI_PROJ_PRODUCTION& p) {
    p.OverrideTimeouts = 1;
    p.TimeoutEraseChip = 200;
  });
  ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
  std::unique_ptr<SPI_FLASH_PARAMS> f(new SPI_FLASH_PARAMS());
  PROJ_GetFlashParams(f.get());
  ASSERT_EQ(SPI_SendRawCmd(&f->CmdWriteEnable, 1), 0);
  ASSERT_EQ(SPI_SendRawCmd(&f->CmdEraseBulk, 1), 0);
  SPI_TEST_SetSleepFunc(_RecordAndSleep);
  Clear();
  const uint32_t t0 = SYS_GetTickMs();
  EXPECT_EQ(SPI_PollReady(f.get(), SPI_GetChipEraseTimeout()), -1);
  const uint32_t Elapsed = SYS_GetTickMs() - t0;
  EXPECT_GE(Elapsed, 200u);
  EXPECT_LT(Elapsed, 5000u);
  const size_t NumReads = TraceCount("{\"spi\":{\"flags\":2,\"bits\":8,\"out\":\"05\"}}");
  ASSERT_GT(NumReads, 101u);
  EXPECT_EQ(TestSpiSleeps(), std::vector<uint32_t>(NumReads - 101, 1u));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SpiEngineTest, FailedStatusReadEndsThePoll) {
  Start();
  ASSERT_EQ(APP_OpenProbe(1, 1), 1);
  std::unique_ptr<SPI_FLASH_PARAMS> f(new SPI_FLASH_PARAMS());
  PROJ_GetFlashParams(f.get());
  APP_CloseProbe();  /* out of SPI mode: the library refuses every transfer */
  Clear();
  EXPECT_EQ(SPI_PollReady(f.get(), 60000), -1);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"SPI transfer failed (-1)"}));
  EXPECT_EQ(TraceCount("\"fn\":\"ZELVO_SPI_Transfer\""), 1u);  /* not asked again */
  Clear();
  EXPECT_EQ(SPI_SendRawCmd(&f->CmdWriteEnable, 1), -1);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"SPI transfer failed (-1)"}));
}
