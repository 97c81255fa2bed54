/*
 * The window's start (geometry, title after job 0, the version line, the
 * start choice, the library's SuppressGUI pair), its ordered exit, the
 * ELF-check timer and the status bar.
 */
#include <string.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "StatusBar.h"
#include "TESTSUPPORT_WORKER.h"
#include "VIZ_ENGINE.h"
#include "VIZ_PROJECT.h"
#include "VIZ_SELECTION.h"
#include "VIZ_STATUS.h"
#include "VIZ_GuiTestBench.h"

class VizGuiStart : public VizGuiTest {};

TEST_F(VizGuiStart, OpensCentredAndTitledAndAsksForTheWelcomeDialog) {
  MainWindow* p = Open();
  ASSERT_TRUE(guitest::tryUntil([&] { return p->windowTitle() == "Kovren Vistrel V9.64"; }));
  EXPECT_EQ(p->size(), QSize(1000, 990));
  EXPECT_EQ(p->minimumSize(), QSize(800, 800));
  QRect Screen = p->screen()->geometry();
  /* the frame is placed: half the screen less half the window */
  EXPECT_EQ(p->pos(), QPoint(Screen.x() + Screen.width() / 2 - 500, Screen.y() + Screen.height() / 2 - 495));
  std::vector<std::string> L = Log();
  EXPECT_NE(std::find(L.begin(), L.end(), "Application log started"), L.end());
  bool HasVersion = false;
  for (const std::string& s : L) {
    const std::string sTail = "VezorEVI.dll V1.02c (DLL compiled Jul 29 2026 12:00:00)";
    HasVersion |= s.size() >= sTail.size() && s.compare(s.size() - sTail.size(), sTail.size(), sTail) == 0;
  }
  EXPECT_TRUE(HasVersion);
  EXPECT_EQ(p->StartOptions().ShowWelcomeDialog, 1);
  EXPECT_EQ(p->StartOptions().StartMode, 0);
  std::vector<std::string> T = m_pSim->Trace();
  auto On = std::find_if(T.begin(), T.end(), [](const std::string& s) { return s.find("SuppressGUI = 1") != s.npos; });
  auto Off = std::find_if(T.begin(), T.end(), [](const std::string& s) { return s.find("SuppressGUI = 0") != s.npos; });
  ASSERT_NE(On, T.end());
  ASSERT_NE(Off, T.end());
  EXPECT_LT(On - T.begin(), Off - T.begin());
  EXPECT_EQ(p->GetTriggerPane()->objectName(), "TriggerBarPane");
  EXPECT_TRUE(p->GetGraphPane()->isVisible());
  EXPECT_TRUE(p->GetTablePane()->isVisible());
}

TEST_F(VizGuiStart, CloseRunsJobOneThenTheEndJobAndLeavesNoWorker) {
  MainWindow* p = Open();
  ASSERT_EQ(VizCountThreads("WORKER"), 1);
  bool SecondCloseReturned = false;
  {
    guitest::WorkerGate Gate;  /* job 1 stays queued behind it */
    ASSERT_TRUE(Gate.Posted());
    QTimer::singleShot(0, p, [p] { p->close(); });  /* waits for job 1 in a loop of its own */
    QTimer Second;  /* a timer of its own fires inside that loop */
    Second.setSingleShot(true);
    Second.setInterval(20);
    Second.start();
    QObject::connect(&Second, &QTimer::timeout, [&] {
      p->close();  /* the second close, while job 1 waits: changes nothing */
      SecondCloseReturned = true;
      EXPECT_EQ(VIZ_GetExitState(), 1);
      EXPECT_TRUE(p->isVisible());
      Gate.Open();
    });
    EXPECT_EQ(QApplication::exec(), 0);
  }
  EXPECT_TRUE(SecondCloseReturned);
  EXPECT_EQ(VIZ_GetExitState(), 2);
  EXPECT_FALSE(p->isVisible());
  EXPECT_TRUE(guitest::tryUntil([] { return VizCountThreads("WORKER") == 0; }));
}

