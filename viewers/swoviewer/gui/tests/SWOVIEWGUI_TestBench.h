/* The SWO viewer's window in the test process, offscreen, against the
 * simulated library: a fresh state, the worker, the command line of the
 * case, and the view's text. One window (and one worker) per process. */
#ifndef SWOVIEWGUI_TESTBENCH_H
#define SWOVIEWGUI_TESTBENCH_H

#include <stdio.h>

#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "CustTextArea.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "PROBEDLL.h"
#include "SETTINGS.h"
#include "SWOVIEWGUI.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"

namespace swogui_test {

/* One source packet of a port per byte: (port << 3) | 1 and the byte. */
inline std::string Packets(int Port, const std::string& sText) {
  std::string s;
  for (char c : sText) {
    char ac[8];
    snprintf(ac, sizeof(ac), "%s%02x %02x", s.empty() ? "" : " ", (Port << 3) | 1, (unsigned char)c);
    s += ac;
  }
  return s;
}

inline std::string EnableTrace(uint32_t CPUHz, uint32_t SWOHz) {
  return "{\"fn\":\"VEZOREVI_SWO_EnableTarget\",\"args\":[" + std::to_string(CPUHz) + "," + std::to_string(SWOHz) +
         ",0,4294967295]";
}

class SwoWindow : public TempDirTest {
protected:
  TestSimProbe Sim{ZELVO_SOURCE_DIR "/viewers/swoviewer/tests/data/sim-swo.json"};
  MainWindow*  pWin = nullptr;

  void SetUp() override {
    TempDirTest::SetUp();
    SWOVIEW_ResetState();
    SWOVIEW_SetReportFunc([](void*, int, const char* s) { SWOVIEW_ReportError("%s", s); }, nullptr);
    ASSERT_EQ(SWOVIEW_StartWorker(), 0);
  }
  void TearDown() override {
    Close();
    SWOVIEW_CloseOutputFile();
    SWOVIEW_SetReportFunc(nullptr, nullptr);
    SETTINGS_Exit();
    TempDirTest::TearDown();
  }
  static SWOVIEW_STATE& State() { return *SWOVIEW_GetState(); }
  nlohmann::json& Board() { return Sim.Config["targets"]["board"]; }
  /* The settings file of the program (in the test's application folder). */
  static std::string SettingsPath() {
    char acDir[512];
    EXPECT_EQ(SYS_GetAppDataDir(acDir, sizeof(acDir)), 0);
    return std::string(acDir) + "/" SWOVIEW_SETTINGS_FILE;
  }
  /* Starts the library, reads settings and command line as the program
   * does, and opens the window (which runs the dialog unless it need not). */
  void Open(std::vector<std::string> Args) {
    Sim.Start();
    if (SWOVIEW_OpenSettingsFile() == 0) {
      SWOVIEW_LoadSettings();
    }
    Args.insert(Args.begin(), "ZelvoSWOViewer");
    std::vector<char*> Argv;
    for (std::string& s : Args) {
      Argv.push_back(&s[0]);
    }
    SWOVIEW_ParseCmdLine((int)Argv.size(), Argv.data());
    pWin = new MainWindow();
    pWin->Start();
  }
  static std::vector<std::string> AutoArgs() {
    return {"-cpufreq", "64000000", "-swofreq", "5000000", "-device", "SIM-CM4F"};
  }
  /* Opens with the command line that needs no dialog and waits for SWO. */
  void OpenRunning() {
    Open(AutoArgs());
    ASSERT_TRUE(WaitInfo(0, "Configuration applied"));
  }
  void Close() {
    if (pWin != nullptr) {
      pWin->close();
      delete pWin;
      pWin = nullptr;
    }
  }
  QString Info(int i) const { return pWin->InfoLabel(i)->text(); }
  bool WaitInfo(int i, const QString& s) {
    return guitest::tryUntil([&] { return Info(i) == s; }, 10000);
  }
  /* The view's text, lines joined with "\n". */
  std::string ViewText() const {
    CustTextArea* pArea = pWin->TextView()->GetArea();
    std::string sAll;
    uint32_t n = pArea->GetLineCount();
    for (uint32_t i = 0; i < n; ++i) {
      std::string s;
      pArea->GetLineForTest(i, &s, nullptr);
      sAll += (i != 0 ? "\n" : "") + s;
    }
    return sAll;
  }
  bool WaitView(const std::function<bool(const std::string&)>& Pred) {
    return guitest::tryUntil([&] { return Pred(ViewText()); }, 10000);
  }
};

}  // namespace swogui_test

#endif
