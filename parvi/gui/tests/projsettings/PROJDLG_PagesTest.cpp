/*
 * The pages against the project's values: General (connection, module
 * selection), Target Interface (titles, radios, values outside the list),
 * the JTAG chain's Detect and Verify through the simulated chain, OK's
 * refusals (a device without IRLen, a VTref window upside down), and the
 * Production and Performance rules, read back from the saved project.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "CustTableWidget.h"
#include "DIALOG_CustMsgBox.h"
#include "FlashBankWidget.h"
#include "JTAGWidget.h"
#include "PROJDLG_TestSupport.h"
#include "TIFSpeedComboBox.h"
#include "UTIL.h"
#include "VorderModuleSelectionWidget.h"

namespace {

using guitest::ModalAnswerer;

// What a box looked like when it was answered. The box is closed by then, so its title, text and
// parent are kept here; pParent serves for comparison only.
struct BOX_SEEN {
  QString  Title, Text;
  QWidget* pParent = nullptr;
};

// Fills *p and clicks O.K. The record has to outlive the answerer, so the tests declare it first.
// Text stays empty for a box that is not a DIALOG_CustMsgBox.
ModalAnswerer::Action Note(BOX_SEEN* p) {
  return [=](QWidget* w) {
    // Title, parent and text are read before the click, since the click ends the box.
    p->Title = w->windowTitle();
    p->pParent = w->parentWidget();
    if (DIALOG_CustMsgBox* b = qobject_cast<DIALOG_CustMsgBox*>(w)) {
      p->Text = b->GetTextLabel()->text();
    }
    guitest::clickButtonByText(w, QStringLiteral("O.K."));
  };
}

// Searches below the JTAG widget only, so a button with the same label on another page is not
// picked up.
QPushButton* JTAGButton(ProjSettingsDialog* p, const char* sText) {
  return guitest::findChildByText<QPushButton>(p->GetJTAGWidget(), QString::fromLatin1(sText));
}

/*********************************************************************
 * General
 */
TEST_F(ProjDlgTest, GeneralShowsTheControlOfTheConnectionModeAndStoresTheChoice) {
  // Mode 2 is the TCP/IP radio and mode 0 the USB one. In each mode only its own control may be
  // visible, which is why the serial number field is checked as hidden in both.
  Begin([](PROJ_DATA& d) {
    d.General.ConnectMode = 2;
    UTIL_CopyString(d.General.HostName, "lab-probe", sizeof(d.General.HostName));
  });
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_GENERAL);
  EXPECT_TRUE(W<QRadioButton>("GEN.TCPIP")->isChecked());
  EXPECT_TRUE(W<QLineEdit>("GEN.Host")->isVisible());
  EXPECT_EQ(W<QLineEdit>("GEN.Host")->text(), QStringLiteral("lab-probe"));
  EXPECT_FALSE(W<QComboBox>("GEN.USBDev")->isVisible());
  EXPECT_FALSE(W<QSpinBox>("GEN.SerialNo")->isVisible());
  W<QRadioButton>("GEN.USB")->click();
  EXPECT_EQ(p->GetEditInfo().Project.General.ConnectMode, 0u);
  EXPECT_TRUE(W<QComboBox>("GEN.USBDev")->isVisible());
  EXPECT_FALSE(W<QLineEdit>("GEN.Host")->isVisible());
  EXPECT_FALSE(W<QSpinBox>("GEN.SerialNo")->isVisible());
  /* a host name longer than the record keeps 127 characters */
  W<QRadioButton>("GEN.TCPIP")->click();
  QLineEdit* pHost = W<QLineEdit>("GEN.Host");
  pHost->setText(QString(200, QLatin1Char('h')));  /* a paste: the edit keeps what the record holds */
  // setText() does not finish an edit as the user's typing does, so the signal is sent by hand.
  emit pHost->editingFinished();
  EXPECT_EQ(UTIL_StrNLen(p->GetEditInfo().Project.General.HostName, 128), 127u);
  ClickOK();
  EXPECT_EQ(Saved()->General.ConnectMode, 2u);
  // 200 characters went in and 127 come back from the saved project, which leaves one of the 128
  // bytes for the terminator.
  EXPECT_EQ(std::string(Saved()->General.HostName), std::string(127, 'h'));
}

