/* Folders: recursive creation and its level limit, sorted listings, the
 * application-data, writable and executable folders. */
#include "SYS.h"
#include "TESTSUPPORT.h"

#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Each test of this fixture works below its own temporary folder Dir, with P giving the path of a
// name in it. The functions under test also depend on the current folder, on environment variables
// and on the path of the executable, so tests point these at known places first. Paths are given
// with slashes and backslashes, since both have to work as separators.
class SYS_Dir : public TempDirTest {};

namespace {

// Holds copies of the entry's texts, so a listing can be compared after the enumeration has
// returned.
struct SEEN {
  std::string Name, Folder;
  uint64_t    Size;
  uint32_t    Attributes, Reserved;
  uint16_t    Year;
};

// The context is the vector that the caller handed to SYS_DIR_EnumFiles; entries are appended in
// the order of the calls, which is what the order check relies on.
void Collect(const SYS_DIR_ENTRY* pEntry, void* pContext) {
  static_cast<std::vector<SEEN>*>(pContext)->push_back(
      {pEntry->sName, pEntry->sFolder, pEntry->Size, pEntry->Attributes, pEntry->Reserved, pEntry->LastWriteTime.Year});
}

// Levels(2) is "/d/d": it begins with a slash, so it can be put directly after Dir.
std::string Levels(int n) {
  std::string Path;
  for (int i = 0; i < n; i++) {
    Path += "/d";
  }
  return Path;
}

}  // namespace

TEST_F(SYS_Dir, CreateTable) {
  WriteText(P("file"), "x");
  struct {
    std::string Path;
    int         Result;
    std::string MustExist;  /* empty: nothing to check */
  } aCase[] = {
    {P("a/b/c"), 0, P("a/b/c")},
    {P("a/b/c"), 0, ""},           /* exists already */
    {P("x\\y\\"), 0, P("x/y")},
    {P("file"), SYS_ERR_GENERAL, ""},           /* an existing file */
    {P("file/sub"), SYS_ERR_GENERAL, ""},
    {"bare_name_xyz", 0, ""},      /* no folder part: nothing is created */
    {"C:", 0, ""},
    {"C:\\prj\\sub", SYS_ERR_GENERAL, ""},
  };
  // The rows depend on their order: the second one finds the folder that the first one made.
  for (auto& c : aCase) {
    EXPECT_EQ(c.Result, SYS_DIR_Create(c.Path.c_str())) << c.Path;
    if (!c.MustExist.empty()) {
      EXPECT_EQ(1, SYS_IsDir(c.MustExist.c_str())) << c.Path;
    }
  }
  // Result 0 does not promise a folder: the bare name was accepted above, yet nothing exists.
  EXPECT_EQ(0, SYS_IsDir("bare_name_xyz"));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_DIR_Create(nullptr));
}

/* Relative paths: every missing level is made in the current folder, the
 * top one too (a bare name alone still makes nothing). */
TEST_F(SYS_Dir, CreateMakesEveryLevelOfARelativePath) {
  WriteText(P("file_here"), "x");
  char acOld[4096];
  ASSERT_NE(nullptr, getcwd(acOld, sizeof(acOld)));
  // The current folder belongs to the whole process. The calls up to the change back use EXPECT,
  // which goes on after a failure, so the old folder is restored in that case too.
  ASSERT_EQ(0, chdir(Dir.c_str()));
  EXPECT_EQ(0, SYS_DIR_Create("missing/sub/"));
  EXPECT_EQ(0, SYS_DIR_Create("one\\two\\three"));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_DIR_Create("file_here/sub/x"));  // a file in the way
  ASSERT_EQ(0, chdir(acOld));
  EXPECT_EQ(1, SYS_IsDir(P("missing/sub").c_str()));
  EXPECT_EQ(1, SYS_IsDir(P("one/two/three").c_str()));
}

TEST_F(SYS_Dir, CreateStopsAtTheLevelLimit) {
  /* Each missing level is one nested call, the existing base one more. */
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_DIR_Create((Dir + Levels(128)).c_str()));  /* 129 nested levels */
  // The depth is checked before the first folder is made, so a refused path leaves no half-built
  // chain behind.
  EXPECT_EQ(0, SYS_IsDir(P("d").c_str()));                     /* nothing was created */
  // 127 missing levels and the existing base make 128 nested calls, the most that is accepted.
  EXPECT_EQ(0, SYS_DIR_Create((Dir + Levels(127)).c_str()));
  EXPECT_EQ(1, SYS_IsDir((Dir + Levels(127)).c_str()));
  // The limit counts missing levels, not the length of the path: here 73 are missing, which makes
  // 74 calls.
  EXPECT_EQ(0, SYS_DIR_Create((Dir + Levels(200)).c_str()));   /* the first 127 exist already */
}

