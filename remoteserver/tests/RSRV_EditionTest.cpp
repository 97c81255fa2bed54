/*
 * What the console edition does where the GUI edition differs: warnings
 * show nothing (a test hook sees them), lines go to standard output whole;
 * another edition installed in its place gets all of it; and waiting for a
 * flag another thread sets.
 */
#include "RSRV_Internal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks where printed lines, warnings and status changes end up, and how waiting for a flag ends.
// Output goes through the installed RSRV_EDITION, which one test replaces with a table that
// records into variables of this file. The edition and the warning hook are global to the program,
// so a test that sets one takes it back before it ends.
std::vector<std::string> _aWarning;

void _CaptureWarning(const char* sText) {
  _aWarning.push_back(sText);
}

using Clock = std::chrono::steady_clock;

long _MsSince(Clock::time_point t) {
  return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

}  // namespace

TEST(RSRV_Edition, WarningsShowNothingOnTheConsole) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(RSRV_ShowWarning("no hook yet"), 0);
  RSRV_TEST_SetWarningHook(_CaptureWarning);
  EXPECT_EQ(RSRV_ShowWarning("Firmware command rejected"), 0);
  // Without the hook the third warning is not recorded, which leaves just the middle one in
  // _aWarning.
  RSRV_TEST_SetWarningHook(nullptr);
  EXPECT_EQ(RSRV_ShowWarning("hook gone"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(_aWarning, std::vector<std::string>{"Firmware command rejected"});
  RSRV__Edition()->pfStatusChanged();  /* nothing to refresh */
}

namespace {

std::string _sShown;
std::string _sWarned;
int         _NumStatus;

// Lambdas without captures convert to plain function pointers, which is why they record into file
// variables.
const RSRV_EDITION _Other = {
  [](const char* p, uint32_t n) { _sShown.append(p, n); },
  [](const char* s) { _sWarned += s; return 0; },
  [] { _NumStatus++; },
};

}  // namespace

TEST(RSRV_Edition, AnInstalledEditionGetsTheLinesAndWarnings) {
  const RSRV_EDITION* pConsole = RSRV_SetEdition(&_Other);
  testing::internal::CaptureStdout();
  RSRV_Print("to the log view");
  EXPECT_EQ(RSRV_ShowWarning("boxed"), 0);
  RSRV__Edition()->pfStatusChanged();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Skips the 19 characters in front of the separator without checking them.
  EXPECT_EQ(_sShown.substr(19), " - to the log view\n");
  EXPECT_EQ(_sWarned, "boxed");
  EXPECT_EQ(_NumStatus, 1);
  // Null brings the console edition back, and the return value is the edition just replaced.
  EXPECT_EQ(RSRV_SetEdition(nullptr), &_Other);
  EXPECT_EQ(RSRV__Edition(), pConsole);
}

TEST(RSRV_Edition, LinesOfManyThreadsStayWhole) {
  testing::internal::CaptureStdout();
  std::vector<std::thread> Threads;
  for (int t = 0; t < 4; t++) {
    Threads.emplace_back([t] {
      for (int i = 0; i < 50; i++) {
        RSRV_Print("thread %d line %d %s", t, i, std::string(300, (char)('a' + t)).c_str());
      }
    });
  }
  for (std::thread& T : Threads) {
    T.join();
  }
  std::string sOut = testing::internal::GetCapturedStdout();
  size_t NumLines = 0;
  for (size_t Pos = 0; Pos < sOut.size();) {
    size_t End = sOut.find('\n', Pos);
    ASSERT_NE(End, std::string::npos);
    std::string sLine = sOut.substr(Pos, End - Pos);
    char c = sLine[sLine.size() - 1];
    // Each line ends in 300 equal letters of its thread, so text from another thread inside that
    // stretch breaks the comparison.
    EXPECT_EQ(sLine.substr(sLine.size() - 300), std::string(300, c)) << "a line was mixed with another";
    NumLines++;
    Pos = End + 1;
  }
  EXPECT_EQ(NumLines, 200u);
}

TEST(RSRV_Edition, WaitFlagSeesTheSetterOrGivesUp) {
  int32_t Flag = 0;
  auto    Start = Clock::now();
  EXPECT_EQ(RSRV_WaitFlag(&Flag, 20), RSRV_ERR_TIMEOUT);
  long Waited = _MsSince(Start);
  // Slightly below the 20 ms asked for, to allow for clock rounding.
  EXPECT_GE(Waited, 18);
  EXPECT_LT(Waited, 1000);

  std::thread Setter([&Flag] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    __atomic_store_n(&Flag, 1, __ATOMIC_RELEASE);
  });
  Start = Clock::now();
  EXPECT_EQ(RSRV_WaitFlag(&Flag, 5000), 0);
  // Far below the 5000 ms limit, so the wait must have ended through the flag.
  EXPECT_LT(_MsSince(Start), 2000);
  Setter.join();
  // A flag already set counts even with no time to wait.
  EXPECT_EQ(RSRV_WaitFlag(&Flag, 0), 0);
  EXPECT_EQ(RSRV_WaitFlag(nullptr, 10), RSRV_ERR_TIMEOUT);
}
