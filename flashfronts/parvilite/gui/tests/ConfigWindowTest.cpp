/*
 * The configuration window offscreen: the start box, what the bank table
 * shows from the file and from the device, the device chooser, OK with and
 * without a bank, and the jobs' boxes shown without the GUI mutex held.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>

#include "CDeviceSelectionDialog.h"
#include "CustComboBox.h"
#include "LITEGUI_TestBench.h"
#include "TIFSpeedComboBox.h"

// Each case opens a ConfigWindow on the simulated library, waits until the bank table has been
// filled, then reads or clicks its widgets. The simulator is started and the settings file, if the
// case has one, is written before the window is built, because the load uses both. A box or dialog
// is answered by a ModalAnswerer that has to exist before the click or constructor that opens it.
// WaitFills compares a running count, so a case that picks another device waits for fill 2.
class LiteConfigWindow : public LiteGuiTest {};

TEST_F(LiteConfigWindow, WithoutAFileItStartsFromTheRecentDeviceAndItsDefaults) {
  Sim.Start();
  ConfigWindow* p = OpenConfig();
  ASSERT_TRUE(WaitFills(p, 1));
  EXPECT_EQ(p->windowTitle(), "Kovren Parvi Lite V9.64");
  EXPECT_EQ(p->GetDeviceEdit()->text(), "SIM-LITE2");  // entry 4
  EXPECT_EQ(p->GetInterfaceBox()->currentText(), "JTAG");  // the stored row 0
  EXPECT_EQ(p->GetSpeedBox()->GetSpeedKHz(), 4000);    // the box ignores 0
  ASSERT_EQ(p->GetBankTable()->rowCount(), 2);
  EXPECT_TRUE(p->GetBankTable()->isEnabled());
  EXPECT_EQ(p->GetBankTable()->item(1, 1)->text(), "0x10000000");
  EXPECT_EQ(p->GetBankTable()->item(1, 2)->text(), "Data Flash");
  EXPECT_TRUE(p->GetBankCheckBox(0)->isChecked());
  EXPECT_FALSE(p->GetBankCheckBox(1)->isChecked());  // not enabled by default
  EXPECT_EQ(p->GetLoaderBox(0)->count(), 2);
  EXPECT_EQ(p->GetLoaderBox(0)->currentText(), "Default");
}

TEST_F(LiteConfigWindow, TheFilesBankStatesCountOnTheFirstFillOnly) {
  Sim.Start();
  // Both lists go by bank index: "0, 1" turns bank 0 off and bank 1 on, and "1, 0" gives bank 0
  // its loader entry 1, "LoaderB". The bank states are the reverse of the device's defaults, so
  // the checks can tell which source filled the table.
  WriteSettings("[Device]\r\nName=\"SIM-LITE2\"\r\nInterface = 3\r\nSpeed = 12000\r\nNumBanks = 2\r\n"
                "SelectedFlashbanks[2] = 0, 1\r\nSelectedFlashloader[2] = 1, 0\r\n");
  ConfigWindow* p = OpenConfig();
  ASSERT_TRUE(WaitFills(p, 1));
  EXPECT_EQ(p->GetInterfaceBox()->currentText(), "FINE");
  EXPECT_EQ(p->GetSpeedBox()->GetSpeedKHz(), 12000);
  EXPECT_FALSE(p->GetBankCheckBox(0)->isChecked());
  EXPECT_TRUE(p->GetBankCheckBox(1)->isChecked());
  EXPECT_EQ(p->GetLoaderBox(0)->currentText(), "LoaderB");
  //
  // The chooser: no device without flash, the current device preselected;
  // choosing one refills the table from the device's defaults.
  //
  QStringList Listed;
  QString     Preselected;
  QString     FlashSize;
  guitest::ModalAnswerer Choose(
      [&](QWidget* w) {
        CDeviceSelectionDialog* pDlg = qobject_cast<CDeviceSelectionDialog*>(w);
        // A failed ASSERT leaves only this lambda; the test body goes on.
        ASSERT_NE(pDlg, nullptr);
        CDeviceDataModel* pModel = pDlg->GetModel();
        for (int r = 0; r < pModel->rowCount(); r++) {
          Listed << pModel->CellText(pModel->DeviceAt(r), DEVSEL_COL_DEVICE);
        }
        // The texts are copied out while the dialog is still open, for the checks after the click.
        Preselected = pModel->CellText(pDlg->GetSelectedDevice(), DEVSEL_COL_DEVICE);
        FlashSize = pModel->CellText(pDlg->GetSelectedDevice(), DEVSEL_COL_FLASHSIZE);
        pDlg->accept();
      },
      guitest::ModalAnswerer::ByClass("CDeviceSelectionDialog"));
  p->GetSelDevButton()->click();
  EXPECT_TRUE(Choose.answered());
  EXPECT_TRUE(Listed.contains("SIM-LITE2"));
  EXPECT_TRUE(Listed.contains("SIM-BANKS16"));
  EXPECT_FALSE(Listed.contains("SIM-NOFLASH"));
  EXPECT_EQ(Preselected, "SIM-LITE2");
  EXPECT_EQ(FlashSize, "128 KB + 16 KB");  // the row filled from the device record
  // The count goes on from the first fill; waiting for 1 again would pass at once on the old
  // table.
  ASSERT_TRUE(WaitFills(p, 2));
  // The same device was accepted, yet the states change from the file's 0, 1 to the defaults 1, 0,
  // and FINE at 12000 kHz becomes SWD at 4000 kHz.
  EXPECT_TRUE(p->GetBankCheckBox(0)->isChecked());
  EXPECT_FALSE(p->GetBankCheckBox(1)->isChecked());
  EXPECT_EQ(p->GetInterfaceBox()->currentText(), "SWD");
  EXPECT_EQ(p->GetSpeedBox()->GetSpeedKHz(), 4000);
}

TEST_F(LiteConfigWindow, SixteenBanksAndSixtyFourLoadersAreShownWhole) {
  Sim.Start();
  // Only the name is given, so the 16 rows have to come from the device.
  WriteSettings("[Device]\r\nName=\"SIM-BANKS16\"\r\n");
  ConfigWindow* p = OpenConfig();
  ASSERT_TRUE(WaitFills(p, 1));
  ASSERT_EQ(p->GetBankTable()->rowCount(), 16);
  EXPECT_EQ(p->GetBankTable()->item(15, 2)->text(), "Bank 15");
  // Another device through the chooser: a bank of 70 loaders offers 64.
  guitest::ModalAnswerer Choose(
      [&](QWidget* w) {
        CDeviceSelectionDialog* pDlg = qobject_cast<CDeviceSelectionDialog*>(w);
        CDeviceDataModel* pModel = pDlg->GetModel();
        for (int r = 0; r < pModel->rowCount(); r++) {
          // The row is found by its name. Without a match the preselected device would be accepted
          // and the name check below would fail.
          if (pModel->CellText(pModel->DeviceAt(r), DEVSEL_COL_DEVICE) == "SIM-LOADERS70") {
            pDlg->SelectDevice(pModel->DeviceAt(r));
          }
        }
        pDlg->accept();
      },
      guitest::ModalAnswerer::ByClass("CDeviceSelectionDialog"));
  p->GetSelDevButton()->click();
  ASSERT_TRUE(WaitFills(p, 2));
  EXPECT_EQ(p->GetDeviceEdit()->text(), "SIM-LOADERS70");
  ASSERT_EQ(p->GetBankTable()->rowCount(), 1);
  ASSERT_EQ(p->GetLoaderBox(0)->count(), 64);
  // Entries count from 0, so the last of the 64 offered is L63; L64 to L69 are left out.
  EXPECT_EQ(p->GetLoaderBox(0)->itemText(63), "L63");
}

TEST_F(LiteConfigWindow, OKWithoutABankShowsTheErrorAndStays) {
  Sim.Start();
  // With "0, 0" neither bank is enabled when OK is clicked.
  WriteSettings("[Device]\r\nName=\"SIM-LITE2\"\r\nNumBanks = 2\r\nSelectedFlashbanks[2] = 0, 0\r\n");
  ConfigWindow* p = OpenConfig();
  ASSERT_TRUE(WaitFills(p, 1));
  guitest::ModalAnswerer Error(guitest::ModalAnswerer::ClickButton("O.K."),
                               guitest::ModalAnswerer::ByTitle("Parvi Lite Error"));
  p->GetOKButton()->click();
  EXPECT_TRUE(Error.answered());
  EXPECT_TRUE(p->isVisible());
  // No main window has been created, so OK stopped at the error.
  EXPECT_EQ(p->GetMainWindow(), nullptr);
}

TEST_F(LiteConfigWindow, OKSavesTheChoiceAndOpensTheMainWindow) {
  Sim.Start();
  ConfigWindow* p = OpenConfig();
  ASSERT_TRUE(WaitFills(p, 1));
  // Bank 1 is off by default. Checking it makes the saved bank list "1, 1", and entry 1 in bank
  // 0's loader box makes the loader list "1, 0".
  p->GetBankCheckBox(1)->setChecked(true);
  p->GetLoaderBox(0)->setCurrentIndex(1);
  p->GetInterfaceBox()->setCurrentIndex(LITE_IF_ROW_SWD);
  p->GetOKButton()->click();
  ASSERT_NE(p->GetMainWindow(), nullptr);
  EXPECT_FALSE(p->isVisible());
  EXPECT_TRUE(p->GetMainWindow()->isVisible());
  // Lets the worker finish what OK queued before the file is read.
  ASSERT_TRUE(guitest::workerBarrier());
  std::string sFile = TestReadFile(SettingsPath());
  for (const char* s : {"Name=\"SIM-LITE2\"", "Interface = 2", "Speed = 4000", "NumBanks = 2",
                        "SelectedFlashbanks[2] = 1, 1", "SelectedFlashloader[2] = 1, 0"}) {
    EXPECT_NE(sFile.find(s), std::string::npos) << s << " in\n" << sFile;
  }
  // The record in memory holds the loader by name, while the file holds its index.
  EXPECT_STREQ(LITE_GetSettings()->aBank[0].sLoader, "LoaderB");
}

TEST_F(LiteConfigWindow, ABoxForAJobLeavesTheGUIMutexFree) {
  Sim.Start();
  // The missing comma in "1 1" is what the load job reports; the other cases write "1, 1".
  WriteSettings("[Device]\r\nName=\"SIM-LITE2\"\r\nNumBanks = 2\r\nSelectedFlashbanks[2] = 1 1\r\n");
  bool          Returned = false;
  std::string   sText;
  // The start box first, then the load job's error box.
  guitest::ModalAnswerer Info(guitest::ModalAnswerer::ClickButton("O.K."),
                              guitest::ModalAnswerer::ByTitle("Parvi Lite Info"));
  guitest::ModalAnswerer Error(
      [&](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) {
          if (l->text().contains("Error while loading settings")) {
            sText = l->text().toStdString();
          }
        }
        // Another thread refreshing the window while the box is open.
        // (The box may come while the start box is open, inside the constructor.)
        ConfigWindow* pWindow = static_cast<ConfigWindow*>(LITE_GetMsgBoxOwner());
        guitest::TestThread Refresh([pWindow] {
          pWindow->LockGUI();
          pWindow->UnlockGUI();
        });
        // If the GUI mutex were held while the box is open, LockGUI would block and this bounded
        // wait would yield false after 5000 ms. It has to run before the click below, which closes
        // the box.
        Returned = Refresh.Wait(5000);
        guitest::clickButtonByText(w, "O.K.");
      },
      guitest::ModalAnswerer::ByTitle(LITE_GetAppTitle()));
  ConfigWindow* pWindow = new ConfigWindow();
  // The error box may also come after the constructor has returned, so the answer is polled for.
  ASSERT_TRUE(guitest::tryUntil([&] { return Error.answered(); }, 10000));
  EXPECT_TRUE(Returned);
  EXPECT_NE(sText.find("SelectedFlashbanks"), std::string::npos) << sText;
  ASSERT_TRUE(WaitFills(pWindow, 1));  // the job went on after the answer
}
