/*
 * The project settings dialog on the window's worker and the NOR fixture
 * project (connect mode 1, four init steps): opening, change tracking,
 * the pages, the job round trips and closing, the step tables' actions,
 * and the ways the window opens the dialog. Values are read back through
 * job 3 after OK.
 */
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>

#include "CustComboBox.h"
#include "CustItemWidget.h"
#include "CustTableWidget.h"
#include "EditCustStepDlg.h"
#include "PROJDLG_SPI.h"
#include "ProjInfoTree.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"
#include "SPIDLG_TestStep.h"
#include "SPIWIN_TestSupport.h"
#include "TIFSpeedComboBox.h"
#include "VorderModuleSelectionWidget.h"

namespace {

// Fixture that holds one project settings dialog at a time. A test starts the window with a
// project, calls Open() to get a dialog filled by the worker, works its controls, and checks W()
// for the unsaved state. After PressOK() it reads Project(), which fetches a new copy from the
// live project and so shows what was really stored.
class SpiProjDlgTest : public SpiWindowTest {
public:
  // Owned by the fixture. Open() overwrites the pointer without deleting, so a test that opens a
  // second dialog deletes the first one itself.
  ProjSettingsDialog* pDlg = nullptr;
  // The record the dialog edits before OK. It is returned by reference, so a test can also write
  // to it behind the controls' back; pDlg must be set.
  APP_SPI_PROJ_DIALOG_INFO& W() { return *pDlg->GetWorkingRecord(); }

protected:
  void TearDown() override {
    // The dialog was built on pWin, so it goes before the base class takes the window down.
    // Deleting null does nothing, but a test that deletes the dialog itself has to reset pDlg, or
    // it would be deleted twice here.
    delete pDlg;
    pDlg = nullptr;
    SpiWindowTest::TearDown();
  }
  /* Changes the live project on the worker, then opens the dialog and
   * waits until job 3's copy is shown. */
  void Open(int Page = -1, const std::function<void()>& Change = [] {}) {
    // The change runs before the dialog exists, so the copy that job 3 takes already holds the
    // changed values.
    ASSERT_TRUE(guitest::workerRun(Change));
    pDlg = new ProjSettingsDialog(pWin, Page, 0);
    ASSERT_TRUE(guitest::tryUntil([&] { return pDlg->HasSettings(); }, 20000));
    guitest::settle();
  }
  /* The project's records through job 3. */
  std::unique_ptr<APP_SPI_PROJ_DIALOG_INFO> Project() {
    // Held on the heap and handed to the caller. The request only starts the job; the barrier
    // after it makes sure the worker has filled the record before it is read.
    std::unique_ptr<APP_SPI_PROJ_DIALOG_INFO> p(new APP_SPI_PROJ_DIALOG_INFO());
    EXPECT_EQ(APP_GetProjDialogInfo(nullptr, p.get(), nullptr), 0);
    EXPECT_TRUE(guitest::workerBarrier(20000));
    return p;
  }
  void PressOK() {
    // A click on a disabled button does nothing, so without this check the wait below would run
    // into its 20 seconds.
    ASSERT_TRUE(pDlg->GetOKButton()->isEnabled());
    QTest::mouseClick(pDlg->GetOKButton(), Qt::LeftButton);
    // The save runs on the worker, so the dialog is accepted some time after the click. Waiting
    // for that lets a following Project() see the saved values.
    ASSERT_TRUE(guitest::tryUntil([&] { return pDlg->result() == QDialog::Accepted; }, 20000));
  }
  bool OK() const { return pDlg->GetOKButton()->isEnabled(); }
  // Asks whether the widget would be visible once the dialog is shown: neither it nor a parent
  // between it and the dialog may be hidden. The answer therefore does not depend on the dialog
  // itself being on screen.
  bool Shown(QWidget* w) const { return w->isVisibleTo(pDlg); }
  // Project() of this class hides the base class's function of the same name, so the file name
  // needs the qualified call.
  std::string ProjectFile() const { return SpiWindowTest::Project(); }
};

/*********************************************************************
 * Opening
 */
TEST_F(SpiProjDlgTest, WithoutAProjectItSaysSoOnceAndEnds) {
  Start({"-openprj", ProjectFile()});
  // The modified flag is cleared first, so that the project is closed with no changes pending.
  ASSERT_TRUE(guitest::workerRun([] { PROJ_SetModified(0); }));
  ASSERT_EQ(APP_CloseProject(), 0);
  // The project has to be gone before the dialog asks for its copy.
  ASSERT_TRUE(guitest::workerBarrier(20000));
  int Boxes = 0;
  QString Text;
  // Set up before the dialog is built, because the box appears on its own once the worker has
  // answered.
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        Boxes++;
        Text = guitest::widgetText(w->findChildren<QLabel*>().value(1));
        guitest::clickButtonByText(w, QStringLiteral("O.K."));
      },
      guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  pDlg = new ProjSettingsDialog(pWin, -1, 0);
  ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered() && !pDlg->isVisible(); }, 20000));
  // Gives a second box the chance to appear before the boxes are counted.
  guitest::settle();
  EXPECT_EQ(Boxes, 1);
  EXPECT_EQ(pDlg->result(), QDialog::Rejected);
  EXPECT_FALSE(pDlg->HasSettings());
  EXPECT_FALSE(OK());
}

