/* The Quorl viewer's window in the test process, offscreen: a settings
 * file of the case's own, the simulated library in-process (direct mode)
 * or simhost (attach mode), the real worker, and readers of the views.
 * One window (and one worker) per process. */
#ifndef QVIEWGUI_TESTBENCH_H
#define QVIEWGUI_TESTBENCH_H

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QTabBar>

#include "CustLineEdit.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "QVIEW.h"
#include "QVIEW_JOBS.h"
#include "QVIEW_REQUESTS.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"

namespace qvgui_test {

inline std::vector<std::string> Lines(CustTextView* p) {
  std::vector<std::string> v;
  for (uint32_t i = 0; i < p->GetArea()->GetLineCount(); ++i) {
    std::string s;
    p->GetArea()->GetLineForTest(i, &s, nullptr);
    v.push_back(s);
  }
  return v;
}

inline std::string Joined(CustTextView* p) {
  std::string s;
  for (const std::string& l : Lines(p)) {
    s += l + "\n";
  }
  return s;
}

/* The log view's text without its colour sequences. */
inline std::string LogText(MainWindow* p) { return Joined(p->LogView()); }

}  // namespace qvgui_test

class QvWindow : public TempDirTest {
 protected:
  TestSimProbe Sim{ZELVO_SOURCE_DIR "/viewers/quorlviewer/tests/data/qview_sim.json"};
  MainWindow* pWin = nullptr;

  void SetUp() override {
    TempDirTest::SetUp();
    setenv("XDG_CONFIG_HOME", Dir.c_str(), 1);
    QVIEW_InitVersionStrings();
    QVIEW_LoadSettings(&QVIEW_Settings);
  }
  void TearDown() override {
    Close();
    QVIEW_ExitSettings();
    unsetenv("XDG_CONFIG_HOME");
    TempDirTest::TearDown();
  }
  /* The command line as the program gets it, then the window. Without "-a"
   * the window opens the configuration dialog, which is cancelled unless
   * the case answers it itself. */
  void Open(std::vector<std::string> Args, bool StartLibrary = true, bool CancelDialog = true) {
    if (StartLibrary) {
      Sim.Start();
    }
    Args.insert(Args.begin(), "ZelvoQuorlViewer");
    std::vector<const char*> Argv;
    for (const std::string& s : Args) {
      Argv.push_back(s.c_str());
    }
    const int AutoConnect = QVIEW_ParseCommandLine(&QVIEW_Settings, (int)Argv.size(), Argv.data());
    std::unique_ptr<guitest::ModalAnswerer> pCancel;
    if (!AutoConnect && CancelDialog) {
      pCancel.reset(new guitest::ModalAnswerer(guitest::ModalAnswerer::ClickButton(QStringLiteral("Cancel")),
                                               guitest::ModalAnswerer::ByClass("ConfigDialog")));
    }
    pWin = new MainWindow(AutoConnect);
    guitest::settle();
  }
  void Close() {
    if (pWin != nullptr) {
      pWin->close();
      delete pWin;
      pWin = nullptr;
    }
  }
  /* Waits (events running) until the text shows in the log view. */
  bool LogHas(const std::string& s, int Ms = 10000) {
    return guitest::tryUntil([&] { return qvgui_test::LogText(pWin).find(s) != std::string::npos; }, Ms);
  }
  std::vector<std::string> TabTexts() const {
    std::vector<std::string> v;
    for (int i = 0; i < pWin->Tabs()->count(); ++i) {
      v.push_back(pWin->Tabs()->tabText(i).toStdString());
    }
    return v;
  }
  std::string SettingsText() const {
    return TestReadFile(Dir + "/Kovren/" QVIEW_SETTINGS_FILE_NAME, "");
  }
};

#endif
