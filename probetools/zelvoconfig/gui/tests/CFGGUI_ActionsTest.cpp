/*
 * The window's actions against the simulated library: Configure (jobs 2
 * and 3 around the dialog, the busy dialog, the boxes), the double click on
 * present, missing and other makers' probes, the firmware update of checked
 * rows and of one row, and the systemwide settings in the registry store.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "APP_CFG.h"
#include "CFGGUI_Bench.h"
#include "ConfigProgDialog.h"
#include "CustRowSelector.h"
#include "DIALOG_CustMsgBox.h"
#include "EmuConfigDialog.h"
#include "SYS.h"
#include "SystemSettingsDialog.h"
#include "TESTSUPPORT_WORKER.h"

namespace {

// Helpers shared by the action tests: a probe's configuration file in the state folder, table
// input, and counting in the log. The window is created by Start(), so a file written before it is
// there when the library starts.
class CfgActions : public CfgGuiTest {
protected:
  std::vector<uint8_t> ConfigFile(uint32_t SN) const {
    std::string s = TestReadFile(m_Dir.Path("state/probe_" + std::to_string(SN) + "_config.bin"), "");
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  void WriteConfigFile(uint32_t SN, const std::vector<uint8_t>& v) const {
    TestWriteFile(m_Dir.Path("state/probe_" + std::to_string(SN) + "_config.bin"), std::string(v.begin(), v.end()));
  }
  // Emits the table's own signal instead of moving the mouse, so the row need not be scrolled into
  // view. The probe must be in the table: for an unknown number RowOf gives -1.
  void DoubleClick(QTableWidget* pTable, uint32_t SN) { emit pTable->cellDoubleClicked(RowOf(pTable, SN), 2); }
  /* Checks the rows of the table with its "&Select all". */
  void SelectAll(int Table) {
    // n advances only on buttons with the matching text, because && skips n++ for the others.
    // Table 0 thus clicks the first such button found and 1 the second.
    int n = 0;
    for (QAbstractButton* p : m_pWin->findChildren<QAbstractButton*>()) {
      if (p->text() == "&Select all" && n++ == Table) {
        QTest::mouseClick(p, Qt::LeftButton);
      }
    }
  }
  // The order matters: the click switches the refresh off, Barrier() lets work already posted
  // finish, and only then is the trace marked. Marking earlier would let a running refresh add its
  // library calls to what Calls() returns.
  void AutoRefreshOff() {
    QTest::mouseClick(m_pWin->RefreshBox(), Qt::LeftButton);
    Barrier();
    Sim.MarkTrace();
  }
  int CountLines(const std::string& sWhat) const {
    std::string s = LogText();
    int n = 0;
    // Counts occurrences in the whole log text, not lines, so sWhat may itself contain a line
    // break, as the two-line reduction message does.
    for (size_t i = s.find(sWhat); i != std::string::npos; i = s.find(sWhat, i + 1)) {
      n++;
    }
    return n;
  }
};

/* The dialog answered by Edit, then OK. */
guitest::ModalAnswerer* AnswerConfig(std::function<void(EmuConfigDialog*)> Edit) {
  // The caller owns the answerer and must keep it until the dialog was shown. Edit runs while the
  // dialog is open, and OK is given by calling its slot directly.
  return new guitest::ModalAnswerer(
      [Edit](QWidget* w) {
        EmuConfigDialog* p = qobject_cast<EmuConfigDialog*>(w);
        Edit(p);
        p->_Slot_OnBtnOK();
      },
      guitest::ModalAnswerer::ByClass("EmuConfigDialog"));
}

