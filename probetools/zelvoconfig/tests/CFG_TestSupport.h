/*
 * What the configurator core's tests share: a recording owner in place of
 * the main window (every status text and log line in order, message boxes
 * answered after a delay the test chooses, or never), the completions that
 * count finished jobs, and a fixture with a private folder as registry and
 * state folder, the simulated library beside the test and the real worker.
 *
 *   TEST_F(CfgTest, X) { Sim.Config["probes"] = ...; StartSim(); StartWorker(); APP_GetList(&Owner, Lists, OnDone); ... }
 *
 * The worker is process-wide and ends for good with APP_CloseWorker: every
 * CTest case runs in a process of its own.
 */
#ifndef CFG_TESTSUPPORT_H
#define CFG_TESTSUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "APP_CFG.h"
#include "EMUCFG.h"
#include "EMULIST.h"
#include "FWINFO.h"
#include "GUI_OWNER.h"
#include "PROBEDLL.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"

/* The main window's stand-in: keeps what the worker reports. */
class RecordingOwner {
public:
  struct BOX {
    int Type;
    std::string Title;
    std::string Text;
  };

  GUI_OWNER Owner;          /* handed to the submitters */
  int AnswerDelayMs = 0;    /* a box is answered this long after it was asked for; -1 = never */

  RecordingOwner() {
    static const GUI_OWNER_FUNCS Funcs = {_UpdateGUI, _ShowMsgBox, _Log};
    EXPECT_EQ(GUI_InitOwner(&Owner, &Funcs, this), 0);
  }
  ~RecordingOwner() {
    for (std::thread& t : m_Answerers) {
      t.join();
    }
    GUI_ExitOwner(&Owner);
  }
  static RecordingOwner* From(GUI_OWNER* p) { return static_cast<RecordingOwner*>(p->pContext); }

  std::vector<std::string> Statuses() const { return _Copy(m_Statuses); }
  std::vector<std::string> Logs() const { return _Copy(m_Logs); }
  std::vector<BOX> Boxes() const { return _Copy(m_Boxes); }
  std::string LogText() const {
    std::string s;
    for (const std::string& l : Logs()) {
      s += l;
    }
    return s;
  }
  /* Jobs finished (completions run) per job id. */
  int Done(uint32_t Id) const {
    std::lock_guard<std::mutex> g(m_Lock);
    auto it = m_Done.find(Id);
    return it != m_Done.end() ? it->second : 0;
  }
  int LastResult(uint32_t Id) const {
    std::lock_guard<std::mutex> g(m_Lock);
    auto it = m_LastResult.find(Id);
    return it != m_LastResult.end() ? it->second : -99;
  }
  /* Waits until Pred holds (looked at on every report, and every 20 ms), at
   * most TimeoutMs. */
  bool WaitFor(const std::function<bool()>& Pred, int TimeoutMs = 10000) const {
    auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    std::unique_lock<std::mutex> g(m_Lock);
    for (;;) {
      g.unlock();
      bool Holds = Pred();
      g.lock();
      if (Holds) {
        return true;
      }
      if (std::chrono::steady_clock::now() >= End) {
        return false;
      }
      m_Changed.wait_for(g, std::chrono::milliseconds(20));
    }
  }
  bool WaitDone(uint32_t Id, int Count, int TimeoutMs = 10000) const {
    return WaitFor([&] { return Done(Id) >= Count; }, TimeoutMs);
  }
  /* The completion every test job gets. */
  static void OnDone(CFG_JOB* pJob) {
    RecordingOwner* p = From(APP_GetJobOwner(pJob));
    {
      std::lock_guard<std::mutex> g(p->m_Lock);
      p->m_Done[pJob->Head.Id]++;
      p->m_LastResult[pJob->Head.Id] = APP_GetJobResult(pJob);
    }
    p->m_Changed.notify_all();
  }

private:
  template <typename T>
  std::vector<T> _Copy(const std::vector<T>& v) const {
    std::lock_guard<std::mutex> g(m_Lock);
    return v;
  }
  void _Add(std::vector<std::string>* pv, const std::string& s) {
    {
      std::lock_guard<std::mutex> g(m_Lock);
      pv->push_back(s);
    }
    m_Changed.notify_all();
  }
  static void _UpdateGUI(GUI_OWNER* p) { From(p)->_Add(&From(p)->m_Statuses, p->acStatus); }
  static void _Log(GUI_OWNER* p, const char* s) { From(p)->_Add(&From(p)->m_Logs, s); }
  static void _ShowMsgBox(GUI_OWNER* p) {
    RecordingOwner* r = From(p);
    {
      std::lock_guard<std::mutex> g(r->m_Lock);
      r->m_Boxes.push_back({p->MsgType, p->acMsgTitle, p->acMsgText});
      if (r->AnswerDelayMs >= 0) {
        int Delay = r->AnswerDelayMs;
        r->m_Answerers.emplace_back([p, Delay] {  /* the GUI thread's slot, later */
          std::this_thread::sleep_for(std::chrono::milliseconds(Delay));
          GUI_Lock(p);
          GUI_AnswerMessageBox(p);
          GUI_Unlock(p);
        });
      }
    }
    r->m_Changed.notify_all();
  }

