/*
 * Job 4 and job 12 on the real worker: the tree handed to the GUI side,
 * the re-match on a rebuilt program while a reader still walks the old
 * tree, and the check of a modified or deleted ELF file with its question.
 */
#include "VIZ_TestSupport.h"

#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include "VIZ_ENGINE.h"
#include "VIZ_PROJECT.h"
#include "VIZ_SELECTION.h"

// Runs parse, re-match and file-check jobs on the real worker and checks what they leave in the
// symbol tree, the selection, the trigger and the headless GUI's records. Each test starts the
// simulator, then the worker, posts a job and waits on a barrier before it reads any result, since
// the job runs on another thread. The helpers reduce tree and selection to path names, which stay
// comparable when a parse installs a new tree. Node pointers do not: after such a parse they must
// be fetched again through Paths().
class VizSymbols : public VizTest {
public:
  static std::string Fixture(const char* sVariant) {
    return std::string(ZELVO_BINARY_DIR) + "/vistrel/fixtures/tree_" + sVariant + ".elf";
  }
  /* The first node of each path of the installed tree. */
  std::map<std::string, VIZ_NODE*> Paths() {
    std::map<std::string, VIZ_NODE*> m;
    std::vector<VIZ_NODE*> Stack = {VIZ_GetSymbolTree()};
    // The stack holds the head of each sibling chain still to be walked. Without a tree that head
    // is null, the inner loop does nothing and the map stays empty.
    while (!Stack.empty()) {
      VIZ_NODE* p = Stack.back();
      Stack.pop_back();
      for (; p != nullptr; p = p->pNextSibling) {
        // emplace leaves an existing entry alone, so of several nodes with one path the first one
        // visited stays.
        if (p->NameWithParents != nullptr) m.emplace(p->NameWithParents, p);
        if (p->pFirstChild != nullptr) Stack.push_back(p->pFirstChild);
      }
    }
    return m;
  }
  void Parse(const std::string& sPath, int Rematch) {
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(APP_PostParseELFFile(sPath.c_str(), Rematch), 0);
    ASSERT_TRUE(TestWorkerBarrier(20000));
    EXPECT_FALSE(VIZ_IsElfParsePending());
  }
  /* An open project whose symbols come from the ELF file. */
  void OpenProject(const std::string& sElf) {
    ASSERT_EQ(APP_PostCreateProject(P("p.vistrel").c_str()), 0);
    ASSERT_TRUE(TestWorkerBarrier());
    // Read, change one field, write back: the other settings keep their values.
    VIZ_SETTINGS s;
    PROJ_GetSettings(&s);
    snprintf(s.acElfFile, sizeof(s.acElfFile), "%s", sElf.c_str());
    PROJ_SetSettings(&s);
  }
  void SetTrigger(VIZ_NODE* pNode) {
    VIZ_TRIGGER t;
    PROJ_GetTrigger(&t);
    t.pSymbol = pNode;
    ASSERT_EQ(PROJ_SetTrigger(&t), 1);
  }
  std::vector<std::string> Selected() {
    std::vector<std::string> v;
    for (const VIZ_SEL_ITEM* p = VIZ_GetSelected(); p != nullptr; p = p->pNext) v.push_back(p->pNode->NameWithParents);
    return v;
  }
};

TEST_F(VizSymbols, ParseInstallsTheTreeAndReportsTheBudget) {
  StartSim();
  StartWorker();
  Parse(Fixture("gcc5"), 0);
  ASSERT_TRUE(VIZ_HasSymbolTree());
  std::map<std::string, VIZ_NODE*> m = Paths();
  EXPECT_EQ(m.count("s.a[2].x"), 1u);
  EXPECT_EQ(m.count("gAtZero"), 0u);
  EXPECT_EQ(Gui.BoxTexts().size(), 1u);  // the 30000 x 30000 array's one warning, in one error box
  EXPECT_NE(Gui.BoxTexts()[0].find("Array gHuge: only the first 30000 elements are shown."), std::string::npos);
  bool Progress = false;
  for (const VIZ_GUI_HEADLESS::RECORD& r : Gui.Records()) Progress |= r.Kind == "progress" && r.Text == "Parsing ELF file ...";
  EXPECT_TRUE(Progress);
  EXPECT_FALSE(Gui.IsProgressOpen());

  // Without this the first parse's warning box would still be in the list compared below.
  Gui.Clear();
  // Posting succeeds even for a missing file; the failure shows only in the error box.
  Parse(P("missing.elf"), 0);
  EXPECT_EQ(Gui.BoxTexts(), std::vector<std::string>{"Could not open ELF file!"});
  EXPECT_TRUE(VIZ_HasSymbolTree());  // the tree stays
}

