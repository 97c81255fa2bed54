/*
 * The new-project dialog against the real worker and the simulated
 * library: what the settings update and the loader lists fill in, what OK
 * creates (one job), and the requests' lifetime: a dialog closed while
 * requests are outstanding deletes itself once they are all taken, and an
 * earlier device's answers are dropped. Devices only these tests need are
 * added to their copy of the simulator configuration.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <vector>

#include "CDeviceSelectionDialog.h"
#include "CustComboBox.h"
#include "NewProjectDialog.h"
#include "PARVIGUI_TestSupport.h"
#include "SYS_MEM.h"
#include "TIFSpeedComboBox.h"

namespace {

// The dialog posts requests to the worker thread and takes the answers in its own slots, so these
// tests are largely about order. Choose picks a device through the modal chooser, and Drain waits
// until no request is outstanding. To catch a request midway, a test puts a WorkerGate into the
// queue, which holds back the jobs behind it until it is opened. Other tests make allocations fail
// at a chosen moment. The two counters are atomic because the handlers raise them on the worker
// while the test reads them.
std::atomic<int> g_NumCreate{0};
std::atomic<int> g_NumInit{0};
// The real handlers, to which the counting ones pass the job on. They must be set before the
// changed table is installed.
WORKER_HANDLER_FUNC* g_pfCreate = nullptr;
WORKER_HANDLER_FUNC* g_pfInit = nullptr;
void _CountCreate(WORKER_JOB* p) {
  g_NumCreate++;
  g_pfCreate(p);
}
void _CountInit(WORKER_JOB* p) {
  g_NumInit++;
  g_pfInit(p);
}

// Builds n loader entries named L00, L01 and so on, so a name tells its position in the list.
nlohmann::json _Loaders(int n) {
  nlohmann::json a = nlohmann::json::array();
  for (int i = 0; i < n; i++) {
    char ac[16];
    snprintf(ac, sizeof(ac), "L%02d", i);
    a.push_back({{"name", ac}, {"type", 12}, {"elf", "@target/flash_algo.elf"}});
  }
  return a;
}

class NewProjectTest : public ParviDialogTest {
protected:
  QPointer<NewProjectDialog> pDlg;

  void SetUp() override {
    ParviDialogTest::SetUp();
    // Runs before the simulated library starts, so the added devices are part of what it loads.
    useSimulator([](nlohmann::json& c) {
      nlohmann::json& d = c["devices"];
      // Bank A has 5 loaders, Bank B has 100, which is more than the 64 a list may grow to.
      d.push_back({{"name", "SIM-LOADERS"}, {"manufacturer", "SimChip"}, {"core_id", "0x0E0000FF"},
                   {"ram", {"0x20000000", "0x8000"}},
                   {"banks",
                    {{{"name", "Bank A"}, {"base", 0}, {"regions", {{8, "0x4000", 0}}}, {"loaders", _Loaders(5)}},
                     {{"name", "Bank B"}, {"base", "0x10000000"}, {"regions", {{16, "0x800", 0}}},
                      {"loaders", _Loaders(100)}}}}});
      d.push_back({{"name", "SIM-EITHER"}, {"manufacturer", "SimChip"}, {"core_id", "0x0E0000FF"}, {"endian", 2}});
      d.push_back({{"name", "SIM-BIG"}, {"manufacturer", "SimChip"}, {"core_id", "0x0E0000FF"}, {"endian", 1}});
    });
  }
  // Outstanding answers are taken before the base class shuts the worker down. The dialog may
  // delete itself while Drain runs, so the QPointer is tested a second time before Release.
  void TearDown() override {
    if (pDlg) {
      pDlg->hide();
      Drain();
      if (pDlg) {
        pDlg->Release();
      }
      guitest::settle();
    }
    ParviDialogTest::TearDown();
  }
  void Open() {
    pDlg = new NewProjectDialog(nullptr);
    // The new dialog has already asked for a first settings update.
    Drain();
  }
  /* Barriers until the dialog has taken every answer. */
  void Drain() {
    // One barrier may not do: the answer to a settings update leads to loader requests, and a list
    // that was too short is asked for again. The limit of ten rounds keeps a lost answer from
    // hanging the test, and pDlg is tested in each round because the dialog may be gone by then.
    for (int i = 0; i < 10 && pDlg && pDlg->GetNumOutstanding() != 0; i++) {
      ASSERT_TRUE(guitest::workerBarrier());
    }
    ASSERT_TRUE(guitest::workerBarrier());
  }
  /* "..." and the device chooser answered with the device named sName. */
  void Choose(const char* sName, bool Wait = true) {
    // Set up before the click, so that the chooser finds its answerer whenever it opens.
    guitest::ModalAnswerer Answer(
        [&](QWidget* w) {
          CDeviceSelectionDialog* d = qobject_cast<CDeviceSelectionDialog*>(w);
          QAbstractItemModel* m = d->GetTableView()->model();
          for (int r = 0; r < m->rowCount(); r++) {
            if (m->data(m->index(r, DEVSEL_COL_DEVICE)).toString() == QLatin1String(sName)) {
              d->GetTableView()->setCurrentIndex(m->index(r, DEVSEL_COL_DEVICE));
            }
          }
          QTest::mouseClick(d->GetOKButton(), Qt::LeftButton);
        },
        guitest::ModalAnswerer::ByClass("CDeviceSelectionDialog"));
    QTest::mouseClick(pDlg->GetSelectButton(), Qt::LeftButton);
    // The device list may first have to be built on the worker, in which case the chooser opens
    // after the click has returned.
    ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); })) << sName;
    // Without Wait the settings update is left outstanding, which the gated tests need.
    if (Wait) {
      Drain();
    }
  }
  QStringList Interfaces() {
    QStringList a;
    for (int i = 0; i < pDlg->GetInterfaceBox()->count(); i++) {
      a.append(pDlg->GetInterfaceBox()->itemText(i));
    }
    return a;
  }
  QTableWidget* Banks() { return pDlg->GetBankTable(); }
  // The check box sits inside the widget of the cell. A row whose loader list has not arrived has
  // no such widget and gives null.
  QCheckBox* Check(int Row) {
    QWidget* p = Banks()->cellWidget(Row, 0);
    return p != nullptr ? p->findChild<QCheckBox*>() : nullptr;
  }
  CustComboBox* Loaders(int Row) { return qobject_cast<CustComboBox*>(Banks()->cellWidget(Row, 3)); }
  QStringList LoaderNames(int Row) {
    QStringList a;
    // A row without a loader box gives an empty list.
    for (int i = 0; Loaders(Row) != nullptr && i < Loaders(Row)->count(); i++) {
      a.append(Loaders(Row)->itemText(i));
    }
    return a;
  }
  QString Text(int Row, int Column) {
    QTableWidgetItem* p = Banks()->item(Row, Column);
    return p != nullptr ? p->text() : QString();
  }
};

