/* ParviSPI's data images: the fit check with its relocation offer, data
 * files opened by their start-address rules, target memory and test data
 * read into data windows (the simulated chip through the back door as the
 * witness), and the window list's limit. */
#include "APP_SpiAppTestSupport.h"

#include <cstdio>

#include "APP_DATA.h"

namespace {

// Checks what the data-window functions do to images, windows, boxes and the log, with a simulated
// chip cut down to 64 KiB. Each test begins with Start64K, makes its images in memory or as files
// in the test folder, and queues the answer to a question before the call that asks it. Results
// are then read back from the image itself, from the headless GUI's records and from the
// simulator's trace. Tests that open windows end with APP_ExitDataWindows.
class SpiDataTest : public SpiAppTest {
protected:
  // The base call comes first because it replaces the simulator and its configuration; a chip size
  // set before it would be lost.
  void SetUp() override {
    SpiAppTest::SetUp();
    /* a 64 KiB chip, so that reading all of it stays quick */
    Chip()["size"] = 65536;
  }
  // The project fixture describes a larger chip, so its geometry is cut to fit the simulated one:
  // 256 pages of 256 bytes are 65536 bytes, in sectors of 1 << 12 = 4096 bytes. The error flag and
  // the records are reset last, so that a test sees only the effects of its own calls.
  void Start64K() {
    StartOn(kVorder5);
    Flash([](SPI_FLASH_PARAMS& f) {
      f.NumPages = 256;
      f.SectorSizeShift = 12;
    });
    APP_SetCmdLineError(0);
    Clear();
  }
  // With no window open a default record is returned, since back() on an empty vector is
  // undefined.
  GUI_HEADLESS::DATA_WINDOW LastWindow() const {
    std::vector<GUI_HEADLESS::DATA_WINDOW> v = Gui.DataWindows();
    return v.empty() ? GUI_HEADLESS::DATA_WINDOW() : v.back();
  }
  // Joins the ranges in index order and drops the gaps between them, so equal bytes say nothing
  // about addresses; the start address has to be checked separately.
  static std::vector<uint8_t> Bytes(MEMAREA* pImg) {
    std::vector<uint8_t> v;
    for (int i = 0; i < MEMAREA_GetNumRanges(pImg); ++i) {
      uint64_t n = 0;
      const uint8_t* p = MEMAREA_GetRange(pImg, i, nullptr, &n);
      v.insert(v.end(), p, p + n);
    }
    return v;
  }
};

// One image to check and the outcome expected. Answer is the button queued for the relocation box,
// 0 for yes and 1 for no, and StartAfter shows whether the image was moved.
struct FIT_CASE {
  const char* sWhat;
  uint64_t    Addr;
  uint32_t    Size;
  int         Answer;        /* -1: no question is asked */
  bool        OtherActive;   /* a second window has the focus */
  bool        AutoDetect;
  int         Result;
  uint64_t    StartAfter;
  const char* sText;         /* logged or reported; null: none */
};

// Each case starts the project afresh and closes it again, because an accepted relocation changes
// the image and the auto-detect case changes the project's flash settings.
TEST_F(SpiDataTest, FitCheckAnswers) {
  const char kNoFit[] = "Selected Data (0xFF00 - 0x100FF) does not fit into the selected SPI flash.";
  // The chip ends at 0xFFFF. 0x200 bytes at 0xFF00 end at 0x100FF, which is too far, but they fit
  // once moved down by 0xFF00 to address 0. 0x10001 bytes are one more than the chip holds, so no
  // move helps and no question may come up.
  const FIT_CASE aCase[] = {
      {"inside", 0x100, 0x100, -1, false, false, 0, 0x100, nullptr},
      {"yes: moved", 0xFF00, 0x200, 0, false, false, 0, 0, "Program relocated for programming by -0xFF00 bytes"},
      {"yes with another window active: the checked one is moved", 0xFF00, 0x200, 0, true, false, 0, 0,
       "Program relocated for programming by -0xFF00 bytes"},
      {"no", 0xFF00, 0x200, 1, false, false, -1, 0xFF00,
       "Programming cannot be done without relocation of selected data."},
      {"too large even at the start", 0xFF00, 0x10001, -1, false, false, -1, 0xFF00,
       "Selected Data (0xFF00 - 0x1FF00) does not fit into the selected SPI flash."},
      {"auto-detected chip: no check", 0xFF00, 0x200, -1, false, true, 0, 0xFF00, nullptr},
  };
  for (const FIT_CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    Start64K();
    if (c.AutoDetect) {
      Flash([](SPI_FLASH_PARAMS& f) { f.AutoDetect = 1; });
    }
    MEMAREA* pImg = Image({{c.Addr, Pattern(c.Size, 7)}});
    ASSERT_NE(APP_CreateDataWindow(nullptr, pImg, "checked"), nullptr);
    MEMAREA* pOther = Image({{0x40, {1, 2}}});
    // The second window is created last and becomes the active one. The relocation must still act
    // on the image passed in, so a function that used the active image would fail here.
    if (c.OtherActive) {
      ASSERT_NE(APP_CreateDataWindow(nullptr, pOther, "other"), nullptr);
      ASSERT_EQ(APP_GetActiveDataImage(), pOther);
    }
    if (c.Answer >= 0) {
      Gui.QueueBoxAnswer("Do you want to relocate?", c.Answer);
    }
    EXPECT_EQ(APP_CheckDataFitsFlash(pImg), c.Result);
    EXPECT_EQ(MEMAREA_GetStartAddr(pImg), c.StartAfter);
    std::vector<GUI_HEADLESS::BOX> aAsked = BoxesWith("Do you want to relocate?");
    // Also catches a question that was not expected: with Answer -1 nothing is queued and no such
    // box may have been shown.
    EXPECT_EQ(aAsked.size(), c.Answer >= 0 ? 1u : 0u);
    if (!aAsked.empty()) {
      EXPECT_EQ(aAsked[0].Text, std::string(kNoFit) +
                                    "\nRelocating it by -0xFF00 bytes would fix this problem.\nDo you want to relocate?");
    }
    if (c.sText != nullptr) {
      EXPECT_TRUE(Logged(c.sText)) << Gui.LogText();
    }
    if (c.OtherActive) {
      EXPECT_EQ(MEMAREA_GetStartAddr(pOther), 0x40u);
    } else {
      // No window took this image, so the test still owns it and has to delete it.
      MEMAREA_Delete(pOther);
    }
    APP_ExitDataWindows();
    // The case has altered the project's settings, so the modified mark is taken away before
    // closing.
    PROJ_SetModified(0);
    PROJ_Close();
  }
}

// Three sources of a start address are told apart by their values: 0x3000 from the project, 0x1000
// from the caller and 0x2000 from the answer to the question.
TEST_F(SpiDataTest, DataFilesOpenAtTheirStartAddresses) {
  Start64K();
  std::unique_ptr<SPI_PROJ_GENERAL> g(new SPI_PROJ_GENERAL());
  PROJ_GetGeneralSettings(g.get());
  g->DataFileSAddr = 0x3000;
  PROJ_SetGeneralSettings(g.get());
  const std::string sBin = P("app.bin"), sRaw = P("blob");
  TestWriteFile(sBin, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  TestWriteFile(sRaw, std::string("\x11\x12\x13\x14", 4));
  /* a file of another kind: the project's address, not the given one (a
   * file of no known kind is binary after the question, which proposes it) */
  Gui.QueueValueAnswer({0x3000});
  IMAGE pRaw(APP_LoadDataFile(Gui.Window(), sRaw.c_str(), 0x1000, 1));
  ASSERT_TRUE(pRaw) << Gui.LogText();
  EXPECT_EQ(MEMAREA_GetStartAddr(pRaw.get()), 0x3000u);
  ASSERT_FALSE(Gui.Dialogs().empty());
  // 12288 is 0x3000 in decimal. The queued answer is 0x3000 as well, so only the proposed default
  // proves that the project's address was used.
  EXPECT_EQ(Gui.Dialogs().back().Defaults.substr(0, 5), "12288");
  /* .bin at the given address */
  IMAGE pBin(APP_LoadDataFile(Gui.Window(), sBin.c_str(), 0x1000, 1));
  ASSERT_TRUE(pBin);
  EXPECT_EQ(MEMAREA_GetStartAddr(pBin.get()), 0x1000u);
  /* the file's CRC-32 as python computes the suite's form (start 0, no inversion) */
  std::string sCrc;
  // zlib inverts the start value and the result. Starting with 0xFFFFFFFF therefore makes the
  // register begin at 0, and the outer complement takes the final inversion back.
  ASSERT_EQ(TestRunCommand("python3 -c \"import zlib,sys; d=open(sys.argv[1],'rb').read(); "
                           "print('0x%08X' % (~zlib.crc32(d, 0xFFFFFFFF) & 0xFFFFFFFF))\" " + sBin,
                           &sCrc),
            0);
  sCrc.erase(sCrc.find_last_not_of("\r\n") + 1);
  EXPECT_TRUE(LoggedInOrder({"Opening data file [" + sBin + "] ...", "Data CRC-32  = 0x", "Data CRC-32C = 0x",
                             "File CRC-32  = " + sCrc, "File CRC-32C = 0x", "Data file opened successfully"}));
  /* .bin without an address: asked, or refused when the question is cancelled */
  Gui.QueueValueAnswer({0x2000});
  IMAGE pAsked(APP_LoadDataFile(Gui.Window(), sBin.c_str(), 0, 0));
  ASSERT_TRUE(pAsked);
  EXPECT_EQ(MEMAREA_GetStartAddr(pAsked.get()), 0x2000u);
  Clear();
  // An empty answer stands for a cancelled dialog; the load must then return null and not fall
  // back to the project's 0x3000.
  Gui.QueueValueAnswer({});
  EXPECT_EQ(APP_LoadDataFile(Gui.Window(), sBin.c_str(), 0, 0), nullptr);
  const std::string sNoAddr = "Failed to open data file.\nNo start address given for " + sBin;
  EXPECT_TRUE(!BoxesWith(sNoAddr).empty() || Logged(sNoAddr)) << Gui.LogText();
}

// Fills the list to its limit with windows of the same title and address, which shows that
// duplicates are accepted and only the number counts.
TEST_F(SpiDataTest, TheThirtyThirdWindowIsRefused) {
  Start64K();
  for (int i = 0; i < APP_DATA_WINDOWS_MAX; ++i) {
    ASSERT_NE(APP_CreateDataWindow(nullptr, Image({{0, {1}}}), "w"), nullptr) << i;
  }
  EXPECT_EQ(APP_GetDataWindowCapacity(), 32);
  // A refused window does not take the image over, so the smart pointer keeps it and frees it.
  IMAGE p(Image({{0, {1}}}));
  EXPECT_EQ(APP_CreateDataWindow(nullptr, p.get(), "w"), nullptr);
  EXPECT_FALSE(BoxesWith("Failed to create data window.\nMaximum number of data windows (32) reached.").empty());
  APP_ExitDataWindows();
}

// Data goes into the chip without passing through the functions under test, so the bytes in the
// window can be compared with an independent source.
TEST_F(SpiDataTest, TargetMemoryAndTestDataInDataWindows) {
  Start64K();
  const std::vector<uint8_t> Data = Pattern(0x100, 9);
  WriteSpi(0x1000, Data);
  Clear();
  /* a range from the command line */
  APP_ReadRangeIntoWindow("0x1000,0x10FF");
  GUI_HEADLESS::DATA_WINDOW w = LastWindow();
  EXPECT_EQ(w.Title, "Target memory (0x1000 - 0x10FF)");
  ASSERT_NE(w.pImg, nullptr);
  EXPECT_EQ(MEMAREA_GetStartAddr(w.pImg), 0x1000u);
  EXPECT_EQ(Bytes(w.pImg), Data);
  EXPECT_EQ(APP_GetCmdLineError(), 0);
  EXPECT_GT(TraceCount("\"entry\":1,"), 0u);  /* the read list */
  /* bad texts */
  struct BAD {
    const char* sArg;
    const char* sText;
  };
  const BAD aBad[] = {
      {"1000", "Separator has to be ','"},
      {"0x2000,0x1000", "End address (0x00001000) has to be greater than start address (0x00002000)"},
  };
  for (const BAD& b : aBad) {
    SCOPED_TRACE(b.sArg);
    // Trace and error flag are reset for each text; otherwise the successful read above, or the
    // previous bad text, would decide the checks below.
    Clear();
    APP_SetCmdLineError(0);
    size_t n = Gui.DataWindows().size();
    APP_ReadRangeIntoWindow(b.sArg);
    EXPECT_EQ(Gui.DataWindows().size(), n);
    EXPECT_EQ(APP_GetCmdLineError(), 1);
    EXPECT_TRUE(Logged(b.sText)) << Gui.LogText();
    EXPECT_EQ(TraceCount("\"entry\":1,"), 0u);  /* nothing was read */
  }
  /* the whole chip */
  Clear();
  ASSERT_NE(APP_ReadChipIntoWindow(), nullptr) << Gui.LogText();
  w = LastWindow();
  EXPECT_EQ(w.Title, "Target memory (Entire flash chip)");
  EXPECT_EQ(MEMAREA_GetNumBytes(w.pImg), 65536u);
  /* test data */
  EXPECT_EQ(APP_GenerateTestDataIntoWindow("100"), 0);
  w = LastWindow();
  EXPECT_EQ(w.Title, "Test data (generated by Parvi)");
  EXPECT_EQ(MEMAREA_GetNumBytes(w.pImg), 0x100u);
  size_t n = Gui.DataWindows().size();
  EXPECT_EQ(APP_GenerateTestDataIntoWindow("100,5"), -1);
  EXPECT_TRUE(Logged("Only option <size> allowed for test data generation."));
  EXPECT_EQ(Gui.DataWindows().size(), n);
  APP_ExitDataWindows();
}

}  // namespace