TEST_F(VizSymbols, RematchKeepsDisplayFieldsWhileAReaderHoldsTheOldTree) {
  StartSim();
  StartWorker();
  OpenProject(Fixture("small"));
  Parse(Fixture("small"), 0);
  std::map<std::string, VIZ_NODE*> m = Paths();
  const char* asPick[] = {"gD", "gU8", "s.n", "s.a[2].x", "gB.a"};
  // Counts up in pick order, so gD, picked first, gets 0xFF112233, the value checked after the
  // re-match.
  uint32_t Color = 0xFF112233;
  for (const char* s : asPick) {
    VIZ_NODE* n = m[s];
    ASSERT_NE(n, nullptr) << s;
    n->DrawStyle = 2;
    // The sum is 0.30000000000000004, not the double 0.3, so the exact compare below would notice
    // a value that was rounded on the way.
    n->YOffset = 0.1 + 0.2;
    n->YResolution = 50;
    n->ShowInGraph = 0;
    n->IsAutoConfig = 1;
    n->IsFixedScale = 1;
    n->GraphColor = Color++;
    ASSERT_EQ(VIZ_AddSelected(n), 0);
  }
  SetTrigger(m["gD"]);
  const uint32_t OldAddress = m["gD"]->Address;

  // a reader on the old tree, as the graph walks the selected nodes
  std::atomic<bool> Stop{false};
  std::atomic<uint64_t> Reads{0};
  std::vector<VIZ_NODE*> Old;
  // Collected before the re-match, so the reader touches old nodes only and never the list that
  // gets replaced.
  for (const VIZ_SEL_ITEM* p = VIZ_GetSelected(); p != nullptr; p = p->pNext) Old.push_back(p->pNode);
  std::thread Reader([&] {
    // volatile keeps the compiler from dropping the reads as unused.
    volatile size_t n = 0;
    while (!Stop.load()) {
      for (VIZ_NODE* p : Old) n += strlen(p->Name) + p->Size;
      Reads++;
    }
  });

  const int OldKept = Gui.NumOldSymbols();
  // From the reader's start to its join this test uses no ASSERT of its own: leaving early would
  // destroy a joinable thread, which ends the process.
  Parse(Fixture("small_rebuilt"), 1);
  EXPECT_EQ(Selected(), (std::vector<std::string>{"gB.a", "gU8", "gD"}));  // in tree order; s is gone
  std::map<std::string, VIZ_NODE*> n = Paths();
  EXPECT_NE(n["gD"]->Address, OldAddress);
  for (const VIZ_SEL_ITEM* p = VIZ_GetSelected(); p != nullptr; p = p->pNext) {
    const VIZ_NODE* a = p->pNode;
    SCOPED_TRACE(a->NameWithParents);
    EXPECT_EQ(a->DrawStyle, 2u);
    EXPECT_EQ(a->YOffset, 0.1 + 0.2);
    EXPECT_EQ(a->YResolution, 50u);
    EXPECT_EQ(a->ShowInGraph, 0);
    EXPECT_EQ(a->IsFixedScale, 1);
    EXPECT_NE(a->GraphColor, 0u);
  }
  EXPECT_EQ(n["gD"]->GraphColor, 0xFF112233u);
  VIZ_TRIGGER t;
  PROJ_GetTrigger(&t);
  EXPECT_EQ(t.pSymbol, n["gD"]);
  EXPECT_EQ(Gui.NumOldSymbols(), OldKept + 1);  // the old tree and list, kept for the reader
  // Reads counts full passes. Ten more after the install mean that whole passes ran over the old
  // nodes while the new tree was in place.
  uint64_t Before = Reads.load();
  while (Reads.load() < Before + 10) std::this_thread::yield();
  // Stop and join come before the release, or the reader could walk freed nodes.
  Stop = true;
  Reader.join();
  Gui.ReleaseOldSymbols();
}

