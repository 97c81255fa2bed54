/* The worker's behaviour as the window sees it: the program's texts, jobs
 * with auto refresh off, the close while an update runs or a question is
 * open, and many jobs posted while a slow refresh holds the worker. */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "CFG_TestSupport.h"

namespace {

/* Runs Fn on a thread of its own; a call that does not return in time
 * fails the case and ends the process (a hung worker must not hang CTest). */
void _Bounded(const char* sWhat, const std::function<void()>& Fn, int TimeoutMs = 15000) {
  std::packaged_task<void()> Task(Fn);
  std::future<void> Done = Task.get_future();
  std::thread t(std::move(Task));
  if (Done.wait_for(std::chrono::milliseconds(TimeoutMs)) != std::future_status::ready) {
    ADD_FAILURE() << sWhat << " did not return within " << TimeoutMs << " ms";
    fprintf(stderr, "%s hangs: ending the test process\n", sWhat);
    std::_Exit(1);
  }
  t.join();
}

TEST(ProgramStrings, NameVersionTitle) {
  EXPECT_STREQ(APP_GetProductName(), "Zelvo Configurator");
  EXPECT_STREQ(APP_GetVersionText(), "V9.64");
  EXPECT_STREQ(APP_GetAppTitle(), "Kovren Zelvo Configurator V9.64");
  char ac[64];
  APP_FormatProductName(ac, sizeof(ac), "Zelvo PRO", 40100);
  EXPECT_STREQ(ac, "Zelvo PRO V4.01");
  APP_FormatProductName(ac, sizeof(ac), "Zelvo PRO", 0);
  EXPECT_STREQ(ac, "Zelvo PRO");
  const uint8_t abMAC[6] = {0x02, 0xAB, 0x00, 0x10, 0xFF, 0x7C};
  UTIL_FormatMAC(abMAC, ':', ac, sizeof(ac));
  EXPECT_STREQ(ac, "02:AB:00:10:FF:7C");
}

struct Worker : public CfgTest {};

TEST_F(Worker, WithAutoRefreshOffAJobRunsWithoutARefresh) {
  Sim.Config["probes"] = {UsbProbe(123456), UsbProbe(200002, 1)};
  StartSim();
  StartWorker();
  RunRefreshes(1);  /* returns with auto refresh off and the refresh parked */
  Sim.MarkTrace();
  int Idle = m_Idle.load();
  EMULIST_Lock(&aLists[1]);
  aLists[1].USB.SortColumn = EMULIST_COL_SN;
  EMULIST_Unlock(&aLists[1]);
  EXPECT_EQ(RunJob(APP_JOB_SORT_ROWS, [&] { return APP_SortRows(pOwner, aLists, 1, RecordingOwner::OnDone); }), 0);
  std::vector<EMU_INFO> v = Display(EMULIST_IF_USB);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].SerialNo, 200002u);  /* a fresh SN sort: the highest first */
  EXPECT_TRUE(Rec.WaitFor([&] { return m_Idle.load() > Idle; }));  /* the refresh's pass behind the job did nothing */
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));    /* more than a period: still parked */
  EXPECT_TRUE(Calls("EMU_GetList").empty());
  EXPECT_EQ(m_Refreshes.load(), 1);
  RunRefreshes(1);  /* switching auto refresh on wakes the parked refresh */
  EXPECT_EQ(Calls("EMU_GetList").size(), 2u);
}