  mutable std::mutex m_Lock;
  mutable std::condition_variable m_Changed;
  std::vector<std::string> m_Statuses;
  std::vector<std::string> m_Logs;
  std::vector<BOX> m_Boxes;
  std::map<uint32_t, int> m_Done;
  std::map<uint32_t, int> m_LastResult;
  std::vector<std::thread> m_Answerers;
};

/* One probe of the simulated library's configuration. */
inline nlohmann::json UsbProbe(uint32_t SN, uint32_t USBAddr = 0) {
  return {{"serial", SN}, {"usb_address", USBAddr}, {"nickname", "SIM"}};
}
inline nlohmann::json IpProbe(uint32_t SN, const std::string& sIP) {
  return {{"serial", SN}, {"connection", "ip"}, {"ip", sIP}};
}
/* Count USB probes with the serial numbers from First on. */
inline nlohmann::json UsbProbes(uint32_t First, uint32_t Count) {
  nlohmann::json v = nlohmann::json::array();
  for (uint32_t i = 0; i < Count; i++) {
    v.push_back(UsbProbe(First + i));
  }
  return v;
}
/* A record as the window hands it to a job: the probe's serial number and
 * connection, everything else zero. */
inline EMU_INFO ProbeRecord(uint32_t SN, uint32_t Connection = EMU_CONN_USB) {
  EMU_INFO r;
  memset(&r, 0, sizeof(r));
  r.SerialNo = SN;
  r.Connection = Connection;
  return r;
}

class CfgTest : public TempDirTest {
public:
  RecordingOwner Rec;
  GUI_OWNER* pOwner = &Rec.Owner;
  EMU_LIST_SET aLists[2];  /* worker set, display set */
  TestSimProbe Sim{ZELVO_SOURCE_DIR "/probetools/zelvoconfig/tests/data/sim-cfg.json"};
  bool WorkerStarted = false;

