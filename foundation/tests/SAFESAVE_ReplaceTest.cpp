/* Safe save: the target is replaced only by a complete temporary file. */
#include "MEMAREA_TestSupport.h"

#include "SAFESAVE.h"

#include <sys/stat.h>
#include <unistd.h>

class SAFESAVE_Save : public MemTempDir {
protected:
  /* Saves Text to Path in one go; the result of the commit (or -2 when the
   * save could not begin) and the error text. */
  int Save(const std::string& Path, const std::string& Text, std::string* pError = nullptr) {
    char acErr[1024] = "stale";
    SAFESAVE* pSave = SAFESAVE_Begin(Path.c_str(), acErr, sizeof(acErr));
    int r = -2;
    if (pSave != nullptr) {
      EXPECT_EQ(0, SAFESAVE_Write(pSave, Text.data(), (uint32_t)Text.size()));
      r = SAFESAVE_Commit(pSave);
    }
    if (pError != nullptr) {
      *pError = acErr;
    }
    return r;
  }
};

TEST_F(SAFESAVE_Save, CommitReplacesAbortKeeps) {
  WriteFile(P("a.ini"), "old");
  // Commit: new contents, no temporary left.
  EXPECT_EQ(0, Save(P("a.ini"), "new contents"));
  EXPECT_EQ("new contents", ReadFile(P("a.ini")));
  EXPECT_EQ("<missing>", ReadFile(P("a.ini.tmp")));
  // Abort after writing: the target is untouched, the temporary removed.
  char acErr[256];
  SAFESAVE* pSave = SAFESAVE_Begin(P("a.ini").c_str(), acErr, sizeof(acErr));
  ASSERT_NE(nullptr, pSave);
  EXPECT_EQ(P("a.ini.tmp"), SAFESAVE_GetTempPath(pSave));
  EXPECT_EQ(0, SAFESAVE_Write(pSave, "half", 4));
  EXPECT_EQ("half", ReadFile(P("a.ini.tmp")));
  EXPECT_EQ("new contents", ReadFile(P("a.ini")));  // untouched while the save runs
  SAFESAVE_Abort(pSave);
  EXPECT_EQ("new contents", ReadFile(P("a.ini")));
  EXPECT_EQ("<missing>", ReadFile(P("a.ini.tmp")));
  // A writer's own error dooms the save: the commit fails and keeps the old file.
  pSave = SAFESAVE_Begin(P("a.ini").c_str(), acErr, sizeof(acErr));
  ASSERT_NE(nullptr, pSave);
  SAFESAVE_Write(pSave, "bad", 3);
  SAFESAVE_SetError(pSave, "first");
  SAFESAVE_SetError(pSave, "second");
  EXPECT_EQ(1, SAFESAVE_HasFailed(pSave));
  EXPECT_EQ(SAFESAVE_ERR_GENERAL, SAFESAVE_Write(pSave, "more", 4));
  EXPECT_EQ(SAFESAVE_ERR_GENERAL, SAFESAVE_Commit(pSave));
  EXPECT_STREQ("first", acErr);
  EXPECT_EQ("new contents", ReadFile(P("a.ini")));
  EXPECT_EQ("<missing>", ReadFile(P("a.ini.tmp")));
}

TEST_F(SAFESAVE_Save, NewFilesFoldersAndSeparators) {
  EXPECT_EQ(0, Save(P("x/y/z/new.bin"), std::string("\0\1\2", 3)));
  EXPECT_EQ(std::string("\0\1\2", 3), ReadFile(P("x/y/z/new.bin")));
  EXPECT_EQ(0, Save(Dir + "\\x\\y\\back.bin", "bs"));
  EXPECT_EQ("bs", ReadFile(P("x/y/back.bin")));
  EXPECT_EQ(0, Save(P("empty.bin"), ""));
  EXPECT_EQ("", ReadFile(P("empty.bin")));
}

