/* Saving the stand-alone programmer's files: with a path and through the
 * save dialog, the CRC texts of the saved bytes (python's zlib and a
 * CRC-32C of its own as the peers), and the active data window as the
 * data file's source. */
#include <string>

#include "APP_ConnTestSupport.h"
#include "APP_DATA.h"
#include "APP_VORDER_BUILD.h"
#include "SETUP.h"

namespace {

class VorderSaveTest : public ConnTest {
protected:
  void SetUp() override {
    ConnTest::SetUp();
    ASSERT_EQ(SETUP_SetLogLevel(9), 0);
    APP_ExitDataWindows();
    ASSERT_EQ(APP_InitDataWindows(), 0);
    SYS_TIME Now = {2026, 12, 27, 10, 5, 42, 0};
    SYS_TEST_SetFixedClock(&Now, 1000);
  }
  void TearDown() override {
    APP_ExitDataWindows();
    ConnTest::TearDown();
  }
  /* "0x%08X 0x%08X": the suite's CRC-32 and CRC-32C of a file, by python. */
  std::string Crcs(const std::string& sPath) {
    std::string sOut;
    EXPECT_EQ(TestRunCommand("python3 -c \"import zlib,sys\n"
                             "d=open(sys.argv[1],'rb').read()\n"
                             "c=0\n"
                             "for b in d:\n"
                             "  c^=b\n"
                             "  for _ in range(8): c=(c>>1)^(0x82F63B78 if c&1 else 0)\n"
                             "print('0x%08X 0x%08X'%(zlib.crc32(d,0xFFFFFFFF)^0xFFFFFFFF,c))\" " +
                                 sPath,
                             &sOut),
              0);
    return sOut.substr(0, 21);
  }
};

TEST_F(VorderSaveTest, SavedFilesReportTheCRCsOfTheirBytes) {
  Open();
  MEMAREA* pImg = MEMAREA_Create();
  std::string s(3000, 'x');
  ASSERT_EQ(MEMAREA_AddData(pImg, 0x2000, s.size(), s.data()), 0);
  ASSERT_NE(APP_CreateDataWindow(nullptr, pImg, "image"), nullptr);

  APP_SaveVorderConfigFile(P("out/Vorder.cfg").c_str());
  std::string sCfg = Crcs(P("out/Vorder.cfg"));
  EXPECT_TRUE(Has(Gui.LogText(), "Saving config file [" + P("out/Vorder.cfg") + "] ..."));
  EXPECT_TRUE(Has(Gui.LogText(), "Config file saved successfully (CRC: " + sCfg.substr(0, 10) + ")"))
      << sCfg << "\n" << Gui.LogText();

  APP_SaveVorderDataFile(P("out/Vorder.dat").c_str());
  std::string sDat = Crcs(P("out/Vorder.dat"));
  EXPECT_TRUE(Has(Gui.LogText(), "Data file saved successfully"));
  EXPECT_TRUE(Has(Gui.LogText(), "File CRC-32  = " + sDat.substr(0, 10))) << sDat;
  EXPECT_TRUE(Has(Gui.LogText(), "File CRC-32C = " + sDat.substr(11, 10))) << sDat;
  EXPECT_TRUE(ErrorBoxes().empty());
}

TEST_F(VorderSaveTest, TheDialogChoosesThePathAndTheFolderIsRemembered) {
  Open();
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(MEMAREA_AddFill(pImg, 0x100, 16, 0x5A), 0);
  ASSERT_NE(APP_CreateDataWindow(nullptr, pImg, "image"), nullptr);
  ASSERT_EQ(SYS_DIR_Create(P("chosen").c_str()), 0);
  Gui.QueueFileAnswer(P("chosen/Vorder.dat"));
  APP_SaveVorderDataFile(nullptr);
  EXPECT_TRUE(TestReadFile(P("chosen/Vorder.dat"), "").size() > 2048u);
  std::vector<GUI_HEADLESS::DIALOG> aDlg = Gui.Dialogs();
  ASSERT_EQ(aDlg.size(), 1u);
  EXPECT_EQ(aDlg[0].Kind, "save");
  EXPECT_EQ(aDlg[0].Caption, "Save data file");
  EXPECT_EQ(aDlg[0].Filter, "Data files (*.dat)");
  char acDir[512] = "";
  SETUP_GetDataFilesPath(acDir, sizeof(acDir));
  EXPECT_TRUE(Has(acDir, P("chosen"))) << acDir;
  /* cancelled: nothing is built or saved */
  Gui.ClearLog();
  Gui.QueueFileAnswer("");
  APP_SaveVorderConfigFile(nullptr);
  EXPECT_FALSE(Has(Gui.LogText(), "Saving config file"));
}

TEST_F(VorderSaveTest, WithoutADataWindowTheDataFileIsNotSaved) {
  Open();
  APP_SaveVorderDataFile(P("Vorder.dat").c_str());
  EXPECT_EQ(TestReadFile(P("Vorder.dat"), ""), "");
  EXPECT_TRUE(Has(Gui.LogText(), "ERROR: Failed to save data file")) << Gui.LogText();
  EXPECT_TRUE(Has(LastError(), "No data file open. Please ensure that you have opened a data file."));
}

}  // namespace
