/*
 * What the Parvi dialog tests share: Parvi's program table with the
 * settings file in the test's folder, and on request (useSimulator) the
 * simulated probe library on a copy of flash/tests/data/simparvi.json
 * (state in the test's folder), the application's job table on the worker
 * and, on the worker, the MCU database, the flash-device list, the project
 * module and a copy of the SIM-CM4F project. The project module takes no
 * lock: its state is read on the worker (guitest::workerRun). No GUI
 * services are installed: a box a job asks for answers its default.
 *
 *   TEST_F(ParviDialogTest, X) { useSimulator(); ... guitest::workerBarrier(); ... }
 */
#ifndef PARVIGUI_TESTSUPPORT_H
#define PARVIGUI_TESTSUPPORT_H

#include <functional>
#include <memory>
#include <string>

#include "APP.h"
#include "APP_DLGJOBS.h"
#include "APP_JOBS_PARVI.h"
#include "APP_PARVI.h"
#include "FLASHDEV.h"
#include <QPushButton>
#include <QTest>

#include "GUITEST.h"
#include "INITSTEP_RUN.h"
#include "MCUDB.h"
#include "PROJ.h"
#include "SETUP.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "WORKER.h"

class ParviDialogTest : public GuiTest {
protected:
  TestTempFolder Tmp{"parvigui_"};
  std::unique_ptr<TestSimProbe> pSim;
  bool WorkerRuns = false;

  void SetUp() override {
    GuiTest::SetUp();
    APP_UseParvi();
    APP_ResetReporting();
    ASSERT_EQ(SETUP_Init(), 0);
  }
  void TearDown() override {
    if (WorkerRuns) {
      EXPECT_TRUE(guitest::workerRun([] {
        if (PROJ_IsOpen() == 1) {
          PROJ_SetModified(0);
          PROJ_Close();
        }
      }));
      SYS_HANDLE hEnd = SYS_EVENT_Create(1, 0);
      WORKER_JOB Job = {};
      Job.Id = APP_JOB_SHUTDOWN;
      Job.pPara = hEnd;
      EXPECT_EQ(WORKER_PostJob(&Job), WORKER_POST_OK);
      EXPECT_TRUE(guitest::tryUntil([&] { return SYS_EVENT_Wait(hEnd, 0) == (int)SYS_WAIT_OBJECT_0; }, 10000));
      SYS_CloseHandle(hEnd);
      APP_FreeMCUListOnExit();
      MCUDB_Exit();
    }
    GuiTest::TearDown();
    SETUP_Exit();
    APP_SetProgram(nullptr);
  }
  std::string P(const std::string& sName) const { return Tmp.Path(sName); }

  /* The simulator configuration (a copy the test may change before useSimulator). */
  TestSimProbe& Sim() {
    if (!pSim) {
      pSim.reset(new TestSimProbe(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json"));
      pSim->Config["library"]["state_dir"] = Tmp.Dir();
    }
    return *pSim;
  }
  /* Starts the library with the configuration, the job table on the
   * worker, and on the worker the databases and a copy of the SIM-CM4F
   * project (its Cortex-M register names for the steps). */
  void useSimulator(const std::function<void(nlohmann::json&)>& Change = nullptr) {
    if (Change) {
      Change(Sim().Config);
    }
    Sim().Start();
    ASSERT_EQ(WORKER_SetJobTable(APP_GetJobTable(), APP_NUM_JOBS), 0);
    WorkerRuns = true;
    std::string sFlash = P("Flash.csv");
    std::string sProject = P("sim-cm4f.parvi");
    ASSERT_TRUE(TestCopyFile(ZELVO_BIN_DIR "/ETC/Parvi/Flash.csv", sFlash));
    ASSERT_TRUE(TestCopyFile(std::string(ZELVO_SOURCE_DIR) + "/app/tests/data/sim-cm4f.parvi", sProject));
    int rDb = -1, rList = -1, rOpen = -1;
    ASSERT_TRUE(guitest::workerRun([&] {
      rDb = MCUDB_Init();
      char acErr[256];
      rList = FLASHDEV_GetNumDevices() > 0 ? 0 : FLASHDEV_ReadFile(sFlash.c_str(), acErr, sizeof(acErr));
      APP_CreateMCUListMutex();
      PROJ_Init();
      rOpen = PROJ_Open(sProject.c_str());
      INITSTEP_SelectRegisterNames();
    }));
    ASSERT_EQ(rDb, 0);
    ASSERT_EQ(rList, 0);
    ASSERT_EQ(rOpen, 0);
  }
  /* The open project, copied out on the worker. */
  std::unique_ptr<PROJ_DATA> Project() {
    std::unique_ptr<PROJ_DATA> p(new PROJ_DATA);
    EXPECT_TRUE(guitest::workerRun([&] { PROJ_GetProject(p.get()); }));
    return p;
  }
};

#endif
