/*
 * The new-project dialog on the window's worker: the states of its
 * controls, the project its OK creates (read back through job 3), OK's
 * project work on the worker thread with the closing project's save
 * question answered meanwhile, and the window's ways of opening it.
 */
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <thread>

#include "FLASHDB.h"
#include "FlashSelectionDialog.h"
#include "NewProjectDialog.h"
#include "ProjSettingsDialog.h"
#include "SPIWIN_TestSupport.h"
#include "TIFSpeedComboBox.h"

namespace {

using guitest::ModalAnswerer;

// The cases drive a real dialog against the window's worker thread. Open() starts the window on a
// project and builds the dialog, Type() and Pick() change its choices, and ReadBack() asks the
// worker for the project that OK left behind. Project state is set up and checked through
// guitest::workerRun, so it is touched on the worker. A dialog that a click opens runs inside that
// click, so its ModalAnswerer has to be armed first. The hook of the threading case reports
// through the two globals here.
std::atomic<int> _NumStored{0};
// Not atomic itself: the hook writes it before it raises _NumStored, so a reader that sees the new
// count also sees this id.
std::thread::id  _StoreThread;

class SpiNewProjectTest : public SpiWindowTest {
protected:
  // Turns null when the dialog is deleted, so TearDown() may delete it again after a case that has
  // already done so or never opened one.
  QPointer<NewProjectDialog> pDlg;

