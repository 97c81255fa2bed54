/*
 * What Parvi's application tests share: the framework's fixture
 * (APP_FrameTestSupport.h: a private folder as the user's configuration
 * folder and registry, the headless GUI services installed as the main
 * window, the settings file opened) with Parvi's program and option tables
 * installed, and on request the simulated probe library with the Parvi simulator
 * configuration (flash/tests/data/simparvi.json) behind the MCU database
 * and (a copy of) the shipped flash-device list. Project fixtures are copied from
 * app/tests/data/ into the folder, so saves never touch the source tree.
 *
 *   TEST_F(AppTest, Something) { StartSim(); PROJ_Open(Fixture("sim-cm4f.parvi").c_str()); ... }
 */
#ifndef APP_TESTSUPPORT_H
#define APP_TESTSUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "APP.h"
#include "APP_FrameTestSupport.h"
#include "APP_PARVI.h"
#include "APP_PROJECT.h"
#include "FLASHDEV.h"
#include "GUI_HEADLESS.h"
#include "MCUDB.h"
#include "PROJ.h"
#include "PROJFILE.h"
#include "SETUP.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "UTIL.h"

class AppTest : public AppFrameTest {
protected:
  std::unique_ptr<TestSimProbe> pSim;

  void InstallProgram() override { APP_UseParvi(); }
  void ReleaseProgram() override { MCUDB_Exit(); }
  void TearDown() override {
    if (PROJ_IsOpen() == 1) {  /* leave nothing open for the next case of this process */
      PROJ_SetModified(0);
      PROJ_Close();
    }
    AppFrameTest::TearDown();
  }
  /* The simulator configuration, to be changed before StartSim. */
  TestSimProbe& Sim() {
    if (!pSim) {
      pSim.reset(new TestSimProbe(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json"));
    }
    return *pSim;
  }
  /* Starts the library, the MCU database and (once per process) the
   * shipped flash-device list. */
  void StartSim() {
    Sim().Start();
    ASSERT_EQ(MCUDB_Init(), 0);
    static bool s_ListRead = false;
    if (!s_ListRead) {
      /* a copy of its own: a reader holds the list for itself, and the cases run side by side */
      ASSERT_TRUE(TestCopyFile(ZELVO_BIN_DIR "/ETC/Parvi/Flash.csv", P("Flash.csv")));
      char acErr[256];
      ASSERT_EQ(FLASHDEV_ReadFile(P("Flash.csv").c_str(), acErr, sizeof(acErr)), 0) << acErr;
      s_ListRead = true;
    }
    PROJ_Init();
  }
  /* A copy of a fixture of app/tests/data/ in the test's folder. */
  std::string Fixture(const std::string& sName) {
    std::string sTo = P(sName);
    EXPECT_TRUE(TestCopyFile(std::string(ZELVO_SOURCE_DIR) + "/app/tests/data/" + sName, sTo)) << sName;
    return sTo;
  }
  /* A project file of the test's own. */
  std::string ProjectFile(const std::string& sName, const std::string& sText) {
    std::string s = P(sName);
    TestWriteFile(s, sText);
    return s;
  }
  /* The live project's sections, copied out. */
  std::unique_ptr<PROJ_DATA> Project() const {
    std::unique_ptr<PROJ_DATA> p(new PROJ_DATA);
    PROJ_GetProject(p.get());
    return p;
  }
};

/* Whether bit n of a sector selection is set. */
inline bool SectorBit(const PROJ_FLASH_BANK& b, uint32_t n) {
  return (b.aSectorSel[n / 8] >> (n % 8)) & 1;
}

/* The selected sectors of a bank below n, as a list. */
inline std::vector<uint32_t> SelectedSectors(const PROJ_FLASH_BANK& b, uint32_t n = PROJ_MAX_SECTORS) {
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i < n; ++i) {
    if (SectorBit(b, i)) {
      v.push_back(i);
    }
  }
  return v;
}

#endif