TEST_F(SpiProjDlgTest, ThePageArgumentPicksThePageAndOkWaitsForTheProject) {
  Start({"-openprj", ProjectFile()});
  // Arguments 7 and -1 fall back to page 0, while 2, 4 and 6 are taken as they are.
  struct { int Arg; int Page; } const aCase[] = {{7, 0}, {-1, 0}, {4, 4}, {2, 2}, {6, 6}};
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.Arg);
    // Made anew for each case, so every dialog is looked at while its copy is still held back.
    guitest::WorkerGate Gate;  /* job 3 stays queued */
    ASSERT_TRUE(Gate.Posted());
    pDlg = new ProjSettingsDialog(pWin, c.Arg, 0);
    EXPECT_EQ(pDlg->GetCurrentPage(), c.Page);
    EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("Project settings"));
    EXPECT_EQ(pDlg->GetScrollArea()->widget(), pDlg->GetPage(c.Page));
    /* the working record is still all zero: OK is disabled and refuses */
    EXPECT_FALSE(OK());
    // The slot is called by name because a disabled button would not pass a click on. IsSaving()
    // staying false shows that the slot refuses by itself and does not rely on the button.
    QMetaObject::invokeMethod(pDlg, "_SlotOnBtnOK");
    EXPECT_FALSE(pDlg->IsSaving());
    Gate.Open();
    ASSERT_TRUE(guitest::tryUntil([&] { return pDlg->HasSettings(); }, 20000));
    EXPECT_FALSE(OK());  /* shown, unchanged */
    delete pDlg;
    pDlg = nullptr;
  }
}

/*********************************************************************
 * Change tracking
 */
TEST_F(SpiProjDlgTest, OnlyRealDifferencesEnableOk) {
  Start({"-openprj", ProjectFile()});
  Open();
  ASSERT_FALSE(OK());
  // One up and one down leads back to the opened value. OK must go off again, so it follows a
  // comparison with the project's values and not the mere fact that something was edited.
  pDlg->GetSNLenBox()->setValue(pDlg->GetSNLenBox()->value() + 1);
  EXPECT_TRUE(OK());
  pDlg->GetSNLenBox()->setValue(pDlg->GetSNLenBox()->value() - 1);
  EXPECT_FALSE(OK());
  /* bytes behind a text's terminator and steps beyond the counts */
  std::snprintf(W().Data.General.HostName + 10, 8, "junk");
  // Writing starts one byte after the terminator, so the string itself stays as it was and only
  // the unused rest of the array differs.
  std::snprintf(W().Data.General.CurrentFile + std::strlen(W().Data.General.CurrentFile) + 1, 8, "junk");
  // The count is the index of the first unused slot: with the fixture's four init steps this
  // changes InitSteps[4].
  W().Data.Cpu.InitSteps[W().Data.Cpu.NumInitSteps].Action = 4;
  W().Data.Cpu.ExitSteps[W().Data.Cpu.NumExitSteps].Value0 = 9;
  W().Data.Flash.QuadEnableInitSteps[W().Data.Flash.NumQuadEnableInitSteps].Value1 = 9;
  // Writing to the record directly raises no signal from a control, so the comparison is started
  // by hand. It returns 0 for no difference and 1 for a difference.
  EXPECT_EQ(pDlg->UpdateApplyState(), 0);
  EXPECT_FALSE(OK());
  // Step 0 lies within the count, so this change is a real one.
  W().Data.Cpu.InitSteps[0].Value1 = 1;
  EXPECT_EQ(pDlg->UpdateApplyState(), 1);
}