TEST_F(Worker, CloseWaitsForTheRunningUpdate) {
  Sim.Config["probes"] = {UsbProbe(1001, 1), UsbProbe(1002, 2), UsbProbe(1003, 3)};
  Sim.Config["library"]["faults"] = {{{"call", "UpdateReplaceFirmware"}, {"delay_ms", 500}}};
  StartSim();
  StartWorker();
  std::vector<EMU_INFO> Recs = {ProbeRecord(1001), ProbeRecord(1002), ProbeRecord(1003)};
  ASSERT_EQ(APP_UpdateFW(pOwner, Recs.data(), 3, 0, RecordingOwner::OnDone), 0);
  ASSERT_TRUE(Rec.WaitFor([&] { return !Rec.Logs().empty(); }));
  _Bounded("APP_CloseWorker", [&] { APP_CloseWorker(pOwner); });
  EXPECT_EQ(Rec.Done(APP_JOB_UPDATE_FW), 1);
  std::vector<std::string> Logs = Rec.Logs();
  ASSERT_EQ(Logs.size(), 6u);
  EXPECT_EQ(Logs[4], "Updating firmware of probe/ programmer 3 of 3 via USB (SN: 1003)...\r\n");
  EXPECT_EQ(Logs[5], "Not updated, probe/ programmer firmware is already up to date.\r\n");
  EXPECT_EQ(Calls("UpdateReplaceFirmware").size(), 3u);
  /* the worker has ended: a later request is refused and nothing is left behind */
  EXPECT_LT(APP_SortRows(pOwner, aLists, 1, RecordingOwner::OnDone), 0);
}

/* The close makes the GUI thread wait for the worker; a warning the worker
 * asked for and nobody answers must not keep it waiting. */
TEST_F(Worker, CloseWhileAWarningIsUnanswered) {
  Sim.Config["probes"] = {UsbProbe(123456)};
  StartSim();
  StartWorker();
  Rec.AnswerDelayMs = -1;  /* the GUI never answers */
  std::vector<EMU_INFO> Recs = {ProbeRecord(999) /* not connected: the selection warning */, ProbeRecord(123456)};
  ASSERT_EQ(APP_UpdateFW(pOwner, Recs.data(), 2, 0, RecordingOwner::OnDone), 0);
  ASSERT_TRUE(Rec.WaitFor([&] { return !Rec.Boxes().empty(); }));
  _Bounded("APP_CloseWorker", [&] { APP_CloseWorker(pOwner); });
  EXPECT_EQ(Rec.Boxes().size(), 1u);
  EXPECT_EQ(Rec.Logs(), (std::vector<std::string>{
                            "Updating firmware of probe/ programmer 1 of 2 via USB (SN: 999)...\r\n",
                            "Error.\r\n",
                            "Updating firmware of probe/ programmer 2 of 2 via USB (SN: 123456)...\r\n",
                            "Not updated, probe/ programmer firmware is already up to date.\r\n",
                        }));
}

/* The refresh reposts itself from the worker, the ring's only consumer: with
 * the ring filled by the GUI meanwhile it must not wait for a slot. */
TEST_F(Worker, FortyJobsDuringASlowRefreshAllRun) {
  Sim.Config["probes"] = {UsbProbe(123456)};
  Sim.Config["library"]["faults"] = {{{"call", "EMU_GetList"}, {"delay_ms", 1000}, {"once", true}}};
  StartSim();
  StartWorker();
  ASSERT_EQ(APP_GetList(pOwner, aLists, RecordingOwner::OnDone), 0);
  ASSERT_TRUE(Rec.WaitFor([&] {
    std::vector<std::string> s = Rec.Statuses();
    return !s.empty() && s[0] == "Requesting list of probes/ programmers connected via USB...";
  }));
  _Bounded("posting 40 SortRows jobs", [&] {
    for (int i = 0; i < 40; i++) {
      ASSERT_EQ(APP_SortRows(pOwner, aLists, 1 + (uint32_t)i % 2, RecordingOwner::OnDone), 0);
    }
  });
  EXPECT_TRUE(Rec.WaitDone(APP_JOB_SORT_ROWS, 40));
  EXPECT_TRUE(Rec.WaitDone(APP_JOB_GET_LIST, 2)) << "the refresh did not resume";
  EXPECT_EQ(Rec.Done(APP_JOB_SORT_ROWS), 40);
}

}  // namespace
