/*
 * What Vistrel's core tests share: a private folder as HOME, settings
 * folder and registry, the simulated library beside the test, the headless
 * GUI services, the operation log captured, and the real worker started
 * with the program's job table (process-wide: every CTest case runs in a
 * process of its own).
 *
 *   TEST_F(VizTest, X) { StartSim(); StartWorker(); ... ASSERT_TRUE(TestWorkerBarrier()); }
 */
#ifndef VIZ_TESTSUPPORT_H
#define VIZ_TESTSUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "TESTSUPPORT_WORKER.h"
#include "VIZ_APP.h"
#include "VIZ_GUI_HEADLESS.h"
#include "VIZ_JOBS.h"
#include "VIZ_TestLog.h"

class VizTest : public TempDirTest {
public:
  VIZ_GUI_HEADLESS Gui;
  TestSimProbe Sim{ZELVO_SOURCE_DIR "/vistrel/tests/data/sim-viz.json"};
  VIZ_START_OPTIONS Options = {};
  std::vector<std::string> Args;
  std::vector<char*> Argv;

  void SetUp() override {
    TempDirTest::SetUp();
    mkdir(P("home").c_str(), 0700);
    mkdir(P("config").c_str(), 0700);
    setenv("HOME", P("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    setenv("KOVREN_REGISTRY_DIR", P("registry").c_str(), 1);
    Sim.Config["library"]["state_dir"] = P("state");
    mkdir(P("state").c_str(), 0777);
    Gui.Install();
    VIZ_TEST_SetLogSink(VizLogSink);
  }
  void TearDown() override {
    VIZ_TEST_SetLogSink(nullptr);
    Gui.Uninstall();
    TempDirTest::TearDown();
  }
  void StartSim() { Sim.Start(); }
  /* The program's table on the worker; job 0 with the arguments (program name first). */
  void StartWorker(std::vector<std::string> a = {}) {
    Args = {"Vistrel"};
    Args.insert(Args.end(), a.begin(), a.end());
    Argv.clear();
    for (std::string& s : Args) {
      Argv.push_back(&s[0]);
    }
    Argv.push_back(nullptr);
    Options = {};
    Options.argc = (int32_t)Args.size();
    Options.argv = Argv.data();
    ASSERT_EQ(APP_PostInit(VIZ_GetMainWindow(), &Options, VIZ_OnInitDone), 0);
    ASSERT_TRUE(TestWorkerBarrier());
    ASSERT_TRUE(TestWorkerBarrier());  /* and the jobs job 0 posted */
  }
  /* The settings file's path. */
  std::string SettingsPath() const { return P("config") + "/Kovren/VistrelSettings.ini"; }
};

#endif