TEST_F(SYS_Dir, EnumFilesListsInNameOrder) {
  WriteText(P("b.txt"), "bb");
  WriteText(P("a.txt"), "a");
  WriteText(P("C.txt"), "ccc");
  WriteText(P(".hid"), "");
  ASSERT_EQ(0, mkdir(P("sub").c_str(), 0755));
  WriteText(P("sub/inner"), "not listed");
  std::vector<SEEN> aSeen;
  EXPECT_EQ(5, SYS_DIR_EnumFiles(Dir.c_str(), &aSeen, Collect));
  // The order is that of the character codes, so "." comes before "C" and capitals before small
  // letters. Hidden files and subfolders are listed; the content of "sub" is not.
  const char* asName[] = {".hid", "C.txt", "a.txt", "b.txt", "sub"};
  const uint64_t aSize[] = {0, 3, 1, 2, 0};
  ASSERT_EQ(5u, aSeen.size());
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(asName[i], aSeen[i].Name);
    EXPECT_EQ(Dir, aSeen[i].Folder);
    EXPECT_EQ(aSize[i], aSeen[i].Size) << asName[i];
    EXPECT_EQ(0u, aSeen[i].Reserved);
    EXPECT_GE(aSeen[i].Year, 2020);
    EXPECT_EQ(i == 4, (aSeen[i].Attributes & SYS_FILE_ATTR_DIRECTORY) != 0) << asName[i];
  }
  // Without a callback the entries are only counted, and a separator at the end of the folder name
  // does no harm.
  EXPECT_EQ(5, SYS_DIR_EnumFiles((Dir + "/").c_str(), nullptr, nullptr));
  EXPECT_EQ(1, SYS_DIR_EnumFiles((Dir + "\\sub").c_str(), nullptr, nullptr));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_DIR_EnumFiles(P("missing").c_str(), nullptr, nullptr));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_DIR_EnumFiles(P("a.txt").c_str(), nullptr, nullptr));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_DIR_EnumFiles(nullptr, nullptr, nullptr));
}

TEST_F(SYS_Dir, AppDataFolderFollowsXdgConfigHome) {
  // XDG_CONFIG_HOME has priority; the second half removes it to reach the fallback, ".config"
  // below HOME. In both cases the folder is created by the call.
  setenv("XDG_CONFIG_HOME", P("cfg").c_str(), 1);
  char acBuf[PATH_MAX];
  ASSERT_EQ(0, SYS_GetAppDataDir(acBuf, sizeof(acBuf)));
  EXPECT_EQ(P("cfg/Kovren"), acBuf);
  EXPECT_EQ(1, SYS_IsDir(acBuf));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_GetAppDataDir(acBuf, 5));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_GetAppDataDir(nullptr, 100));
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_GetAppDataDir(acBuf, 0));

  unsetenv("XDG_CONFIG_HOME");
  const char* sHome = getenv("HOME");
  // A copy is needed because setenv may invalidate the pointer from getenv; afterwards sHome only
  // tells whether HOME was set at all.
  std::string OldHome = sHome ? sHome : "";
  setenv("HOME", P("home").c_str(), 1);
  EXPECT_EQ(0, SYS_GetAppDataDir(acBuf, sizeof(acBuf)));
  EXPECT_EQ(P("home/.config/Kovren"), acBuf);
  EXPECT_EQ(1, SYS_IsDir(acBuf));
  if (sHome) {
    setenv("HOME", OldHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST_F(SYS_Dir, WritableFolderIsTheExeFolderOrTheAppDataFolder) {
  setenv("XDG_CONFIG_HOME", P("cfg").c_str(), 1);
  ASSERT_EQ(0, mkdir(P("bin").c_str(), 0755));
  SYS_TEST_SetExePath(P("bin/prog").c_str());
  char acBuf[PATH_MAX];
  // The expected result is the length of the path with its final slash, plus 1 for the terminator.
  int Expect = (int)P("bin/").size() + 1;
  EXPECT_EQ(Expect, SYS_GetWritableDir(acBuf, sizeof(acBuf)));
  EXPECT_EQ(P("bin/"), acBuf);
  EXPECT_EQ(0, SYS_DIR_EnumFiles(P("bin").c_str(), nullptr, nullptr));  /* the probe file is gone */

  // No folder can be made below /proc, so the function has to fall back to the application-data
  // folder, again with a slash at the end.
  SYS_TEST_SetExePath("/proc/self/no_such_folder/prog");
  SYS_GetWritableDir(acBuf, sizeof(acBuf));
  EXPECT_EQ(P("cfg/Kovren/"), acBuf);
  EXPECT_EQ(1, SYS_IsDir(acBuf));
  SYS_TEST_SetExePath(nullptr);
}

TEST(SYS_ExeDir, ModulePathAndFolder) {
  char acExe[PATH_MAX];
  ssize_t Len = readlink("/proc/self/exe", acExe, sizeof(acExe) - 1);
  ASSERT_GT(Len, 0);
  // readlink writes no terminator; the size passed above leaves one byte free for it.
  acExe[Len] = '\0';
  char acBuf[PATH_MAX];
  SYS_GetModuleFileName(acBuf, sizeof(acBuf));
  EXPECT_STREQ(acExe, acBuf);
  ASSERT_EQ(0, SYS_GetExeDir(acBuf, sizeof(acBuf)));
  *(strrchr(acExe, '/') + 1) = '\0';
  EXPECT_STREQ(acExe, acBuf);
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_GetExeDir(acBuf, 3));
  // Has no result to check; the call only has to return with a null buffer.
  SYS_GetModuleFileName(nullptr, 10);

  // Backslashes in the set path come back as slashes, and the folder is cut after the last one.
  SYS_TEST_SetExePath("C:\\Tools\\Parvi.exe");
  SYS_GetModuleFileName(acBuf, sizeof(acBuf));
  EXPECT_STREQ("C:/Tools/Parvi.exe", acBuf);
  ASSERT_EQ(0, SYS_GetExeDir(acBuf, sizeof(acBuf)));
  EXPECT_STREQ("C:/Tools/", acBuf);
  SYS_TEST_SetExePath(nullptr);
}