TEST_F(SpiProjDlgTest, ProjectValuesOutsideTheControlsAreWrittenBackAndEnableOk) {
  Start({"-openprj", ProjectFile()});
  // Set runs on the worker before the dialog is built; Check runs in the test once the values are
  // shown.
  struct {
    const char* sName;
    std::function<void(SPI_PROJ_DATA*)> Set;
    std::function<void(SpiProjDlgTest*)> Check;
  } const aCase[] = {
      {"MonitorVTrefMin 120000",
       [](SPI_PROJ_DATA* d) { d->Production.MonitorVTrefMin = 120000; },
       [](SpiProjDlgTest* t) {
         // The box holds at most 99999, so 120000 is cut to that and the cut value goes back to
         // the working record. The record then differs from the project, which enables OK without
         // an edit by the user.
         EXPECT_EQ(t->pDlg->GetVTrefMinBox()->value(), 99999);
         EXPECT_EQ(t->W().Data.Production.MonitorVTrefMin, 99999u);
       }},
      {"DisableSkipBlankDataOnProgram 2",
       [](SPI_PROJ_DATA* d) { d->DisableSkipBlankDataOnProgram = 2; },
       [](SpiProjDlgTest* t) {
         // Only the stored value 1 is seen to clear the box, in the next test. A stored 2 shows it
         // checked, and the record is brought to the matching 0.
         EXPECT_TRUE(t->pDlg->GetSkipBlankBox()->isChecked());
         EXPECT_EQ(t->W().Data.DisableSkipBlankDataOnProgram, 0);
       }},
  };
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.sName);
    /* the live record takes any value; the project reader would clamp it */
    Open(-1, [&] {
      // The current settings are fetched first, so writing them back changes nothing but the field
      // that Set touches.
      std::unique_ptr<SPI_PROJ_DATA> d(new SPI_PROJ_DATA());
      PROJ_GetProductionSettings(&d->Production);
      PROJ_GetPerformanceSettings(&d->DisableSkipBlankDataOnProgram);
      c.Set(d.get());
      PROJ_SetProductionSettings(&d->Production);
      PROJ_SetPerformanceSettings(&d->DisableSkipBlankDataOnProgram);
    });
    c.Check(this);
    EXPECT_TRUE(OK());
    delete pDlg;
    pDlg = nullptr;
  }
}

TEST_F(SpiProjDlgTest, SkipBlankDataStoresTheInverse) {
  Start({"-openprj", ProjectFile()});
  Open(SPIDLG_PAGE_PERFORMANCE, [] {
    // 0 means that skipping is not disabled, hence the checked box below.
    uint8_t v = 0;
    PROJ_SetPerformanceSettings(&v);
  });
  QCheckBox* p = pDlg->GetSkipBlankBox();
  ASSERT_TRUE(p->isChecked());
  p->setChecked(false);
  // The working record follows the box at once, before OK is pressed.
  EXPECT_EQ(W().Data.DisableSkipBlankDataOnProgram, 1);
  PressOK();
  EXPECT_EQ(Project()->Data.DisableSkipBlankDataOnProgram, 1);
  // A second dialog reads the saved 1 back from the project, which tests the inverse in the
  // direction of display too. The test then checks the box again and expects 0.
  delete pDlg;
  pDlg = nullptr;
  Open(SPIDLG_PAGE_PERFORMANCE);
  EXPECT_FALSE(pDlg->GetSkipBlankBox()->isChecked());
  pDlg->GetSkipBlankBox()->setChecked(true);
  PressOK();
  EXPECT_EQ(Project()->Data.DisableSkipBlankDataOnProgram, 0);
}

/*********************************************************************
 * Pages
 */
TEST_F(SpiProjDlgTest, GeneralShowsTheFieldOfTheConnectModeAndStoresModules) {
  Start({"-openprj", ProjectFile()});
  Open();
  EXPECT_TRUE(pDlg->GetConnectButton(1)->isChecked());
  EXPECT_FALSE(Shown(pDlg->GetUSBDevBox()));
  EXPECT_TRUE(Shown(pDlg->GetUSBSNBox()));
  EXPECT_FALSE(Shown(pDlg->GetHostEdit()));
  EXPECT_EQ(pDlg->GetUSBSNBox()->value(), 123456);
  EXPECT_EQ(pDlg->GetUSBSNBox()->buttonSymbols(), QAbstractSpinBox::NoButtons);
  EXPECT_FALSE(pDlg->GetPictureLabel()->pixmap().isNull());
  // The label holds rich text. It is turned into plain text so that its start and end can be
  // compared without markup.
  QString About = QTextDocumentFragment::fromHtml(pDlg->GetDescriptionLabel()->text()).toPlainText();
  EXPECT_TRUE(About.startsWith(QStringLiteral("Parvi SPI is Kovren's production SPI programming software.")))
      << About.toStdString();
  EXPECT_TRUE(About.endsWith(QStringLiteral("This software is capable of programming SPI flash memories.")));
  EXPECT_FALSE(About.contains(QStringLiteral("http")));
  // Changing the mode swaps the fields at once: the serial number box goes and the host field
  // appears, without saving.
  pDlg->GetConnectButton(2)->setChecked(true);
  EXPECT_EQ(W().Data.General.ConnectMode, 2);
  EXPECT_FALSE(Shown(pDlg->GetUSBSNBox()));
  EXPECT_TRUE(Shown(pDlg->GetHostEdit()));
  pDlg->GetHostEdit()->setText(QStringLiteral("probe.lan"));
  // setText() does not emit editingFinished(), so the test emits it as a finished user edit would.
  emit pDlg->GetHostEdit()->editingFinished();
  VorderModuleSelectionWidget* pSel = pDlg->GetModuleSelection();
  pSel->setChecked(true);
  pSel->GetModuleBox(0)->click();
  pSel->GetModuleBox(2)->click();
  ASSERT_EQ(W().Data.General.aATEModuleSel[2], 1) << "the widget reports each check";
  PressOK();
  auto p = Project();
  EXPECT_EQ(p->Data.General.ConnectMode, 2);
  EXPECT_STREQ(p->Data.General.HostName, "probe.lan");
  EXPECT_EQ(p->Data.General.UseATEModuleSelection, 1);
  // All 24 entries are compared, so a module set by mistake would show up as well as a missing
  // one.
  std::vector<uint8_t> Sel(p->Data.General.aATEModuleSel, p->Data.General.aATEModuleSel + 24);
  std::vector<uint8_t> Expected(24, 0);
  Expected[0] = Expected[2] = 1;
  EXPECT_EQ(Sel, Expected);
}

