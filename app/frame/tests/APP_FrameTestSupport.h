/*
 * What the tests of the application framework share, and the tests of the
 * programs on it: a fixture with a private folder as the user's
 * configuration folder and registry, a program's table installed (the
 * framework's own test program "Frame Test" unless a fixture names
 * another), the headless GUI services installed as the main window and
 * the settings file opened; and the end of the worker a test started.
 *
 *   TEST_F(AppFrameTest, Something) { APP_ErrorOut("x"); ... EXPECT_EQ(Gui.Boxes().size(), 1u); }
 *   EXPECT_TRUE(TestShutDownWorker(JOB_SHUTDOWN, 5000));
 */
#ifndef APP_FRAMETESTSUPPORT_H
#define APP_FRAMETESTSUPPORT_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "APP.h"
#include "APP_PROGRAM.h"
#include "CMDLINE.h"
#include "GUI_HEADLESS.h"
#include "SETUP.h"
#include "SYS.h"
#include "TESTSUPPORT.h"
#include "WORKER.h"

/* The framework's test program: product texts of its own, no entries. */
inline const APP_PROGRAM* TestFrameProgram(void) {
  static APP_PRODUCT_TEXTS s_Texts;
  static APP_PROGRAM s_Program;
  if (s_Program.sProductName == nullptr) {
    APP_SetProductTexts(&s_Program, "Frame Test", &s_Texts);
    s_Program.sSettingsFile = "FrameTest.ini";
    s_Program.sAppLogName = "FrameTest";
    s_Program.sLibLogName = "FrameTestLib";
    s_Program.sStartActionValue = "DontShowAgainStartFrameTest";
    s_Program.sProjectExt = ".frame";
    s_Program.sProjectFilter = "Frame Test projects (*.frame)";
    s_Program.sErrorBoxSuffix = "Error";
    s_Program.sBoxButton = "O.K.";
  }
  return &s_Program;
}

class AppFrameTest : public TempDirTest {
protected:
  GUI_HEADLESS Gui;

  void SetUp() override {
    TempDirTest::SetUp();
    setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    setenv("KOVREN_REGISTRY_DIR", P("registry").c_str(), 1);
    InstallProgram();
    Gui.Install();
    APP_ResetReporting();
    ASSERT_EQ(SETUP_Init(), 0);
  }
  void TearDown() override {
    SYS_TEST_SetFixedClock(nullptr, 0);
    APP_EnableAppLog(0);
    Gui.Uninstall();
    SETUP_Exit();
    ReleaseProgram();
    APP_SetProgram(nullptr);
    CMDLINE_SetOptionTable(nullptr, 0);
    TempDirTest::TearDown();
  }
  /* The program the case runs as, and what it leaves to release. */
  virtual void InstallProgram() { APP_SetProgram(TestFrameProgram()); }
  virtual void ReleaseProgram() {}
  /* Boxes shown so far whose title or text contains s. */
  std::vector<GUI_HEADLESS::BOX> BoxesWith(const std::string& s) const {
    std::vector<GUI_HEADLESS::BOX> v;
    for (const GUI_HEADLESS::BOX& b : Gui.Boxes()) {
      if (b.Title.find(s) != std::string::npos || b.Text.find(s) != std::string::npos) {
        v.push_back(b);
      }
    }
    return v;
  }
  bool Logged(const std::string& s) const {
    return Gui.LogText().find(s) != std::string::npos;
  }
  /* The error lines logged, without prefix, colours and line end. */
  std::vector<std::string> Errors() const {
    std::vector<std::string> v;
    for (std::string s : Gui.LogLines()) {
      size_t At = s.find("ERROR: ");
      if (At == std::string::npos) {
        continue;
      }
      s = s.substr(At + 7);
      while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
        s.pop_back();
      }
      size_t Esc = s.find("\x1b[");
      v.push_back(Esc == std::string::npos ? s : s.substr(0, Esc));
    }
    return v;
  }
  int CountLogged(const std::string& s) const {
    const std::string t = Gui.LogText();
    int n = 0;
    for (size_t p = t.find(s); p != std::string::npos; p = t.find(s, p + s.size())) {
      ++n;
    }
    return n;
  }
};

/* Posts the shut-down entry Id with an event and waits for the worker's
 * end (TimeoutMs): true when it ended. */
inline bool TestShutDownWorker(uint32_t Id, uint32_t TimeoutMs) {
  SYS_HANDLE hEnd = SYS_EVENT_Create(1, 0);
  WORKER_JOB Job = {};
  Job.Id = Id;
  Job.pPara = hEnd;
  bool Ended = WORKER_PostJob(&Job) == 0 && SYS_EVENT_Wait(hEnd, TimeoutMs) == SYS_WAIT_OBJECT_0;
  SYS_CloseHandle(hEnd);
  return Ended;
}

#endif