// Separates what a control shows from what the record holds. A USBPort of 7 shows entry 0 but
// stays 7, so the record still equals the project and OK stays disabled until the user picks
// something.
TEST_F(ProjDlgTest, ValuesOutsideTheirListsShowTheFirstEntryAndStayUntilPicked) {
  Begin([](PROJ_DATA& d) {
    d.General.ConnectMode = 5;
    d.General.USBPort = 7;
    d.Production.StartAppType = 9;
    d.Performance.VerifyType = 0;
  });
  ProjSettingsDialog* p = OpenDlg();
  EXPECT_TRUE(W<QRadioButton>("GEN.USB")->isChecked());
  EXPECT_TRUE(W<QComboBox>("GEN.USBDev")->isVisible());
  EXPECT_EQ(W<QComboBox>("GEN.USBDev")->currentIndex(), 0);
  EXPECT_EQ(W<QComboBox>("PROD.StartAppType")->currentIndex(), 0);
  EXPECT_EQ(W<QComboBox>("PERF.Verify")->currentIndex(), 0);
  const PROJ_DATA& e = p->GetEditInfo().Project;
  EXPECT_EQ(e.General.ConnectMode, 5u);
  EXPECT_EQ(e.General.USBPort, 7u);
  EXPECT_EQ(e.Production.StartAppType, 9u);
  EXPECT_EQ(e.Performance.VerifyType, 0u);
  EXPECT_FALSE(p->GetOKButton()->isEnabled());
  // Picks entry 2 because entry 0 is already the current one; setting it again would send no
  // signal and store nothing.
  W<QComboBox>("GEN.USBDev")->setCurrentIndex(2);
  EXPECT_EQ(e.General.USBPort, 2u);
}

TEST_F(ProjDlgTest, ModuleSelectionDisablesTheChainButtonsAndRoundTrips) {
  Begin([](PROJ_DATA& d) { d.Jtag.TargetIF = 0; });
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_GENERAL);
  VorderModuleSelectionWidget* m = p->GetModuleWidget();
  // The clicks below go up to index 23, so the widget must offer 24 modules.
  ASSERT_EQ(m->GetNumModules(), 24u);
  EXPECT_TRUE(JTAGButton(p, "Detect")->isEnabled());
  m->setChecked(true);
  EXPECT_EQ(p->GetEditInfo().Project.General.UseATEModuleSelection, 1u);
  // The chain buttons belong to the Target Interface page, which is not shown here. isEnabled()
  // still answers for them, where isVisible() would not.
  EXPECT_FALSE(JTAGButton(p, "Detect")->isEnabled());
  EXPECT_FALSE(JTAGButton(p, "Verify")->isEnabled());
  // The first, an inner and the last module, so that an index shifted by one shows at either end.
  for (uint32_t i : {0u, 5u, 23u}) {
    m->GetModuleBox(i)->click();
  }
  ClickOK();
  std::unique_ptr<PROJ_DATA> s = Saved();
  EXPECT_EQ(s->General.UseATEModuleSelection, 1u);
  for (uint32_t i = 0; i < 24; ++i) {
    EXPECT_EQ(s->General.aATEModuleSel[i], p->GetEditInfo().Project.General.aATEModuleSel[i]) << i;
  }
  // Two arrays full of zeros would pass the loop above as well. This shows that a click really
  // selects a module.
  EXPECT_NE(s->General.aATEModuleSel[5], 0);
}

/*********************************************************************
 * Target Interface
 */
