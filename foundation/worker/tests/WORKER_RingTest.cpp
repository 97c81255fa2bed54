/*
 * The job ring: 32 jobs fill it (the running one included), full-ring posts
 * give up by time-out or abort callback, jobs run in posting order, ids past
 * the table run only their cleanup, and the thread is named "WORKER".
 */
#include "WORKER_TestSupport.h"

#include <sys/prctl.h>
#include <thread>

namespace {

// The values are row indexes of _aTable, so the order of both must match. The shut-down row has to
// stay last, because the worker takes id NumJobs - 1 (here 3) as its end.
enum { JOB_GATED = 0, JOB_PLAIN = 1, JOB_NO_HANDLER = 2, JOB_SHUTDOWN = 3, NUM_JOBS = 4 };

const WORKER_JOB_DESC _aTable[NUM_JOBS] = {
  {TestGatedHandler, "Gated"},
  {TestJobHandler, "Plain"},
  {NULL, "No handler"},
  {NULL, NULL},
};

// The gate event is created before the table starts the worker, so it exists before a gated job
// can run.
void _Install(void) {
  TestGate() = SYS_EVENT_Create(1, 0);
  CHILD_CHECK(TestGate() != NULL);
  CHILD_CHECK(WORKER_SetJobTable(_aTable, NUM_JOBS) == 0);
}

/* Fills the ring: a gated job that blocks the worker, then 31 plain jobs. */
void _FillRing(void) {
  // The worker frees a slot only after the job's cleanup, so the gated job keeps slot 0 busy while
  // it runs. With 31 more posts the write index wraps back to slot 0, and the next post finds the
  // ring full.
  CHILD_CHECK(WORKER_PostJob(NewTestJob(JOB_GATED, 0)) == 0);
  for (int i = 1; i < WORKER_NUM_SLOTS; i++) {
    CHILD_CHECK(WORKER_PostJob(NewTestJob(JOB_PLAIN, i)) == 0);
  }
}

// Counts cleanups rather than handlers, because the cleanup is a job's last step and also runs for
// jobs without a handler. The match is exact, so pass the total number of jobs accepted so far.
void _WaitIdle(int NumCleanups) {
  CHILD_CHECK(WaitUntil([=] { return TestLog().NumCleanups.load() == NumCleanups; }));
}

struct ABORT_CASE {
  const char* sName;
  int         AbortResult;   // what the callback returns; 99 = no callback
  int32_t     TimeoutMs;
  int         Expected;
};

std::atomic<int> _NumAbortCalls;
int _AbortResult;

int _CountingAbort(void* pContext) {
  (void)pContext;
  _NumAbortCalls++;
  return _AbortResult;
}

/* The abort callback says -1 on its 30th call (about 30 ms of polling). */
int _AbortLater(void* pContext) {
  (void)pContext;
  // Calls 1 to 29 return 0 and keep the post waiting.
  return ++_NumAbortCalls >= 30 ? -1 : 0;
}

}  // namespace

TEST(WORKER_Ring, ThirtyTwoJobsFillTheRingAndTheNextPostWaitsForTheFirstCleanup) {
  RunInChild([] {
    _Install();
    _FillRing();
    std::atomic<bool> PostReturned{false};
    std::atomic<int>  CleanupsAtReturn{-1};
    std::thread Poster([&] {
      int r = WORKER_PostJob(NewTestJob(JOB_PLAIN, WORKER_NUM_SLOTS));
      // Sampled right after the post returns and before PostReturned is set, to show how many jobs
      // had finished by then.
      CleanupsAtReturn = TestLog().NumCleanups.load();
      PostReturned     = r == 0;
    });
    SYS_Sleep(50);
    CHILD_CHECK(!PostReturned.load());             // still waiting: the ring is full
    CHILD_CHECK(TestLog().NumCleanups.load() == 0);
    SYS_EVENT_Set(TestGate());
    Poster.join();
    CHILD_CHECK(PostReturned.load());
    // At least 1, not exactly 1: the poster polls every 1 ms, so the worker may finish further
    // jobs before the poster sees slot 0 free.
    CHILD_CHECK(CleanupsAtReturn.load() >= 1);     // the running job had finished first
    _WaitIdle(WORKER_NUM_SLOTS + 1);
    std::vector<int> Want;
    for (int i = 0; i <= WORKER_NUM_SLOTS; i++) {
      Want.push_back(i);
    }
    CHILD_CHECK(TestLog().Handlers() == Want);     // posting order
    CHILD_CHECK(TestLog().Cleanups() == Want);
  });
}

