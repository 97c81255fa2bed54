/*
 * Drives a real MainWindow against a simulated probe library, with registry and state kept in a
 * folder of the test case. SetUp prepares the folders, Start loads the probes and opens the
 * window, and TearDown closes it. In between, Refresh and Barrier bring the test in step with the
 * worker by posting a job of their own, waking the worker and waiting for the job. The remaining
 * helpers read the tables, the log and the library's trace, or answer message boxes.
 */
#include "CFGGUI_Bench.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTableWidget>

#include "APP_CFG.h"
#include "CustRowSelector.h"
#include "CustTextArea.h"
#include "CustTextView.h"
#include "PROBEDLL.h"
#include "TESTSUPPORT_WORKER.h"

nlohmann::json CfgUsbProbe(uint32_t SerialNo, const nlohmann::json& Extra) {
  nlohmann::json j = {{"serial", SerialNo}, {"nickname", "SIM"}};
  // Keys in Extra replace the defaults above, so a test can give another nickname or add library
  // options.
  j.update(Extra);
  return j;
}

nlohmann::json CfgIpProbe(uint32_t SerialNo, const std::string& sIP, const nlohmann::json& Extra) {
  nlohmann::json j = {{"serial", SerialNo}, {"connection", "ip"}, {"ip", sIP}};
  j.update(Extra);
  return j;
}

void CfgGuiTest::SetUp() {
  GuiTest::SetUp();
  setenv("KOVREN_REGISTRY_DIR", m_Dir.Path("registry").c_str(), 1);
  mkdir(m_Dir.Path("state").c_str(), 0777);
  Sim.Config["library"]["state_dir"] = m_Dir.Path("state");
}

void CfgGuiTest::TearDown() {
  // The window goes first, so the worker has ended before the base class takes its part down.
  Close();
  GuiTest::TearDown();
}

void CfgGuiTest::Close() {
  // The null check and the reset below make a second call harmless, as when a test closes the
  // window itself and TearDown follows.
  if (m_pWin != nullptr) {
    m_pWin->close();
    guitest::settle();
    delete m_pWin;
    m_pWin = nullptr;
  }
}

void CfgGuiTest::Start(const nlohmann::json& Probes) {
  // Has to be set before Sim.Start(), and the library has to run before the window begins to list
  // probes.
  Sim.Config["probes"] = Probes;
  Sim.Start();
  m_pWin = new MainWindow();
  ASSERT_TRUE(guitest::tryUntil([this] { return m_pWin->NumListsDone() >= 1; }, 20000));
  guitest::settle();
}

/* A test job behind everything posted so far, then the wake: the job runs
 * once the refresh running now (if any) has ended, and the next refresh
 * starts after it. */
void CfgGuiTest::Refresh() {
  // Shared with the job, so the counter stays valid even if an assertion leaves this function
  // before the job has run.
  auto pAtJob = std::make_shared<std::atomic<int>>(-1);
  MainWindow* pWin = m_pWin;
  std::shared_ptr<TestWorkerEvent> pDone = TestWorkerRun([pAtJob, pWin] { pAtJob->store(pWin->NumListsDone()); });
  ASSERT_NE(pDone, nullptr);
  APP_WakeWorker();
  ASSERT_TRUE(guitest::tryUntil([&] { return pDone->IsSet(); }, 20000));
  // The count at the time of the job is the mark to pass: if it was 3, the wait ends at 4, with a
  // list finished after the job.
  int n = pAtJob->load();
  ASSERT_TRUE(guitest::tryUntil([&] { return m_pWin->NumListsDone() > n; }, 20000));
  guitest::settle();
}

void CfgGuiTest::Barrier() {
  std::shared_ptr<TestWorkerEvent> pDone = TestWorkerRun(nullptr);
  ASSERT_NE(pDone, nullptr);
  APP_WakeWorker();
  ASSERT_TRUE(guitest::tryUntil([&] { return pDone->IsSet(); }, 20000));
  guitest::settle();
}

void CfgGuiTest::SetPresent(uint32_t SerialNo, bool Present) {
  auto pf = reinterpret_cast<int (*)(uint32_t, int)>(PROBEDLL_GetFunc("SIMPROBE_SetProbePresent"));
  ASSERT_NE(pf, nullptr);
  ASSERT_EQ(pf(SerialNo, Present ? 1 : 0), 0);
}

int CfgGuiTest::RowOf(QTableWidget* pTable, uint32_t SerialNo) {
  for (int r = 0; r < pTable->rowCount(); r++) {
    CustRowSelector* p = Sel(pTable, r);
    if (p != nullptr && p->SerialNo() == SerialNo) {
      return r;
    }
  }
  return -1;
}

QString CfgGuiTest::Cell(QTableWidget* pTable, int Row, int Column) {
  QTableWidgetItem* p = pTable->item(Row, Column);
  return p != nullptr ? p->text() : QString();
}

CustRowSelector* CfgGuiTest::Sel(QTableWidget* pTable, int Row) { return MainWindow::Selector(pTable, Row); }

std::vector<uint32_t> CfgGuiTest::Order(QTableWidget* pTable) {
  std::vector<uint32_t> v;
  for (int r = 0; r < pTable->rowCount(); r++) {
    // A row without a selector gives 0 and is not skipped, so positions in the result equal row
    // numbers.
    v.push_back(Sel(pTable, r) != nullptr ? Sel(pTable, r)->SerialNo() : 0);
  }
  return v;
}

std::string CfgGuiTest::LogText() const {
  std::string s;
  CustTextArea* pArea = m_pWin->LogView()->GetArea();
  uint32_t n = pArea->GetLineCount();
  for (uint32_t i = 0; i < n; i++) {
    std::string sLine;
    if (pArea->GetLineForTest(i, &sLine, nullptr)) {
      s += sLine + "\n";
    }
  }
  return s;
}

std::vector<nlohmann::json> CfgGuiTest::Calls(const std::string& sFn) const {
  std::vector<nlohmann::json> v;
  for (const std::string& s : Sim.Trace()) {
    // Parsing without exceptions: a trace line that is not JSON yields a value that is no object
    // and is passed over.
    nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
    if (j.is_object() && j.value("fn", "") == "VEZOREVI_" + sFn) {
      v.push_back(j["args"]);
    }
  }
  return v;
}

guitest::ModalAnswerer* CfgGuiTest::AnswerBox(CFGGUI_BOX* pBox, QMessageBox::StandardButton Button) {
  return new guitest::ModalAnswerer(
      [pBox, Button](QWidget* w) {
        QMessageBox* p = qobject_cast<QMessageBox*>(w);
        pBox->Title = p->windowTitle();
        pBox->Text = p->text();
        pBox->Icon = p->icon();
        QAbstractButton* pButton = p->button(Button);
        // Without the wanted button the box is still rejected, so the test fails but does not hang
        // in the modal loop.
        if (pButton != nullptr) {
          pButton->click();
        } else {
          ADD_FAILURE() << "no such button in \"" << p->text().toStdString() << "\"";
          p->reject();
        }
      },
      guitest::ModalAnswerer::ByClass("QMessageBox"));
}