TEST_F(NewProjectTest, FirstUpdateOffersEveryInterface) {
  Open();
  EXPECT_EQ(Interfaces(), QStringList({"JTAG", "SWD", "FINE", "ICSP", "C2", "CJTAG"}));
  EXPECT_EQ(pDlg->GetInterfaceBox()->currentText(), QStringLiteral("SWD"));
  EXPECT_EQ(pDlg->GetSettings().TargetIF, 1u);
  // No device is chosen yet, so there is nothing to create a project for.
  EXPECT_FALSE(pDlg->GetOKButton()->isEnabled());
  EXPECT_EQ(pDlg->GetSpeedBox()->GetSpeedKHz(), 4000);
  EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("Create New Project"));
  EXPECT_EQ(pDlg->GetNumOutstanding(), 0);
}

TEST_F(NewProjectTest, ChosenDeviceFillsInterfacesEndiannessAndBanks) {
  Open();
  Choose("SIM-CM4F");
  EXPECT_EQ(Interfaces(), QStringList({"JTAG", "SWD", "CJTAG"}));
  EXPECT_EQ(pDlg->GetInterfaceBox()->currentText(), QStringLiteral("SWD"));
  EXPECT_FALSE(pDlg->GetEndianBox()->isEnabled());
  EXPECT_EQ(pDlg->GetDeviceField()->text(), QStringLiteral("SimChip SIM-CM4F"));
  ASSERT_EQ(Banks()->rowCount(), 1);
  EXPECT_EQ(Text(0, 1), QStringLiteral("0x00000000"));
  EXPECT_EQ(Text(0, 2), QStringLiteral("Internal Flash"));
  ASSERT_NE(Loaders(0), nullptr);
  EXPECT_EQ(Loaders(0)->itemText(0), QStringLiteral("Default"));
  EXPECT_EQ(Loaders(0)->currentIndex(), 0);
  EXPECT_EQ(Loaders(0)->count(), 6);  /* asked again with room for all six */
  EXPECT_TRUE(Banks()->isEnabled());
  EXPECT_TRUE(pDlg->GetOKButton()->isEnabled());
  EXPECT_EQ(pDlg->GetNumOutstanding(), 0);
}

