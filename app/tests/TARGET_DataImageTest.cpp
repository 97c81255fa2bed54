/*
 * What the connection takes from and puts into the active data image: the
 * init steps that write into it (byte order of the project), and the RX ID
 * code a device takes from it when none was set.
 */
#include "APP_ConnTestSupport.h"
#include "APP_DATA.h"

namespace {

enum : uint32_t { A_VAR_AND = 24, A_VAR_OR = 25, A_VAR_WRITE_FILE16 = 35, A_COMMENT = 37, A_WRITE_FILE8 = 38,
                  A_WRITE_FILE32 = 40 };

class DataImageTest : public ConnTest {
protected:
  void SetUp() override {
    ConnTest::SetUp();
    APP_ExitDataWindows();
  }
  void TearDown() override {
    ConnTest::TearDown();
    APP_ExitDataWindows();
  }
  static std::string Read(MEMAREA* p, uint64_t Addr, uint32_t n) {
    std::string s(n, '\0');
    MEMAREA_Read(p, Addr, n, &s[0], 0xEE);
    return s;
  }
};

TEST_F(DataImageTest, InitStepsWriteIntoActiveImage) {
  Open();
  InitSteps({{A_COMMENT}});
  ASSERT_EQ(TARGET_Connect(), 0) << LastError();
  MEMAREA* pImg = MEMAREA_Create();
  MEMAREA_AddFill(pImg, 0x100, 0x200, 0xFF);
  ASSERT_NE(APP_CreateDataWindow(nullptr, pImg, "img"), nullptr);
  struct CASE {
    uint8_t     Endian;
    std::string At100, At200;
  };
  const CASE aCase[] = {
      {1, "\x11\x22\x33\x44", "\xA1\xB2"},
      {0, "\x44\x33\x22\x11", "\xB2\xA1"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE((int)c.Endian);
    Cpu([&](PROJ_CPU& p) { p.EndianMode = c.Endian; });
    InitSteps({{A_WRITE_FILE32, 0x100, 0x11223344},
               {A_VAR_AND, 0, 0},
               {A_VAR_OR, 0, 0xA1B2},
               {A_VAR_WRITE_FILE16, 0x200},
               {A_WRITE_FILE8, 0x104, 0x5A}});
    Gui.ClearLog();
    int Before = Gui.DataWindows().back().NumDataChanged;
    APP_BeginOperation("Test ...");
    EXPECT_EQ(INITSTEP_RunSequence(PROJ_LIST_INIT), 0) << LastError();
    APP_EndOperation();
    EXPECT_EQ(Read(pImg, 0x100, 5), c.At100 + "\x5A");
    EXPECT_EQ(Read(pImg, 0x200, 2), c.At200);
    EXPECT_GT(pImg->NumEdits, 0u);  /* pending edits, as typed in the window */
    EXPECT_GT(Gui.DataWindows().back().NumDataChanged, Before);
  }
}

TEST_F(DataImageTest, RXIDCodeFromActiveImage) {
  Sim().Config["devices"].push_back({{"name", "SIM-RX"}, {"manufacturer", "SimChip"}, {"core_id", "0x0D09FFFF"}});
  Open();
  UseDevice("SIM-RX");
  InitSteps({{A_COMMENT}});
  std::string Code;
  for (int i = 0; i < 16; ++i) {
    Code += (char)(0x10 + i);
  }
  struct CASE {
    const char* sName;
    int         NumBytes;  /* of the 16 in the image */
    const char* sSent;     /* null: nothing sent */
  };
  const CASE aCase[] = {
      {"all 16 bytes", 16, "SetRXIDCode = 13121110171615141B1A19181F1E1D1C"},
      {"one byte missing", 15, nullptr},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    APP_ExitDataWindows();
    MEMAREA* pImg = MEMAREA_Create();
    MEMAREA_AddData(pImg, 0xFE7F5D50u, (uint64_t)c.NumBytes, Code.data());
    ASSERT_NE(APP_CreateDataWindow(nullptr, pImg, "img"), nullptr);
    size_t Before = TraceCount("\"command\":\"SetRXIDCode");
    TARGET_Connect();  /* the simulated RX core need not connect: the code goes first */
    TARGET_Disconnect();
    if (c.sSent != nullptr) {
      EXPECT_GE(TraceIndex(std::string("{\"command\":\"") + c.sSent + "\"}"), 0);
      EXPECT_EQ(TraceCount("\"command\":\"SetRXIDCode"), Before + 1);
    } else {
      EXPECT_EQ(TraceCount("\"command\":\"SetRXIDCode"), Before);
    }
  }
  // Without a data window nothing is sent either.
  APP_ExitDataWindows();
  size_t Before = TraceCount("\"command\":\"SetRXIDCode");
  TARGET_Connect();
  EXPECT_EQ(TraceCount("\"command\":\"SetRXIDCode"), Before);
}

}  // namespace