TEST_F(ProjDlgTest, TheInterfaceDecidesTitlesRadiosAndTheChain) {
  // The list position is not the stored number: interface 7 is entry 3, and 3 is entry 2. Both 0
  // and 7 carry the JTAG title and the chain. Interface 4 is not in the list, so it shows entry 0
  // with the title Unknown and without the chain.
  const struct {
    uint8_t     TargetIF;
    const char* sName;
    bool        IsJTAG;
    int         Index;
  } aCase[] = {{1, "SWD", false, 1}, {0, "JTAG", true, 0}, {7, "JTAG", true, 3}, {3, "FINE", false, 2},
               {4, "Unknown", false, 0}};
  Begin();
  for (const auto& c : aCase) {
    ASSERT_TRUE(guitest::workerRun([&] {
      PROJ_JTAG j;
      // Reads the settings, changes one field and writes them back, so that nothing but the
      // interface differs between the cases.
      PROJ_GetJTAGSettings(&j);
      j.TargetIF = c.TargetIF;
      PROJ_SetJTAGSettings(&j);
    }));
    ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_TIF);
    EXPECT_EQ(W<QComboBox>("TIF.List")->currentIndex(), c.Index) << c.sName;
    EXPECT_EQ(W<QGroupBox>("TIF.Before")->title(), QString::fromLatin1(c.sName) + QStringLiteral(" speed before init steps"));
    EXPECT_EQ(W<QGroupBox>("TIF.After")->title(), QString::fromLatin1(c.sName) + QStringLiteral(" speed after init steps"));
    EXPECT_EQ(W<QRadioButton>("TIF.Before.Adaptive")->isVisible(), c.IsJTAG) << c.sName;
    EXPECT_EQ(W<QRadioButton>("TIF.After.Adaptive")->isVisible(), c.IsJTAG) << c.sName;
    EXPECT_EQ(p->GetJTAGWidget()->isVisible(), c.IsJTAG) << c.sName;
    // For interface 4 the list shows entry 0. If that display were written back, the record would
    // turn to 0 and OK would be enabled without any action by the user.
    EXPECT_EQ(p->GetEditInfo().Project.Jtag.TargetIF, c.TargetIF) << "kept until the user picks";
    EXPECT_FALSE(p->GetOKButton()->isEnabled());
    // The dialog is gone before the next case changes the project.
    p->reject();
    p->Release();
  }
}

// Fields ending in 0 belong to the speed before the init steps, those ending in 1 to the speed
// after them. The speed list is enabled only while its group's Fixed radio is chosen, not with
// Auto or Adaptive.
TEST_F(ProjDlgTest, TheTextlessRadioStoresItsListsSpeed) {
  Begin([](PROJ_DATA& d) {
    d.Jtag.TargetIF = 0;
    d.Jtag.UseMaxSpeed1 = 1;
    d.Jtag.Speed0 = 4000;
    d.Jtag.Speed1 = 12000;
  });
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_TIF);
  EXPECT_TRUE(W<QRadioButton>("TIF.After.Auto")->isChecked());
  EXPECT_FALSE(W<TIFSpeedComboBox>("TIF.After.Speed")->isEnabled());
  EXPECT_TRUE(W<TIFSpeedComboBox>("TIF.Before.Speed")->isEnabled());
  W<QRadioButton>("TIF.After.Fixed")->click();
  const PROJ_JTAG& j = p->GetEditInfo().Project.Jtag;
  EXPECT_EQ(j.UseMaxSpeed1, 0u);
  // The expected speed is read from the list and not written as 12000, so the check holds for
  // whatever speed the list shows.
  EXPECT_EQ(j.Speed1, (uint32_t)W<TIFSpeedComboBox>("TIF.After.Speed")->GetSpeedKHz());
  // Choosing a radio in the one group must leave the other group's speed alone.
  EXPECT_EQ(j.Speed0, 4000u);
  EXPECT_TRUE(W<TIFSpeedComboBox>("TIF.After.Speed")->isEnabled());
  W<QRadioButton>("TIF.Before.Adaptive")->click();
  EXPECT_EQ(j.UseAdaptive0, 1u);
  EXPECT_FALSE(W<TIFSpeedComboBox>("TIF.Before.Speed")->isEnabled());
  ClickOK();
  EXPECT_EQ(Saved()->Jtag.UseAdaptive0, 1u);
  EXPECT_EQ(Saved()->Jtag.UseMaxSpeed1, 0u);
}