TEST_F(SpiProjDlgTest, ProductionShowsDependentControlsAndKeepsTheReadersRanges) {
  Start({"-openprj", ProjectFile()});
  Open(SPIDLG_PAGE_PRODUCTION, [] {
    SPI_PROJ_PRODUCTION p;
    PROJ_GetProductionSettings(&p);
    // All three switches start at 0, so the dependent controls begin hidden whatever the fixture
    // project holds.
    p.MonitorVTref = p.EnableFixedVTref = p.AutoPerformsErase = 0;
    // Three digits only, so that the padding to "000001F0" is visible.
    p.SNAddr = 0x1F0;
    PROJ_SetProductionSettings(&p);
  });
  // Each check box with the controls it reveals. They have to be hidden before the check and shown
  // right after it.
  struct { QCheckBox* pCheck; std::vector<QWidget*> Dependent; } const aCase[] = {
      {pDlg->GetMonitorVTrefBox(), {pDlg->GetVTrefMinBox(), pDlg->GetVTrefMaxBox()}},
      {pDlg->GetFixedVTrefCheck(), {pDlg->GetFixedVTrefBox()}},
      {pDlg->GetAutoCheck(1), {pDlg->GetEraseTypeBox()}}};
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.pCheck->text().toStdString());
    for (QWidget* w : c.Dependent) {
      EXPECT_FALSE(Shown(w));
    }
    c.pCheck->setChecked(true);
    for (QWidget* w : c.Dependent) {
      EXPECT_TRUE(Shown(w));
    }
  }
  EXPECT_FALSE(Shown(pDlg->GetFixedVTrefBox()) && !pDlg->GetFixedVTrefCheck()->isChecked());
  /* the address: hexadecimal, "%.8X", an emptied edit keeps the field */
  QLineEdit* pAddr = pDlg->GetSNAddrEdit();
  EXPECT_EQ(pAddr->text(), QStringLiteral("000001F0"));
  // Lower-case digits and a set top bit: the text has to be read as an unsigned 32-bit hexadecimal
  // number.
  pAddr->setText(QStringLiteral("8000abcd"));
  emit pAddr->editingFinished();
  EXPECT_EQ(W().Data.Production.SNAddr, 0x8000ABCDu);
  pAddr->clear();
  emit pAddr->editingFinished();
  EXPECT_EQ(pAddr->text(), QStringLiteral("0"));
  // The edit shows "0" while the record still holds the last address, and that address is what OK
  // saves further down.
  EXPECT_EQ(W().Data.Production.SNAddr, 0x8000ABCDu);
  /* the ranges the project reader clamps to */
  pDlg->GetTargetPowerDelayBox()->setValue(50000);
  EXPECT_EQ(pDlg->GetTargetPowerDelayBox()->value(), 10000);
  pDlg->GetSNLenBox()->setValue(100);
  EXPECT_EQ(pDlg->GetSNLenBox()->value(), 32);
  // Looked up by its text, so the test does not depend on the order of the entries. The project
  // stores 3 for it.
  pDlg->GetEraseTypeBox()->setCurrentIndex(pDlg->GetEraseTypeBox()->findText(QStringLiteral("Chip")));
  PressOK();
  auto p = Project();
  EXPECT_EQ(p->Data.Production.TargetPowerDelay, 10000u);
  EXPECT_EQ(p->Data.Production.SNLen, 32u);
  EXPECT_EQ(p->Data.Production.SNAddr, 0x8000ABCDu);
  EXPECT_EQ(p->Data.Production.EraseType, 3);
  EXPECT_EQ(p->Data.Production.MonitorVTref, 1);
}