  void SetUp() override {
    TempDirTest::SetUp();
    setenv("KOVREN_REGISTRY_DIR", P("registry").c_str(), 1);
    ASSERT_EQ(EMULIST_Init(&aLists[0]), 0);
    ASSERT_EQ(EMULIST_Init(&aLists[1]), 0);
    Sim.Config["library"]["state_dir"] = P("state");
    mkdir(P("state").c_str(), 0777);
  }
  void TearDown() override {
    if (WorkerStarted) {
      APP_CloseWorker(pOwner);
    }
    EMULIST_Exit(&aLists[0]);
    EMULIST_Exit(&aLists[1]);
    TempDirTest::TearDown();
  }
  void StartSim() { Sim.Start(); }
  void StartWorker() {
    ASSERT_EQ(APP_InitWorker(), 0);
    WorkerStarted = true;
  }
  /* The state folder's copy of a probe's configuration memory. */
  std::vector<uint8_t> ConfigFile(uint32_t SN) const {
    std::string s = TestReadFile(P("state/probe_" + std::to_string(SN) + "_config.bin"), "");
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  void WriteConfigFile(uint32_t SN, const std::vector<uint8_t>& v) const {
    TestWriteFile(P("state/probe_" + std::to_string(SN) + "_config.bin"), std::string(v.begin(), v.end()));
  }
  /* The trace lines since the mark as JSON objects. */
  std::vector<nlohmann::json> TraceJson() const {
    std::vector<nlohmann::json> v;
    for (const std::string& s : Sim.Trace()) {
      v.push_back(nlohmann::json::parse(s, nullptr, false));
    }
    return v;
  }
  /* Calls of one function since the mark, their argument lists. */
  std::vector<nlohmann::json> Calls(const std::string& sFn) const {
    std::vector<nlohmann::json> v;
    for (const nlohmann::json& j : TraceJson()) {
      if (j.is_object() && j.value("fn", "") == "VEZOREVI_" + sFn) {
        v.push_back(j["args"]);
      }
    }
    return v;
  }
  /* The display list of an interface, copied under its lock. */
  std::vector<EMU_INFO> Display(uint32_t Interface) {
    EMULIST_Lock(&aLists[1]);
    const EMU_LIST& l = Interface == EMULIST_IF_USB ? aLists[1].USB : aLists[1].IP;
    std::vector<EMU_INFO> v(l.paInfo, l.paInfo + l.Count);
    EMULIST_Unlock(&aLists[1]);
    return v;
  }
  const EMU_INFO* Find(const std::vector<EMU_INFO>& v, uint32_t SN) {
    for (const EMU_INFO& r : v) {
      if (r.SerialNo == SN) {
        return &r;
      }
    }
    return nullptr;
  }
  /* Runs exactly n refreshes and returns with the worker idle: the test's
   * completion switches auto refresh off after the n-th, so the refresh's
   * next pass does nothing and then waits without limit. (The submitter's
   * own wake-up ends the first wait at once, so refreshes follow each other
   * without a pause until then.) */
  void RunRefreshes(int n) {
    s_pSelf.store(this);
    int Idle = m_Idle.load();
    m_StopAfter.store(m_Refreshes.load() + n);
    if (!Posted) {
      ASSERT_EQ(APP_GetList(pOwner, aLists, OnRefresh), 0);
      Posted = true;
    } else {
      APP_SetAutoRefresh(1);
    }
    ASSERT_TRUE(Rec.WaitFor([&] { return m_Refreshes.load() >= m_StopAfter.load() && m_Idle.load() > Idle; }, 60000))
        << "refreshes " << m_Refreshes.load() << " of " << m_StopAfter.load();
  }
  /* Whether the pass refreshed is told by its closing status text, not by
   * the period now: the test may switch auto refresh on between the
   * handler's look at the period and this completion. */
  static void OnRefresh(CFG_JOB* pJob) {
    CfgTest* pSelf = s_pSelf.load();
    int Totals = 0;
    for (const std::string& s : pSelf->Rec.Statuses()) {
      if (s.size() > 6 && s.compare(s.size() - 6, 6, " found") == 0) {
        Totals++;  /* "%d probes/ programmers found": the end of a refresh */
      }
    }
    if (Totals == pSelf->m_Totals) {
      pSelf->m_Idle++;  /* the pass after the last refresh: nothing done */
    } else {
      pSelf->m_Totals = Totals;
      if (++pSelf->m_Refreshes >= pSelf->m_StopAfter.load()) {
        APP_SetAutoRefresh(0);
      }
    }
    RecordingOwner::OnDone(pJob);
  }
  /* Set by the test thread before every round, read by the worker. */
  inline static std::atomic<CfgTest*> s_pSelf{nullptr};
  std::atomic<int> m_Refreshes{0};
  std::atomic<int> m_Idle{0};
  std::atomic<int> m_StopAfter{0};
  int m_Totals = 0;  /* closing status texts seen (worker thread) */
  bool Posted = false;
  /* Runs one job through its submitter and waits for its completion. */
  int RunJob(uint32_t Id, const std::function<int()>& Submit) {
    int Before = Rec.Done(Id);
    EXPECT_EQ(Submit(), 0);
    EXPECT_TRUE(Rec.WaitDone(Id, Before + 1)) << "job " << Id;
    return Rec.LastResult(Id);
  }
};

#endif