/*********************************************************************
 * JTAG chain
 */
TEST_F(ProjDlgTest, DetectFillsTheTableWithTheChain) {
  // TAP_Number 1 and IRLen 4 are set so that the end of the test can see Detect put both back to
  // 0.
  Begin([](PROJ_DATA& d) {
    d.Jtag.TargetIF = 0;
    d.Jtag.Chain.MultipleTargets = 2;
    d.Jtag.Chain.TAP_Number = 1;
    d.Jtag.Chain.IRLen = 4;
  });
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_TIF);
  JTAGButton(p, "Detect")->click();
  // The request is counted within the click. The chain reaches the record only with the
  // completion, so its fields are read after the barrier.
  EXPECT_EQ(p->GetPendingRequests(), 1u);
  ASSERT_TRUE(guitest::workerBarrier(20000));
  const JTAGCHAIN_CONFIG& c = p->GetEditInfo().Project.Jtag.Chain;
  ASSERT_EQ(c.NumDevices, 3u);
  const uint32_t aIRLen[3] = {4, 5, 8};
  CustTableWidget* t = p->GetJTAGWidget()->GetDeviceTable();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetTable()->rowCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(c.aDevices[i].Name), "TAP" + std::to_string(i));
    // The IDs run 0x10000001, 0x10000003, 0x10000005. The step of 2 keeps the lowest bit set, as
    // in any JTAG ID code.
    EXPECT_EQ(c.aDevices[i].ID, 0x10000001u + 2 * (uint32_t)i);
    EXPECT_EQ(c.aDevices[i].IRLen, aIRLen[i]);
  }
  EXPECT_EQ(c.TAP_Number, 0);
  EXPECT_EQ(c.IRLen, 0u);
  EXPECT_TRUE(p->GetPage(PROJDLG_PAGE_TIF)->isEnabled());
  // The detected chain differs from the stored one, so there is now something to save.
  EXPECT_TRUE(p->GetOKButton()->isEnabled());
}

// Runs Verify against the same simulated chain of three devices with two stored configurations.
// Two devices give the mismatch text with both numbers, three give the success text, and in both
// cases the configuration must come out unchanged.
TEST_F(ProjDlgTest, VerifyReportsThroughTheDialog) {
  const struct {
    uint32_t    NumDevices;
    const char* sTitleEnd;
    const char* sText;
  } aCase[] = {
      {2, " - Error", "Number of devices does not match configuration. (Expected = 2, Found = 3)"},
      {3, " - JTAG scan chain verification", "Configuration verified successfully"},
  };
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.NumDevices);
    // The window is opened once; the second case only replaces the chain in the project.
    if (pWin == nullptr) {
      Begin();
    }
    ASSERT_TRUE(guitest::workerRun([&] {
      PROJ_JTAG j;
      PROJ_GetJTAGSettings(&j);
      j.TargetIF = 0;
      j.Chain.MultipleTargets = 2;
      j.Chain.NumDevices = c.NumDevices;
      for (uint32_t i = 0; i < c.NumDevices; ++i) {
        std::snprintf(j.Chain.aDevices[i].Name, sizeof(j.Chain.aDevices[i].Name), "TAP%u", i);
        j.Chain.aDevices[i].ID = 0x10000001u + 2 * i;
        // Every device gets length 4, although Detect finds 4, 5 and 8 on this chain. The second
        // case still expects success.
        j.Chain.aDevices[i].IRLen = 4;
      }
      PROJ_SetJTAGSettings(&j);
    }));
    ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_TIF);
    BOX_SEEN Box;
    // Stands ready before the click, because the box is shown while the barrier waits for the job.
    ModalAnswerer Answer(Note(&Box), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    JTAGButton(p, "Verify")->click();
    ASSERT_TRUE(guitest::workerBarrier(20000));
    EXPECT_TRUE(Answer.answered());
    EXPECT_EQ(Box.Title, QString::fromLatin1(APP_GetAppTitle()) + QString::fromLatin1(c.sTitleEnd));
    EXPECT_EQ(Box.Text, QString::fromLatin1(c.sText));
    EXPECT_EQ(Box.pParent, p);
    EXPECT_EQ(p->GetEditInfo().Project.Jtag.Chain.NumDevices, c.NumDevices) << "Verify writes nothing back";
    EXPECT_EQ(p->GetPendingRequests(), 0u);
    // Closes this dialog before the next case stores another chain.
    p->reject();
    p->Release();
  }
}