TEST_F(CfgActions, ConfigureWritesTheEditedSettingsAndConfirms) {
  std::vector<uint8_t> Mem(256, 0xFF);
  WriteConfigFile(123456, Mem);
  Start({CfgUsbProbe(123456)});
  bool SawBusy = false;
  bool BusyGoneAtBox = false;
  auto pGate = std::make_shared<TestWorkerEvent>();  /* job 3 waits behind it until the busy dialog was seen */
  std::shared_ptr<TestWorkerEvent> pHeld;
  guitest::ModalAnswerer Busy(
      [&](QWidget*) {
        SawBusy = true;
        pGate->Set();
      },
      guitest::ModalAnswerer::ByClass("ConfigProgDialog"));
  std::unique_ptr<guitest::ModalAnswerer> pDlg(AnswerConfig([&](EmuConfigDialog* p) {
    // The dialog is open, so job 2 is over and job 3 not yet posted. The held job queued here goes
    // in front of job 3 and keeps the busy dialog up until Busy has seen it and sets the gate;
    // without it a quick job could end before the dialog is noticed.
    pHeld = TestWorkerRun(nullptr, pGate);
    APP_WakeWorker();
    p->NicknameEdit()->setText("Edited");
  }));
  CFGGUI_BOX Box;
  // Written out instead of using AnswerBox because the progress dialog has to be looked at while
  // the box is open: it must be gone before the user is told to replug the probe.
  std::unique_ptr<guitest::ModalAnswerer> pBox(new guitest::ModalAnswerer(
      [&](QWidget* w) {
        BusyGoneAtBox = m_pWin->ProgressDialog() == nullptr;
        CFGGUI_BOX* b = &Box;
        QMessageBox* m = qobject_cast<QMessageBox*>(w);
        b->Title = m->windowTitle();
        b->Text = m->text();
        b->Icon = m->icon();
        m->button(QMessageBox::Ok)->click();
      },
      guitest::ModalAnswerer::ByClass("QMessageBox")));
  // All answerers are in place before this, since the boxes and dialogs it leads to would
  // otherwise wait for input.
  DoubleClick(m_pWin->USBTable(), 123456);
  ASSERT_TRUE(guitest::tryUntil([&] { return pBox->answered(); }, 20000));
  EXPECT_TRUE(pDlg->answered());
  EXPECT_TRUE(SawBusy);
  EXPECT_TRUE(BusyGoneAtBox);
  EXPECT_EQ(Box.Title, "Zelvo Configurator Info");
  EXPECT_EQ(Box.Text, "Probe/ Programmer successfully configured.\nPlease unplug and reconnect the probe/ programmer "
                      "before pressing OK.");
  EXPECT_EQ(Box.Icon, QMessageBox::Information);
  std::vector<uint8_t> After = ConfigFile(123456);
  // The size is checked first so that the read at offset 80 stays inside the buffer. "Edited" with
  // its terminating zero takes bytes 80 to 86.
  ASSERT_GE(After.size(), 88u);
  EXPECT_EQ(std::string((const char*)&After[80]), "Edited");
}

TEST_F(CfgActions, RefusedSecurePartitionChangeShowsTheFailure) {
  // The probe offers the secure area, has it switched off and refuses the change, so the dialog
  // accepts the edit and the failure comes only when the configuration is applied.
  Start({CfgUsbProbe(123456, {{"caps_ex", nlohmann::json::array({26})}, {"secure_area", false}, {"secure_area_refuse", true}})});
  std::unique_ptr<guitest::ModalAnswerer> pDlg(AnswerConfig([](EmuConfigDialog* p) {
    ASSERT_TRUE(p->SecureEnable()->isEnabled());
    p->SecureEnable()->setChecked(true);
  }));
  CFGGUI_BOX Box;
  std::unique_ptr<guitest::ModalAnswerer> pBox(AnswerBox(&Box));
  DoubleClick(m_pWin->USBTable(), 123456);
  ASSERT_TRUE(guitest::tryUntil([&] { return pBox->answered(); }, 20000));
  EXPECT_EQ(Box.Title, "Zelvo Configurator Info");
  EXPECT_EQ(Box.Text, "Failed to apply configuration to probe/ programmer.\nPlease make sure to enter a valid "
                      "configuration.\nPlease make sure the probe/ programmer (S/N 123456) is connected.");
  EXPECT_EQ(Box.Icon, QMessageBox::Warning);
  // The failure path has to take the busy dialog down as well.
  EXPECT_EQ(m_pWin->ProgressDialog(), nullptr);
}

TEST_F(CfgActions, DoubleClickOnAMissingProbeShowsTheDisconnectedBox) {
  Start({CfgUsbProbe(123456), CfgUsbProbe(200002)});
  // The probe is pulled out after the first listing. Its row must survive the refreshes, because
  // the double click below looks it up by serial number.
  SetPresent(200002, false);
  Refresh();
  Refresh();
  AutoRefreshOff();
  CFGGUI_BOX Box;
  std::unique_ptr<guitest::ModalAnswerer> pBox(AnswerBox(&Box));
  DoubleClick(m_pWin->USBTable(), 200002);
  // Checked without waiting: the box has to come from within the double click itself, not from a
  // job's result.
  EXPECT_TRUE(pBox->answered());
  EXPECT_EQ(Box.Title, "Zelvo Configurator");
  EXPECT_EQ(Box.Text, "Could not open the configuration dialog. The specified probe / programmer is disconnected.");
  EXPECT_EQ(Box.Icon, QMessageBox::Warning);
  // A job posted by mistake would have run by the end of the barrier and would show in the trace.
  Barrier();
  EXPECT_TRUE(Calls("EMU_SelectByUSBSN").empty()) << "no job";
}

