/*
 * What the connection tests share: the application fixture with the
 * simulated library started and the SIM-CM4F project open, helpers that
 * change a section of the live project, the trace read as lines, and the
 * text of the last error box.
 */
#ifndef APP_CONNTESTSUPPORT_H
#define APP_CONNTESTSUPPORT_H

#include <dirent.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "APP_CONNECT.h"
#include "APP_TestSupport.h"
#include "INITSTEP_RUN.h"
#include "TARGET.h"

class ConnTest : public AppTest {
protected:
  void TearDown() override {
    TARGET_Disconnect();
    APP_CloseProbe();
    APP_OverrideConnectSettings(nullptr);
    TARGET_SetRXIDCode(nullptr);
    AppTest::TearDown();
  }
  /* Starts the library (after the test changed its configuration) and
   * opens the SIM-CM4F project. */
  void Open(const std::string& sFixture = "sim-cm4f.parvi") {
    StartSim();
    ASSERT_EQ(PROJ_Open(Fixture(sFixture).c_str()), 0);
    Gui.ClearBoxes();
    Gui.ClearLog();
    Sim().MarkTrace();
  }
  void Cpu(const std::function<void(PROJ_CPU&)>& f) {
    std::unique_ptr<PROJ_CPU> p(new PROJ_CPU);
    PROJ_GetCpuSettings(p.get());
    f(*p);
    PROJ_SetCpuSettings(p.get());
  }
  void General(const std::function<void(PROJ_GENERAL&)>& f) {
    PROJ_GENERAL g;
    PROJ_GetGeneralSettings(&g);
    f(g);
    PROJ_SetGeneralSettings(&g);
  }
  void Jtag(const std::function<void(PROJ_JTAG&)>& f) {
    std::unique_ptr<PROJ_JTAG> p(new PROJ_JTAG);
    PROJ_GetJTAGSettings(p.get());
    f(*p);
    PROJ_SetJTAGSettings(p.get());
  }
  void Production(const std::function<void(PROJ_PRODUCTION&)>& f) {
    std::unique_ptr<PROJ_PRODUCTION> p(new PROJ_PRODUCTION);
    PROJ_GetProductionSettings(p.get());
    f(*p);
    PROJ_SetProductionSettings(p.get());
  }
  void Banks(const std::function<void(PROJ_FLASH&)>& f) {
    std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
    PROJ_GetFlashSettings(p.get());
    f(*p);
    PROJ_SetFlashSettings(p.get());
  }
  /* Makes the project's device another one of the database, its banks too. */
  void UseDevice(const std::string& sName) {
    int Dev = MCUDB_FindDevice(sName.c_str());
    ASSERT_GE(Dev, 0) << sName;
    Cpu([&](PROJ_CPU& c) {
      c.DeviceIndex = (uint32_t)Dev;
      c.DllDeviceIndex = (uint32_t)MCUDB_GetDLLIndex(Dev);  /* the library's loader queries name it */
    });
    std::unique_ptr<PROJ_FLASH> pFlash(new PROJ_FLASH);
    PROJ_GetFlashSettings(pFlash.get());
    std::unique_ptr<PROJ_CPU> pCpu(new PROJ_CPU);
    PROJ_GetCpuSettings(pCpu.get());
    APP_SetBanksFromDevice(pCpu.get(), pFlash.get());
    PROJ_SetFlashSettings(pFlash.get());
  }
  /* Sets the init steps: {action, value0, value1}. */
  void InitSteps(const std::vector<std::vector<uint32_t>>& aSteps) {
    Cpu([&](PROJ_CPU& c) {
      std::memset(c.aInitSteps, 0, sizeof(c.aInitSteps));
      c.NumInitSteps = (uint32_t)aSteps.size();
      for (size_t i = 0; i < aSteps.size(); ++i) {
        c.aInitSteps[i].Action = aSteps[i][0];
        c.aInitSteps[i].Value0 = aSteps[i].size() > 1 ? aSteps[i][1] : 0;
        c.aInitSteps[i].Value1 = aSteps[i].size() > 2 ? aSteps[i][2] : 0;
      }
    });
  }
  /* Index of the first trace line since the mark containing s, -1. */
  int TraceIndex(const std::string& s) const {
    std::vector<std::string> v = pSim->Trace();
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i].find(s) != std::string::npos) {
        return (int)i;
      }
    }
    return -1;
  }
  size_t TraceCount(const std::string& s) const {
    size_t n = 0;
    for (const std::string& l : pSim->Trace()) {
      n += l.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
  }
  /* Texts of the error boxes shown so far. */
  std::vector<std::string> ErrorBoxes() const {
    std::vector<std::string> v;
    for (const GUI_HEADLESS::BOX& b : Gui.Boxes()) {
      if (b.Kind == APP_BOX_ERROR) {
        v.push_back(b.Text);
      }
    }
    return v;
  }
  std::string LastError() const {
    std::vector<std::string> v = ErrorBoxes();
    return v.empty() ? std::string() : v.back();
  }
};

inline bool Has(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }

/* Kernel thread ids of this process whose name begins with sPrefix. */
inline std::vector<std::string> TestThreadsNamed(const std::string& sPrefix) {
  std::vector<std::string> v;
  DIR* d = opendir("/proc/self/task");
  for (struct dirent* e = d != nullptr ? readdir(d) : nullptr; e != nullptr; e = readdir(d)) {
    std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string sName;
    if (std::getline(f, sName) && sName.rfind(sPrefix, 0) == 0) {
      v.push_back(e->d_name);
    }
  }
  if (d != nullptr) {
    closedir(d);
  }
  return v;
}

#endif