// The third device has no IRLen, so OK must show the warning, go to the Target Interface page,
// select row 2 and save nothing. The dialog opens on the Performance page to make that jump
// visible.
TEST_F(ProjDlgTest, OKRefusesADeviceWithoutIRLen) {
  Begin([](PROJ_DATA& d) {
    d.Jtag.TargetIF = 0;
    d.Jtag.Chain.MultipleTargets = 2;
    d.Jtag.Chain.NumDevices = 3;
    for (uint32_t i = 0; i < 3; ++i) {
      std::snprintf(d.Jtag.Chain.aDevices[i].Name, sizeof(d.Jtag.Chain.aDevices[i].Name), "TAP%u", i);
      d.Jtag.Chain.aDevices[i].ID = 0x10000001u + 2 * i;
      d.Jtag.Chain.aDevices[i].IRLen = i == 2 ? 0 : 4;
    }
  });
  std::unique_ptr<PROJ_DATA> pBefore = Saved();
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_PERFORMANCE);
  // OK is enabled only for a change, so the test needs one that has nothing to do with the chain.
  W<QCheckBox>("PERF.ChipBlank")->click();
  BOX_SEEN Box;
  ModalAnswerer Answer(Note(&Box), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  p->GetOKButton()->click();
  EXPECT_TRUE(Answer.answered());
  EXPECT_EQ(Box.Text,
            QStringLiteral("Invalid JTAG scan chain configuration. IRLen needs to be specified for all devices."));
  EXPECT_EQ(Box.Title, QString::fromLatin1(APP_GetAppTitle()) + QStringLiteral(" - Warning"));
  EXPECT_EQ(CurrentEntry(), QStringLiteral("Target Interface"));
  EXPECT_EQ(p->GetJTAGWidget()->GetDeviceTable()->GetCurrentRow(), 2);
  // Gives a save that was posted by mistake the time to run before the project is checked.
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_TRUE(p->isVisible());
  EXPECT_FALSE(IsModified());
  // The change made above is still in the dialog; it must not have reached the project.
  EXPECT_EQ(std::memcmp(&Saved()->Performance, &pBefore->Performance, sizeof(PROJ_PERFORMANCE)), 0);
}

/* A Detect held on the worker: the page it writes is disabled, a change
 * elsewhere survives its completion, and the table shows the chain. */
TEST_F(ProjDlgTest, AHeldDetectWritesOnlyTheChain) {
  Begin([](PROJ_DATA& d) { d.Jtag.TargetIF = 0; });
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_TIF);
  {
    guitest::WorkerGate Gate;
    // The worker has to be held before Detect is clicked, or the job could finish before the
    // disabled page is checked.
    ASSERT_TRUE(guitest::tryUntil([&] { return Gate.Posted(); }));
    JTAGButton(p, "Detect")->click();
    EXPECT_FALSE(p->GetPage(PROJDLG_PAGE_TIF)->isEnabled());
    // Only the page that Detect will write is locked. The user can go on working on the others
    // meanwhile.
    p->SetCurrentPage(PROJDLG_PAGE_PRODUCTION);
    W<QCheckBox>("PROD.Verify")->click();
    // The gate is opened before the barrier below, which the worker could not reach while held.
    Gate.Open();
  }
  ASSERT_TRUE(guitest::workerBarrier(20000));
  const PROJ_DATA& e = p->GetEditInfo().Project;
  EXPECT_EQ(e.Production.AutoPerformsVerify, W<QCheckBox>("PROD.Verify")->isChecked() ? 1u : 0u);
  // The first check ties the record to the box, this one shows that it differs from the project.
  // If the completion had copied back the whole record, the change would be lost here.
  EXPECT_NE(e.Production.AutoPerformsVerify, Saved()->Production.AutoPerformsVerify) << "the change survived";
  EXPECT_EQ(e.Jtag.Chain.NumDevices, 3u);
  EXPECT_EQ(p->GetJTAGWidget()->GetDeviceTable()->GetTable()->rowCount(), 3);
  EXPECT_TRUE(p->GetPage(PROJDLG_PAGE_TIF)->isEnabled());
}