TEST_F(VizSymbols, ModifiedElfAsksAndDeletedElfIsLoggedOnce) {
  StartSim();
  StartWorker();
  const std::string sElf = P("app.elf");
  // A private copy, because the test changes its time stamp and deletes it.
  ASSERT_TRUE(TestCopyFile(Fixture("small"), sElf));
  OpenProject(sElf);
  Parse(sElf, 0);
  ASSERT_TRUE(VIZ_HasSymbolTree());
  ASSERT_EQ(VIZ_AddSelected(Paths()["gD"]), 0);
  Paths()["gD"]->GraphColor = 0xFF00FF00;

  const std::string sQuestion = "The elf file at\n" + sElf +
                                "\nwas modified.\nShould Vistrel reparse the elf file and try to match the selected "
                                "symbols?";
  // unchanged: nothing asked
  Gui.Clear();
  ASSERT_EQ(APP_PostCheckELFModified(), 0);
  ASSERT_TRUE(TestWorkerBarrier());
  EXPECT_TRUE(Gui.BoxTexts().empty());

  struct ROW {
    int Answer;
    std::vector<std::string> Selected;
  };
  // The order matters: answer 0 keeps gD by matching, so the second row starts with a selection
  // that answer 1 can clear.
  const ROW aRows[] = {{0, {"gD"}}, {1, {}}};
  // Set times instead of waiting for the clock: the rows use now - 1000 and now - 990 seconds, so
  // each differs from the one before.
  time_t Stamp = time(nullptr) - 1000;
  for (const ROW& r : aRows) {
    SCOPED_TRACE(r.Answer);
    struct timeval tv[2] = {{Stamp, 0}, {Stamp, 0}};
    Stamp += 10;
    ASSERT_EQ(utimes(sElf.c_str(), tv), 0);
    Gui.Clear();
    // Queued before the job is posted, since the worker may ask at once.
    Gui.QueueBoxAnswer("was modified", r.Answer);
    ASSERT_EQ(APP_PostCheckELFModified(), 0);
    ASSERT_TRUE(TestWorkerBarrier());
    // The first barrier covers only the check. The parse is posted while that check runs, so it
    // can land behind the first barrier.
    ASSERT_TRUE(TestWorkerBarrier(20000));  // the job 4 it posted
    std::vector<VIZ_GUI_HEADLESS::RECORD> Boxes;
    for (const VIZ_GUI_HEADLESS::RECORD& b : Gui.Boxes()) {
      if (b.Text.find("was modified") != std::string::npos) Boxes.push_back(b);  // the parse's array warnings aside
    }
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, sQuestion);
    EXPECT_EQ(Boxes[0].Btn0, "Reparse & Match symbols");
    EXPECT_EQ(Boxes[0].Btn1, "Reparse & Clear symbols");
    EXPECT_EQ(Selected(), r.Selected);
  }
  if (VIZ_GetSelectedCount() == 0) {
    // Answer 1 left the selection empty; gD is looked up again in the newly parsed tree.
    ASSERT_EQ(VIZ_AddSelected(Paths()["gD"]), 0);
  }

  // deleted: the prepared text once, no box
  ASSERT_EQ(unlink(sElf.c_str()), 0);
  Gui.Clear();
  {
    // The inner block frees the lock before the jobs run. VizLogSink takes the same mutex on the
    // logging thread, so holding it would block the worker and the barrier.
    std::lock_guard<std::mutex> g(VizLogLock());
    VizLogLines().clear();
  }
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(APP_PostCheckELFModified(), 0);
    ASSERT_TRUE(TestWorkerBarrier());
  }
  EXPECT_TRUE(Gui.BoxTexts().empty());
  int n = 0;
  for (const std::string& l : VizLog()) n += l == "The elf file at\n" + sElf + "\nwas deleted or moved to a different location.\n";
  EXPECT_EQ(n, 1);
}