  void TearDown() override {
    // The hook is global and would otherwise stay installed for the next case.
    APP_SetNewProjectHook(nullptr);
    // The dialog is a child of pWin, so it goes before the base class tears down.
    delete pDlg.data();
    SpiWindowTest::TearDown();
  }
  void Open() {
    Start({"-openprj", Project()});
    pDlg = new NewProjectDialog(pWin);
    guitest::settle();
  }
  void Type(int Index) {
    // Index is the combo row: 0 NOR, 1 FRAM, 2 EEPROM. The record's FlashType is one higher.
    pDlg->GetTypeBox()->setCurrentIndex(Index);
    guitest::settle();
  }
  /* Runs the selection dialog and chooses the row of that device (null:
   * cancels it). */
  void Pick(const char* sName) {
    // Has to exist before the click below: that click returns only after the selection dialog has
    // closed, so the choice is made from inside this callback.
    ModalAnswerer Answer(
        [sName](QWidget* w) {
          CFlashSelectionDialog* d = qobject_cast<CFlashSelectionDialog*>(w);
          if (sName == nullptr) {
            d->reject();
            return;
          }
          QAbstractItemModel* m = d->GetTableView()->model();
          for (int r = 0; r < m->rowCount(); r++) {
            // The rows come from the view's own model, so the index can be handed straight back to
            // the view. A name that is not listed leaves the current row as it was, and accept()
            // still runs.
            if (m->index(r, FLASHSEL_COL_DEVICE).data().toString() == QString::fromLatin1(sName)) {
              d->GetTableView()->setCurrentIndex(m->index(r, 0));
            }
          }
          d->accept();
        },
        ModalAnswerer::ByClass("CFlashSelectionDialog"));
    Answer.waitAtMost(20000);
    pDlg->GetSelectButton()->click();
    EXPECT_TRUE(Answer.answered());
    guitest::settle();
  }
  std::unique_ptr<APP_SPI_PROJ_DIALOG_INFO> ReadBack() {
    std::unique_ptr<APP_SPI_PROJ_DIALOG_INFO> p(new APP_SPI_PROJ_DIALOG_INFO());
    EXPECT_EQ(APP_GetProjDialogInfo(nullptr, p.get(), nullptr), 0);
    // The request only queues a job; the barrier lets the worker finish it, so the record is
    // filled before it is read.
    EXPECT_TRUE(guitest::workerBarrier(20000));
    EXPECT_EQ(p->ProjectOpen, 1);
    return p;
  }
  static int EepromIndex(const char* sName) { return FLASHDB_FindEepromByName(sName); }
};

// The steps run on one dialog and each starts from the state the one before left, so their order
// matters.
TEST_F(SpiNewProjectTest, ControlsFollowTheTypeTheChoiceAndThePick) {
  Open();
  EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("Create New Project"));
  EXPECT_EQ(pDlg->GetTypeBox()->count(), 3);
  EXPECT_EQ(pDlg->GetSpeedBox()->GetSpeedKHz(), 50000);
  // The first three values index apButton. NONE is 3, outside that array, so it may stand in
  // Button but not in Checked.
  enum { AUTO, LIST, MANUAL, NONE };
  struct STEP {
    const char* sName;
    int         Type;     /* combo row, -1 unchanged */
    int         Button;   /* NONE: unchanged */
    const char* sPick;    /* a device picked in this step */
    bool        Ok, AutoShown, GroupShown;
    int         Checked;
  };
  // Traced: choosing EEPROM hides Auto and moves the check to the list, with OK off until SIM95M02
  // is picked. Going to manual and back keeps the pick, so OK stays on. Changing to NOR drops it,
  // so NOR's list starts with OK off.
  const STEP aStep[] = {
      {"new", -1, NONE, nullptr, true, true, false, AUTO},
      {"SPI EEPROM", 2, NONE, nullptr, false, false, true, LIST},
      {"an EEPROM picked", -1, NONE, "SIM95M02", true, false, true, LIST},
      {"manual", -1, MANUAL, nullptr, true, false, false, MANUAL},
      {"the list again keeps the pick", -1, LIST, nullptr, true, false, true, LIST},
      {"NOR: the pick forgotten", 0, NONE, nullptr, true, true, false, AUTO},
      {"NOR from the list", -1, LIST, nullptr, false, true, true, LIST},
      {"EEPROM again", 2, NONE, nullptr, false, false, true, LIST},
      {"FRAM manual", 1, MANUAL, nullptr, true, true, false, MANUAL},
      {"FRAM auto", -1, AUTO, nullptr, true, true, false, AUTO},
  };
  QRadioButton* apButton[] = {pDlg->GetAutoButton(), pDlg->GetListButton(), pDlg->GetManualButton()};
  for (const STEP& s : aStep) {
    SCOPED_TRACE(s.sName);
    // The type goes first because changing it can move the checked button and drop the pick; a
    // button or pick set before it could be lost.
    if (s.Type >= 0) {
      Type(s.Type);
    }
    if (s.Button != NONE) {
      apButton[s.Button]->click();
      guitest::settle();
    }
    if (s.sPick != nullptr) {
      Pick(s.sPick);
      EXPECT_EQ(pDlg->GetDeviceEdit()->text(), QString::fromLatin1(s.sPick));
      EXPECT_EQ(pDlg->GetPickedIndex(), EepromIndex(s.sPick));
    }
    EXPECT_EQ(pDlg->GetOKButton()->isEnabled(), s.Ok);
    // Open() does not show the dialog, so isVisible() would be false for every control.
    // isVisibleTo() tells whether the control would appear if the dialog did.
    EXPECT_EQ(pDlg->GetAutoButton()->isVisibleTo(pDlg), s.AutoShown);
    EXPECT_EQ(pDlg->GetSelectGroup()->isVisibleTo(pDlg), s.GroupShown);
    EXPECT_TRUE(apButton[s.Checked]->isChecked());
    // The working records have to follow each change at once, before OK. Row 2, for example, must
    // already give FlashType 3.
    EXPECT_EQ(pDlg->GetWorkingRecords().Flash.AutoDetect, s.Checked == AUTO ? 1u : 0u);
    EXPECT_EQ(pDlg->GetWorkingRecords().Flash.FlashType, (uint32_t)(pDlg->GetTypeBox()->currentIndex() + 1));
  }
  // The steps ended on FRAM, so the EEPROM picked earlier must not survive in the index or the
  // text.
  EXPECT_EQ(pDlg->GetPickedIndex(), -1);
  EXPECT_TRUE(pDlg->GetDeviceEdit()->text().isEmpty());