TEST_F(SpiProjDlgTest, ASpeedChangeStoresItsKilohertz) {
  Start({"-openprj", ProjectFile()});
  Open(SPIDLG_PAGE_SETUP);
  TIFSpeedComboBox* p = pDlg->GetSpeedBox();
  EXPECT_EQ(p->GetSpeedKHz(), 4000);
  p->SetSpeedKHz(12000);
  // The working record has to agree with whatever speed the box settled on; the literal 12000 is
  // checked after the save.
  EXPECT_EQ(W().Data.Cpu.Speed0, (uint32_t)p->GetSpeedKHz());
  PressOK();
  EXPECT_EQ(Project()->Data.Cpu.Speed0, 12000u);
}

/*********************************************************************
 * Jobs and closing
 */
TEST_F(SpiProjDlgTest, TheCloseButtonWaitsForTheSaveAndCancelWaitsToo) {
  Start({"-openprj", ProjectFile()});
  Open();
  pDlg->GetSNLenBox()->setValue(7);
  {
    guitest::WorkerGate Gate;  /* a slow save */
    ASSERT_TRUE(Gate.Posted());
    QTest::mouseClick(pDlg->GetOKButton(), Qt::LeftButton);
    // The gate holds the worker, so the save stays outstanding and the dialog's refusals can be
    // tested without a race.
    ASSERT_TRUE(pDlg->IsSaving());
    // close() returns false when the dialog turns the request down.
    EXPECT_FALSE(pDlg->close());
    EXPECT_TRUE(pDlg->isVisible());
    guitest::clickButtonByText(pDlg, QStringLiteral("Cancel"));
    guitest::settle();
    EXPECT_TRUE(pDlg->isVisible()) << "the save cannot be taken back: Cancel waits for it";
    Gate.Open();
    // Once the worker has done the save, the dialog goes away without another click.
    ASSERT_TRUE(guitest::tryUntil([&] { return !pDlg->isVisible(); }, 20000));
  }
  EXPECT_FALSE(pDlg->IsSaving());
  // The new length is in the project although Cancel was pressed during the save.
  EXPECT_EQ(Project()->Data.Production.SNLen, 7u);
}

TEST_F(SpiProjDlgTest, CancelWhileTheCopyIsOutstandingDismissesAtOnce) {
  Start({"-openprj", ProjectFile()});
  {
    guitest::WorkerGate Gate;
    ASSERT_TRUE(Gate.Posted());
    // Built directly, since Open() would wait for settings that the gate is holding back.
    pDlg = new ProjSettingsDialog(pWin, -1, 0);
    EXPECT_FALSE(pDlg->close());  /* the close button is refused meanwhile */
    guitest::clickButtonByText(pDlg, QStringLiteral("Cancel"));
    guitest::settle();
    // Unlike Cancel during a save, this one takes effect at once: only a copy is outstanding and
    // nothing has been changed in the project.
    EXPECT_FALSE(pDlg->isVisible());
    EXPECT_EQ(pDlg->result(), QDialog::Rejected);
    delete pDlg;  /* the caller deletes it at once; job 3's answer finds no dialog */
    pDlg = nullptr;
  }
  // Called after the gate's block has ended, because the worker must be free again to reach the
  // barrier. Job 3 has then run, and settling lets its answer arrive with no dialog to take it.
  ASSERT_TRUE(guitest::workerBarrier(20000));
  guitest::settle();
  /* and one that is left standing shows nothing either */
  {
    guitest::WorkerGate Gate;
    pDlg = new ProjSettingsDialog(pWin, -1, 0);
    pDlg->reject();
  }
  ASSERT_TRUE(guitest::workerBarrier(20000));
  guitest::settle();
  EXPECT_FALSE(pDlg->isVisible());
  // The answer came after reject(), so it neither fills the dialog nor brings it back.
  EXPECT_FALSE(pDlg->HasSettings());
}

/*********************************************************************
 * Step tables
 */
struct TABLE_CASE {
  // Also the suffix of the test's name, so it has to be unique and use only letters, digits and
  // underscores.
  const char* sName;
  int         NumSteps;   /* the fixture sequence: steps "s0", "s1", ... (Delay, Value0 = index) */
  // Both selected in the table and sent with the action; -1 means no row.
  int         Row;
  int         Code;
  int         Clipboard;  /* -1 nothing; else the bytes put under the step format */
  std::string Result;     /* comments of the resulting steps, joined by "," */
  int         Selected;   /* -2: not checked */
};

// Joins the dialog fixture with the case table, so each case can use Open() and W().
class SpiStepTableTest : public SpiProjDlgTest, public ::testing::WithParamInterface<TABLE_CASE> {};

