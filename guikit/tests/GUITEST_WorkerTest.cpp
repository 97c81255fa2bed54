/*
 * The worker-driven test helpers: workerRun runs on the worker after the
 * jobs posted before it and returns once their queued signals were
 * handled; a gate holds the jobs behind it until it is opened.
 */
#include <QObject>
#include <mutex>

#include "GUITEST.h"

namespace {

struct RECORD {
  WORKER_JOB Job;
  QObject*   pTarget;
  int*       pLog;
};

int g_Order = 0;
/* Held while the call is posted and while it runs: Qt's own queue is not
 * seen by the thread checker, this lock orders the call's allocation on
 * the worker before its use and release on the GUI thread. */
std::mutex g_CallLock;

/* A job that records its turn and posts a queued call back to the GUI. */
void _Handler(WORKER_JOB* pJob) {
  RECORD* p = static_cast<RECORD*>(pJob->pPara);
  *p->pLog = ++g_Order;
  int* pLog = p->pLog;  /* the record is freed before the call arrives */
  std::lock_guard<std::mutex> Hold(g_CallLock);
  QMetaObject::invokeMethod(
      p->pTarget,
      [pLog] {
        std::lock_guard<std::mutex> HoldToo(g_CallLock);
        pLog[1] = 1;
      },
      Qt::QueuedConnection);
}
void _Free(WORKER_JOB* pJob) { delete static_cast<RECORD*>(pJob->pPara); }

const WORKER_JOB_DESC _aTable[] = {{_Handler, "Record"}, {nullptr, "Shut down"}};

class WorkerHelpersTest : public GuiTest {
protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_EQ(WORKER_SetJobTable(_aTable, 2), 0);
  }
  void TearDown() override {
    SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
    WORKER_JOB Stop = {nullptr, hDone, nullptr, 1, 0};
    EXPECT_EQ(WORKER_PostJob(&Stop), WORKER_POST_OK);
    EXPECT_EQ(SYS_EVENT_Wait(hDone, 10000), (int)SYS_WAIT_OBJECT_0);
    SYS_CloseHandle(hDone);
    GuiTest::TearDown();
  }
  void Post(QObject* pTarget, int* pLog) {
    RECORD* p = new RECORD{{_Free, nullptr, nullptr, 0, 0}, pTarget, pLog};
    p->Job.pPara = p;
    ASSERT_EQ(WORKER_PostJob(&p->Job), WORKER_POST_OK);
  }
};

TEST_F(WorkerHelpersTest, RunsAfterEarlierJobsAndTheirSignals) {
  QObject Target;
  int aLog[2] = {0, 0};
  Post(&Target, aLog);
  uint32_t Thread = 0;
  int Seen = -1;
  ASSERT_TRUE(guitest::workerRun([&] {
    Thread = SYS_GetCurrentThreadId();
    Seen = aLog[0];
  }));
  EXPECT_NE(Thread, SYS_GetCurrentThreadId());
  EXPECT_EQ(Seen, 1);     /* the earlier job had run */
  EXPECT_EQ(aLog[1], 1);  /* and its queued call was handled */
  EXPECT_TRUE(guitest::workerBarrier());
}

TEST_F(WorkerHelpersTest, GateHoldsTheJobsBehindIt) {
  QObject Target;
  int aLog[2] = {0, 0};
  guitest::WorkerGate Gate;
  ASSERT_TRUE(Gate.Posted());
  Post(&Target, aLog);
  guitest::settle();
  EXPECT_EQ(aLog[0], 0);  /* still queued */
  Gate.Open();
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_EQ(aLog[0], 1);
  EXPECT_EQ(aLog[1], 1);
}

}  // namespace