  Type(2);
  Pick("SIM95640");
  Pick(nullptr);  /* cancelled: the pick stays */
  EXPECT_EQ(pDlg->GetPickedIndex(), EepromIndex("SIM95640"));
  EXPECT_TRUE(pDlg->GetOKButton()->isEnabled());
}

TEST_F(SpiNewProjectTest, OkCreatesTheProjectOfTheChoices) {
  struct CASE {
    const char* sName;
    int         Type;
    int         Button;  /* 0 auto, 1 list, 2 manual */
    const char* sPick;
    uint32_t    SpeedKHz;  /* 0: unchanged */
  };
  const CASE aCase[] = {
      {"NOR auto", 0, 0, nullptr, 4000},
      {"FRAM from the list", 1, 1, "SIMFRAM256", 0},
      {"EEPROM from the list", 2, 1, "SIM95M02", 0},
      {"EEPROM manual", 2, 2, nullptr, 0},
  };
  Start({"-openprj", Project()});
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    // PROJ_SetModified runs on the worker, and workerRun returns after it, before the next dialog
    // is built.
    ASSERT_TRUE(guitest::workerRun([] { PROJ_SetModified(0); }));  /* no save question for the last case's project */
    pDlg = new NewProjectDialog(pWin);
    guitest::settle();
    Type(c.Type);
    QRadioButton* apButton[] = {pDlg->GetAutoButton(), pDlg->GetListButton(), pDlg->GetManualButton()};
    // Clicked after Type(), which may itself change the checked button.
    apButton[c.Button]->click();
    if (c.sPick != nullptr) {
      Pick(c.sPick);
    }
    if (c.SpeedKHz != 0) {
      pDlg->GetSpeedBox()->SetSpeedKHz(c.SpeedKHz);
    }
    // Stays -1 if the settings dialog never appears, so the page check below cannot pass by
    // accident.
    int SettingsPage = -1;  /* "Manual setup": the project settings dialog follows */
    std::unique_ptr<ModalAnswerer> pSettings;
    if (c.Button == 2) {
      pSettings.reset(new ModalAnswerer(
          [&](QWidget* w) {
            ProjSettingsDialog* d = static_cast<ProjSettingsDialog*>(w);
            SettingsPage = d->GetCurrentPage();
            // Rejecting the settings dialog must leave the project just created as it is; the
            // record checks below rely on that.
            d->reject();
          },
          ModalAnswerer::ByClass("ProjSettingsDialog")));
      pSettings->waitAtMost(20000);
    }
    pDlg->GetOKButton()->click();
    ASSERT_EQ(pDlg->result(), QDialog::Accepted);
    if (pSettings) {
      EXPECT_TRUE(pSettings->answered());
      EXPECT_EQ(SettingsPage, SPIDLG_PAGE_FLASH);
    }
    // pDlg is pointed at a new dialog in the next pass, and TearDown() deletes only the last one.
    delete pDlg.data();
    std::unique_ptr<APP_SPI_PROJ_DIALOG_INFO> p = ReadBack();
    const SPI_FLASH_PARAMS& f = p->Data.Flash;
    EXPECT_EQ(f.FlashType, (uint32_t)(c.Type + 1));
    if (c.Type == 0) {
      EXPECT_EQ(f.AutoDetect, 1u);
      EXPECT_EQ(p->Data.Cpu.Speed0, c.SpeedKHz);
      // Auto detection names no device, so no list entry is selected.
      EXPECT_EQ(FLASHDB_GetSelectedIndex(), -1);
    } else if (c.Type == 1) {
      EXPECT_EQ(f.AutoDetect, 0u);
      // The id is stored low byte first: 04 48 03 is the 0x034804 that the selection dialog
      // reports for SIMFRAM256.
      EXPECT_EQ(f.abID[0], 0x04);
      EXPECT_EQ(f.abID[1], 0x48);
      EXPECT_EQ(f.abID[2], 0x03);
      int Fram = 0;
      FLASHDB_DEVICE d;
      // Finds the first FRAM in the list that NOR and FRAM devices share. The loop also stops at
      // the list's end, when FLASHDB_GetDevice returns non-zero.
      while (FLASHDB_GetDevice(Fram, &d) == 0 && d.FlashType != SPI_FLASH_TYPE_FRAM) {
        Fram++;
      }
      EXPECT_EQ(FLASHDB_GetSelectedIndex(), Fram);
      // The case leaves the speed box alone, so its initial 50000 kHz must reach the project.
      EXPECT_EQ(p->Data.Cpu.Speed0, 50000u);
    } else {
      const bool Manual = c.Button == 2;
      // Manual setup starts from the parameters of EEPROM 0 and differs from a pick by
      // CustomDevice being 1.
      const int  Want = Manual ? 0 : EepromIndex(c.sPick);
      EXPECT_EQ(f.CustomDevice, Manual ? 1 : 0);
      EXPECT_EQ(f.DeviceIndex, Want);
      FLASHDB_DEVICE d;
      ASSERT_EQ(FLASHDB_GetEepromDevice(Want, &d), 0);
      // Compares a whole block starting at CmdWriteEnable, so the fields from there on must keep
      // the order and layout of the structure behind pSpiApi.
      EXPECT_EQ(std::memcmp(&f.CmdWriteEnable, d.pSpiApi, sizeof(*d.pSpiApi)), 0);
      EXPECT_EQ(f.PageSizeShift, (uint32_t)d.PageSizeShift);
      EXPECT_EQ(f.SectorSizeShift, (uint32_t)d.SectSizeShift);
      // Sizes are powers of two: a DevSizeShift of 18 with a PageSizeShift of 8 gives 1 << 10 =
      // 1024 pages.
      EXPECT_EQ(f.NumPages, 1u << (d.DevSizeShift - d.PageSizeShift));
    }
    EXPECT_EQ(p->Data.General.CurrentFile[0], 0);  /* a new project: the opened one's data file is gone */
  }
}