TEST_F(CfgActions, AnotherMakersCMSISDAPProbeIsNotConfigured) {
  Start({CfgUsbProbe(1040000005, {{"list_name", "CMSIS-DAP"}})});
  bool SawDialog = false;
  // Rejects the configuration dialog if it does appear, so a failing test ends instead of hanging
  // in a modal loop.
  guitest::ModalAnswerer NoDialog([&](QWidget* w) { SawDialog = true; qobject_cast<QDialog*>(w)->reject(); },
                                  guitest::ModalAnswerer::ByClass("EmuConfigDialog"));
  // Not being needed is the wanted outcome for this answerer, so its failure report is replaced by
  // one that does nothing.
  NoDialog.onFail = [](const std::string&) {};
  CFGGUI_BOX Box;
  std::unique_ptr<guitest::ModalAnswerer> pBox(AnswerBox(&Box));
  DoubleClick(m_pWin->USBTable(), 1040000005);
  ASSERT_TRUE(guitest::tryUntil([&] { return pBox->answered(); }, 20000));
  EXPECT_EQ(Box.Title, "Unsupported probe");
  EXPECT_EQ(Box.Text, "The selected probe is a 3rd party CMSIS-DAP\nwhich cannot be configured with this utility");
  EXPECT_EQ(Box.Icon, QMessageBox::Warning);
  // Gives work still queued the chance to open the dialog before SawDialog is judged.
  Barrier();
  EXPECT_FALSE(SawDialog);
}

TEST_F(CfgActions, UpdateButtonWithoutCheckedRowsOnlyLogs) {
  Start({CfgUsbProbe(123456)});
  // Covers the click only: with nothing checked no question may appear, and the log line is the
  // whole reaction.
  guitest::ModalAnswerer* pNone = guitest::ModalAnswerer::ExpectNone();
  QTest::mouseClick(m_pWin->UpdateButton(), Qt::LeftButton);
  delete pNone;
  EXPECT_EQ(CountLines("No probes/ programmers to update."), 1) << LogText();
}

// One selection size for the update. Expected is the smaller of NumUSB + NumIP and 64, and Reduced
// says whether that limit was applied: 12 + 8 stays 20, while 40 + 30 = 70 becomes 64.
struct UPDATE_CASE {
  const char* sName;
  uint32_t    NumUSB, NumIP;
  int         Expected;      /* probes updated */
  bool        Reduced;
};

class CfgUpdateCount : public CfgActions, public ::testing::WithParamInterface<UPDATE_CASE> {};