/*********************************************************************
 * Production and Performance
 */
TEST_F(ProjDlgTest, EraseTypesTwoAndFourShowTheirPairUntilPicked) {
  Begin();
  // Type 2 is displayed as affected sectors and type 4 as chip. The record has to keep the 2 or
  // the 4, since storing another number for the same text would count as a change and enable OK.
  for (uint8_t t : {2, 4}) {
    ASSERT_TRUE(guitest::workerRun([&] {
      PROJ_PRODUCTION r;
      // The other production settings are read first and written back with the two new values, so
      // they stay as they were.
      PROJ_GetProductionSettings(&r);
      r.EraseType = t;
      r.AutoPerformsErase = 1;
      PROJ_SetProductionSettings(&r);
    }));
    ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_PRODUCTION);
    EXPECT_EQ(W<QComboBox>("PROD.EraseType")->currentText(),
              t == 2 ? QStringLiteral("affected sectors") : QStringLiteral("chip"));
    EXPECT_EQ(p->GetEditInfo().Project.Production.EraseType, t);
    EXPECT_FALSE(p->GetOKButton()->isEnabled());
    p->reject();
    p->Release();
  }
}

// EnableTargetPower holds the source in its two low bits and the discharge flag in the bit worth
// 4. The value goes from 7 (VCC5V with discharge) to 5 (VTGT with discharge) and then to 4 (None,
// flag kept).
TEST_F(ProjDlgTest, PowerSourceKeepsTheDischargeBitAndNoneHidesItsControls) {
  Begin([](PROJ_DATA& d) {
    d.Production.EnableTargetPower = 3 | 4;
    d.Production.TargetPowerDelay = 250;
  });
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_PRODUCTION);
  QComboBox* pSrc = W<QComboBox>("PROD.PowSrc");
  EXPECT_EQ(pSrc->currentText(), QStringLiteral("VCC5V"));
  EXPECT_TRUE(W<QCheckBox>("PROD.Discharge")->isChecked());
  // Entries are found by their text, so the test does not depend on their order.
  pSrc->setCurrentIndex(pSrc->findText(QStringLiteral("VTGT")));
  EXPECT_EQ(p->GetEditInfo().Project.Production.EnableTargetPower, 1 | 4);
  pSrc->setCurrentIndex(pSrc->findText(QStringLiteral("None")));
  EXPECT_FALSE(W<QSpinBox>("PROD.Delay")->isVisible());
  EXPECT_FALSE(W<QCheckBox>("PROD.Discharge")->isVisible());
  EXPECT_EQ(p->GetEditInfo().Project.Production.EnableTargetPower, 4);
  // The delay's control is hidden now, but its value must stay for the time a source is picked
  // again.
  EXPECT_EQ(p->GetEditInfo().Project.Production.TargetPowerDelay, 250u);
  EXPECT_FALSE(W<QCheckBox>("PROD.Secure")->isVisible()) << "the sample's device has no secure function";
}

// The box says skip and the field says do not skip, so a checked box stands for 0 and unchecking
// it has to store 1.
TEST_F(ProjDlgTest, SkipBlankUncheckedStoresDisableOne) {
  Begin([](PROJ_DATA& d) { d.Performance.DisableSkipBlankDataOnProgram = 0; });
  OpenDlg(PROJDLG_PAGE_PERFORMANCE);
  ASSERT_TRUE(W<QCheckBox>("PERF.SkipBlank")->isChecked());
  W<QCheckBox>("PERF.SkipBlank")->click();
  ClickOK();
  EXPECT_EQ(Saved()->Performance.DisableSkipBlankDataOnProgram, 1u);
}

