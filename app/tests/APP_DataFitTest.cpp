/* The check that data lies inside the selected flash sectors: which range
 * does not fit (also after a shift), the relocation question with both
 * answers, the refusal that points to help, and an auto-detected bank that
 * covers its own range only. The project is SIM-CM4F with sectors 0, 1, 3,
 * 4 and 8 of its internal bank selected (0x0-0x7FFF, 0xC000-0x13FFF,
 * 0x20000-0x3FFFF) and an auto-detected external bank at 0x60000000. */
#include <algorithm>
#include <cstring>

#include "APP_DATA.h"
#include "APP_TestSupport.h"

namespace {

struct RANGE {
  uint64_t Addr, Size;
};

class DataFitTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    StartSim();
    SETUP_SetLogLevel(9);  /* the check's own lines too */
    ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
    std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
    PROJ_GetFlashSettings(p.get());
    PROJ_FLASH_BANK& b = p->aBanks[0];
    std::memset(b.aSectorSel, 0, sizeof(b.aSectorSel));
    for (uint32_t s : {0u, 1u, 3u, 4u, 8u}) {
      b.aSectorSel[s / 8] |= (uint8_t)(1u << (s % 8));
    }
    b.HasSectorInfo = 1;
    PROJ_FLASH_BANK& a = p->aBanks[1];
    std::memset(&a, 0, sizeof(a));
    a.BaseAddr = 0x60000000;
    a.AutoDetect = 1;
    a.OrgNumChips = 1;
    a.OrgNumBits = 16;
    a.BankSelMode = 1;
    p->NumBanks = 2;
    PROJ_SetFlashSettings(p.get());
  }
  void TearDown() override {
    MEMAREA_Delete(pImg);
    AppTest::TearDown();
  }
  MEMAREA* Image(const std::vector<RANGE>& v) {
    MEMAREA_Delete(pImg);
    pImg = MEMAREA_Create();
    for (const RANGE& r : v) {
      std::vector<uint8_t> a(r.Size, 0x5A);
      EXPECT_EQ(MEMAREA_AddData(pImg, r.Addr, r.Size, a.data()), 0);
    }
    return pImg;
  }
  int NumErrors() const {
    int n = 0;
    for (const std::string& s : Gui.LogLines()) {
      n += s.find("ERROR: ") != std::string::npos ? 1 : 0;
    }
    return n;
  }
  /* The check inside an operation of its own, as the target operations
   * run it: the result, with the collection kept in Collection. */
  int Check(MEMAREA* p) {
    APP_BeginOperation("Programming");
    int r = APP_CheckDataFitsSectors(p);
    Collection = APP_GetCollection();
    APP_EndOperationEx(nullptr);
    return r;
  }
  MEMAREA*    pImg = nullptr;
  std::string Collection;
};

}  // namespace

TEST_F(DataFitTest, FirstRangeThatDoesNotFit) {
  static const struct {
    const char*        sName;
    std::vector<RANGE> Ranges;
    int64_t            Offset;
    int                Unfit;
  } _aCase[] = {
      {"inside one range", {{0x100, 0x100}}, 0, -1},
      {"a whole selected range", {{0xC000, 0x8000}}, 0, -1},
      {"across two selected sectors of one range", {{0x3F00, 0x200}}, 0, -1},
      {"into an unselected sector", {{0x7F00, 0x200}}, 0, 0},
      {"second range in an unselected sector", {{0x0, 0x10}, {0x9000, 0x10}}, 0, 1},
      {"inside the auto-detected bank", {{0x60001000, 0x1000}}, 0, -1},
      {"outside every bank", {{0x100, 0x10}, {0x50000000, 0x100}}, 0, 1},
      {"moved down into the first range", {{0x100, 0x8000}}, -0x100, -1},
      {"moved up into the auto-detected bank", {{0x100, 0x100}, {0x50000000, 0x100}}, 0x20000000, 0},
      {"moved up, both in the auto-detected bank", {{0x40000000, 0x100}, {0x50000000, 0x100}}, 0x20000000, -1},
      {"empty image", {}, 0, -1},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    EXPECT_EQ(APP_FindUnfitRange(Image(c.Ranges), c.Offset), c.Unfit);
  }
}

TEST_F(DataFitTest, DataThatFitsPassesWithoutBoxOrText) {
  int Depth = APP_GetOperationDepth();
  EXPECT_EQ(APP_CheckDataFitsSectors(Image({{0x0, 0x100}, {0x20000, 0x20000}, {0x60000000, 0x400}})), 0);
  EXPECT_EQ(APP_GetOperationDepth(), Depth);
  EXPECT_TRUE(Gui.Boxes().empty());
  EXPECT_TRUE(Logged("Checking if selected data fits into selected flash sectors."));
  EXPECT_EQ(NumErrors(), 0);
  EXPECT_EQ(APP_HasError(), 0);
}

/* Data that fits when moved down by 0x100: the question names the offset
 * with its sign; "No" (the default, also on the command line) refuses,
 * "Yes" moves the image and passes. */
