/*
 * What Dunmo's core tests share: a private settings folder
 * (XDG_CONFIG_HOME), the simulated library on tests/data/simdunmo.json
 * (extended per case), the real worker with Dunmo's job table, and a
 * recording main window: a MEMV_WINDOW whose signal function counts the
 * signals and keeps the error and warning texts in order.
 *
 *   TEST_F(DunmoTest, X) { Sim.Start(); UseWindow(); MEMV_PostConnect(); Barrier(); Calls(); }
 *
 * The worker is process-wide and ends for good at the stop: every CTest
 * case runs in a process of its own.
 */
#ifndef MEMV_TESTSUPPORT_H
#define MEMV_TESTSUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "MEMV.h"
#include "PROBEDLL.h"
#include "SETTINGS.h"
#include "SYS.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "TESTSUPPORT_WORKER.h"

class DunmoTest : public ::testing::Test {
protected:
  TestTempFolder Home{"dunmo_home_"};
  TestSimProbe   Sim{MEMV_TEST_DATA "/simdunmo.json"};
  MEMV_WINDOW    W;

  void SetUp() override {
    setenv("XDG_CONFIG_HOME", Home.Dir().c_str(), 1);
    SYS_DIR_Create((Home.Dir() + "/Kovren").c_str());
    ASSERT_EQ(MEMV_InitWindow(&W, _Record, this), 0);
  }
  void TearDown() override {
    MEMV_SetClosing(&W);
    MEMV_StopWorker();
    MEMV_CloseProbe();
    MEMV_SetMainWindow(nullptr);
    MEMV_ExitWindow(&W);
    SETTINGS_Exit();
  }

  /* The recording window becomes the main window; the worker starts. */
  void UseWindow() {
    MEMV_SetMainWindow(&W);
    ASSERT_EQ(MEMV_InitWorker(), 0);
  }
  static bool Barrier() { return TestWorkerBarrier(20000); }

  std::string SettingsPath() const { return Home.Path("Kovren/" MEMV_SETTINGS_FILE); }
  void WriteSettings(const std::string& sText) {
    SETTINGS_Exit();  // the store reads the new file on its next open
    TestWriteFile(SettingsPath(), sText);
  }
  void RemoveSettings() {
    SETTINGS_Exit();
    unlink(SettingsPath().c_str());
  }
  /* Identity and time stamp of the file (empty when it does not exist). */
  std::string Stamp() const {
    struct stat St;
    if (stat(SettingsPath().c_str(), &St) != 0) {
      return "";
    }
    return std::to_string(St.st_ino) + ":" + std::to_string(St.st_mtim.tv_sec) + "." +
           std::to_string(St.st_mtim.tv_nsec) + ":" + TestReadFile(SettingsPath(), "");
  }

  /* The library calls since the mark as "fn(args)" without the prefix; text commands as "cmd:<text>". */
  std::vector<std::string> Calls() const {
    std::vector<std::string> v;
    for (const std::string& s : Sim.Trace()) {
      nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
      if (!j.is_object()) {
        continue;
      }
      if (j.contains("command")) {
        v.push_back("cmd:" + j["command"].get<std::string>());
      } else if (j.contains("fn")) {
        std::string sFn = j["fn"].get<std::string>();
        size_t      Us = sFn.find('_');
        std::string sArgs = j.contains("args") ? j["args"].dump() : "[]";
        v.push_back(sFn.substr(Us + 1) + "(" + sArgs.substr(1, sArgs.size() - 2) + ")");
      }
    }
    return v;
  }
  size_t CountCalls(const std::string& sPrefix) const {
    size_t n = 0;
    for (const std::string& s : Calls()) {
      n += s.compare(0, sPrefix.size(), sPrefix) == 0 ? 1 : 0;
    }
    return n;
  }
  /* sWanted appear in this order among the calls (others may stand between). */
  static ::testing::AssertionResult InOrder(const std::vector<std::string>& vCalls,
                                            const std::vector<std::string>& vWanted) {
    size_t k = 0;
    for (const std::string& s : vCalls) {
      if (k < vWanted.size() && s == vWanted[k]) {
        k++;
      }
    }
    if (k == vWanted.size()) {
      return ::testing::AssertionSuccess();
    }
    std::string sAll;
    for (const std::string& s : vCalls) {
      sAll += s + "\n";
    }
    return ::testing::AssertionFailure() << "missing " << vWanted[k] << " in\n" << sAll;
  }

  std::vector<std::string> Errors() {
    std::lock_guard<std::mutex> g(m_Lock);
    return m_vErrors;
  }
  std::vector<std::string> Warnings() {
    std::lock_guard<std::mutex> g(m_Lock);
    return m_vWarnings;
  }
  int Signals(int Kind) const { return m_aSignals[Kind].load(); }
  std::string Info(int Index) {
    SYS_MUTEX_Lock(W.pGUIMutex, SYS_INFINITE);
    std::string s = W.aacInfo[Index];
    SYS_MUTEX_Unlock(W.pGUIMutex);
    return s;
  }

private:
  std::mutex               m_Lock;
  std::vector<std::string> m_vErrors;
  std::vector<std::string> m_vWarnings;
  std::atomic<int>         m_aSignals[4] = {};

  static void _Record(MEMV_WINDOW* p, int Signal) {
    DunmoTest* t = (DunmoTest*)p->pContext;
    t->m_aSignals[Signal]++;
    char acText[MEMV_MSG_SIZE];
    if ((Signal == MEMV_SIGNAL_SHOW_ERROR || Signal == MEMV_SIGNAL_SHOW_WARNING) &&
        MEMV_TakeMessage(p, Signal, acText, sizeof(acText)) == 1) {
      std::lock_guard<std::mutex> g(t->m_Lock);
      (Signal == MEMV_SIGNAL_SHOW_ERROR ? t->m_vErrors : t->m_vWarnings).push_back(acText);
    }
  }
};

#endif