/* The power source is stored for the next connect: saving sends nothing
 * to the probe. */
TEST_F(ProjDlgTest, ThePowerSourceIsStoredAndAppliedAtTheNextConnect) {
  Begin();
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_PRODUCTION);
  QComboBox* pSrc = W<QComboBox>("PROD.PowSrc");
  pSrc->setCurrentIndex(pSrc->findText(QStringLiteral("VCC5V")));
  ClickOK();
  // The mask leaves out the discharge bit, so the check is about the source alone.
  EXPECT_EQ(Saved()->Production.EnableTargetPower & 3, 3);
  EXPECT_FALSE(IsConnected());
  (void)p;
}

/* A window with the minimum above the maximum would cut every connection. */
TEST_F(ProjDlgTest, OKRefusesAnUpsideDownVTrefWindow) {
  // The minimum is 600 mV above the maximum, which a project file may hold. The controls have to
  // show both numbers unchanged, and OK must name them in its refusal.
  Begin([](PROJ_DATA& d) {
    d.Production.MonitorVTref = 1;
    d.Production.MonitorVTrefMin = 3600;
    d.Production.MonitorVTrefMax = 3000;
  });
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_GENERAL);
  EXPECT_EQ(W<QSpinBox>("PROD.VTrefMin")->value(), 3600) << "a project's window is shown as read";
  p->SetCurrentPage(PROJDLG_PAGE_PERFORMANCE);
  // An unrelated change that enables OK. The test then returns to General, so that the jump to the
  // Production page can be seen.
  W<QCheckBox>("PERF.ChipBlank")->click();
  p->SetCurrentPage(PROJDLG_PAGE_GENERAL);
  BOX_SEEN Box;
  {
    // The answerer lives only in this block. The later ClickOK runs without it, because that save
    // should raise no box.
    ModalAnswerer Answer(Note(&Box), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    p->GetOKButton()->click();
    EXPECT_TRUE(Answer.answered());
  }
  EXPECT_EQ(Box.Text,
            QStringLiteral("Invalid VTref monitor range: the minimum (3600 mV) is above the maximum (3000 mV)."));
  EXPECT_EQ(CurrentEntry(), QStringLiteral("Production"));
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_FALSE(IsModified());
  /* mended by hand, the window saves */
  QSpinBox* pMax = W<QSpinBox>("PROD.VTrefMax");
  // 99999 is above the minimum of 3600, so the window is in order. The number is also expected to
  // be stored as entered, not cut to some upper limit.
  pMax->setValue(99999);
  EXPECT_EQ(p->GetEditInfo().Project.Production.MonitorVTrefMax, 99999u);
  ClickOK();
  EXPECT_EQ(Saved()->Production.MonitorVTrefMax, 99999u);
}

}  // namespace

