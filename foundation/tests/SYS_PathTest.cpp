/* Path texts: split, join, extension, base name, resolving against a base
 * and separator conversion. */
#include "SYS.h"
#include "TESTSUPPORT.h"

#include <string.h>
#include <sys/stat.h>

class SYS_Path : public TempDirTest {};

// The drive keeps its colon, the folder its last separator and the extension its dot, while
// backslashes in the folder become slashes. Only a dot in the last part counts, so "a.b/c" has no
// extension, and ".bashrc" is all extension.
TEST(SYS_PathText, SplitTable) {
  struct {
    const char *sPath, *sDrive, *sDir, *sName, *sExt;
  } aCase[] = {
    {"C:\\prj\\a.tar.gz", "C:", "/prj/", "a.tar", ".gz"},
    {"/home/u/x", "", "/home/u/", "x", ""},
    {"a.b/c", "", "a.b/", "c", ""},
    {".bashrc", "", "", "", ".bashrc"},
    {"dir\\", "", "dir/", "", ""},
    {"C:", "C:", "", "", ""},
    {"", "", "", "", ""},
  };
  for (auto& c : aCase) {
    // Three bytes are just enough for the letter, the colon and the terminating zero.
    char acDrive[3], acDir[64], acName[64], acExt[64];
    EXPECT_EQ(0, SYS_SplitPath(c.sPath, acDrive, sizeof(acDrive), acDir, sizeof(acDir), acName, sizeof(acName),
                               acExt, sizeof(acExt)));
    EXPECT_STREQ(c.sDrive, acDrive) << c.sPath;
    EXPECT_STREQ(c.sDir, acDir) << c.sPath;
    EXPECT_STREQ(c.sName, acName) << c.sPath;
    EXPECT_STREQ(c.sExt, acExt) << c.sPath;
  }
  char acName[4];
  // Parts that are not wanted are passed as null with size 0. The 4 bytes for the name hold three
  // characters and the zero, so "abcdef" is cut to "abc".
  SYS_SplitPath("/x/abcdef.bin", nullptr, 0, nullptr, 0, acName, sizeof(acName), nullptr, 0);
  EXPECT_STREQ("abc", acName);  /* bounded */
}

// What is missing between the parts is added: "D", "data", "f" become "D:data/f", with a colon and
// a slash before the name, but no slash after the drive. "bin" and ".bin" give the same result,
// and an empty extension adds no dot.
TEST(SYS_PathText, MakePathTable) {
  struct {
    const char *sDrive, *sDir, *sName, *sExt, *sResult;
  } aCase[] = {
    {"C:", "\\", "x", "bin", "C:x.bin"},  /* a lone separator after a drive is left out */
    {"C:", "\\", nullptr, nullptr, "C:"},
    {"", "/", "x", ".bin", "/x.bin"},     /* but kept without a drive: it is the root */
    {nullptr, "/a/b", "x", "bin", "/a/b/x.bin"},
    {nullptr, "a\\b\\", "x", "", "a/b/x"},
    {"D", "data", "f", nullptr, "D:data/f"},
    {nullptr, nullptr, nullptr, nullptr, ""},
  };
  for (auto& c : aCase) {
    char acPath[64];
    EXPECT_EQ(0, SYS_MakePath(acPath, sizeof(acPath), c.sDrive, c.sDir, c.sName, c.sExt));
    EXPECT_STREQ(c.sResult, acPath);
  }
  // "/abc/def" needs 9 bytes. With 5 the call reports an error but still leaves the first four
  // characters, properly ended.
  char acSmall[5];
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_MakePath(acSmall, sizeof(acSmall), nullptr, "/abc/", "def", nullptr));
  EXPECT_STREQ("/abc", acSmall);
}

