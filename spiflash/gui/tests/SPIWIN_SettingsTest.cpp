/*
 * The global settings dialog on the window's worker: job 8 fills it, OK
 * stores every value through job 9 (the settings file and the registry
 * stand-in read back), Cancel stores nothing, and a log override of the
 * command line is not made permanent.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "GlobSettingsDialog.h"
#include "SETUP_SPI.h"
#include "SPIWIN_TestSupport.h"

namespace {

// Runs the global settings dialog against the real settings store. Open puts start values in place
// on the worker, creates the dialog and waits until it holds its settings; Press clicks a standard
// button and waits for the worker, so the stored values can be read back straight after. A case
// calls Start, then Open, then Press: the dialog needs pWin as its parent, and pDlg is null until
// Open. Stored values are set and read on the worker, while the widgets are used from the test's
// own thread.
class SpiSettingsTest : public SpiWindowTest {
protected:
  GlobSettingsDialog* pDlg = nullptr;
  // The dialog goes first, because the base class deletes pWin, the dialog's parent, and pDlg must
  // not be used after that.
  void TearDown() override {
    if (pDlg != nullptr) {
      pDlg->Release();
      pDlg = nullptr;
    }
    SpiWindowTest::TearDown();
  }
  /* Stores values on the worker, then opens the dialog and waits for job 8. */
  void Open(const std::function<void()>& Store = [] {}) {
    // The values must be stored before the dialog exists, since it fills its widgets from them.
    ASSERT_TRUE(guitest::workerRun(Store));
    pDlg = new GlobSettingsDialog(pWin);
    pDlg->show();
    // The widgets show the stored values only once the dialog has received them, so reading them
    // earlier would test the defaults.
    ASSERT_TRUE(guitest::tryUntil([&] { return pDlg->HasSettings(); }, 20000));
    guitest::settle();
  }
  void Press(QDialogButtonBox::StandardButton b) {
    pDlg->GetButtonBox()->button(b)->click();
    ASSERT_TRUE(guitest::workerBarrier());
  }
  static std::string Ini() { return TestReadFile(SETUP_GetFileName(), ""); }
};

// Level 7, start action 5 and auto mode 2 lie outside their tables and must show as "Start/Stop
// only", button 0 and "All sectors". The blank check of 1 is a valid value and must show as
// checked, so the fallback is seen to work value by value.
TEST_F(SpiSettingsTest, ValuesOutsideTheTablesSelectTheFirstRowAndTheWelcomeButton) {
  Start({"-openprj", Project()});
  Open([] {
    SETUP_SetLogLevel(7);
    APP_SetStartAction(5);
    SETUP_SetAutoMode(2);
    SETUP_SetAutoBlankCheck(1);
  });
  EXPECT_EQ(pDlg->GetLevelBox()->currentText(), QStringLiteral("Start/Stop only"));
  EXPECT_TRUE(pDlg->GetStartButton(0)->isChecked());
  EXPECT_EQ(pDlg->GetStartButton(0)->text(), QStringLiteral("Show Welcome Dialog (default)"));
  EXPECT_EQ(pDlg->GetAutoModeBox()->currentText(), QStringLiteral("All sectors"));
  EXPECT_TRUE(pDlg->GetCheck("Perform &blank check before program")->isChecked());
  EXPECT_FALSE(pDlg->GetCheck("&Disconnect after each operation")->isChecked());
  EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("Global settings"));
  ASSERT_NE(pDlg->GetCheck("Enable Parvi SPI logfile"), nullptr);
  /* OK stores every value: the start action of 5 becomes 0 */
  pDlg->GetAutoModeBox()->setCurrentIndex(1);
  // The row is found by its label because the label's number is not the stored one: "Level 3" is
  // read back as 4 below.
  pDlg->GetLevelBox()->setCurrentIndex(pDlg->GetLevelBox()->findText(QStringLiteral("Level 3")));
  pDlg->GetCheck("&Skip blank areas on read")->setChecked(true);
  pDlg->GetCheck("Save &Project file on close")->setChecked(true);
  Press(QDialogButtonBox::Ok);
  int Action = -1, Level = -1, Mode = -1, Skip = -1, Save = -1, Blank = -1;
  ASSERT_TRUE(guitest::workerRun([&] {
    Action = APP_GetStartAction();
    Level = SETUP_GetLogLevel();
    Mode = SETUP_GetAutoMode();
    Skip = SETUP_GetSkipBlankAreas();
    Save = SETUP_GetAutoSaveProject();
    Blank = SETUP_GetAutoBlankCheck();
  }));
  EXPECT_EQ(Action, 0);
  EXPECT_EQ(Level, 4);
  EXPECT_EQ(Mode, 1);
  EXPECT_EQ(Skip, 1);
  EXPECT_EQ(Save, 1);
  // The blank check was not touched in the dialog, so this shows that OK keeps a value it was
  // merely given.
  EXPECT_EQ(Blank, 1);
  std::string s = Ini();
  EXPECT_NE(s.find("AutoMode"), std::string::npos) << s;
  EXPECT_NE(s.find("LogLevel"), std::string::npos) << s;
}

