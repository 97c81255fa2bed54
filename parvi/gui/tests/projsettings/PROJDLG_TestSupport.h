/*
 * What the tests of the project settings dialog share: Parvi's main window
 * as its tests build it (the Qt GUI services installed, the sample project
 * open, the simulated board with a JTAG chain of three devices), a way to
 * change the open project on the worker before the dialog opens, the
 * dialog shown without exec() (each case drives it and ends it), its
 * widgets by object name, and the open project read on the worker.
 *
 *   TEST_F(ProjDlgTest, X) { Begin(); auto* p = OpenDlg(); ... W<QCheckBox>("PERF.SkipBlank")->click(); ... }
 */
#ifndef PROJDLG_TESTSUPPORT_H
#define PROJDLG_TESTSUPPORT_H

#include <cstring>
#include <functional>
#include <memory>

#include <QPointer>
#include <QTreeWidget>

#include "PARVIWIN_TestSupport.h"
#include "PROJDLG_FlashRows.h"
#include "ProjSettingsDialog.h"
#include "TARGET.h"

class ProjDlgTest : public ParviWindowTest {
protected:
  QPointer<ProjSettingsDialog> pDlg;

  void SetUp() override {
    ParviWindowTest::SetUp();
    nlohmann::json a = nlohmann::json::array();
    const int aIRLen[3] = {4, 5, 8};
    for (int i = 0; i < 3; ++i) {
      a.push_back({{"name", "TAP" + std::to_string(i)}, {"irlen", aIRLen[i]}, {"idcode", 0x10000001 + 2 * i}});
    }
    pSim->Config["targets"]["board1"]["jtag_chain"] = a;
  }
  void TearDown() override {
    if (!pDlg.isNull()) {
      pDlg->reject();
      guitest::workerBarrier();
      if (!pDlg.isNull()) {
        pDlg->Release();
      }
    }
    ParviWindowTest::TearDown();
  }
  /* The window on the sample project; Change edits the open project on the worker first. */
  void Begin(const std::function<void(PROJ_DATA&)>& Change = nullptr) {
    Start({"-openprj", Project()});
    if (Change) {
      ASSERT_TRUE(guitest::workerRun([&] {
        std::unique_ptr<PROJ_DATA> p(new PROJ_DATA);
        PROJ_GetProject(p.get());
        Change(*p);
        PROJ_SetGeneralSettings(&p->General);
        PROJ_SetJTAGSettings(&p->Jtag);
        PROJ_SetCpuSettings(&p->Cpu);
        PROJ_SetFlashSettings(&p->Flash);
        PROJ_SetProductionSettings(&p->Production);
        PROJ_SetPerformanceSettings(&p->Performance);
        PROJ_SetModified(0);
      }));
    }
  }
  /* A project made for the device, as a new project would be. */
  void BeginOn(const char* sDevice) {
    Begin();
    bool Found = false;
    ASSERT_TRUE(guitest::workerRun([&] { Found = PROJDLG_MakeProjectFor(sDevice); }));
    ASSERT_TRUE(Found) << sDevice;
  }
  /* The dialog, shown and loaded (job 4 done). */
  ProjSettingsDialog* OpenDlg(uint32_t Page = 0xFFFFFFFFu, uint32_t Bank = 0) {
    pDlg = new ProjSettingsDialog(pWin, Page, Bank);
    pDlg->show();
    EXPECT_TRUE(guitest::workerBarrier());
    EXPECT_TRUE(guitest::tryUntil([&] { return pDlg.isNull() || pDlg->IsLoaded(); }));
    Settle();
    return pDlg.data();
  }
  /* Until every request of the dialog and its bank widgets is done (a
   * completion may post again: the loader list grows once). */
  void Settle() {
    EXPECT_TRUE(guitest::tryUntil([&] {
      guitest::workerBarrier();
      return pDlg.isNull() || pDlg->GetPendingRequests() == 0;
    }, 20000));
  }
  template <class T>
  T* W(const char* sName) const {
    T* p = pDlg.isNull() ? nullptr : pDlg->findChild<T*>(QString::fromLatin1(sName));
    EXPECT_NE(p, nullptr) << sName;
    return p;
  }
  QString CurrentEntry() const {
    QTreeWidgetItem* p = pDlg->GetTree()->currentItem();
    return p != nullptr ? p->text(0) : QString();
  }
  /* OK, then the save job and its completion. */
  void ClickOK() {
    ASSERT_TRUE(pDlg->GetOKButton()->isEnabled());
    pDlg->GetOKButton()->click();
    ASSERT_TRUE(guitest::workerBarrier());
  }
  /* The open project, copied out on the worker. */
  std::unique_ptr<PROJ_DATA> Saved() {
    std::unique_ptr<PROJ_DATA> p(new PROJ_DATA);
    EXPECT_TRUE(guitest::workerRun([&] { PROJ_GetProject(p.get()); }));
    return p;
  }
  /* The project's own sections alike: the device area is not the project's,
   * PROJ_GetProject reads it from the MCU database each time (and the
   * database marks a bank's layout dynamic once any of its loaders
   * reports the layout at run time, as job 53 finds out). */
  static bool SameStored(const PROJ_DATA& a, const PROJ_DATA& b) {
    return a.AppVersion == b.AppVersion && a.FileVersion == b.FileVersion &&
           std::memcmp(&a.General, &b.General, sizeof(a.General)) == 0 &&
           std::memcmp(&a.Jtag, &b.Jtag, sizeof(a.Jtag)) == 0 && std::memcmp(&a.Cpu, &b.Cpu, sizeof(a.Cpu)) == 0 &&
           std::memcmp(&a.Flash, &b.Flash, sizeof(a.Flash)) == 0 &&
           std::memcmp(&a.Production, &b.Production, sizeof(a.Production)) == 0 &&
           std::memcmp(&a.Performance, &b.Performance, sizeof(a.Performance)) == 0;
  }
  bool IsModified() {
    int m = -1;
    EXPECT_TRUE(guitest::workerRun([&] { m = PROJ_IsModified(); }));
    return m == 1;
  }
  bool IsConnected() {
    int c = -1;
    EXPECT_TRUE(guitest::workerRun([&] { c = TARGET_IsConnected(); }));
    return c == 1;
  }
};

#endif