namespace {

/* A whole editing round: nothing on the GUI thread calls into the probe
 * library (its trace names the calling thread), and the open project is
 * untouched until OK. */
TEST_F(ProjDlgTest, AnEditingRoundLeavesTheLibraryAndTheProjectToTheWorker) {
  Begin([](PROJ_DATA& d) { d.Jtag.TargetIF = 0; });
  std::unique_ptr<PROJ_DATA> pBefore = Saved();
  // Sets the point in the trace from which the calls count, so those made while the project was
  // opened are left out.
  pSim->MarkTrace();
  // The test body itself runs on the GUI thread, so its own thread number is the one that must not
  // turn up in the trace.
  const std::string sGui = "\"thread\":" + std::to_string((long long)SYS_GetCurrentThreadId());
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_MCU);
  QStringList Boxes;  /* answered as they come */
  // Takes whatever box comes up during the round, notes title and text, and closes it. How many
  // there were is checked at the end.
  ModalAnswerer Any(
      [&](QWidget* w) {
        Boxes << w->windowTitle() + QStringLiteral(": ") + static_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
        static_cast<QDialog*>(w)->reject();
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  Any.onFail = [](const std::string&) {};
  QComboBox* pSize = W<QComboBox>("MCU.RAMSize");
  // Goes to the first size and then to the last. The two steps together may raise one box only,
  // the notice that the override disables a bank.
  pSize->setCurrentIndex(0);
  pSize->setCurrentIndex(pSize->count() - 1);
  // From here on a control from each of the pages is used, so that a direct library call behind
  // any of these controls would leave its line in the trace.
  W<QGroupBox>("MCU.CheckCoreID")->setChecked(true);
  W<QRadioButton>("MCU.ClockFixed")->click();
  W<QRadioButton>("GEN.USBSN")->click();
  W<QSpinBox>("GEN.SerialNo")->setValue(123456);
  W<QComboBox>("TIF.List")->setCurrentIndex(1);
  W<QRadioButton>("TIF.Before.Auto")->click();
  W<QCheckBox>("PROD.Verify")->click();
  W<QComboBox>("PROD.PowSrc")->setCurrentIndex(2);
  W<QGroupBox>("PROD.Timeouts")->setChecked(true);
  W<QCheckBox>("PERF.ChipBlank")->click();
  W<QComboBox>("PERF.Verify")->setCurrentIndex(1);
  // Must come before the next lines: the added bank is the one that GetBankWidget(1) returns.
  W<QPushButton>("FLASH.Add")->click();  /* the bank widgets' jobs 9, 11 and 53 */
  p->GetBankWidget(1)->findChild<QCheckBox*>(QStringLiteral("BANK.AutoDetect"))->click();
  p->GetBankWidget(0)->findChild<QCheckBox*>(QStringLiteral("BANK.Disable"))->click();
  EXPECT_TRUE(p->GetOKButton()->isEnabled());
  // The jobs started by the bank widgets have to be through, or their calls would be missing from
  // the trace read below.
  Settle();
  EXPECT_EQ(Boxes.size(), 1) << "the override's notice (the sample's bank needs the default RAM)";
  std::vector<std::string> aLine = pSim->Trace();
  // With an empty trace the loop below would pass without having looked at anything.
  EXPECT_FALSE(aLine.empty()) << "job 4 asked the library on the worker";
  for (const std::string& s : aLine) {
    EXPECT_EQ(s.find(sGui), std::string::npos) << s;
  }
  std::unique_ptr<PROJ_DATA> pAfter = Saved();
  // All the edits above live in the dialog's copy. OK was never clicked, so the project must equal
  // the one read at the start.
  EXPECT_TRUE(SameStored(*pBefore, *pAfter));
}

/* Saving a power source sends nothing to the probe; the next connect does. */
TEST_F(ProjDlgTest, TheSavedPowerSourceIsSentOnlyByTheNextConnect) {
  Begin();
  OpenDlg(PROJDLG_PAGE_PRODUCTION);
  QComboBox* pSrc = W<QComboBox>("PROD.PowSrc");
  pSrc->setCurrentIndex(pSrc->findText(QStringLiteral("VCC5V")));
  // Marked after the pick and right before OK, so the first search covers what the save does.
  pSim->MarkTrace();
  ClickOK();
  EXPECT_EQ(Saved()->Production.EnableTargetPower & 3, 3);
  // Reads the trace anew on each call and looks for the command that switches the supply on. It
  // has to be asked once before and once after the connect, as the trace keeps growing.
  auto Supplied = [&] {
    for (const std::string& s : pSim->Trace()) {
      if (s.find("SupplyPower = 1") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  EXPECT_FALSE(Supplied()) << "the save only stores it";
  Act("&Connect")->trigger();
  // Connecting is a job of the worker, so the command can be expected only after this wait.
  ASSERT_TRUE(guitest::workerBarrier(20000));
  EXPECT_TRUE(Supplied());
}

}  // namespace
