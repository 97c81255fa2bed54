/* Saving the stand-alone programmer's files: with a path and through the
 * save dialog, the CRC texts of the saved bytes (python's zlib and a
 * CRC-32C of its own as the peers), and the active data window as the
 * data file's source. */
#include <string>

#include "APP_DataTestSupport.h"
#include "APP_VORDER_BUILD.h"
#include "SETUP.h"

namespace {

// Drives the config file and data file savers of the stand-alone programmer against a simulated
// probe and a headless GUI. Each test calls Open() first to start the simulator and load the
// project, then adds a data window where one is wanted, because the data file is built from the
// active window. The outcome is judged from the log text, the recorded boxes and dialogs, and the
// bytes found on disk.
class VorderSaveTest : public DataTest {
protected:
  void SetUp() override {
    DataTest::SetUp();
    ASSERT_EQ(SETUP_SetLogLevel(9), 0);
    // Pins the clock to one moment, so that nothing reading it differs from run to run.
    SYS_TIME Now = {2026, 12, 27, 10, 5, 42, 0};
    SYS_TEST_SetFixedClock(&Now, 1000);
  }
  void Open() {
    StartSim();
    ASSERT_EQ(PROJ_Open(Fixture("sim-cm4f.parvi").c_str()), 0);
  }
  // Walks all recorded boxes and keeps the text of the last error, so an empty result means that
  // no error box with a text was shown.
  std::string LastError() const {
    std::string s;
    for (const GUI_HEADLESS::BOX& b : Gui.Boxes()) {
      s = b.Kind == APP_BOX_ERROR ? b.Text : s;
    }
    return s;
  }
  static bool Has(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }
};

TEST_F(VorderSaveTest, SavedFilesReportTheCRCsOfTheirBytes) {
  Open();
  MEMAREA* pImg = MEMAREA_Create();
  std::string s(3000, 'x');
  // 3000 bytes from 0x2000 fill 0x2000 to 0x2BB7.
  ASSERT_EQ(MEMAREA_AddData(pImg, 0x2000, s.size(), s.data()), 0);
  ASSERT_NE(APP_CreateDataWindow(nullptr, pImg, "image"), nullptr);

  APP_SaveVorderConfigFile(P("out/Vorder.cfg").c_str());
  // The CRC is taken from the file on disk after the save, so a value calculated over anything but
  // the written bytes would not match. The first of the pair is the CRC-32, the second the
  // CRC-32C.
  std::string sCfg = PyCRC(P("out/Vorder.cfg")).first;
  EXPECT_TRUE(Has(Gui.LogText(), "Saving config file [" + P("out/Vorder.cfg") + "] ..."));
  EXPECT_TRUE(Has(Gui.LogText(), "Config file saved successfully (CRC: " + sCfg + ")"))
      << sCfg << "\n" << Gui.LogText();

  APP_SaveVorderDataFile(P("out/Vorder.dat").c_str());
  std::pair<std::string, std::string> Dat = PyCRC(P("out/Vorder.dat"));
  EXPECT_TRUE(Has(Gui.LogText(), "Data file saved successfully"));
  EXPECT_TRUE(Has(Gui.LogText(), "File CRC-32  = " + Dat.first)) << Dat.first;
  EXPECT_TRUE(Has(Gui.LogText(), "File CRC-32C = " + Dat.second)) << Dat.second;
  EXPECT_EQ(LastError(), "");
}

TEST_F(VorderSaveTest, TheDialogChoosesThePathAndTheFolderIsRemembered) {
  Open();
  MEMAREA* pImg = MEMAREA_Create();
  ASSERT_EQ(MEMAREA_AddFill(pImg, 0x100, 16, 0x5A), 0);
  ASSERT_NE(APP_CreateDataWindow(nullptr, pImg, "image"), nullptr);
  ASSERT_EQ(SYS_DIR_Create(P("chosen").c_str()), 0);
  // The answer has to be queued before the call, since a null path makes the saver ask the dialog
  // at once.
  Gui.QueueFileAnswer(P("chosen/Vorder.dat"));
  APP_SaveVorderDataFile(nullptr);
  // The image has only 16 bytes, so a size above 2048 shows that the file carries more than the
  // raw data.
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
  // An empty path as the answer stands for the cancelled dialog.
  Gui.QueueFileAnswer("");
  APP_SaveVorderConfigFile(nullptr);
  EXPECT_FALSE(Has(Gui.LogText(), "Saving config file"));
}

TEST_F(VorderSaveTest, WithoutADataWindowTheDataFileIsNotSaved) {
  Open();
  // A project is open but no window was created, so the saver must refuse, write no file, and
  // report both in the log and in an error box.
  APP_SaveVorderDataFile(P("Vorder.dat").c_str());
  EXPECT_EQ(TestReadFile(P("Vorder.dat"), ""), "");
  EXPECT_TRUE(Has(Gui.LogText(), "ERROR: Failed to save data file")) << Gui.LogText();
  EXPECT_TRUE(Has(LastError(), "No data file open. Please ensure that you have opened a data file."));
}

}  // namespace
