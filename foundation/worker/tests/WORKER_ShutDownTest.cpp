/*
 * Shut-down: the last id ends the thread and sets the event it carries, the
 * jobs queued behind it still get their cleanups, every later post returns
 * -1, and posters racing the shut-down from 8 threads never crash or lose a
 * job.
 */
#include "WORKER_TestSupport.h"

#include <thread>

namespace {

enum { JOB_GATED = 0, JOB_PLAIN = 1, JOB_SHUTDOWN = 2, NUM_JOBS = 3 };

const WORKER_JOB_DESC _aTable[NUM_JOBS] = {
  {TestGatedHandler, "Gated"},
  {TestJobHandler, "Plain"},
  {NULL, NULL},
};

}  // namespace

TEST(WORKER_ShutDown, EndsTheThreadCleansUpQueuedJobsAndRefusesLaterPosts) {
  RunInChild([] {
    TestGate() = SYS_EVENT_Create(1, 0);
    SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
    CHILD_CHECK(TestGate() != NULL && hDone != NULL);
    CHILD_CHECK(CountThreadsNamed("WORKER") == 0);
    CHILD_CHECK(WORKER_SetJobTable(_aTable, NUM_JOBS) == 0);
    CHILD_CHECK(CountThreadsNamed("WORKER") == 1);
    CHILD_CHECK(WORKER_PostJob(NewTestJob(JOB_GATED, 0)) == 0);
    CHILD_CHECK(WORKER_PostJob(NewTestJob(JOB_PLAIN, 1)) == 0);
    WORKER_JOB ShutDown = {};
    ShutDown.Id    = JOB_SHUTDOWN;
    ShutDown.pPara = hDone;
    CHILD_CHECK(WORKER_PostJob(&ShutDown) == 0);
    CHILD_CHECK(WORKER_PostJob(NewTestJob(JOB_PLAIN, 3)) == 0);  // queued behind the shut-down
    CHILD_CHECK(WORKER_PostJob(NewTestJob(JOB_GATED, 4)) == 0);
    SYS_EVENT_Set(TestGate());
    CHILD_CHECK(SYS_EVENT_Wait(hDone, 5000) == 0);
    CHILD_CHECK(TestLog().Handlers() == (std::vector<int>{0, 1}));     // nothing ran behind it
    CHILD_CHECK(TestLog().Cleanups() == (std::vector<int>{0, 1, 3, 4}));  // but all were cleaned up
    CHILD_CHECK(WaitUntil([] { return CountThreadsNamed("WORKER") == 0; }));  // the thread ended

    TEST_JOB Late = {};
    Late.Job.Id = JOB_PLAIN;
    CHILD_CHECK(WORKER_PostJob(&Late.Job) == WORKER_POST_SHUTDOWN);
    WORKER_POST Post = {};
    Post.pJob      = &Late.Job;
    Post.TimeoutMs = 0;
    CHILD_CHECK(WORKER_PostJobEx(&Post) == WORKER_POST_SHUTDOWN);
    CHILD_CHECK(WORKER_SetJobTable(_aTable, NUM_JOBS) == WORKER_ERR_GENERAL);  // no new thread after the end
    SYS_Sleep(20);
    CHILD_CHECK(CountThreadsNamed("WORKER") == 0);
    CHILD_CHECK(TestLog().NumCleanups.load() == 4);
    SYS_CloseHandle(hDone);
    SYS_CloseHandle(TestGate());
  });
}

TEST(WORKER_ShutDown, ShutDownWithoutEventAlsoEndsTheThread) {
  RunInChild([] {
    CHILD_CHECK(WORKER_SetJobTable(_aTable, NUM_JOBS) == 0);
    CHILD_CHECK(CountThreadsNamed("WORKER") == 1);
    WORKER_JOB ShutDown = {};
    ShutDown.Id = JOB_SHUTDOWN;
    CHILD_CHECK(WORKER_PostJob(&ShutDown) == 0);
    CHILD_CHECK(WaitUntil([] { return CountThreadsNamed("WORKER") == 0; }));
    CHILD_CHECK(WORKER_PostJob(&ShutDown) == WORKER_POST_SHUTDOWN);
  });
}

