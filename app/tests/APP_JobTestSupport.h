/*
 * What the job tests share: the connection fixture (simulated library,
 * SIM-CM4F project) with the worker running the application's job table.
 * Jobs run in posting order, so Sync() (a job whose completion signals)
 * returns once every job posted before it has run. The worker ends with
 * the test: its shut-down job is posted in TearDown.
 *
 *   TEST_F(JobTest, X) { Open(); APP_ConnectTarget(1); Sync(); EXPECT_TRUE(TARGET_IsConnected()); }
 */
#ifndef APP_JOBTESTSUPPORT_H
#define APP_JOBTESTSUPPORT_H

#include "APP_ConnTestSupport.h"
#include "APP_FrameTestSupport.h"
#include "APP_JOBS_PARVI.h"
#include "WORKER.h"

class JobTest : public ConnTest {
protected:
  void SetUp() override {
    ConnTest::SetUp();
    m_hSync = SYS_EVENT_Create(0, 0);
    ASSERT_EQ(WORKER_SetJobTable(APP_GetJobTable(), APP_NUM_JOBS), 0);
  }
  void TearDown() override {
    ShutDown();
    SYS_CloseHandle(m_hSync);
    ConnTest::TearDown();
  }
  /* Waits until every job posted so far has run (10 s at most). */
  void Sync() {
    APP_GLOBAL_SETTINGS Settings;
    ASSERT_EQ(APP_GetGlobalSettings(&Settings, this, _OnSync), 0);
    ASSERT_EQ(SYS_EVENT_Wait(m_hSync, 10000), SYS_WAIT_OBJECT_0) << "the worker did not get through its jobs";
  }
  /* Ends the worker (posted once). */
  void ShutDown() {
    if (m_Down) {
      return;
    }
    m_Down = true;
    EXPECT_TRUE(TestShutDownWorker(APP_JOB_SHUTDOWN, 10000)) << "the worker did not end";
  }

private:
  static void _OnSync(void* pOwner) { SYS_EVENT_Set(static_cast<JobTest*>(pOwner)->m_hSync); }
  SYS_HANDLE m_hSync = nullptr;
  bool m_Down = false;
};

#endif
