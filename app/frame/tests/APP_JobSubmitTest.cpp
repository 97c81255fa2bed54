/*
 * Posting application jobs: the post request every submitter uses, the
 * record and parameter block with their heap tags, the handler's view of
 * them, and that no failure (no memory for either block, a worker that has
 * shut down) leaves a block behind or runs anything.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <string>

#include "APP.h"
#include "APP_JOBS.h"
#include "APP_FrameTestSupport.h"
#include "GUI_HEADLESS.h"
#include "SYS.h"
#include "SYS_MEM.h"

namespace {

// Sends real jobs through the worker thread and compares what the handler saw with what was
// submitted. A successful submission carries a cleanup that frees the job and then sets an event;
// the test waits for that event before it reads the shared record, so the worker's writes are
// finished by then. The fixture passes one warm-up job and takes the number of live heap blocks as
// its base, and a test that leaks a block ends above it. Tests that expect a failed post have
// nothing to wait for and check the return code and the block count directly.
enum { JOB_RECORD = 0, JOB_SHUTDOWN = 1, NUM_JOBS = 2 };

// Only the counter is atomic. The other fields are plain and may be read only after the wait on
// the event. A job without parameters leaves aPara and ParamsTag as the last job with parameters
// set them.
struct SEEN {
  std::atomic<int> NumRuns{0};
  uint32_t Id = 0;
  void* pOwner = nullptr;
  uint32_t Result = 1;
  uint8_t aPara[16] = {};
  bool HasPara = false;
  std::string ContextTag, ParamsTag;
};
SEEN _Seen;
SYS_HANDLE _hDone;

// Steps back over the header that lies directly before a heap block, so p must be the start of a
// block from that heap, not a pointer into one.
const char* _Tag(const void* p) {
  return (((const SYS_MEM_BLOCK*)p) - 1)->sDescription;
}

void _Record(WORKER_JOB* pJob) {
  _Seen.Id = pJob->Id;
  _Seen.pOwner = pJob->pOwner;
  _Seen.Result = pJob->Result;
  _Seen.HasPara = pJob->pPara != nullptr;
  if (pJob->pPara != nullptr) {
    // Copies 16 bytes whatever the job's size was, so a job that reaches this handler with
    // parameters needs at least 16. The 4-byte blocks below belong to posts that must fail.
    memcpy(_Seen.aPara, pJob->pPara, sizeof(_Seen.aPara));
    _Seen.ParamsTag = _Tag(pJob->pPara);
  }
  _Seen.ContextTag = _Tag(pJob);
  _Seen.NumRuns++;
}

/* The cleanup under test, then a signal that it ran. */
void _FreeAndSignal(WORKER_JOB* pJob) {
  // Freed before the signal: the test counts live blocks as soon as it wakes, and the other order
  // would let it count these two.
  APP_FreeJob(pJob);
  SYS_EVENT_Set(_hDone);
}

const APP_JOB_ENTRY _aTable[NUM_JOBS] = {
  {_Record, "Record"},
  {nullptr, nullptr},
};

class JobSubmit : public ::testing::Test {
protected:
  GUI_HEADLESS Gui;
  uint32_t BaseBlocks = 0;

  void SetUp() override {
    ASSERT_EQ(SYS_TEST_SetDebugHeap(1), 0);
    Gui.Install();
    APP_ResetReporting();
    // No test resets the event, so each wait has to use up the signal of its own job.
    _hDone = SYS_EVENT_Create(0, 0);
    ASSERT_EQ(WORKER_SetJobTable(_aTable, NUM_JOBS), 0);
    /* one job through, so the worker's own blocks exist before counting */
    ASSERT_EQ(APP_SubmitJobEx(JOB_RECORD, nullptr, nullptr, 0, APP_JOB_TAGS("Warm up"), _FreeAndSignal), 0);
    ASSERT_EQ(SYS_EVENT_Wait(_hDone, 5000), 0);
    // The warm-up ran the same handler; without this the tests would count one run too many.
    _Seen.NumRuns = 0;
    // Taken after the wait, when the warm-up's own record has been freed and is not part of the
    // base.
    BaseBlocks = LiveBlocks();
  }
  void TearDown() override {
    // The worker ends before the event is closed, because a cleanup running on it sets that event.
    ShutDown();
    SYS_CloseHandle(_hDone);
    Gui.Uninstall();
  }
  static uint32_t LiveBlocks() {
    uint32_t n = 0;
    SYS_TEST_GetHeapInfo(&n, nullptr, nullptr);
    return n;
  }
  bool m_Down = false;
  void ShutDown() {
    if (m_Down) {
      return;
    }
    // Set before the attempt, so TearDown neither repeats a shutdown the test did itself nor waits
    // again after a failed one.
    m_Down = true;
    ASSERT_TRUE(TestShutDownWorker(JOB_SHUTDOWN, 5000));
  }
};

TEST(JobRequest, PostsWithoutLimitAndKeepsTheGUIAlive) {
  WORKER_POST Post;
  // A field that the initialisation left out would show up as 0x5A bytes instead of passing as a
  // lucky zero.
  memset(&Post, 0x5A, sizeof(Post));
  APP_InitJobRequest(&Post);
  EXPECT_EQ(Post.pJob, nullptr);
  EXPECT_EQ(Post.pContext, nullptr);
  EXPECT_EQ(Post.TimeoutMs, -1);
  EXPECT_EQ(Post.PollIntervalMs, 1u);
  ASSERT_NE(Post.pfAbort, nullptr);
  EXPECT_EQ(Post.pfAbort(nullptr), 0);  /* never gives up */
  APP_InitJobRequest(nullptr);          /* no request: nothing happens */
}