// Hiding the path must not clear it: the edit keeps its text while invisible, and OK stores the
// switch as 0 together with the unchanged path, ready for the log to be enabled again.
TEST_F(SpiSettingsTest, AnUncheckedLogHidesItsPathWhichOkStillStores) {
  Start({"-openprj", Project()});
  const std::string sZelvo = P("zelvo.log");
  Open([&] {
    SETUP_SetEnableZelvoLog(1);
    SETUP_SetZelvoLogFile(sZelvo.c_str());
  });
  QCheckBox* pChk = pDlg->GetCheck("Enable &Zelvo logfile");
  ASSERT_TRUE(pChk->isChecked());
  EXPECT_TRUE(pDlg->GetZelvoEdit()->isVisible());
  EXPECT_EQ(pDlg->GetZelvoEdit()->text().toStdString(), sZelvo);
  pChk->setChecked(false);
  EXPECT_FALSE(pDlg->GetZelvoEdit()->isVisible());
  EXPECT_FALSE(pDlg->GetZelvoButton()->isVisible());
  EXPECT_EQ(pDlg->GetZelvoEdit()->text().toStdString(), sZelvo);
  Press(QDialogButtonBox::Ok);
  int On = -1;
  char ac[512] = "";
  ASSERT_TRUE(guitest::workerRun([&] {
    On = SETUP_GetEnableZelvoLog(0);
    SETUP_GetZelvoLogFile(ac, sizeof(ac));
  }));
  EXPECT_EQ(On, 0);
  EXPECT_EQ(std::string(ac), sZelvo);
}

TEST_F(SpiSettingsTest, CancelStoresNothing) {
  Start({"-openprj", Project()});
  Open([] { SETUP_SetLogLevel(3); });
  // Taken after Open, because the level stored there may itself change the file.
  const std::string sBefore = Ini();
  pDlg->GetLevelBox()->setCurrentIndex(5);
  pDlg->GetStartButton(1)->setChecked(true);
  Press(QDialogButtonBox::Cancel);
  EXPECT_EQ(Ini(), sBefore);
  int Level = -1, Action = -1;
  // The file alone would not show a value changed in memory, so the getters are asked too.
  ASSERT_TRUE(guitest::workerRun([&] {
    Level = SETUP_GetLogLevel();
    Action = APP_GetStartAction();
  }));
  EXPECT_EQ(Level, 3);
  // The case stores no start action of its own, so all it can require is that the 1 picked in the
  // dialog did not get through.
  EXPECT_NE(Action, 1);
}

// The override comes in with Start and the permanent path is stored afterwards by Open. The dialog
// shows the override, yet after OK the file must hold the stored path and no trace of the
// override.
TEST_F(SpiSettingsTest, OkDoesNotStoreTheCommandLinesLogOverride) {
  const std::string sStored = P("stored.log"), sOverride = P("override.log");
  Start({"-openprj", Project(), "-parvilog", sOverride});
  Open([&] { SETUP_SetParviLogFile(sStored.c_str()); });
  EXPECT_EQ(pDlg->GetAppEdit()->text().toStdString(), sOverride);
  Press(QDialogButtonBox::Ok);
  std::string s = Ini();
  EXPECT_NE(s.find(sStored), std::string::npos) << s;
  EXPECT_EQ(s.find(sOverride), std::string::npos) << s;
}

}  // namespace