TEST_F(NewProjectTest, LoaderListsGrowToAtMostSixtyFour) {
  Open();
  Choose("SIM-LOADERS");
  ASSERT_EQ(Banks()->rowCount(), 2);
  EXPECT_EQ(LoaderNames(0), QStringList({"L00", "L01", "L02", "L03", "L04"}));
  // Of Bank B's 100 loaders the first 64 are expected, L00 to L63.
  QStringList Expected;
  for (int i = 0; i < 64; i++) {
    Expected.append(QString::asprintf("L%02d", i));
  }
  EXPECT_EQ(LoaderNames(1), Expected);
  EXPECT_EQ(Text(1, 1), QStringLiteral("0x10000000"));
  EXPECT_EQ(Text(1, 2), QStringLiteral("Bank B"));
}

TEST_F(NewProjectTest, DeviceFactsDecideEndiannessInterfaceAndBanks) {
  Open();
  Choose("SIM-EITHER");
  EXPECT_TRUE(pDlg->GetEndianBox()->isEnabled());
  Choose("SIM-BIG");
  EXPECT_FALSE(pDlg->GetEndianBox()->isEnabled());
  EXPECT_EQ(pDlg->GetEndianBox()->currentText(), QStringLiteral("Big Endian"));
  Choose("ARM7");
  EXPECT_EQ(pDlg->GetInterfaceBox()->currentText(), QStringLiteral("JTAG"));
  EXPECT_EQ(pDlg->GetSettings().TargetIF, 0u);
  // Drain would itself wait for the count to reach 0, so a fixed number of barriers is used before
  // that count is checked.
  Choose("Cortex-M0", false);
  ASSERT_TRUE(guitest::workerBarrier());
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_EQ(Banks()->rowCount(), 0);
  EXPECT_EQ(pDlg->GetNumOutstanding(), 0);  /* no loader list was asked for */
}