TEST_F(JobSubmit, HandlerSeesACopyOfTheBlockAndTheCleanupFreesBoth) {
  uint8_t aPara[16];
  for (int i = 0; i < 16; i++) {
    aPara[i] = (uint8_t)(0xA0 + i);
  }
  int Owner = 0;
  ASSERT_EQ(APP_SubmitJobEx(JOB_RECORD, &Owner, aPara, sizeof(aPara), APP_JOB_TAGS("Program"), _FreeAndSignal),
            WORKER_POST_OK);
  memset(aPara, 0, sizeof(aPara));  /* the caller may change its own copy at once */
  ASSERT_EQ(SYS_EVENT_Wait(_hDone, 5000), 0);
  EXPECT_EQ(_Seen.NumRuns.load(), 1);
  EXPECT_EQ(_Seen.Id, (uint32_t)JOB_RECORD);
  EXPECT_EQ(_Seen.pOwner, &Owner);
  EXPECT_EQ(_Seen.Result, 0u);
  ASSERT_TRUE(_Seen.HasPara);
  EXPECT_EQ(_Seen.aPara[0], 0xA0);
  EXPECT_EQ(_Seen.aPara[15], 0xAF);
  EXPECT_EQ(_Seen.ContextTag, "APP: <Program> Job context");
  EXPECT_EQ(_Seen.ParamsTag, "APP: <Program> Job params");
  EXPECT_EQ(LiveBlocks(), BaseBlocks);
}

TEST_F(JobSubmit, NoBlockWhenTheJobHasNoParametersAndZerosWithoutSource) {
  ASSERT_EQ(APP_SubmitJobEx(JOB_RECORD, nullptr, nullptr, 0, APP_JOB_TAGS("Update menu bar"), _FreeAndSignal), 0);
  ASSERT_EQ(SYS_EVENT_Wait(_hDone, 5000), 0);
  EXPECT_FALSE(_Seen.HasPara);
  EXPECT_EQ(_Seen.ContextTag, "APP: <Update menu bar> Job context");

  // A size without a source still gets a block. 16 bytes fill the whole array the handler copies,
  // so values left by an earlier job cannot remain in it.
  ASSERT_EQ(APP_SubmitJobEx(JOB_RECORD, nullptr, nullptr, 16, APP_JOB_TAGS("Vorder file action"), _FreeAndSignal), 0);
  ASSERT_EQ(SYS_EVENT_Wait(_hDone, 5000), 0);
  ASSERT_TRUE(_Seen.HasPara);
  for (uint8_t b : _Seen.aPara) {
    EXPECT_EQ(b, 0);
  }
  EXPECT_EQ(LiveBlocks(), BaseBlocks);
}

/* Either allocation failing: the box, nothing posted, nothing left. */
TEST_F(JobSubmit, NoMemoryShowsTheBoxPostsNothingAndLeavesNothing) {
  struct CASE {
    const char* sName;
    // Allocations that succeed before the one that fails: 0 fails the record itself, 1 lets the
    // record through and fails its parameter block, so the record has to be given back.
    uint32_t    NumPasses;
  } aCase[] = {{"record", 0}, {"parameter block", 1}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    // Each case expects exactly one box, so the box of the case before must go.
    Gui.ClearBoxes();
    uint32_t Para = 7;
    SYS_TEST_FailAllocationsAfter(c.NumPasses, 1);
    EXPECT_EQ(APP_SubmitJob(JOB_RECORD, nullptr, &Para, sizeof(Para), APP_JOB_TAGS("Program")), APP_JOB_ERR_MEMORY);
    // Switched off at once, as the probe job below needs its allocations to succeed.
    SYS_TEST_FailAllocations(0);
    ASSERT_EQ(Gui.Boxes().size(), 1u);
    EXPECT_EQ(Gui.Boxes()[0].Text, "Insufficient memory!");
    EXPECT_EQ(Gui.Boxes()[0].Kind, APP_BOX_ERROR);
    EXPECT_EQ(LiveBlocks(), BaseBlocks);
  }
  /* a job posted behind them is the first to run */
  ASSERT_EQ(APP_SubmitJobEx(JOB_RECORD, nullptr, nullptr, 0, APP_JOB_TAGS("Probe"), _FreeAndSignal), 0);
  ASSERT_EQ(SYS_EVENT_Wait(_hDone, 5000), 0);
  EXPECT_EQ(_Seen.NumRuns.load(), 1);
}

TEST_F(JobSubmit, AfterShutDownThePostFailsAndBothBlocksAreFreed) {
  ShutDown();
  // Ending the worker may release blocks of its own, so the base taken in SetUp no longer fits.
  uint32_t Base = LiveBlocks();
  uint32_t Para = 7;
  EXPECT_EQ(APP_SubmitJob(JOB_RECORD, nullptr, &Para, sizeof(Para), APP_JOB_TAGS("Program")), WORKER_POST_SHUTDOWN);
  EXPECT_EQ(LiveBlocks(), Base);
  EXPECT_EQ(_Seen.NumRuns.load(), 0);
  // A shut-down worker is reported by the return code alone, unlike the memory error, which also
  // shows a box.
  EXPECT_TRUE(Gui.Boxes().empty());
}

}  // namespace