TEST_P(SpiStepTableTest, ActionOnTheFixtureSequence) {
  const TABLE_CASE& c = GetParam();
  Start({"-openprj", ProjectFile()});
  // The steps are put into the live project first, so the dialog opens with them as its unchanged
  // state.
  Open(SPIDLG_PAGE_EXIT_STEPS, [&] {
    std::unique_ptr<SPI_PROJ_CPU> p(new SPI_PROJ_CPU());
    PROJ_GetCpuSettings(p.get());
    p->NumExitSteps = (uint32_t)c.NumSteps;
    for (int i = 0; i < c.NumSteps; ++i) {
      p->ExitSteps[i] = SPIDLG_TestStep(SPI_STEP_DELAY, (uint32_t)i, 0, ("s" + std::to_string(i)).c_str());
    }
    PROJ_SetCpuSettings(p.get());
  });
  CustTableWidget* pTable = pDlg->GetStepTable(SPIDLG_PAGE_EXIT_STEPS);
  // Leftover clipboard contents could otherwise be pasted, or be taken for the result of a copy.
  guitest::clearClipboard();
  if (c.Clipboard >= 0) {
    std::vector<uint8_t> b((size_t)c.Clipboard, 0);
    SPI_STEP s = SPIDLG_TestStep(SPI_STEP_DELAY, 5, 0, "pasted");
    // Copies the smaller of the two sizes. With 283 bytes the step lacks its last byte; with 285 a
    // zero byte follows the complete step of 284.
    std::memcpy(b.data(), &s, b.size() < sizeof(s) ? b.size() : sizeof(s));
    QTUTIL_SetClipboardData(b.data(), (unsigned)b.size(), PROJDLG_STEP_CLIPBOARD_FORMAT);
  }
  pTable->SelectRow(c.Row);
  std::unique_ptr<guitest::ModalAnswerer> pAnswer;
  // These three actions use the step editor. The answerer has to be in place before the signal,
  // because the editor comes up in response to it.
  if (c.Code == CUSTTBL_ACTION_ADD || c.Code == CUSTTBL_ACTION_INSERT || c.Code == CUSTTBL_ACTION_EDIT) {
    pAnswer.reset(new guitest::ModalAnswerer(
        [](QWidget* w) {
          auto* e = static_cast<EditCustStepDlg*>(w);
          e->GetCommentEdit()->setText(QStringLiteral("new"));
          guitest::clickButtonByText(w, QStringLiteral("OK"));
        },
        guitest::ModalAnswerer::ByClass("EditCustStepDlg")));
  }
  emit pTable->SignalAction(c.Row, c.Code);
  guitest::settle();
  // Read from the working record, as OK is not pressed in these cases.
  const SPI_PROJ_CPU& Cpu = W().Data.Cpu;
  std::string Got;
  for (uint32_t i = 0; i < Cpu.NumExitSteps; ++i) {
    Got += (i != 0 ? "," : "") + std::string(Cpu.ExitSteps[i].acComment);
  }
  EXPECT_EQ(Got, c.Result);
  EXPECT_EQ(pTable->GetTable()->rowCount(), (int)Cpu.NumExitSteps);
  // -1 cannot serve as the "not checked" mark, since it is the expected answer for a table without
  // a selection.
  if (c.Selected != -2) {
    EXPECT_EQ(pTable->GetCurrentRow(), c.Selected);
  }
  if (c.Code == CUSTTBL_ACTION_COPY) {
    // The clipboard has to hold the step's raw 284 bytes, the same form that a paste accepts.
    QByteArray b = guitest::clipboardData(QStringLiteral(PROJDLG_STEP_CLIPBOARD_FORMAT));
    ASSERT_EQ(b.size(), 284);
    EXPECT_EQ(std::memcmp(b.constData(), &Cpu.ExitSteps[c.Row], 284), 0);
  }
}

// Builds the expected text of an untouched sequence: _Seq(3) gives "s0,s1,s2", and 0 gives an
// empty string.
std::string _Seq(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += (i != 0 ? ",s" : "s") + std::to_string(i);
  }
  return s;
}

