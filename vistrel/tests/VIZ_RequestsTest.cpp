/*
 * Worker requests answered by the headless services: the shared table,
 * progress, and a second thread asking while the worker asks.
 */
#include "VIZ_RequestCases.h"
#include "VIZ_TestSupport.h"

#include <thread>

class VizRequests : public VizTest {};

// Each row queues its answer first, then has the worker ask, then compares the result and the one
// record the request left behind.
TEST_F(VizRequests, TheTableAnswersEachRequestOnTheWorker) {
  StartSim();
  StartWorker();
  for (const VIZ_REQUEST_CASE& c : VizRequestCases()) {
    SCOPED_TRACE(c.sName);
    if (c.Kind == VIZ_REQUEST_CASE::OPEN_FILE) {
      Gui.QueueFileAnswer(c.sPath);
    } else if (c.Click < 0) {
      Gui.QueueBoxClosed(c.sText);
    } else {
      Gui.QueueBoxAnswer(c.sText, c.Click);
    }
    // Records pile up over the rows, so the count before the request is what shows that exactly
    // one was added.
    size_t n = Gui.Records().size();
    // No row expects -100, so a request that never ran cannot pass for an answered one.
    int Result = -100;
    std::string sPath;
    uint32_t WorkerId = 0;
    ASSERT_TRUE(TestWorkerWait(TestWorkerRun([&] {
      WorkerId = SYS_GetCurrentThreadId();
      Result = VizRunRequest(c, &sPath);
    })));
    EXPECT_EQ(Result, c.Result);
    std::vector<VIZ_GUI_HEADLESS::RECORD> v = Gui.Records();
    ASSERT_EQ(v.size(), n + 1);
    const VIZ_GUI_HEADLESS::RECORD& r = v.back();
    EXPECT_EQ(r.Title, c.sTitle);
    // The record has to carry the asking thread's id, which the lambda noted on the worker.
    EXPECT_EQ(r.ThreadId, WorkerId);
    if (c.Kind == VIZ_REQUEST_CASE::OPEN_FILE) {
      EXPECT_EQ(r.Kind, "open");
      // VizRunRequest fills the buffer with "unchanged" beforehand, so the cancelled row passes
      // only if the dialog empties it.
      EXPECT_EQ(sPath, c.sPath);
    } else {
      EXPECT_EQ(r.Kind, "box");
      EXPECT_EQ(r.Text, c.sText);
      EXPECT_EQ(r.Btn0, c.sBtn0);
      // The error box has no second button; its null is expected as an empty string in the record.
      EXPECT_EQ(r.Btn1, c.sBtn1 != nullptr ? c.sBtn1 : "");
      EXPECT_EQ(r.Flags, c.Flags);
    }
  }
}

TEST_F(VizRequests, ProgressOpensSetsAndDeletes) {
  StartSim();
  StartWorker();
  VIZ_PROGRESS* pFirst = nullptr;
  VIZ_PROGRESS* pAfterValue = nullptr;
  // Starts as a non-null dummy, so the null checked below must come from the deleting call.
  VIZ_PROGRESS* pAfterDelete = reinterpret_cast<VIZ_PROGRESS*>(1);
  ASSERT_TRUE(TestWorkerWait(TestWorkerRun([&] {
    pFirst = GUI_Progress(VIZ_GetMainWindow(), nullptr, "Searching ...", 2000, 0);
    pAfterValue = GUI_Progress(VIZ_GetMainWindow(), pFirst, "Searching ...", 2000, 5);
    pAfterDelete = GUI_Progress(VIZ_GetMainWindow(), pAfterValue, "Searching ...", 2000, -1);
  })));
  EXPECT_NE(pFirst, nullptr);
  EXPECT_EQ(pAfterValue, pFirst);
  EXPECT_EQ(pAfterDelete, nullptr);
  EXPECT_FALSE(Gui.IsProgressOpen());
  std::vector<VIZ_GUI_HEADLESS::RECORD> v = Gui.Records();
  // Only the last three records are looked at, so earlier ones do not matter.
  ASSERT_GE(v.size(), 3u);
  EXPECT_EQ(v[v.size() - 3].Text, "Searching ...");
  EXPECT_EQ(v[v.size() - 3].Max, 2000);
  EXPECT_EQ(v[v.size() - 2].Value, 5);
  EXPECT_EQ(v[v.size() - 1].Value, -1);
}

TEST_F(VizRequests, ASecondThreadGetsItsOwnAnswers) {
  StartSim();
  StartWorker();
  const int kRounds = 50;
  for (int i = 0; i < kRounds; i++) {
    // The two threads expect opposite buttons in each round: in round 3 the worker gets 1 and the
    // other thread 0. An answer handed to the wrong thread therefore shows up.
    Gui.QueueBoxAnswer("worker " + std::to_string(i) + "?", i % 2);
    Gui.QueueBoxAnswer("other " + std::to_string(i) + "?", (i + 1) % 2);
  }
  std::vector<int> WorkerAnswers, OtherAnswers;
  auto Done = TestWorkerRun([&] {
    for (int i = 0; i < kRounds; i++) {
      std::string s = "worker " + std::to_string(i) + "?";
      // 9 is the cancel value, distinct from both buttons, so a box that was closed instead of
      // answered is noticed.
      WorkerAnswers.push_back(GUI_ShowMsgBox(VIZ_GetMainWindow(), "T", s.c_str(), "A", "B", 0, 512, 9, -1));
    }
  });
  std::thread Other([&] {
    for (int i = 0; i < kRounds; i++) {
      std::string s = "other " + std::to_string(i) + "?";
      OtherAnswers.push_back(GUI_ShowMsgBox(VIZ_GetMainWindow(), "T", s.c_str(), "A", "B", 0, 512, 9, -1));
    }
  });
  // Joined before the assertion below, which may leave the test: destroying a thread that is still
  // joinable ends the process.
  Other.join();
  ASSERT_TRUE(TestWorkerWait(Done));
  for (int i = 0; i < kRounds; i++) {
    EXPECT_EQ(WorkerAnswers[i], i % 2) << i;
    EXPECT_EQ(OtherAnswers[i], (i + 1) % 2) << i;
  }
}