TEST_F(SAFESAVE_Save, RefusedTargetsChangeNothing) {
  WriteFile(P("ro.txt"), "keep");
  ASSERT_EQ(0, chmod(P("ro.txt").c_str(), 0444));
  ASSERT_EQ(0, mkdir(P("dir.txt").c_str(), 0755));
  struct REFUSE_CASE {
    std::string Path;
    std::string Text;
  } aCase[] = {
    {P("ro.txt"), "Could not write file. File has read only attribute.\n" + P("ro.txt")},
    {P("dir.txt"), "Could not write file. Access denied.\n" + P("dir.txt")},
    {"", "Could not write file. Invalid filename."},
    {P("new/"), "Could not write file. Invalid filename."},
    {"C:\\x.bin", "Could not write file.\nC:\\x.bin"},
  };
  for (const REFUSE_CASE& c : aCase) {
    SCOPED_TRACE(c.Path);
    std::string Error;
    EXPECT_EQ(-2, Save(c.Path, "new", &Error));
    EXPECT_EQ(c.Text, Error);
    EXPECT_EQ("<missing>", ReadFile(c.Path + ".tmp"));
  }
  EXPECT_EQ("keep", ReadFile(P("ro.txt")));
  // Texts are cut to the caller's buffer.
  char acSmall[12];
  EXPECT_EQ(nullptr, SAFESAVE_Begin(P("ro.txt").c_str(), acSmall, sizeof(acSmall)));
  EXPECT_STREQ("Could not w", acSmall);
  EXPECT_EQ(nullptr, SAFESAVE_Begin(nullptr, nullptr, 0));
  EXPECT_EQ(SAFESAVE_ERR_GENERAL, SAFESAVE_Commit(nullptr));
  SAFESAVE_Abort(nullptr);
}

TEST_F(SAFESAVE_Save, InterruptedSaveLeavesTheOldFile) {
  WriteFile(P("s.ini"), "old settings");
  fflush(nullptr);
  pid_t Pid = fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    // The child starts a save, writes half of it and dies before the commit.
    SAFESAVE* pSave = SAFESAVE_Begin(P("s.ini").c_str(), nullptr, 0);
    if (pSave != nullptr) {
      SAFESAVE_Write(pSave, "half of the ne", 14);
    }
    _exit(pSave != nullptr ? 0 : 1);
  }
  int Status = 0;
  ASSERT_EQ(Pid, waitpid(Pid, &Status, 0));
  ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  EXPECT_EQ("old settings", ReadFile(P("s.ini")));
  EXPECT_EQ("half of the ne", ReadFile(P("s.ini.tmp")));
  // The next save takes the stale temporary over.
  EXPECT_EQ(0, Save(P("s.ini"), "new settings"));
  EXPECT_EQ("new settings", ReadFile(P("s.ini")));
  EXPECT_EQ("<missing>", ReadFile(P("s.ini.tmp")));
}

TEST_F(SAFESAVE_Save, ReplacedFilesKeepModeAndLinks) {
  WriteFile(P("private.ini"), "secret=1");
  ASSERT_EQ(0, chmod(P("private.ini").c_str(), 0600));
  EXPECT_EQ(0, Save(P("private.ini"), "secret=2"));
  struct stat St;
  ASSERT_EQ(0, stat(P("private.ini").c_str(), &St));
  EXPECT_EQ(0600u, St.st_mode & 07777);
  EXPECT_EQ("secret=2", ReadFile(P("private.ini")));
  // Saving through a link replaces the file it points to.
  ASSERT_EQ(0, mkdir(P("real").c_str(), 0755));
  WriteFile(P("real/data.ini"), "old");
  ASSERT_EQ(0, symlink(P("real/data.ini").c_str(), P("link.ini").c_str()));
  EXPECT_EQ(0, Save(P("link.ini"), "new"));
  ASSERT_EQ(0, lstat(P("link.ini").c_str(), &St));
  EXPECT_TRUE(S_ISLNK(St.st_mode));
  EXPECT_EQ("new", ReadFile(P("real/data.ini")));
  EXPECT_EQ("<missing>", ReadFile(P("real/data.ini.tmp")));
  EXPECT_EQ("<missing>", ReadFile(P("link.ini.tmp")));
}
