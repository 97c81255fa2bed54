/*
 * Helpers of the worker tests. The worker is process-wide and ends for good
 * with its shut-down job, so every test runs its body in a child process
 * (a gtest death test in the "threadsafe" style, which re-runs the binary)
 * and reports a failed check through its exit code and stderr.
 */
#ifndef WORKER_TESTSUPPORT_H
#define WORKER_TESTSUPPORT_H

#include "SYS.h"
#include "WORKER.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <string.h>
#include <functional>
#include <mutex>
#include <stdio.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

/* Ends the child with exit code 1 and the failed condition on stderr. */
#define CHILD_CHECK(cond)                                                         \
  do {                                                                            \
    if (!(cond)) {                                                                \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);   \
      fflush(stderr);                                                             \
      _exit(1);                                                                   \
    }                                                                             \
  } while (0)

/* Runs fn in a child process; the test fails unless the child ends with 0.
 * A child that hangs is ended by SIGALRM after 20 s. */
inline void RunInChild(const std::function<void()>& fn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(20);
        fn();
#if defined(__SANITIZE_ADDRESS__)
        CHILD_CHECK(__lsan_do_recoverable_leak_check() == 0);
#endif
        fflush(stderr);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

/* Polls cond every millisecond for at most TimeoutMs; its last value. */
inline bool WaitUntil(const std::function<bool()>& cond, uint32_t TimeoutMs = 5000) {
  for (uint32_t i = 0; i < TimeoutMs; i++) {
    if (cond()) {
      return true;
    }
    SYS_Sleep(1);
  }
  return cond();
}

/* Number of threads of this process whose kernel name is sName (from
 * /proc/self/task/<id>/comm). */
inline int CountThreadsNamed(const char* sName) {
  DIR*           pDir = opendir("/proc/self/task");
  struct dirent* pEntry;
  int            n = 0;
  if (pDir == NULL) {
    return -1;
  }
  while ((pEntry = readdir(pDir)) != NULL) {
    char acPath[300];
    char acName[64] = "";
    snprintf(acPath, sizeof(acPath), "/proc/self/task/%s/comm", pEntry->d_name);
    FILE* f = fopen(acPath, "r");
    if (f == NULL) {
      continue;
    }
    if (fgets(acName, sizeof(acName), f) != NULL) {
      acName[strcspn(acName, "\n")] = 0;
      n += strcmp(acName, sName) == 0;
    }
    fclose(f);
  }
  closedir(pDir);
  return n;
}

/* A job record of the tests: the worker's head plus a sequence number. */
struct TEST_JOB {
  WORKER_JOB Job;
  int        Seq;
};

/* What the test jobs saw, shared by the worker thread and the test thread. */
struct TEST_LOG {
  std::mutex        Lock;
  std::vector<int>  HandlerSeqs;   // Seq of every handler run, in order
  std::vector<int>  CleanupSeqs;   // Seq of every cleanup run, in order
  std::atomic<int>  NumCleanups{0};

  void Handled(int Seq) { std::lock_guard<std::mutex> g(Lock); HandlerSeqs.push_back(Seq); }
  void Cleaned(int Seq) { std::lock_guard<std::mutex> g(Lock); CleanupSeqs.push_back(Seq); NumCleanups++; }
  std::vector<int> Handlers() { std::lock_guard<std::mutex> g(Lock); return HandlerSeqs; }
  std::vector<int> Cleanups() { std::lock_guard<std::mutex> g(Lock); return CleanupSeqs; }
};

inline TEST_LOG& TestLog(void) {
  static TEST_LOG _Log;
  return _Log;
}

inline void TestJobHandler(WORKER_JOB* pJob) {
  TestLog().Handled(((TEST_JOB*)pJob)->Seq);
}

/* Manual-reset event the gated handler waits for (the test creates it). */
inline SYS_HANDLE& TestGate(void) {
  static SYS_HANDLE _hGate;
  return _hGate;
}

/* Handler that blocks the worker until TestGate() is set, then logs. */
inline void TestGatedHandler(WORKER_JOB* pJob) {
  SYS_EVENT_Wait(TestGate(), SYS_INFINITE);
  TestJobHandler(pJob);
}

inline void TestJobCleanup(WORKER_JOB* pJob) {
  TestLog().Cleaned(((TEST_JOB*)pJob)->Seq);
  delete (TEST_JOB*)pJob;
}

/* A heap job with the test cleanup; Id selects the table row. */
inline WORKER_JOB* NewTestJob(uint32_t Id, int Seq) {
  TEST_JOB* p = new TEST_JOB();
  p->Job.pfCleanup = TestJobCleanup;
  p->Job.Id        = Id;
  p->Seq           = Seq;
  return &p->Job;
}

#endif