TEST_P(CfgUpdateCount, CheckedRowsAreAskedForAndUpdatedUSBFirst) {
  const UPDATE_CASE& c = GetParam();
  nlohmann::json Probes = nlohmann::json::array();
  for (uint32_t i = 0; i < c.NumUSB; i++) {
    Probes.push_back(CfgUsbProbe(300000 + i));
  }
  // Ordering by serial number would put these probes first, so the order checked at the end can
  // only come from taking the USB table before the TCP/IP table.
  for (uint32_t i = 0; i < c.NumIP; i++) {
    Probes.push_back(CfgIpProbe(100000 + i, "10.0.1." + std::to_string(i + 1)));  /* lower numbers than the USB ones */
  }
  Start(Probes);
  // Both tables are checked while the refresh still runs; AutoRefreshOff then marks the trace, so
  // the selections made by listing are not counted below.
  SelectAll(0);
  SelectAll(1);
  AutoRefreshOff();
  CFGGUI_BOX Box;
  std::unique_ptr<guitest::ModalAnswerer> pBox(AnswerBox(&Box, QMessageBox::Yes));
  QTest::mouseClick(m_pWin->UpdateButton(), Qt::LeftButton);
  ASSERT_TRUE(pBox->answered());
  EXPECT_EQ(Box.Title, "Kovren Zelvo Configurator V9.64");
  EXPECT_EQ(Box.Text, QString("Do you really want to update the firmware\nof %1 selected probes/ programmers?").arg(c.Expected));
  EXPECT_EQ(CountLines("Maximum number of probes/ programmers to update at once exceeded.\nReducing from " +
                       std::to_string(c.NumUSB + c.NumIP) + " to 64 probes/ programmers."),
            c.Reduced ? 1 : 0)
      << LogText();
  // The line of the last probe, for example " 64 of 64 via ", is logged when its update begins.
  // Seeing it does not mean the update is over, which is why a barrier follows before anything is
  // counted.
  std::string sLast = " " + std::to_string(c.Expected) + " of " + std::to_string(c.Expected) + " via ";
  ASSERT_TRUE(guitest::tryUntil([&] { return CountLines(sLast) == 1; }, 20000)) << LogText();
  Barrier();
  EXPECT_EQ(CountLines("Updating firmware of probe/ programmer "), c.Expected);
  /* the order of the selections: the USB rows in table order, then the TCP/IP rows */
  std::vector<nlohmann::json> USB = Calls("EMU_SelectByUSBSN");
  std::vector<nlohmann::json> IP = Calls("SelectIP");
  // The USB rows fill the limit first and the TCP/IP rows get the rest: 12 and 8 of twenty, 40 and
  // 24 of seventy. The rows dropped by the reduction are thus the last TCP/IP ones.
  uint32_t NumUSB = c.NumUSB < (uint32_t)c.Expected ? c.NumUSB : (uint32_t)c.Expected;
  ASSERT_EQ(USB.size(), NumUSB);
  ASSERT_EQ(IP.size(), (size_t)c.Expected - NumUSB);
  for (uint32_t i = 0; i < NumUSB; i++) {
    EXPECT_EQ(USB[i][0], 300000 + i);
  }
  for (size_t i = 0; i < IP.size(); i++) {
    EXPECT_EQ(IP[i][0], "10.0.1." + std::to_string(i + 1));
  }
  std::vector<std::string> Trace = Sim.Trace();
  // FirstIP starts past the end so that the first match always lowers it. The counts asserted
  // above make sure both kinds of call are in the trace, so neither start value decides the
  // comparison.
  size_t LastUSB = 0, FirstIP = Trace.size();
  for (size_t i = 0; i < Trace.size(); i++) {
    if (Trace[i].find("VEZOREVI_EMU_SelectByUSBSN") != std::string::npos) {
      LastUSB = i;
    }
    // The quotes belong to the search text, so only the exact function name matches and not a
    // longer name that begins the same way.
    if (Trace[i].find("\"VEZOREVI_SelectIP\"") != std::string::npos && i < FirstIP) {
      FirstIP = i;
    }
  }
  EXPECT_LT(LastUSB, FirstIP);
}

// The last argument names each case by its sName, so a failure reads "Twenty" or "Seventy" instead
// of an index.
INSTANTIATE_TEST_SUITE_P(Counts, CfgUpdateCount,
                         ::testing::Values(UPDATE_CASE{"Twenty", 12, 8, 20, false},
                                           UPDATE_CASE{"Seventy", 40, 30, 64, true}),
                         [](const ::testing::TestParamInfo<UPDATE_CASE>& i) { return std::string(i.param.sName); });

TEST_F(CfgActions, RowMenuUpdatesAndReplacesOneProbeWithoutAQuestion) {
  Start({CfgUsbProbe(123456, {{"update_result", 6}}), CfgUsbProbe(200002)});
  AutoRefreshOff();
  struct ENTRY {
    const char* sEntry;
    const char* sLine;
    const char* sResult;
  } aEntry[] = {
      {"&Update firmware", "Updating firmware of probe/ programmer 1 of 1 via USB (SN: 123456)...",
       "Updated successfully, probe/ programmer firmware was invalid."},
      {"&Replace firmware", "Replacing firmware of probe/ programmer 1 of 1 via USB (SN: 123456)...",
       "  Replaced successfully."},
  };
  QTableWidget* pUSB = m_pWin->USBTable();
  // Both entries run in the same window and share its log. Each result text is logged by one of
  // the two actions only, so a count of 1 holds in the second round too.
  for (const ENTRY& e : aEntry) {
    // Must exist before the signal is emitted: the menu takes over the event loop, and the entry
    // is triggered from inside it.
    guitest::ModalAnswerer Menu(guitest::ModalAnswerer::TriggerMenu(e.sEntry), guitest::ModalAnswerer::ByClass("QMenu"),
                                true);
    QRect r = pUSB->visualItemRect(pUSB->item(RowOf(pUSB, 123456), 2));
    emit pUSB->customContextMenuRequested(r.center());
    ASSERT_TRUE(Menu.answered());
    // Watches for the whole update that no question or result box opens. It is deleted before the
    // next round, which needs a menu again.
    guitest::ModalAnswerer* pNone = guitest::ModalAnswerer::ExpectNone();
    ASSERT_TRUE(guitest::tryUntil([&] { return CountLines(e.sResult) == 1; }, 20000)) << LogText();
    delete pNone;
    EXPECT_EQ(CountLines(e.sLine), 1) << LogText();
  }
  // One library call for each entry; the second probe, which was not clicked, adds none.
  EXPECT_EQ(Calls("UpdateReplaceFirmware").size(), 2u);
}

