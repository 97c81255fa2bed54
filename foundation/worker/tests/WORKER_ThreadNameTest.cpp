/*
 * The thread's name as a start option: set before the table it names the
 * thread (the kernel keeps 15 characters), a null or empty name is refused
 * and the default "WORKER" stays, and once the worker started every call is
 * refused and changes nothing, also after the shut-down.
 */
#include "WORKER_TestSupport.h"

#include <string>

namespace {

enum { JOB_PLAIN = 0, JOB_SHUTDOWN = 1, NUM_JOBS = 2 };

const WORKER_JOB_DESC _aTable[NUM_JOBS] = {
  {TestJobHandler, "Plain"},
  {NULL, NULL},
};

struct NAME_CASE {
  const char* sSet;       // handed to WORKER_SetThreadName before the table, null = not called
  int         SetResult;  // its result
  const char* sComm;      // the thread's kernel name afterwards
};

const NAME_CASE _aCases[] = {
  {"WorkerThread", 0, "WorkerThread"},
  {NULL, -1, "WORKER"},                           // not called at all
  {"", -1, "WORKER"},
  {"WorkerThreadOfMine", 0, "WorkerThreadOfM"},   // the kernel's 15 characters
};

}  // namespace

TEST(WORKER_ThreadName, NamesTheThreadOnlyBeforeTheStart) {
  for (const NAME_CASE& c : _aCases) {
    SCOPED_TRACE(c.sSet != NULL ? c.sSet : "(not called)");
    RunInChild([&c] {
      if (c.sSet != NULL) {
        CHILD_CHECK(WORKER_SetThreadName(c.sSet) == c.SetResult);
      } else {
        CHILD_CHECK(WORKER_SetThreadName(NULL) == -1);
      }
      CHILD_CHECK(CountThreadsNamed(c.sComm) == 0);
      CHILD_CHECK(WORKER_SetJobTable(_aTable, NUM_JOBS) == 0);
      CHILD_CHECK(CountThreadsNamed(c.sComm) == 1);
      if (strcmp(c.sComm, "WORKER") != 0) {
        CHILD_CHECK(CountThreadsNamed("WORKER") == 0);
      }

      CHILD_CHECK(WORKER_SetThreadName("Renamed") == -1);  // started: refused
      CHILD_CHECK(WORKER_PostJob(NewTestJob(JOB_PLAIN, 1)) == 0);
      CHILD_CHECK(WaitUntil([] { return TestLog().NumCleanups.load() == 1; }));
      CHILD_CHECK(CountThreadsNamed(c.sComm) == 1);
      CHILD_CHECK(CountThreadsNamed("Renamed") == 0);

      SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
      WORKER_JOB ShutDown = {};
      ShutDown.Id    = JOB_SHUTDOWN;
      ShutDown.pPara = hDone;
      CHILD_CHECK(WORKER_PostJob(&ShutDown) == 0);
      CHILD_CHECK(SYS_EVENT_Wait(hDone, 5000) == 0);
      CHILD_CHECK(WaitUntil([&c] { return CountThreadsNamed(c.sComm) == 0; }));
      CHILD_CHECK(WORKER_SetThreadName("Renamed") == -1);  // ended: still refused
      SYS_CloseHandle(hDone);
    });
  }
}

TEST(WORKER_ThreadName, APostBeforeTheTableStartsTheWorkerAndEndsTheOption) {
  RunInChild([] {
    CHILD_CHECK(WORKER_SetThreadName("WorkerThread") == 0);
    CHILD_CHECK(WORKER_SetThreadName("WorkerThread2") == 0);  // the last call before the start holds
    TEST_JOB Job = {};
    Job.Job.Id = 7;  // no table yet: only the (absent) cleanup runs
    CHILD_CHECK(WORKER_PostJob(&Job.Job) == 0);
    CHILD_CHECK(WaitUntil([] { return CountThreadsNamed("WorkerThread2") == 1; }));
    CHILD_CHECK(WORKER_SetThreadName("WorkerThread") == -1);
    CHILD_CHECK(WORKER_SetJobTable(_aTable, NUM_JOBS) == 0);
    CHILD_CHECK(CountThreadsNamed("WorkerThread2") == 1);
    CHILD_CHECK(CountThreadsNamed("WorkerThread") == 0);
    SYS_HANDLE hDone = SYS_EVENT_Create(1, 0);
    WORKER_JOB ShutDown = {};
    ShutDown.Id    = JOB_SHUTDOWN;
    ShutDown.pPara = hDone;
    CHILD_CHECK(WORKER_PostJob(&ShutDown) == 0);
    CHILD_CHECK(SYS_EVENT_Wait(hDone, 5000) == 0);
    SYS_CloseHandle(hDone);
  });
}