namespace {

std::atomic<int> _NumWaits;

/* While the shut-down waits behind the gated job: the third call opens it. */
void _WhileWaiting(void) {
  if (++_NumWaits == 3) {
    SYS_EVENT_Set(TestGate());
  }
}

}  // namespace

TEST(WORKER_ShutDown, ShutdownWaitsForTheRunningJobAndTheEnd) {
  RunInChild([] {
    TestGate() = SYS_EVENT_Create(1, 0);
    CHILD_CHECK(WORKER_SetJobTable(_aTable, NUM_JOBS) == 0);
    CHILD_CHECK(WORKER_PostJob(NewTestJob(JOB_GATED, 0)) == 0);
    CHILD_CHECK(WORKER_Shutdown(JOB_SHUTDOWN, _WhileWaiting, 5) == 0);
    CHILD_CHECK(_NumWaits.load() >= 3);                        // it waited, calling back
    CHILD_CHECK(TestLog().Handlers() == (std::vector<int>{0}));  // the job ran to its end
    CHILD_CHECK(WaitUntil([] { return CountThreadsNamed("WORKER") == 0; }));
    CHILD_CHECK(WORKER_Shutdown(JOB_SHUTDOWN, nullptr, 0) == -1);  // ended: refused, no wait
    SYS_CloseHandle(TestGate());
  });
}

namespace {

std::atomic<int> _NumPosted;
std::atomic<int> _NumRefused;

void _RaceCleanup(WORKER_JOB* pJob) {
  TestLog().NumCleanups++;
  delete (TEST_JOB*)pJob;
}

/* Posts until the worker refuses; small time-outs mix in -2 results. */
void _Poster(int Index) {
  for (int i = 0; i < 100000; i++) {
    TEST_JOB* p = new TEST_JOB();
    p->Job.pfCleanup = _RaceCleanup;
    p->Job.Id        = JOB_PLAIN;
    p->Seq           = Index;
    WORKER_POST Post = {};
    Post.pJob           = &p->Job;
    Post.TimeoutMs      = (i % 3 == 0) ? 1 : -1;
    Post.PollIntervalMs = 1;
    int r = WORKER_PostJobEx(&Post);
    if (r == WORKER_POST_OK) {
      _NumPosted++;
      continue;
    }
    delete p;
    if (r == WORKER_POST_SHUTDOWN) {
      _NumRefused++;
      return;
    }
    CHILD_CHECK(r == WORKER_POST_TIMEOUT);
  }
  CHILD_CHECK(!"poster never saw the shut-down");
}

void _QuietHandler(WORKER_JOB* pJob) {
  (void)pJob;
}

}  // namespace

TEST(WORKER_ShutDown, EightPostersRacingTheShutDownLoseNoJob) {
  for (int Round = 0; Round < 3; Round++) {
    SCOPED_TRACE(Round);
    RunInChild([Round] {
      static const WORKER_JOB_DESC aTable[] = {{_QuietHandler, "Plain"}, {_QuietHandler, "Plain"}, {NULL, NULL}};
      SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
      CHILD_CHECK(hDone != NULL);
      CHILD_CHECK(WORKER_SetJobTable(aTable, 3) == 0);
      std::vector<std::thread> Posters;
      for (int i = 0; i < 8; i++) {
        Posters.emplace_back(_Poster, i);
      }
      CHILD_CHECK(WaitUntil([=] { return _NumPosted.load() >= 200 * (Round + 1); }));
      WORKER_JOB ShutDown = {};
      ShutDown.Id    = JOB_SHUTDOWN;
      ShutDown.pPara = hDone;
      CHILD_CHECK(WORKER_PostJob(&ShutDown) == 0);
      CHILD_CHECK(SYS_EVENT_Wait(hDone, 10000) == 0);
      for (std::thread& t : Posters) {
        t.join();
      }
      CHILD_CHECK(_NumRefused.load() == 8);
      CHILD_CHECK(TestLog().NumCleanups.load() == _NumPosted.load());  // every posted job was cleaned up
      SYS_CloseHandle(hDone);
    });
  }
}
