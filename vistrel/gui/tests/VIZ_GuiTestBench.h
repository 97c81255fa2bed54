/*
 * The main window in the test process: the simulated library beside the
 * test (its trace on), the operation log captured, and a window built from
 * an argument vector with job 0 run. Each case is its own process (the
 * worker ends for good with the window's exit).
 *
 *   TEST_F(VizGuiTest, X) { MainWindow* p = Open(); ... }
 */
#ifndef VIZ_GUITESTBENCH_H
#define VIZ_GUITESTBENCH_H

#include <string>
#include <vector>

#include "GUITEST.h"
#include "MainWindow.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"
#include "VIZ_TestThreads.h"

class VizGuiTest : public GuiTest {
protected:
  void SetUp() override;
  void TearDown() override;
  /* Builds the window from the arguments (the program name is put first)
   * and waits for job 0 and the jobs it posted. */
  MainWindow* Open(const std::vector<std::string>& Args = {});
  /* Closes the window: job 1, the end job; the close's wait included. */
  void CloseWindow();
  static std::vector<std::string> Log();

  TestSimProbe* m_pSim = nullptr;
  MainWindow* m_pWin = nullptr;
  std::vector<std::string> m_Args;
  std::vector<char*> m_Argv;
};


#endif