TEST_F(VizGuiStart, ACloseWhoseAskedForSaveFailsLeavesTheProgramRunning) {
  MainWindow* p = Open();
  // a modified project whose file cannot be written: its folder is a device
  const std::string sPath = "/dev/null/p.vistrel";
  auto Created = TestWorkerRun([sPath] { PROJ_CreateProject(sPath.c_str()); });  // asks the window: wait with events
  ASSERT_TRUE(Created != nullptr && guitest::tryUntil([&] { return Created->IsSet(); }));
  ASSERT_EQ(PROJ_GetModified(), 1);
  {
    guitest::ModalAnswerer Yes(guitest::ModalAnswerer::ClickButton("Yes"),
                               guitest::ModalAnswerer::ByTitle("Vistrel V9.64"));
    guitest::ModalAnswerer Ok(guitest::ModalAnswerer::ClickButton("O.K."),
                              guitest::ModalAnswerer::ByTitle("Vistrel V9.64 Error"));
    p->close();  // waits for job 1, whose save question and error box the answerers take
    EXPECT_TRUE(guitest::tryUntil([&] { return Yes.answered() && Ok.answered(); }))
        << Yes.seen().join(", ").toStdString() << " / " << Ok.seen().join(", ").toStdString();
  }
  EXPECT_EQ(VIZ_GetExitState(), 0);
  EXPECT_TRUE(p->isVisible());
  EXPECT_TRUE(PROJ_IsOpen());
  EXPECT_EQ(PROJ_GetModified(), 1);
  EXPECT_EQ(VizCountThreads("WORKER"), 1);
  auto Saved = TestWorkerRun([] { PROJ_SetModified(0); });  // the bench's close asks nothing
  ASSERT_TRUE(Saved != nullptr && guitest::tryUntil([&] { return Saved->IsSet(); }));
}

TEST_F(VizGuiStart, SymbolSelectionAndNewSettingsParseTheElfFile) {
  MainWindow* p = Open();
  const std::string sElf = std::string(ZELVO_BINARY_DIR) + "/vistrel/fixtures/tree_small.elf";
  auto Created = TestWorkerRun([sElf] {
    PROJ_CreateProject("");
    VIZ_SETTINGS s;
    PROJ_GetSettings(&s);
    snprintf(s.acElfFile, sizeof(s.acElfFile), "%s", sElf.c_str());
    PROJ_SetSettings(&s);
    PROJ_SetModified(0);  // the bench's close asks nothing
  });
  ASSERT_TRUE(Created != nullptr && guitest::tryUntil([&] { return Created->IsSet(); }));
  ASSERT_FALSE(VIZ_HasSymbolTree());
  p->_SlotOnShowSymbolSelection();  // waits for job 4 in a loop of its own
  EXPECT_TRUE(VIZ_HasSymbolTree());
  EXPECT_FALSE(VIZ_IsElfParsePending());

  // accepted settings with another ELF file: the old tree goes, the new file is parsed
  VIZ_NODE* pOld = VIZ_GetSymbolTree();
  const std::string sOther = std::string(ZELVO_BINARY_DIR) + "/vistrel/fixtures/tree_small_rebuilt.elf";
  p->OnSettingsAccepted(sElf.c_str(), sOther.c_str());
  EXPECT_TRUE(VIZ_HasSymbolTree());
  EXPECT_NE(VIZ_GetSymbolTree(), pOld);
  bool Renamed = false;
  for (VIZ_NODE* f = VIZ_GetSymbolTree(); f != nullptr; f = f->pNextSibling) {
    for (VIZ_NODE* v = f->pFirstChild; v != nullptr; v = v->pNextSibling) Renamed |= strcmp(v->Name, "sRenamed") == 0;
  }
  EXPECT_TRUE(Renamed);
  pOld = VIZ_GetSymbolTree();
  p->OnSettingsAccepted(sOther.c_str(), sOther.c_str());  // the same file: the tree stays
  EXPECT_EQ(VIZ_GetSymbolTree(), pOld);
}

TEST_F(VizGuiStart, TheTimerPostsOneElfCheckAtATime) {
  MainWindow* p = Open();
  ASSERT_NE(p->GetCheckTimer(), nullptr);
  EXPECT_EQ(p->GetCheckTimer()->interval(), 1000);
  EXPECT_TRUE(p->GetCheckTimer()->isActive());
  int Before = VIZ_TEST_GetNumElfChecks();
  {
    guitest::WorkerGate Gate;
    p->_SlotOnTimeout();
    p->_SlotOnTimeout();  /* the first check has not run yet */
  }
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_EQ(VIZ_TEST_GetNumElfChecks(), Before + 1);
}

TEST_F(VizGuiStart, StatusBarShowsRateBufferAndFrameRateInThatOrder) {
  MainWindow* p = Open();
  StatusBar* s = p->GetStatusBar();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->isSizeGripEnabled());
  QList<QLabel*> Labels = s->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  std::sort(Labels.begin(), Labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
  ASSERT_EQ(Labels.size(), 3);
  EXPECT_EQ(Labels[0], s->GetSampleRateLabel());
  EXPECT_EQ(Labels[1], s->GetBufferLabel());
  EXPECT_EQ(Labels[2], s->GetFpsLabel());
  EXPECT_EQ(s->GetSampleRateLabel()->text(), "0 Samples/s");
  EXPECT_EQ(s->GetBufferLabel()->text(), "Buffer: 0 Byte (8388608 samples), 0 %");
  EXPECT_EQ(s->GetFpsLabel()->text(), "FPS: 0  ");
  VIZ_SetMeasuredFps(55);
  s->UpdateAll();
  EXPECT_EQ(s->GetFpsLabel()->text(), "FPS: 30  ");
}