// A result that fits returns its length with the terminating zero: ".gz" gives 4, "a.tar" gives 6.
// When the buffer is smaller than the text, the length comes back without the zero: "a.tar" with 3
// bytes gives 5 and an empty text.
TEST(SYS_PathText, ExtensionAndBaseNameTable) {
  struct {
    const char* sPath;
    uint32_t    Size;
    const char* sExt;
    int         ExtResult;
    const char* sBase;
    int         BaseResult;
  } aCase[] = {
    {"a.tar.gz", 16, ".gz", 4, "a.tar", 6},
    {"/x/dir.d/file", 16, "", 1, "file", 5},
    {"C:\\prj\\Image.HEX", 16, ".HEX", 5, "Image", 6},
    {"a.tar.gz", 3, ".g", 4, "", 5},   /* size = length of the extension: copied, cut, reported */
    {"a.tar.gz", 2, "", 3, "", 5},     /* too small: emptied, the length returned */
  };
  for (auto& c : aCase) {
    // Filled with other text first, so an empty result shows that the call itself emptied the
    // buffer.
    char acBuf[16] = "junk";
    EXPECT_EQ(c.ExtResult, SYS_GetFileExt(c.sPath, acBuf, c.Size)) << c.sPath << "/" << c.Size;
    EXPECT_STREQ(c.sExt, acBuf) << c.sPath << "/" << c.Size;
    strcpy(acBuf, "junk");
    EXPECT_EQ(c.BaseResult, SYS_GetFileBaseName(c.sPath, acBuf, c.Size)) << c.sPath << "/" << c.Size;
    EXPECT_STREQ(c.sBase, acBuf) << c.sPath << "/" << c.Size;
  }
}

// Only a leading pair of backslashes is kept, as it marks a network path; the later ones become
// slashes.
TEST(SYS_PathText, ConvertSlashesKeepsNetworkPrefix) {
  struct {
    const char *sIn, *sOut;
  } aCase[] = {
    {"\\\\srv\\a\\b", "\\\\srv/a/b"},
    {"a\\b/c", "a/b/c"},
    {"//srv/a", "//srv/a"},
    {"", ""},
  };
  for (auto& c : aCase) {
    char acBuf[32];
    // The conversion works in place, so the constant text is copied to a writable buffer first.
    strcpy(acBuf, c.sIn);
    EXPECT_EQ(0, SYS_ConvertSlashes(acBuf));
    EXPECT_STREQ(c.sOut, acBuf);
  }
  EXPECT_EQ(0, SYS_ConvertSlashes(nullptr));
}

TEST_F(SYS_Path, MakeAbsPathTable) {
  ASSERT_EQ(0, mkdir(P("prj").c_str(), 0755));
  // The file must really exist: whether a base is cut back to its folder depends on what is on
  // disk, not on its extension. Without this file the first rows would resolve below "prj/a.bin/".
  WriteText(P("prj/a.bin"), "x");
  struct {
    // Built at run time from the test's temporary folder, so these two cannot be plain constants.
    std::string Base;
    const char* sRel;
    std::string Result;
  } aCase[] = {
    {P("prj/a.bin"), "data\\x.bin", P("prj/data/x.bin")},  /* an existing file: its folder is the base */
    {P("prj/a.bin"), "data/x.bin", P("prj/data/x.bin")},
    {Dir + "\\prj\\a.bin", "x.bin", P("prj/x.bin")},
    {P("prj"), "x.bin", P("prj/x.bin")},                   /* a folder is the base as it is */
    {P("prj/"), "x.bin", P("prj/x.bin")},
    {"/prj/none.bin", "x.bin", "/prj/none.bin/x.bin"},      /* not an existing file: taken whole */
    {P("prj/a.bin"), "D:\\x.bin", "D:\\x.bin"},             /* a colon: unchanged */
    {P("prj/a.bin"), "\\\\srv\\x.bin", "\\\\srv\\x.bin"},   /* network path: unchanged */
    {P("prj/a.bin"), "/abs\\x.bin", "/abs/x.bin"},          /* absolute */
    {"C:\\prj", "data\\x.bin", "C:/prj/data/x.bin"},
    {"", "data\\x.bin", "data/x.bin"},                      /* no base: stays relative */
  };
  for (auto& c : aCase) {
    char acBuf[512];
    EXPECT_EQ(0, SYS_MakeAbsPath(c.Base.c_str(), c.sRel, acBuf, sizeof(acBuf))) << c.Base << " + " << c.sRel;
    EXPECT_EQ(c.Result, acBuf) << c.Base << " + " << c.sRel;
  }
  // The full result "/prj/data/x.bin" has 15 characters; 8 bytes hold the first 7 and the zero.
  char acSmall[8];
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_MakeAbsPath("/prj", "data/x.bin", acSmall, sizeof(acSmall)));
  EXPECT_STREQ("/prj/da", acSmall);
  // A missing relative path is an error, while an empty base, as in the last row above, is not.
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_MakeAbsPath("/prj", nullptr, acSmall, sizeof(acSmall)));
}