// 256 steps fill the table. Insert and paste place the step before the given row and select it:
// "new" at row 1 of s0,s1,s2 gives s0,new,s1,s2. Delete keeps the row number, so row 1 then holds
// s2. A paste needs a row to go before, which an empty table lacks.
INSTANTIATE_TEST_SUITE_P(
    Table, SpiStepTableTest,
    ::testing::Values(
        TABLE_CASE{"AddAppends", 3, 1, CUSTTBL_ACTION_ADD, -1, "s0,s1,s2,new", -2},
        TABLE_CASE{"AddOnAFullTableDoesNothing", 256, 0, CUSTTBL_ACTION_ADD, -1, _Seq(256), 0},
        TABLE_CASE{"InsertGoesBeforeTheRow", 3, 1, CUSTTBL_ACTION_INSERT, -1, "s0,new,s1,s2", 1},
        TABLE_CASE{"DeleteMovesLaterStepsDown", 3, 1, CUSTTBL_ACTION_DELETE, -1, "s0,s2", 1},
        TABLE_CASE{"EditStoresTheRow", 3, 2, CUSTTBL_ACTION_EDIT, -1, "s0,s1,new", 2},
        TABLE_CASE{"MoveUpSelectsTheNewRow", 3, 2, CUSTTBL_ACTION_MOVE_UP, -1, "s0,s2,s1", 1},
        TABLE_CASE{"MoveUpOnRowZeroChangesNothing", 3, 0, CUSTTBL_ACTION_MOVE_UP, -1, "s0,s1,s2", 0},
        TABLE_CASE{"MoveDownOnTheLastRowChangesNothing", 3, 2, CUSTTBL_ACTION_MOVE_DOWN, -1, "s0,s1,s2", 2},
        TABLE_CASE{"CopyPutsTheStep", 3, 1, CUSTTBL_ACTION_COPY, -1, "s0,s1,s2", 1},
        TABLE_CASE{"PasteIntoAnEmptyTableDoesNothing", 0, -1, CUSTTBL_ACTION_PASTE, 284, "", -1},
        TABLE_CASE{"PasteBeforeRowZero", 2, 0, CUSTTBL_ACTION_PASTE, 284, "pasted,s0,s1", 0},
        TABLE_CASE{"PasteOf283BytesIsIgnored", 2, 0, CUSTTBL_ACTION_PASTE, 283, "s0,s1", 0},
        TABLE_CASE{"PasteOf285BytesIsIgnored", 2, 0, CUSTTBL_ACTION_PASTE, 285, "s0,s1", 0}),
    [](const ::testing::TestParamInfo<TABLE_CASE>& i) { return std::string(i.param.sName); });

TEST_F(SpiProjDlgTest, AStepFromAnotherProgramIsMendedOnPaste) {
  Start({"-openprj", ProjectFile()});
  Open(SPIDLG_PAGE_INIT_STEPS);
  SPI_STEP s;
  std::memset(&s, 'x', sizeof(s));  /* no terminator anywhere in the comment */
  s.Action = SPI_STEP_WRITE_DATA;
  // More than the 16 data bytes a step holds, so the paste has to cut the count.
  s.Value0 = 100;
  QTUTIL_SetClipboardData(&s, sizeof(s), PROJDLG_STEP_CLIPBOARD_FORMAT);
  // Copied after the changes above, so it differs from s in its action alone.
  SPI_STEP Odd = s;
  Odd.Action = 20;
  CustTableWidget* pTable = pDlg->GetStepTable(SPIDLG_PAGE_INIT_STEPS);
  pTable->SelectRow(0);
  emit pTable->SignalAction(0, CUSTTBL_ACTION_PASTE);
  QTUTIL_SetClipboardData(&Odd, sizeof(Odd), PROJDLG_STEP_CLIPBOARD_FORMAT);
  // Both pastes go before row 0, so the second one pushes the first to row 1 and the fixture's
  // four steps follow from row 2: six in all.
  emit pTable->SignalAction(0, CUSTTBL_ACTION_PASTE);
  guitest::settle();
  const SPI_PROJ_CPU& c = W().Data.Cpu;
  ASSERT_EQ(c.NumInitSteps, 6u);
  EXPECT_EQ(c.InitSteps[0].Action, 20u);  /* kept: the interpreter skips it */
  EXPECT_EQ(pTable->GetTable()->item(0, 1)->text(), QStringLiteral("<invalid action>"));
  EXPECT_EQ(c.InitSteps[1].Value0, 16u);
  EXPECT_EQ(c.InitSteps[1].acComment[255], 0);
  // The comment array has 256 bytes. Its last one becomes the terminator and the 255 characters
  // before it are kept.
  EXPECT_EQ(std::strlen(c.InitSteps[1].acComment), 255u);
  // 0x78 is the 'x' of the fill, shown once for each of the 16 bytes.
  EXPECT_EQ(pTable->GetTable()->item(1, 3)->text().count(QStringLiteral("0x78")), 16);
  EXPECT_EQ(pTable->GetTable()->item(2, 4)->text(), QString());  /* the fixture's first step follows */
  PressOK();
  auto p = Project();
  ASSERT_EQ(p->Data.Cpu.NumInitSteps, 6u);
  EXPECT_EQ(p->Data.Cpu.InitSteps[1].Value0, 16u);
  EXPECT_EQ(std::strlen(p->Data.Cpu.InitSteps[1].acComment), 255u);
}