TEST_F(CfgActions, NoMemoryForTheUpdateRecordsShowsTheBox) {
  Start({CfgUsbProbe(123456)});
  SelectAll(0);
  AutoRefreshOff();  /* the worker waits: only this thread allocates */
  CFGGUI_BOX Box;
  std::unique_ptr<guitest::ModalAnswerer> pBox(AnswerBox(&Box));
  // Armed only around the click, with the answerer already built, so the allocation that fails is
  // one made by the update button's handler. It is disarmed before the checks, which allocate
  // themselves.
  SYS_TEST_FailAllocations(1);
  QTest::mouseClick(m_pWin->UpdateButton(), Qt::LeftButton);
  SYS_TEST_FailAllocations(0);
  ASSERT_TRUE(pBox->answered());
  EXPECT_EQ(Box.Title, "Error before firmware update");
  EXPECT_EQ(Box.Text, "Insufficient memory");
  EXPECT_EQ(Box.Icon, QMessageBox::Critical);
  Barrier();
  EXPECT_TRUE(Calls("UpdateReplaceFirmware").empty());
}

/*********************************************************************
 * Systemwide settings
 */
class CfgSysSettings : public CfgActions {
protected:
  /* Opens the dialog from the menu; Act runs inside it. */
  void RunDialog(const std::function<void(SystemSettingsDialog*)>& Act) {
    // Act has to close the dialog, by OK or by reject(); otherwise the wait below runs into its
    // time limit.
    bool Ran = false;
    guitest::ModalAnswerer Dlg(
        [&](QWidget* w) {
          Act(qobject_cast<SystemSettingsDialog*>(w));
          Ran = true;
        },
        guitest::ModalAnswerer::ByClass("SystemSettingsDialog"));
    m_pWin->_Slot_OnMenuSystemSettings();
    // Two conditions: Act has returned, and no modal widget is left. Ran alone would be true while
    // the dialog is still on its way out.
    ASSERT_TRUE(guitest::tryUntil([&] { return Ran && QApplication::activeModalWidget() == nullptr; }, 20000));
    // Lets the job posted after OK finish, so that the caller can read the stored values at once.
    Barrier();
  }
  /* A stored REG_DWORD, or -1 when missing or of another type. */
  static int64_t Dword(const char* sName) {
    SYS_HKEY h = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, APP_REG_KEY, 0);
    uint32_t Type = 0, v = 0, Size = 4;
    // The checks stop at the first failure, so a key that could not be opened is not queried.
    bool Ok = h != nullptr && SYS_REG_QueryValue(h, sName, &Type, &v, &Size) == 0 && Type == SYS_REG_DWORD;
    SYS_REG_CloseKey(h);
    // The 64-bit result keeps -1 apart from every stored value, 0xFFFFFFFF included.
    return Ok ? (int64_t)v : -1;
  }
};

TEST_F(CfgSysSettings, EmptyRegistryOKFollowsTheChangesAndStoresBothValues) {
  Start({CfgUsbProbe(123456)});
  RunDialog([](SystemSettingsDialog* d) {
    EXPECT_EQ(d->ModeBox()->currentText(), "Do not notify when new version is available");
    EXPECT_FALSE(d->SecurityBox()->isChecked());
    EXPECT_FALSE(d->OKButton()->isEnabled());
    // Setting the index from code emits currentIndexChanged as a user's choice does, so the slot
    // runs and OK is up to date on the next line.
    d->ModeBox()->setCurrentIndex(2);
    EXPECT_TRUE(d->OKButton()->isEnabled());
    d->ModeBox()->setCurrentIndex(0);
    EXPECT_FALSE(d->OKButton()->isEnabled()) << "changed back";
    // click() and not setChecked(), because the slot hangs on clicked(), which only the former
    // emits.
    d->SecurityBox()->click();
    d->ModeBox()->setCurrentIndex(3);
    ASSERT_TRUE(d->OKButton()->isEnabled());
    QTest::mouseClick(d->OKButton(), Qt::LeftButton);
  });
  EXPECT_EQ(Dword(APP_REG_NOTIF_MODE), 3);
  EXPECT_EQ(Dword(APP_REG_NOTIF_SEC), 1);
  /* read back through the dialog */
  RunDialog([](SystemSettingsDialog* d) {
    EXPECT_EQ(d->ModeBox()->currentText(), "Notify when any new version is available");
    EXPECT_TRUE(d->SecurityBox()->isChecked());
    d->reject();
  });
}