TEST(WORKER_Ring, PostsOnAFullRingGiveUpByTimeOutOrAbortCallback) {
  // The post asks the callback before it checks the time-out, so -1 wins even with 1000 ms left.
  // Results 0 and 1 both keep waiting, and these cases end after 20 ms.
  static const ABORT_CASE _aCase[] = {
    {"time-out 0, no callback", 99, 0, WORKER_POST_TIMEOUT},
    {"callback -1 is asked before the time-out", -1, 1000, WORKER_POST_ABORTED},
    {"callback -1, no time-out", -1, -1, WORKER_POST_ABORTED},
    {"callback 0 keeps waiting until the time-out", 0, 20, WORKER_POST_TIMEOUT},
    {"only a negative result abandons", 1, 20, WORKER_POST_TIMEOUT},
  };
  for (const ABORT_CASE& c : _aCase) {
    SCOPED_TRACE(c.sName);
    RunInChild([&c] {
      _Install();
      _FillRing();
      WORKER_JOB* pJob = NewTestJob(JOB_PLAIN, 100);
      WORKER_POST Post = {};
      Post.pJob           = pJob;
      Post.pfAbort        = c.AbortResult == 99 ? NULL : _CountingAbort;
      Post.TimeoutMs      = c.TimeoutMs;
      Post.PollIntervalMs = 1;
      _AbortResult        = c.AbortResult;
      CHILD_CHECK(WORKER_PostJobEx(&Post) == c.Expected);
      if (c.AbortResult != 99) {
        CHILD_CHECK(_NumAbortCalls.load() >= 1);
      }
      delete (TEST_JOB*)pJob;  // a failed post leaves the job with the poster
      SYS_EVENT_Set(TestGate());
      _WaitIdle(WORKER_NUM_SLOTS);
      CHILD_CHECK(TestLog().Handlers().size() == WORKER_NUM_SLOTS);  // the refused job never ran
    });
  }
}

TEST(WORKER_Ring, LongTimeOutIsNotCutTo32BitMicroseconds) {
  RunInChild([] {
    _Install();
    _FillRing();
    // A job on the stack is enough, since the post is refused and the worker never gets it.
    TEST_JOB    Job = {};
    WORKER_POST Post = {};
    Post.pJob           = &Job.Job;
    Post.pfAbort        = _AbortLater;
    // A wrapped limit of 704 us would end the post with a time-out after a few polls, long before
    // the 30th callback.
    Post.TimeoutMs      = 4294968;  // x 1000 wraps a 32-bit product to 704 us
    Post.PollIntervalMs = 1;
    CHILD_CHECK(WORKER_PostJobEx(&Post) == WORKER_POST_ABORTED);
    CHILD_CHECK(_NumAbortCalls.load() >= 30);
    SYS_EVENT_Set(TestGate());
    _WaitIdle(WORKER_NUM_SLOTS);
  });
}

// The table has 4 rows: id 2 has a null handler, while ids 4 and above fail the range check and
// leave the handler null.
TEST(WORKER_Ring, IdsWithoutHandlerRunOnlyTheCleanup) {
  static const struct {
    const char* sName;
    uint32_t    Id;
  } _aCase[] = {
    {"row without handler", JOB_NO_HANDLER},
    {"id equal to the table size", NUM_JOBS},
    {"id far past the table", 0x7FFFFFFF},
    {"largest id", 0xFFFFFFFF},
  };
  RunInChild([] {
    _Install();
    int Seq = 0;
    for (const auto& c : _aCase) {
      CHILD_CHECK(WORKER_PostJob(NewTestJob(c.Id, Seq++)) == 0);
    }
    // The plain job comes last, as sequence 4, and shows that the worker still runs handlers after
    // the odd ids.
    CHILD_CHECK(WORKER_PostJob(NewTestJob(JOB_PLAIN, Seq++)) == 0);
    _WaitIdle(Seq);
    CHILD_CHECK(TestLog().Handlers() == std::vector<int>{Seq - 1});  // only the plain job's handler ran
    CHILD_CHECK(TestLog().Cleanups().size() == (size_t)Seq);
  });
}

TEST(WORKER_Ring, JobsBeyondTheRingSizeRunInPostingOrder) {
  RunInChild([] {
    _Install();
    // 160 jobs take both ring indexes round five times; posts that meet a full ring wait for a
    // slot.
    const int N = 5 * WORKER_NUM_SLOTS;
    for (int i = 0; i < N; i++) {
      CHILD_CHECK(WORKER_PostJob(NewTestJob(JOB_PLAIN, i)) == 0);
    }
    _WaitIdle(N);
    std::vector<int> Seqs = TestLog().Handlers();
    CHILD_CHECK((int)Seqs.size() == N);
    for (int i = 0; i < N; i++) {
      CHILD_CHECK(Seqs[i] == i);
    }
  });
}

namespace {

char _acKernelName[32];

void _NameHandler(WORKER_JOB* pJob) {
  (void)pJob;
  // PR_GET_NAME reads the name of the calling thread, so it has to run inside a handler.
  prctl(PR_GET_NAME, _acKernelName, 0, 0, 0);
}

}  // namespace

TEST(WORKER_Ring, ThreadIsNamedWorker) {
  RunInChild([] {
    // The second row is needed: in a one-row table id 0 would be the shut-down id and the handler
    // would not run.
    static const WORKER_JOB_DESC aTable[] = {{_NameHandler, "Name"}, {NULL, NULL}};
    CHILD_CHECK(WORKER_SetJobTable(aTable, 2) == 0);
    CHILD_CHECK(WORKER_PostJob(NewTestJob(0, 0)) == 0);
    _WaitIdle(1);
    CHILD_CHECK(strcmp(_acKernelName, "WORKER") == 0);
  });
}

TEST(WORKER_Ring, NullRequestsAreRefused) {
  RunInChild([] {
    _Install();
    WORKER_POST Post = {};
    // The null checks come first and share the shut-down result, although the worker is running.
    CHILD_CHECK(WORKER_PostJobEx(NULL) == WORKER_POST_SHUTDOWN);
    CHILD_CHECK(WORKER_PostJobEx(&Post) == WORKER_POST_SHUTDOWN);
    CHILD_CHECK(WORKER_PostJob(NULL) == WORKER_POST_SHUTDOWN);
    CHILD_CHECK(WORKER_SetJobTable(NULL, 3) == WORKER_ERR_GENERAL);
  });
}
