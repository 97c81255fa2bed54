/* What the core's tests share: a fresh state per case and the texts the
 * core reported. */
#ifndef SWOVIEW_TESTSUPPORT_H
#define SWOVIEW_TESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SWOVIEW.h"
#include "TESTSUPPORT.h"
#include "UTIL.h"

class SwoViewTest : public TempDirTest {
protected:
  std::vector<std::string> Reports;  /* every text reported, in order */

  void SetUp() override {
    TempDirTest::SetUp();
    SWOVIEW_ResetState();
    SWOVIEW_SetReportFunc(
        [](void* p, int Level, const char* s) {
          EXPECT_EQ(Level, SWOVIEW_LEVEL_ERROR);
          static_cast<SwoViewTest*>(p)->Reports.push_back(s);
        },
        this);
  }
  void TearDown() override {
    SWOVIEW_CloseOutputFile();
    SWOVIEW_SetReportFunc(nullptr, nullptr);
    TempDirTest::TearDown();
  }
  static SWOVIEW_STATE& State() { return *SWOVIEW_GetState(); }
  /* Parses a command line given as words after the program name. */
  static int Parse(std::vector<std::string> Args) {
    Args.insert(Args.begin(), "ZelvoSWOViewerCL");
    std::vector<char*> Argv;
    for (std::string& s : Args) {
      Argv.push_back(&s[0]);
    }
    return SWOVIEW_ParseCmdLine((int)Argv.size(), Argv.data());
  }
};

#endif