TEST_F(CfgSysSettings, UnknownStoredModeShowsTheFirstItemWithOKDisabled) {
  Start({CfgUsbProbe(123456)});
  SYS_HKEY hKey = APP_OpenRegKey();
  ASSERT_NE(hKey, nullptr);
  // A mode that no row of the combo box has. It is written straight to the registry since the
  // dialog cannot produce it.
  uint32_t Seven = 7;
  ASSERT_EQ(SYS_REG_SetValue(hKey, APP_REG_NOTIF_MODE, SYS_REG_DWORD, &Seven, 4), 0);
  SYS_REG_CloseKey(hKey);
  RunDialog([](SystemSettingsDialog* d) {
    EXPECT_EQ(d->ModeBox()->currentIndex(), 0);
    EXPECT_FALSE(d->OKButton()->isEnabled());
    // The detour over item 1 is needed: the box already shows item 0, and setting the same index
    // again emits no signal, so the record would keep its 7.
    d->ModeBox()->setCurrentIndex(1);
    d->ModeBox()->setCurrentIndex(0);
    EXPECT_TRUE(d->OKButton()->isEnabled()) << "0 is not the 7 read";
    d->reject();
  });
}

TEST_F(CfgSysSettings, ResetIsSentAndTheDialogStaysUntilItIsConfirmed) {
  Start({CfgUsbProbe(123456)});
  AutoRefreshOff();
  RunDialog([this](SystemSettingsDialog* d) {
    QString Question, Confirmation;
    guitest::ModalAnswerer Yes(
        [&](QWidget* w) {
          Question = w->windowTitle() + "|" + qobject_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
          guitest::ModalAnswerer::ClickButton("Yes")(w);
        },
        guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    /* the worker is held: the reset stays pending while the dialog is tried */
    auto pGate = std::make_shared<TestWorkerEvent>();
    auto pHeld = TestWorkerRun(nullptr, pGate);
    APP_WakeWorker();
    // Returns only after the question was answered, because the box runs its own event loop inside
    // the click. Yes.answered() can therefore be checked without waiting.
    QTest::mouseClick(d->ResetButton(), Qt::LeftButton);
    ASSERT_TRUE(Yes.answered());
    EXPECT_TRUE(Question.contains("Reset \"Do not show again\"|")) << Question.toStdString();
    ASSERT_TRUE(d->ResetPending());
    // Tries the ways of closing one after the other: the key, both slots and the window's close.
    // None of them may hide the dialog.
    QTest::keyClick(d, Qt::Key_Escape);
    d->reject();
    d->accept();
    d->close();
    EXPECT_TRUE(d->isVisible()) << "no closing while the reset is pending";
    // In place before the gate opens, as the confirmation may appear as soon as the worker goes
    // on.
    guitest::ModalAnswerer Ok(
        [&](QWidget* w) {
          Confirmation = qobject_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
          guitest::ModalAnswerer::ClickButton("OK")(w);
        },
        guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    pGate->Set();
    ASSERT_TRUE(guitest::tryUntil([&] { return Ok.answered(); }, 20000));
    EXPECT_TRUE(Confirmation.contains("reset successfully")) << Confirmation.toStdString();
    EXPECT_FALSE(d->ResetPending());
    // No setting was touched, so this comes from the confirmation and not from comparing the
    // records.
    EXPECT_TRUE(d->OKButton()->isEnabled());
    // The same call that was ignored above now closes the dialog, which RunDialog waits for.
    d->reject();
    EXPECT_FALSE(d->isVisible());
  });
  std::vector<nlohmann::json> Cmds = Calls("ExecCommand");
  bool Sent = false;
  for (const nlohmann::json& a : Cmds) {
    // The command is looked for in the dumped arguments, so its position among them does not
    // matter.
    Sent = Sent || a.dump().find("ResetDontShowAgain") != std::string::npos;
  }
  EXPECT_TRUE(Sent);
}

}  // namespace
