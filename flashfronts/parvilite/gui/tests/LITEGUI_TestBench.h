/*
 * LITEGUI_TestBench: ParviLite's windows in the test process on the
 * offscreen platform. The simulated library runs on the core's
 * simlite.json (extended per case before Start), the settings file lies in
 * the bench's private XDG_CONFIG_HOME, and the file dialogs answer with the
 * path a case sets.
 *
 *   TEST_F(LiteGuiTest, X) { Sim.Start(); WriteSettings("..."); ConfigWindow* p = OpenConfig(); ... }
 *
 * Each case is its own process: the worker runs once per process.
 */
#ifndef LITEGUI_TESTBENCH_H
#define LITEGUI_TESTBENCH_H

#include <stdlib.h>

#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ConfigWindow.h"
#include "CustTextArea.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "LITE.h"
#include "MainWindow.h"
#include "PROBEDLL.h"
#include "QTUTIL.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"

class LiteGuiTest : public GuiTest {
protected:
  TestSimProbe   Sim{LITE_TEST_DATA "/simlite.json"};
  TestTempFolder Files{"litegui_files_"};

  void SetUp() override {
    GuiTest::SetUp();
    memset(LITE_GetSettings(), 0, sizeof(LITE_SETTINGS));
    _sChosen().clear();
    QTUTIL_TEST_SetFileDialogHook(_FileDialog);
  }
  void TearDown() override {
    QTUTIL_TEST_SetFileDialogHook(nullptr);
    GuiTest::TearDown();  // deletes the windows, which stop the worker
    LITE_StopWorker(nullptr);
  }

  static std::string SettingsPath() {
    const char* s = getenv("XDG_CONFIG_HOME");
    return std::string(s != nullptr ? s : "/tmp") + "/Kovren/" LITE_SETTINGS_FILE;
  }
  static void WriteSettings(const std::string& sText) {
    std::string sPath = SettingsPath();
    SYS_DIR_Create(sPath.substr(0, sPath.rfind('/')).c_str());
    TestWriteFile(sPath, sText);
  }
  /* What the next file dialog answers (empty: cancelled). */
  static void ChooseFile(const std::string& sPath) { _sChosen() = sPath; }

  /* The configuration window after its start box was answered. */
  ConfigWindow* OpenConfig() {
    guitest::ModalAnswerer Answer(guitest::ModalAnswerer::ClickButton("O.K."),
                                  guitest::ModalAnswerer::ByTitle("Parvi Lite Info"));
    ConfigWindow* p = new ConfigWindow();
    EXPECT_TRUE(Answer.answered());
    return p;
  }
  static bool WaitFills(ConfigWindow* p, int n) {
    return guitest::tryUntil([&] { return p->GetNumFills() >= n; }, 10000);
  }

  /* The main window on the worker with the settings record as it stands. */
  MainWindow* OpenMain() {
    EXPECT_EQ(LITE_InitWorker(), 0);
    return new MainWindow();
  }
  /* Settings of SIM-LITE2 with both banks (the second one disabled). */
  static void UseTwoBanks(uint8_t Enabled1 = 0) {
    LITE_SETTINGS* S = LITE_GetSettings();
    strcpy(S->acDevice, "SIM-LITE2");
    S->InterfaceRow = LITE_IF_ROW_SWD;
    S->SpeedKHz = 4000;
    S->NumBanks = 2;
    S->aBank[0] = {0, "Default", 0, 1};
    S->aBank[1] = {0x10000000, "Default", 0, Enabled1};
  }

  static std::vector<std::string> LogLines(MainWindow* p) {
    CustTextArea* pArea = p->GetLogView()->GetArea();
    std::vector<std::string> v;
    for (uint32_t i = 0; i < pArea->GetLineCount(); ++i) {
      std::string s;
      if (pArea->GetLineForTest(i, &s, nullptr)) {
        v.push_back(s);
      }
    }
    return v;
  }
  static bool HasLine(MainWindow* p, const std::string& s) {
    for (const std::string& l : LogLines(p)) {
      if (l == s) {
        return true;
      }
    }
    return false;
  }
  static bool WaitLine(MainWindow* p, const std::string& s) {
    return guitest::tryUntil([&] { return HasLine(p, s); }, 10000);
  }
  /* Waits until the window is idle again with "Ready" shown. */
  static bool WaitReady(MainWindow* p) {
    return guitest::tryUntil([&] { return !p->IsBusy() && p->GetStatusLabel()->text() == "Ready"; }, 15000);
  }
  /* Chooses a data file with "..." and waits for its information. */
  static void SelectFile(MainWindow* p, const std::string& sPath) {
    ChooseFile(sPath);
    p->GetSelFileButton()->click();
    ASSERT_TRUE(WaitReady(p));
  }
  /* The texts of the traced ExecCommand calls, in order. */
  std::vector<std::string> Commands() const {
    std::vector<std::string> v;
    for (const std::string& s : Sim.Trace()) {
      nlohmann::json j = nlohmann::json::parse(s, nullptr, false);
      if (j.is_object() && j.value("fn", "") == "VEZOREVI_ExecCommand") {
        v.push_back(j["args"][0].get<std::string>());
      }
    }
    return v;
  }

private:
  static std::string& _sChosen() {
    static std::string s;
    return s;
  }
  static QString _FileDialog(int, QWidget*, const QString&, const QString&, const QString&, QString*,
                             QFileDialog::Options) {
    return QString::fromLocal8Bit(_sChosen().c_str());
  }
};

#endif