TEST_F(DataFitTest, RelocationOfferedWithBothAnswers) {
  const char kText[] = "Selected Data (0x100 - 0x80FF) does not fit into selected flash sectors.";
  const std::string kAsk =
      std::string(kText) + "\nRelocating it by -0x100 bytes would fix this problem.\nDo you want to relocate?";
  static const struct {
    const char* sName;
    int         QueuedAnswer;  /* -1: none (the default answer) */
    bool        CmdLine;
    int         r;
    uint64_t    Start;
  } _aCase[] = {
      {"default No", -1, false, -1, 0x100},
      {"command line takes the default", -1, true, -1, 0x100},
      {"Yes", 0, false, 0, 0x0},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    APP_ResetReporting();
    APP_SetCmdLinePass(c.CmdLine ? 1 : 0);
    Gui.ClearLog();
    Gui.ClearBoxes();
    if (c.QueuedAnswer >= 0) {
      Gui.QueueBoxAnswer("Do you want to relocate?", c.QueuedAnswer);
    }
    MEMAREA* p = Image({{0x100, 0x8000}});
    EXPECT_EQ(Check(p), c.r);
    EXPECT_EQ(MEMAREA_GetStartAddr(p), c.Start);
    EXPECT_EQ(MEMAREA_GetNumBytes(p), 0x8000u);
    EXPECT_TRUE(Logged(kText)) << Gui.LogText();
    std::vector<GUI_HEADLESS::BOX> v = BoxesWith("Do you want to relocate?");
    if (c.CmdLine) {
      EXPECT_TRUE(v.empty());
      EXPECT_TRUE(Logged(kAsk));
    } else {
      ASSERT_EQ(v.size(), 1u);
      EXPECT_EQ(v[0].Text, kAsk);
      EXPECT_EQ(v[0].Btn0, "Yes");
      EXPECT_EQ(v[0].Btn1, "No");
      EXPECT_EQ(v[0].DefaultAnswer, 1);
    }
    EXPECT_EQ(Logged("ERROR: Programming cannot be done without relocation of selected data."), c.r != 0);
    EXPECT_EQ(Collection == "Programming cannot be done without relocation of selected data.", c.r != 0)
        << Collection;
    EXPECT_EQ(Logged("Program relocated for programming by -0x100 bytes"), c.r == 0);
    APP_SetCmdLinePass(0);
  }
}

/* Data no shift can place: the text, then the help line, no question. An
 * auto-detected bank does not let data outside every bank pass. */
TEST_F(DataFitTest, DataThatCannotBeMovedIsRefusedWithHelp) {
  static const struct {
    const char*        sName;
    std::vector<RANGE> Ranges;
    const char*        sText;
  } _aCase[] = {
      {"outside every bank beside an auto-detected one",
       {{0x100, 0x10}, {0x50000000, 0x100}},
       "Selected Data (0x50000000 - 0x500000FF) does not fit into selected flash sectors."},
      {"larger than any selected range at its start",
       {{0x0, 0xA000}},
       "Selected Data (0x0 - 0x9FFF) does not fit into selected flash sectors."},
      {"beyond the auto-detected bank's range",
       {{0x100, 0x10}, {0xF0000000, 0x10}},
       "Selected Data (0xF0000000 - 0xF000000F) does not fit into selected flash sectors."},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    APP_ResetReporting();
    Gui.ClearLog();
    Gui.ClearBoxes();
    EXPECT_EQ(Check(Image(c.Ranges)), -1);
    EXPECT_TRUE(BoxesWith("Do you want to relocate?").empty());
    EXPECT_NE(Collection.find(std::string(c.sText) + "\n" APP_HELP_TEXT), std::string::npos) << Collection;
    EXPECT_EQ(APP_GetOperationDepth(), 0);
  }
}

/* A disabled bank's selected sectors count: the flash loop then skips the
 * bank with its warning and reports the bytes it could not program. */
TEST_F(DataFitTest, DisabledBankCountsForTheCheck) {
  std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
  PROJ_GetFlashSettings(p.get());
  p->aBanks[0].Disabled = 1;
  PROJ_SetFlashSettings(p.get());
  EXPECT_EQ(APP_FindUnfitRange(Image({{0x100, 0x100}}), 0), -1);
  EXPECT_EQ(APP_FindUnfitRange(Image({{0x8000, 0x100}}), 0), 0);
  MEMAREA* pSel = MEMAREA_Create();
  EXPECT_EQ(PROJ_AddBankSectorsToMemArea(pSel, 1), 1);  /* the operations' selection keeps leaving it out */
  MEMAREA_Delete(pSel);
}

/* The image of the window in focus is moved in place and the window told. */
TEST_F(DataFitTest, RelocatedWindowImageIsShownMoved) {
  APP_ExitDataWindows();
  ASSERT_EQ(APP_InitDataWindows(), 0);
  MEMAREA* p = MEMAREA_Create();
  std::vector<uint8_t> a(0x8000, 0x5A);
  ASSERT_EQ(MEMAREA_AddData(p, 0x100, a.size(), a.data()), 0);
  CHexEditor* pWindow = APP_CreateDataWindow(nullptr, p, "data");  /* the list owns the image */
  ASSERT_NE(pWindow, nullptr);
  ASSERT_EQ(APP_GetActiveDataImage(), p);
  Gui.QueueBoxAnswer("Do you want to relocate?", 0);
  size_t NumCalls = Gui.Calls().size();
  EXPECT_EQ(Check(p), 0);
  EXPECT_EQ(MEMAREA_GetStartAddr(APP_GetDataWindowImage(pWindow)), 0u);
  std::vector<std::string> v = Gui.Calls();
  EXPECT_NE(std::find(v.begin() + (long)NumCalls, v.end(), "NotifyDataChanged " + std::to_string((int)(uintptr_t)pWindow)),
            v.end());
  APP_ExitDataWindows();
}
