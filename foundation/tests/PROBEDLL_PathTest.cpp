/* Path and byte helpers of the probe-library search. */
#include <gtest/gtest.h>

#include <string>

#include "PROBEDLL.h"

namespace {

// Pins the rules for splitting, joining and copying path text with tables of inputs and expected
// results, then tries outputs that are too small or null. Splitting cuts a part to its buffer and
// still returns 0, while joining reports an error and leaves the cut path behind. Copying returns
// the number of bytes written, terminator included.
TEST(ProbeDLLPath, SplitTable) {
  struct CASE {
    const char* sPath;
    const char* sDrive;
    const char* sDir;
    const char* sName;
    const char* sExt;
  };
  const CASE aCase[] = {
      {"/opt/kovren/libZelvo_x64.so", "", "/opt/kovren/", "libZelvo_x64", ".so"},
      {"C:\\Program Files\\Kovren\\Zelvo_x64.dll", "C:", "\\Program Files\\Kovren\\", "Zelvo_x64", ".dll"},
      {"/opt/kovren/", "", "/opt/kovren/", "", ""},
      {"/opt/kovren", "", "/opt/", "kovren", ""},
      {"/opt/v1.2/tool", "", "/opt/v1.2/", "tool", ""},  /* a dot in a folder is no extension */
      {"name.tar.gz", "", "", "name.tar", ".gz"},
      {"a/b\\c.x", "", "a/b\\", "c", ".x"},
      {"", "", "", "", ""},
  };
  for (const CASE& c : aCase) {
    char acDrive[8], acDir[64], acName[64], acExt[16];
    EXPECT_EQ(PROBEDLL_SplitPath(c.sPath, acDrive, sizeof(acDrive), acDir, sizeof(acDir), acName, sizeof(acName),
                                 acExt, sizeof(acExt)),
              0);
    EXPECT_STREQ(acDrive, c.sDrive) << c.sPath;
    EXPECT_STREQ(acDir, c.sDir) << c.sPath;
    EXPECT_STREQ(acName, c.sName) << c.sPath;
    EXPECT_STREQ(acExt, c.sExt) << c.sPath;
  }
}

TEST(ProbeDLLPath, SplitCutsToTheOutputSizesAndAcceptsNullOutputs) {
  // Room for five characters and the terminator: "/opt/kovren/" is cut to "/opt/". The filler
  // shows that the null path further down also writes its empty result.
  char acDir[6] = "xxxxx";
  EXPECT_EQ(PROBEDLL_SplitPath("/opt/kovren/lib.so", nullptr, 0, acDir, sizeof(acDir), nullptr, 0, nullptr, 0), 0);
  EXPECT_STREQ(acDir, "/opt/");
  EXPECT_EQ(PROBEDLL_SplitPath(nullptr, nullptr, 0, acDir, sizeof(acDir), nullptr, 0, nullptr, 0), 0);
  EXPECT_STREQ(acDir, "");
}

TEST(ProbeDLLPath, MakeTable) {
  struct CASE {
    const char* sDrive;
    const char* sDir;
    const char* sName;
    const char* sExt;
    const char* sExpected;
  };
  // Joining supplies what is missing: a separator before and after the folder, and the dot of the
  // extension. Even an empty folder yields a leading "/", so a bare name becomes "/name".
  const CASE aCase[] = {
      {"", "/opt/kovren/", "libZelvo_x64", ".so", "/opt/kovren/libZelvo_x64.so"},
      {"", "/opt/kovren", "libZelvo_x64", "so", "/opt/kovren/libZelvo_x64.so"},
      {"", "opt", "x", nullptr, "/opt/x"},
      {"", "", "libZelvo_x64.so", nullptr, "/libZelvo_x64.so"},
      {nullptr, nullptr, "x", ".y", "/x.y"},
      {"C:", "\\Kovren\\", "Zelvo_x64", ".dll", "C:\\Kovren\\Zelvo_x64.dll"},
  };
  for (const CASE& c : aCase) {
    char ac[64];
    EXPECT_EQ(PROBEDLL_MakePath(ac, sizeof(ac), c.sDrive, c.sDir, c.sName, c.sExt), 0);
    EXPECT_STREQ(ac, c.sExpected);
  }
  // The whole path needs 18 characters; seven of them and the terminator fit.
  char acSmall[8];
  EXPECT_EQ(PROBEDLL_MakePath(acSmall, sizeof(acSmall), "", "/opt/kovren/", "lib", ".so"), PROBEDLL_ERR_GENERAL);
  EXPECT_STREQ(acSmall, "/opt/ko");
}

TEST(ProbeDLLPath, CopyStringCountsTheTerminator) {
  char ac[8];
  EXPECT_EQ(PROBEDLL_CopyString(ac, sizeof(ac), "abc"), 4);
  EXPECT_STREQ(ac, "abc");
  // Seven characters plus the terminator give 8, the same result as an exact fit, so a return
  // equal to the size does not prove a cut.
  EXPECT_EQ(PROBEDLL_CopyString(ac, sizeof(ac), "abcdefghij"), 8);
  EXPECT_STREQ(ac, "abcdefg");
  EXPECT_EQ(PROBEDLL_CopyString(ac, sizeof(ac), nullptr), 1);
  EXPECT_STREQ(ac, "");
  EXPECT_EQ(PROBEDLL_CopyString(nullptr, 8, "abc"), 0);
  unsigned char ab[4] = {1, 2, 3, 4};
  // The array must become 1, 1, 2, 3. A plain forward byte loop would smear the first byte and
  // leave 1 in ab[3].
  PROBEDLL_CopyBytes(ab + 1, ab, 3);  /* overlapping */
  EXPECT_EQ(ab[3], 3);
  PROBEDLL_FillBytes(ab, 0xEE, 2);
  EXPECT_EQ(ab[1], 0xEE);
  // Null destinations with a nonzero count must simply return; there is no result to compare.
  PROBEDLL_FillBytes(nullptr, 0, 4);
  PROBEDLL_CopyBytes(nullptr, ab, 4);
}

}  // namespace