TEST_F(SpiNewProjectTest, SpiApplyEepromDeviceLeavesTheRecordForAnIndexThatNamesNoDevice) {
  Start({"-openprj", Project()});
  std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
  // A non-zero pattern in every byte makes a stray write show up, even a write of zero.
  std::memset(p.get(), 0x5A, sizeof(*p));
  std::unique_ptr<SPI_FLASH_PARAMS> Before(new SPI_FLASH_PARAMS(*p));
  // Tries one index below the list and two past its end. The 2 holds only while the loaded list
  // has no third EEPROM.
  for (int32_t Index : {-1, 2, 1000}) {
    p->DeviceIndex = Before->DeviceIndex = Index;
    SPI_ApplyEepromDevice(p.get());
    EXPECT_EQ(std::memcmp(p.get(), Before.get(), sizeof(*p)), 0) << Index;
  }
  // Nothing to compare here: returning from the call is the test.
  SPI_ApplyEepromDevice(nullptr);
}

TEST_F(SpiNewProjectTest, OkStoresOnTheWorkerAfterTheJobsQueuedBeforeIt) {
  Open();
  // The counter is global, so it is reset before the hook can count.
  _NumStored = 0;
  APP_SetNewProjectHook([] {
    _StoreThread = std::this_thread::get_id();
    _NumStored++;
  });
  std::thread::id Worker;
  ASSERT_TRUE(guitest::workerRun([&] { Worker = std::this_thread::get_id(); }));
  bool SeenWaiting = false;
  {
    guitest::WorkerGate Gate;  /* a long job: the worker is held until the timer opens it */
    // The gate's job has to be queued before OK is clicked, or OK's job could run ahead of it.
    ASSERT_TRUE(guitest::tryUntil([&] { return Gate.Posted(); }, 20000));
    // OK's click blocks but keeps handling events, so this timer fires inside it while the worker
    // is still held. Opening the gate comes last: until then the click cannot return.
    QTimer::singleShot(0, pDlg, [&] {
      SeenWaiting = pDlg->IsCreating() && _NumStored == 0 && !pDlg->GetOKButton()->isEnabled();
      pDlg->reject();  /* refused while the project is made */
      Gate.Open();
    });
    pDlg->GetOKButton()->click();
  }
  EXPECT_TRUE(SeenWaiting);
  EXPECT_EQ(_NumStored, 1);
  EXPECT_EQ(_StoreThread, Worker);
  EXPECT_NE(_StoreThread, std::this_thread::get_id());
  // Accepted although reject() was called meanwhile, which shows that the refusal left the running
  // creation alone.
  EXPECT_EQ(pDlg->result(), QDialog::Accepted);
  EXPECT_FALSE(pDlg->IsCreating());
}

