/*
 * The test bench of Vistrel's window (see the header).
 */
#include "VIZ_GuiTestBench.h"

#include "VIZ_APP.h"
#include "VIZ_TestLog.h"

// Sets up the simulated library and the log capture before any window exists, and takes them down
// in reverse order after the window is gone.
void VizGuiTest::SetUp() {
  GuiTest::SetUp();
  static TestTempFolder* pState = new TestTempFolder("vizgui_state_");
  m_pSim = new TestSimProbe(ZELVO_SOURCE_DIR "/vistrel/tests/data/sim-viz.json");
  m_pSim->Config["library"]["state_dir"] = pState->Dir();
  m_pSim->Start();
  VIZ_TEST_SetLogSink(VizLogSink);
}

void VizGuiTest::TearDown() {
  if (m_pWin != nullptr) {
    CloseWindow();
    delete m_pWin;
    m_pWin = nullptr;
  }
  VIZ_TEST_SetLogSink(nullptr);
  delete m_pSim;
  m_pSim = nullptr;
  GuiTest::TearDown();
}

MainWindow* VizGuiTest::Open(const std::vector<std::string>& Args) {
  m_Args = {"Vistrel"};
  m_Args.insert(m_Args.end(), Args.begin(), Args.end());
  m_Argv.clear();
  for (std::string& s : m_Args) {
    // Points into the strings of m_Args, which must not change while these pointers are in use.
    m_Argv.push_back(&s[0]);
  }
  m_Argv.push_back(nullptr);
  m_pWin = new MainWindow((int)m_Args.size(), m_Argv.data());
  // The first barrier passes after job 0, the second after the jobs that job 0 posted.
  EXPECT_TRUE(guitest::workerBarrier());
  EXPECT_TRUE(guitest::workerBarrier());
  return m_pWin;
}

void VizGuiTest::CloseWindow() {
  if (m_pWin != nullptr && m_pWin->isVisible()) {
    m_pWin->close();
  }
  guitest::settle();
}

std::vector<std::string> VizGuiTest::Log() { return VizLog(); }
