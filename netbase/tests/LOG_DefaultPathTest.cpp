/* The GDB server's default log file: beside the program when a file can be
 * created there, else among the user's application data. */
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "LOG.h"
#include "SYS.h"
#include "TESTSUPPORT.h"

namespace {

TEST(LOG_DefaultPath, ExeFolderWhenWritableElseTheAppDataFolder) {
  TestTempFolder Dir;
  ASSERT_TRUE(Dir.Make("logpath-"));
  setenv("XDG_CONFIG_HOME", Dir.Path("cfg").c_str(), 1);
  ASSERT_EQ(0, mkdir(Dir.Path("bin").c_str(), 0755));
  char acPath[PATH_MAX];

  SYS_TEST_SetExePath(Dir.Path("bin/ZelvoGDBServerCL").c_str());
  EXPECT_EQ(0, LOG_GetDefaultPath(acPath, sizeof(acPath)));
  EXPECT_EQ(Dir.Path("bin/ZelvoGDBServer.log"), acPath);

  SYS_TEST_SetExePath("/proc/self/no_such_folder/ZelvoGDBServerCL");  /* nobody can create a file there */
  EXPECT_EQ(0, LOG_GetDefaultPath(acPath, sizeof(acPath)));
  EXPECT_EQ(Dir.Path("cfg/Kovren/ZelvoGDBServer.log"), acPath);
  EXPECT_EQ(1, SYS_IsDir(Dir.Path("cfg/Kovren").c_str()));

  char acSmall[16];
  EXPECT_EQ(-1, LOG_GetDefaultPath(acSmall, sizeof(acSmall)));  /* never a cut path that names another file */
  EXPECT_STREQ("", acSmall);
  SYS_TEST_SetExePath(nullptr);
}

}  // namespace
