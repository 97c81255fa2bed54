/*
 * What ParviLite's core tests share: a fixture with a private settings
 * folder (XDG_CONFIG_HOME), the simulated library beside the test on the
 * configuration tests/data/simlite.json (extended per case), the real
 * worker with ParviLite's job table, and a job runner that records every
 * output line ("ERROR: " before the error outputs, as the log shows them)
 * and the message boxes the jobs asked for.
 *
 *   TEST_F(LiteTest, X) { Sim.Start(); LITE_JOB* p = NewJob(LITE_JOB_ERASE_CHIP); ... Run(p); Lines(); }
 *
 * The worker is process-wide and ends for good with LITE_StopWorker: every
 * CTest case runs in a process of its own.
 */
#ifndef LITE_TESTSUPPORT_H
#define LITE_TESTSUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "LITE.h"
#include "PROBEDLL.h"
#include "SYS.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"

class LiteTest : public ::testing::Test, public LITE_MSGBOX_OWNER {
protected:
  struct BOX {
    std::string Title;
    std::string Text;
    std::string Button;
  };

  TestTempFolder Home{"lite_home_"};
  TestSimProbe   Sim{LITE_TEST_DATA "/simlite.json"};

  void SetUp() override {
    setenv("XDG_CONFIG_HOME", Home.Dir().c_str(), 1);
    SYS_DIR_Create((Home.Dir() + "/Kovren").c_str());
    pfShowMsgBox = _ShowMsgBox;
    LITE_SetMsgBoxOwner(this);
    memset(LITE_GetSettings(), 0, sizeof(LITE_SETTINGS));
    ASSERT_EQ(LITE_InitWorker(), 0);
  }
  void TearDown() override {
    LITE_StopWorker(nullptr);
    LITE_SetMsgBoxOwner(nullptr);
  }

  /* The settings file's path. */
  std::string SettingsPath() const { return Home.Path("Kovren/" LITE_SETTINGS_FILE); }

  /* A heap record of the job with the recording outputs. */
  LITE_JOB* NewJob(uint32_t Id) {
    LITE_JOB* p = LITE_AllocJob(Id, this);
    p->pfInfo = _OnInfo;
    p->pfError = _OnError;
    p->pfDone = _OnDone;
    p->pUser = this;
    return p;
  }
  /* Posts the job and waits until its completion ran: its result. */
  int Run(LITE_JOB* p) {
    SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
    {
      std::lock_guard<std::mutex> g(m_Lock);
      m_hDone = hDone;
      m_LastResult = -12345;
    }
    EXPECT_EQ(LITE_PostJob(p), 0);
    EXPECT_EQ(SYS_EVENT_Wait(hDone, 30000), (int)SYS_WAIT_OBJECT_0);
    SYS_CloseHandle(hDone);
    std::lock_guard<std::mutex> g(m_Lock);
    m_hDone = nullptr;
    return m_LastResult;
  }
  /* A target job for the settings' device, interface, speed and banks. */
  LITE_JOB* NewTargetJob(uint32_t Id, const LITE_SETTINGS& S) {
    LITE_JOB* p = NewJob(Id);
    EXPECT_EQ(LITE_FillTargetJob(p, &S), 0);
    return p;
  }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> g(m_Lock);
    return m_Lines;
  }
  void ClearLines() {
    std::lock_guard<std::mutex> g(m_Lock);
    m_Lines.clear();
  }
  std::vector<BOX> Boxes() {
    std::lock_guard<std::mutex> g(m_Lock);
    return m_Boxes;
  }
  /* The library calls traced since the mark, as JSON lines ("fn", "args"). */
  std::vector<nlohmann::json> Calls() const {
    std::vector<nlohmann::json> v;
    for (const std::string& s : Sim.Trace()) {
      nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
      if (j.is_object() && j.contains("fn")) {
        v.push_back(j);
      }
    }
    return v;
  }
  /* The texts of the traced ExecCommand calls, in order. */
  std::vector<std::string> Commands() const {
    std::vector<std::string> v;
    for (const nlohmann::json& j : Calls()) {
      if (j["fn"] == "VEZOREVI_ExecCommand" || j["fn"] == "ZELVO_ExecCommand") {
        v.push_back(j["args"][0].get<std::string>());
      }
    }
    return v;
  }
  /* Target memory through the library's back door (an open probe needed). */
  std::vector<uint8_t> ReadTarget(uint32_t Addr, uint32_t n) {
    auto pfRead = (int (*)(uint32_t, uint32_t, void*))PROBEDLL_GetFunc("SIMPROBE_ReadMem");
    std::vector<uint8_t> v(n);
    EXPECT_NE(pfRead, nullptr);
    EXPECT_EQ(pfRead(Addr, n, v.data()), (int)n);
    return v;
  }
  void WriteTarget(uint32_t Addr, const std::vector<uint8_t>& Data) {
    auto pfWrite = (int (*)(uint32_t, uint32_t, const void*))PROBEDLL_GetFunc("SIMPROBE_WriteMem");
    ASSERT_NE(pfWrite, nullptr);
    ASSERT_EQ(pfWrite(Addr, (uint32_t)Data.size(), Data.data()), (int)Data.size());
  }

private:
  static LiteTest* _Self(LITE_JOB* p) { return static_cast<LiteTest*>(p->pUser); }
  static void _OnInfo(LITE_JOB* p, const char* s) {
    std::lock_guard<std::mutex> g(_Self(p)->m_Lock);
    _Self(p)->m_Lines.push_back(s);
  }
  static void _OnError(LITE_JOB* p, const char* s) {
    std::lock_guard<std::mutex> g(_Self(p)->m_Lock);
    _Self(p)->m_Lines.push_back(std::string("ERROR: ") + s);
  }
  static void _OnDone(LITE_JOB* p) {
    LiteTest* pSelf = _Self(p);
    std::lock_guard<std::mutex> g(pSelf->m_Lock);
    pSelf->m_LastResult = p->Result;
    pSelf->OnDone(p);
    SYS_EVENT_Set(pSelf->m_hDone);
  }
  static int _ShowMsgBox(LITE_MSGBOX_OWNER* pOwner, const char* sTitle, const char* sText, const char* sBtn0) {
    LiteTest* pSelf = static_cast<LiteTest*>(pOwner);
    std::lock_guard<std::mutex> g(pSelf->m_Lock);
    pSelf->m_Boxes.push_back({sTitle, sText, sBtn0 != nullptr ? sBtn0 : ""});
    return 0;
  }

protected:
  /* Called in the completion with the lock held: a case keeps what it needs of the record. */
  std::function<void(LITE_JOB*)> OnDone = [](LITE_JOB*) {};

private:
  std::mutex               m_Lock;
  std::vector<std::string> m_Lines;
  std::vector<BOX>         m_Boxes;
  SYS_HANDLE               m_hDone = nullptr;
  int                      m_LastResult = 0;
};

#endif