TEST_F(NewProjectTest, OKCreatesTheProjectInOneJob) {
  /* the application's table, with jobs 2 and 3 counted */
  std::vector<WORKER_JOB_DESC> aTable(APP_GetJobTable(), APP_GetJobTable() + APP_NUM_JOBS);
  // Taken from the copied table before its entries are replaced. The application's own table stays
  // as it is.
  g_pfCreate = aTable[APP_JOB_CREATE_PROJECT].pfHandler;
  g_pfInit = aTable[APP_JOB_INIT_PROJ_SETTINGS].pfHandler;
  aTable[APP_JOB_CREATE_PROJECT].pfHandler = _CountCreate;
  aTable[APP_JOB_INIT_PROJ_SETTINGS].pfHandler = _CountInit;
  ASSERT_EQ(WORKER_SetJobTable(aTable.data(), APP_NUM_JOBS), 0);
  ASSERT_TRUE(guitest::workerRun([] { PROJ_SetModified(0); }));  /* the open project: nothing to ask */
  Open();
  Choose("SIM-LOADERS");
  // The check box exists once the bank's loader list has been filled in.
  ASSERT_NE(Check(1), nullptr);
  Check(0)->setChecked(true);
  Check(1)->setChecked(false);
  Loaders(0)->setCurrentIndex(2);
  TIFSpeedComboBox* pSpeed = pDlg->GetSpeedBox();
  // The speed box is given the focus first, as when a user types a speed and goes straight to OK.
  // The 1234 must still reach the project.
  pSpeed->setFocus(Qt::OtherFocusReason);
  pSpeed->SetSpeedKHz(1234);
  QTest::mouseClick(pDlg->GetOKButton(), Qt::LeftButton);
  EXPECT_EQ(pDlg->result(), QDialog::Accepted);
  // The dialog is accepted at once, while the project is created by a job. The barrier lets that
  // job finish before the project is read.
  ASSERT_TRUE(guitest::workerBarrier());
  std::unique_ptr<PROJ_DATA> p = Project();
  EXPECT_EQ(p->Cpu.DeviceIndex, (uint32_t)MCUDB_FindDevice("SIM-LOADERS"));
  EXPECT_EQ(p->Jtag.TargetIF, 1);
  EXPECT_EQ(p->Jtag.Speed0, 1234u);
  ASSERT_EQ(p->Flash.NumBanks, 2u);
  // The project stores the opposite of the check box: checked gives Disabled 0, unchecked gives 1.
  EXPECT_EQ(p->Flash.aBanks[0].Disabled, 0);
  EXPECT_EQ(p->Flash.aBanks[1].Disabled, 1);
  EXPECT_STREQ(p->Flash.aBanks[0].LoaderName, "L02");
  // The device, interface, speed and banks all arrived through a single create job, without a
  // separate one for the initial settings.
  EXPECT_EQ(g_NumCreate.load(), 1);
  EXPECT_EQ(g_NumInit.load(), 0);
}

TEST_F(NewProjectTest, ClosedWithRequestsOutstandingDeletesItselfLater) {
  Open();
  Choose("SIM-CM4F");  /* the MCU list is built now: the next choice is answered at once */
  std::unique_ptr<guitest::WorkerGate> pFirst(new guitest::WorkerGate);
  Choose("SIM-LOADERS", false);  /* its settings update waits behind the first gate */
  guitest::WorkerGate Second;    /* and its loader lists will wait behind the second */
  // Lets the settings update through. Its slot fills in the two banks and asks for their loader
  // lists, which then queue behind the second gate.
  pFirst->Open();
  ASSERT_TRUE(guitest::tryUntil([&] { return pDlg->GetNumBanks() == 2; }));
  // One request for each of the two banks. The next choice adds its settings update, which makes
  // three.
  EXPECT_EQ(pDlg->GetNumOutstanding(), 2);
  Choose("SIM-CM4F", false);  /* a settings update outstanding too */
  EXPECT_EQ(pDlg->GetNumOutstanding(), 3);
  // Queued beforehand because exec() blocks: the key press is delivered from within its event
  // loop.
  QTimer::singleShot(0, pDlg, [this] { QTest::keyClick(pDlg, Qt::Key_Escape); });
  EXPECT_EQ(pDlg->exec(), QDialog::Rejected);
  EXPECT_FALSE(pDlg->isVisible());
  // With three requests outstanding, Release must not delete the dialog yet. Once the gate is open
  // and the last answer has been taken, the QPointer becomes null.
  pDlg->Release();
  guitest::settle();
  ASSERT_FALSE(pDlg.isNull());  /* the worker still names its blocks */
  Second.Open();
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_TRUE(guitest::tryUntil([&] { return pDlg.isNull(); }));
}