TEST_F(SpiProjDlgTest, TheQuadEnableTableIsOnTheFlashPage) {
  Start({"-openprj", ProjectFile()});
  Open(SPIDLG_PAGE_FLASH);
  CustTableWidget* pTable = pDlg->GetStepTable(SPIDLG_PAGE_FLASH);
  EXPECT_TRUE(Shown(pTable));
  guitest::ModalAnswerer Answer(
      [](QWidget* w) {
        auto* e = static_cast<EditCustStepDlg*>(w);
        // The rows of the action box are in the order of the action numbers, so the constant
        // serves as the index.
        e->GetActionBox()->setCurrentIndex(SPI_STEP_WRITE_DATA);
        e->GetSpinBox(0)->setValue(2);
        e->GetByteStreamEdit(1)->setText(QStringLiteral("06,31"));
        guitest::clickButtonByText(w, QStringLiteral("OK"));
      },
      guitest::ModalAnswerer::ByClass("EditCustStepDlg"));
  // Adding needs no selected row, hence -1. The count of 1 below shows that the table was empty
  // before.
  emit pTable->SignalAction(-1, CUSTTBL_ACTION_ADD);
  guitest::settle();
  ASSERT_EQ(W().Data.Flash.NumQuadEnableInitSteps, 1u);
  EXPECT_EQ(pTable->GetTable()->item(0, 3)->text(), QStringLiteral("0x06,0x31"));
  PressOK();
  auto p = Project();
  ASSERT_EQ(p->Data.Flash.NumQuadEnableInitSteps, 1u);
  EXPECT_EQ(p->Data.Flash.QuadEnableInitSteps[0].abData[1], 0x31);
}

/*********************************************************************
 * The window opens it
 */
TEST_F(SpiProjDlgTest, TheMenuAndTheTreeOpenItOnTheirPages) {
  Start({"-openprj", ProjectFile()});
  // The menu entry becomes available only some time after the start, so the test waits for it.
  ASSERT_TRUE(guitest::tryUntil([&] { return Act("&Project settings...")->isEnabled(); }, 20000));
  std::vector<int> Pages;
  // Notes the page and rejects the dialog, so that the code that opened it can go on.
  auto Record = [&](QWidget* w) {
    auto* d = static_cast<ProjSettingsDialog*>(w);
    Pages.push_back(d->GetCurrentPage());
    d->reject();  /* while job 3 may still be outstanding: the window deletes it at once */
  };
  {
    // Each way of opening has an answerer of its own, so answered() speaks for that way alone.
    guitest::ModalAnswerer Answer(Record, guitest::ModalAnswerer::ByClass("ProjSettingsDialog"));
    Act("&Project settings...")->trigger();
    EXPECT_TRUE(Answer.answered());
  }
  ProjInfoTree* pTree = pWin->GetProjInfoTree();
  QTreeWidgetItem* pGroup = pTree->GetGroup(PROJINFO_GROUP_FLASH);
  QTreeWidgetItem* pRow = nullptr;
  // Takes the first row of the group that is not hidden; the loop ends as soon as one is found.
  for (int i = 0; i < pGroup->childCount() && pRow == nullptr; ++i) {
    pRow = pGroup->child(i)->isHidden() ? nullptr : pGroup->child(i);
  }
  ASSERT_NE(pRow, nullptr);
  {
    guitest::ModalAnswerer Answer(Record, guitest::ModalAnswerer::ByClass("ProjSettingsDialog"));
    emit pTree->itemDoubleClicked(pRow, 0);
    EXPECT_TRUE(Answer.answered());
  }
  {
    guitest::ModalAnswerer Answer(Record, guitest::ModalAnswerer::ByClass("ProjSettingsDialog"));
    pTree->setCurrentItem(pRow);
    CustItemWidget* w = qobject_cast<CustItemWidget*>(pTree->itemWidget(pRow, 1));
    ASSERT_NE(w, nullptr);
    w->GetButton()->click();
    EXPECT_TRUE(Answer.answered());
  }
  // The menu opens page 0; a double-click on a row of the flash group and its button both open
  // page 4.
  EXPECT_EQ(Pages, (std::vector<int>{0, 4, 4}));
  /* a group's double-click opens nothing */
  int Before = (int)pWin->findChildren<ProjSettingsDialog*>().size();
  emit pTree->itemDoubleClicked(pGroup, 0);
  guitest::settle();
  EXPECT_EQ((int)pWin->findChildren<ProjSettingsDialog*>().size(), Before);
  // No dialog is left under the window, so the three opened above have been deleted.
  EXPECT_EQ(Before, 0);
  // The dialogs were rejected without waiting for job 3, so its outstanding answers are let
  // through before the test ends.
  ASSERT_TRUE(guitest::workerBarrier(20000));
  guitest::settle();
}

}  // namespace
