/*
 * What the program is made of: the suite's worker and no other worker
 * library, and the reduced build of the full formatter.
 */
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

TEST(RSRVGUI_Link, ProgramCarriesTheWorkerAndTheReducedFormatter) {
  std::string Symbols;
  ASSERT_EQ(0, TestRunCommand("nm " + std::string(ZELVO_BIN_DIR) + "/ZelvoRemoteServer", &Symbols));
  for (const char* s : {" T WORKER_SetThreadName", " T WORKER_PostJobEx", " PRINTF_ReducedBuild"}) {
    EXPECT_NE(std::string::npos, Symbols.find(s)) << s;
  }
  /* The configuration's list of what each library reaches: the GUI edition
   * reaches the worker library, and no library that is another worker. */
  std::istringstream In(TestReadFile(std::string(ZELVO_BINARY_DIR) + "/zelvo_libraries.txt"));
  std::string        Reach;
  for (std::string s; std::getline(In, s);) {
    if (s.rfind("LIB\tremoteservergui\t", 0) == 0) {
      Reach = ";" + s.substr(s.rfind('\t') + 1) + ";";
    }
  }
  ASSERT_FALSE(Reach.empty());
  EXPECT_NE(std::string::npos, Reach.find(";worker;"));
  EXPECT_EQ(std::string::npos, Reach.find("worker_")) << Reach;
}