TEST_F(SpiNewProjectTest, TheSaveQuestionOfAModifiedProjectIsAnsweredWhileTheDialogWaits) {
  Open();
  ASSERT_TRUE(guitest::workerRun([] { PROJ_MarkModified(); }));
  bool Waiting = false;
  ModalAnswerer No(
      [&](QWidget* w) {
        // Taken while the question is open, as IsCreating() is false again once the click has
        // returned.
        Waiting = pDlg->IsCreating();
        guitest::clickButtonByText(w, QStringLiteral("No"));
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  No.waitAtMost(20000);
  pDlg->GetOKButton()->click();
  EXPECT_TRUE(No.answered());
  EXPECT_TRUE(Waiting);
  EXPECT_EQ(pDlg->result(), QDialog::Accepted);
  std::unique_ptr<APP_SPI_PROJ_DIALOG_INFO> p = ReadBack();
  // No control was touched, so the project has the dialog's initial choice, auto detection.
  EXPECT_EQ(p->Data.Flash.AutoDetect, 1u);
  EXPECT_TRUE(guitest::workerRun([] { EXPECT_EQ(PROJ_IsModified(), 1); }));  /* the new project, not saved yet */
}

TEST_F(SpiNewProjectTest, TheNewProjectActionOpensTheDialog) {
  Start({"-openprj", Project()});
  ASSERT_TRUE(Act("&New project")->isEnabled());
  bool Seen = false;
  ModalAnswerer Answer(
      [&](QWidget* w) {
        Seen = w->windowTitle() == QStringLiteral("Create New Project");
        // Rejecting ends the modal dialog, so trigger() can return; no project is created.
        qobject_cast<QDialog*>(w)->reject();
      },
      ModalAnswerer::ByClass("NewProjectDialog"));
  Answer.waitAtMost(20000);
  Act("&New project")->trigger();
  EXPECT_TRUE(Answer.answered());
  EXPECT_TRUE(Seen);
}

TEST_F(SpiNewProjectTest, StartActionTwoShowsTheDialogAtStartUp) {
  ASSERT_EQ(APP_SetStartAction(2), 0);
  bool Seen = false;
  ModalAnswerer Answer(
      [&](QWidget* w) {
        Seen = true;
        qobject_cast<QDialog*>(w)->reject();
      },
      ModalAnswerer::ByClass("NewProjectDialog"));
  // Armed before Start(), because the dialog may already come up during it.
  Answer.waitAtMost(20000);
  Start();
  // Start() may return before the dialog is shown, so the case polls for it.
  EXPECT_TRUE(guitest::tryUntil([&] { return Seen; }, 20000));
  EXPECT_EQ(pWin->GetWelcomeDialog(), nullptr);
}

}  // namespace