TEST_F(NewProjectTest, AnEarlierDevicesLoaderListsAreDropped) {
  Open();
  Choose("SIM-CM4F");
  std::unique_ptr<guitest::WorkerGate> pFirst(new guitest::WorkerGate);
  Choose("SIM-LOADERS", false);
  guitest::WorkerGate Second;
  pFirst->Open();
  ASSERT_TRUE(guitest::tryUntil([&] { return pDlg->GetNumBanks() == 2; }));
  Choose("SIM-CM4F", false);  /* while SIM-LOADERS's lists are gated */
  // The lists for SIM-LOADERS are answered first, but they carry the generation of the earlier
  // choice. Their entries must not end up in the new table, yet they still have to be counted off,
  // or the 0 at the end would not be reached.
  Second.Open();
  Drain();
  ASSERT_EQ(Banks()->rowCount(), 1);
  EXPECT_EQ(Text(0, 2), QStringLiteral("Internal Flash"));
  // value(0) gives an empty string for an empty list, so a missing loader fails the comparison and
  // does not index out of range.
  EXPECT_EQ(LoaderNames(0).value(0), QStringLiteral("Default"));
  EXPECT_EQ(pDlg->GetNumOutstanding(), 0);
}

TEST_F(NewProjectTest, FailedDeviceListPostLeavesAUsableDialog) {
  Open();
  // Covers the click alone and is switched off before the checks, which need memory themselves.
  SYS_TEST_FailAllocations(1000);
  QTest::mouseClick(pDlg->GetSelectButton(), Qt::LeftButton);
  SYS_TEST_FailAllocations(0);
  // The failed post has to undo what was prepared for the wait: no override cursor may remain and
  // the dialog must accept input, so that Escape still closes it.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(pDlg->isEnabled());
  EXPECT_EQ(pDlg->GetNumOutstanding(), 0);
  pDlg->activateWindow();
  ASSERT_TRUE(guitest::tryUntil([this] { return pDlg->isActiveWindow(); }));
  QTest::keyClick(pDlg, Qt::Key_Escape);
  EXPECT_FALSE(pDlg->isVisible());
}

TEST_F(NewProjectTest, NoMemoryForTheLoaderListsLeavesTheRowsEmpty) {
  Open();
  Choose("SIM-CM4F");  /* the list is built */
  std::unique_ptr<guitest::WorkerGate> pFirst(new guitest::WorkerGate);
  Choose("SIM-LOADERS", false);
  // An empty job behind the settings update: once it is signalled, the worker has finished the
  // update, while the dialog's slot has yet to run.
  std::shared_ptr<TestWorkerEvent> pUpdated = TestWorkerRun(nullptr);  /* after the settings update */
  guitest::WorkerGate Second;
  pFirst->Open();
  ASSERT_TRUE(TestWorkerWait(pUpdated));  /* the worker now waits: only this thread allocates */
  SYS_TEST_FailAllocations(1000);
  guitest::settle();  /* the update's slot: no block for any bank's list */
  SYS_TEST_FailAllocations(0);
  // The banks are known from the update itself. What could not be allocated are the loader
  // requests, so none is outstanding and the rows stay without check box and loader box.
  EXPECT_EQ(pDlg->GetNumBanks(), 2);
  EXPECT_EQ(pDlg->GetNumOutstanding(), 0);
  Second.Open();
  Drain();
  EXPECT_EQ(Banks()->rowCount(), 2);
  EXPECT_EQ(Check(0), nullptr);
  EXPECT_EQ(Loaders(1), nullptr);
}

TEST_F(NewProjectTest, NoMemoryForTheFirstEntriesAsksAgain) {
  Open();
  Choose("SIM-CM4F");
  std::unique_ptr<guitest::WorkerGate> pFirst(new guitest::WorkerGate);
  Choose("SIM-DUAL", false);
  std::shared_ptr<TestWorkerEvent> pUpdated = TestWorkerRun(nullptr);
  guitest::WorkerGate Second;
  pFirst->Open();
  ASSERT_TRUE(TestWorkerWait(pUpdated));
  // The first allocation succeeds and the second fails, so bank 0 is asked for with room for no
  // entries. The answer shows that there are more, and the dialog asks again, which brings
  // "Default" and "KFLC". Bank 1 is not affected.
  SYS_TEST_FailAllocationsAfter(1, 1);  /* bank 0's block, then its entries fail: room 0 */
  guitest::settle();
  SYS_TEST_FailAllocations(0);
  Second.Open();
  Drain();
  EXPECT_EQ(LoaderNames(0), QStringList({"Default", "KFLC"}));
  EXPECT_EQ(LoaderNames(1), QStringList({"Default"}));
}

}  // namespace
