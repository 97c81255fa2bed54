/* Safe save: the target is replaced only by a complete temporary file. */
#include "MEMAREA_TestSupport.h"

#include "SAFESAVE.h"

#include "SYS.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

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
  EXPECT_TRUE(Temporaries().empty());
  // Abort after writing: the target is untouched, the temporary removed.
  char acErr[256];
  SAFESAVE* pSave = SAFESAVE_Begin(P("a.ini").c_str(), acErr, sizeof(acErr));
  ASSERT_NE(nullptr, pSave);
  std::string Temp = SAFESAVE_GetTempPath(pSave);
  EXPECT_EQ(P("a.ini."), Temp.substr(0, P("a.ini.").size()));
  EXPECT_EQ(std::vector<std::string>{Temp.substr(Dir.size() + 1)}, Temporaries());
  EXPECT_EQ(0, SAFESAVE_Write(pSave, "half", 4));
  EXPECT_EQ("half", ReadFile(Temp));
  EXPECT_EQ("new contents", ReadFile(P("a.ini")));  // untouched while the save runs
  SAFESAVE_Abort(pSave);
  EXPECT_EQ("new contents", ReadFile(P("a.ini")));
  EXPECT_TRUE(Temporaries().empty());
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
  EXPECT_TRUE(Temporaries().empty());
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
  ASSERT_EQ(0, mkfifo(P("fifo.bin").c_str(), 0644));
  struct REFUSE_CASE {
    std::string Path;
    std::string Text;
  } aCase[] = {
    {P("ro.txt"), "Could not write file. File has read only attribute.\n" + P("ro.txt")},
    {P("dir.txt"), "Could not write file. Access denied.\n" + P("dir.txt")},
    {P("fifo.bin"), "Could not write file.\n" + P("fifo.bin") + " is not a regular file"},  // never blocks
    {"", "Could not write file. Invalid filename."},
    {P("new/"), "Could not write file. Invalid filename."},
    {"C:\\x.bin", "Could not write file.\nC:\\x.bin"},
  };
  for (const REFUSE_CASE& c : aCase) {
    SCOPED_TRACE(c.Path);
    std::string Error;
    EXPECT_EQ(-2, Save(c.Path, "new", &Error));
    EXPECT_EQ(c.Text, Error);
  }
  EXPECT_TRUE(Temporaries().empty());
  EXPECT_EQ("keep", ReadFile(P("ro.txt")));
  // Texts are cut to the caller's buffer.
  char acSmall[12];
  EXPECT_EQ(nullptr, SAFESAVE_Begin(P("ro.txt").c_str(), acSmall, sizeof(acSmall)));
  EXPECT_STREQ("Could not w", acSmall);
  EXPECT_EQ(nullptr, SAFESAVE_Begin(nullptr, nullptr, 0));
  EXPECT_EQ(SAFESAVE_ERR_GENERAL, SAFESAVE_Commit(nullptr));
  SAFESAVE_Abort(nullptr);
}

/* Beyond the file-size limit (ulimit -f) the write fails instead of the
 * signal ending the program: the temporary goes, the old file stays and the
 * text names the file. */
TEST_F(SAFESAVE_Save, AFileSizeLimitFailsTheSaveAndRemovesTheTemporary) {
  WriteFile(P("big.bin"), "old");
  fflush(nullptr);
  pid_t Pid = fork();
  ASSERT_GE(Pid, 0);
  if (Pid == 0) {
    struct rlimit Limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &Limit);
    char acErr[1024] = "";
    std::string Big(65536, 'x');
    SAFESAVE* pSave = SAFESAVE_Begin(P("big.bin").c_str(), acErr, sizeof(acErr));
    int r = pSave != nullptr ? SAFESAVE_Write(pSave, Big.data(), (uint32_t)Big.size()) : 0;
    r = pSave != nullptr && SAFESAVE_Commit(pSave) == SAFESAVE_ERR_GENERAL && r != 0 ? SAFESAVE_ERR_GENERAL : 0;
    WriteFile(P("error.txt"), acErr);  // below the limit
    _exit(r == SAFESAVE_ERR_GENERAL ? 0 : 1);
  }
  int Status = 0;
  ASSERT_EQ(Pid, waitpid(Pid, &Status, 0));
  ASSERT_TRUE(WIFEXITED(Status)) << "ended by signal " << (WIFSIGNALED(Status) ? WTERMSIG(Status) : 0);
  EXPECT_EQ(0, WEXITSTATUS(Status));
  EXPECT_EQ("old", ReadFile(P("big.bin")));
  EXPECT_NE(std::string::npos, ReadFile(P("error.txt")).find(P("big.bin"))) << ReadFile(P("error.txt"));
  EXPECT_TRUE(Temporaries().empty());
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
  std::vector<std::string> Stale = Temporaries();
  ASSERT_EQ(1u, Stale.size());
  EXPECT_EQ("half of the ne", ReadFile(P(Stale[0])));
  // The next save is whole; the stale temporary is not its own, so it stays
  // (it might be another process's save still running).
  EXPECT_EQ(0, Save(P("s.ini"), "new settings"));
  EXPECT_EQ("new settings", ReadFile(P("s.ini")));
  EXPECT_EQ(Stale, Temporaries());
}

/* Two processes save the same target 100 times each while a reader looks:
 * every snapshot is one of the two whole files, and no save fails. */
TEST_F(SAFESAVE_Save, TwoProcessesSavingOneTargetEachStayWhole) {
  const std::string aText[2] = {std::string(70000, 'a') + "end of a\n", std::string(150000, 'b') + "end of b\n"};
  const std::string Target = P("out.hex");
  std::vector<pid_t> aPid = TestForkChildren(2, [&](int w) {
    int Failed = 0;
    for (int i = 0; i < 100; i++) {
      SAFESAVE* pSave = SAFESAVE_Begin(Target.c_str(), nullptr, 0);
      // Written in pieces, so that the other process's save overlaps it.
      for (size_t Off = 0; pSave != nullptr && Off < aText[w].size(); Off += 8192) {
        SAFESAVE_Write(pSave, aText[w].data() + Off, (uint32_t)std::min<size_t>(8192, aText[w].size() - Off));
      }
      Failed += SAFESAVE_Commit(pSave) != 0;
    }
    return Failed;
  });
  ASSERT_EQ(2u, aPid.size());
  int NumRead = 0, NumTorn = 0;
  int aStatus[2] = {-1, -1};
  for (int Done = 0; Done < 2;) {
    std::string Seen = ReadFile(Target);
    if (Seen != "<missing>") {
      NumRead++;
      NumTorn += Seen != aText[0] && Seen != aText[1];
    }
    for (int w = 0; w < 2; w++) {
      if (aStatus[w] == -1 && waitpid(aPid[w], &aStatus[w], WNOHANG) == aPid[w]) {
        Done++;
      }
    }
  }
  for (int w = 0; w < 2; w++) {
    EXPECT_TRUE(WIFEXITED(aStatus[w]) && WEXITSTATUS(aStatus[w]) == 0) << "writer " << w << ": failed saves";
  }
  EXPECT_GT(NumRead, 0);
  EXPECT_EQ(0, NumTorn) << "of " << NumRead << " snapshots";
  std::string Last = ReadFile(Target);
  EXPECT_TRUE(Last == aText[0] || Last == aText[1]);
  EXPECT_TRUE(Temporaries().empty());
}

namespace {

uint32_t _FixedDraw = 0x1234567u;
int _FixedSource(uint32_t* pValue) {
  *pValue = _FixedDraw;
  return 0;
}

}  // namespace

/* A link or file planted where a save might put its temporary is neither
 * written through nor renamed, and nothing of it is deleted. */
TEST_F(SAFESAVE_Save, PlantedLinksAreNeitherFollowedNorRenamed) {
  // With a fixed random source the first name a save tries is known: the
  // save's own name, learnt from an aborted save.
  SYS_TEST_SetRandomSource(_FixedSource);
  SAFESAVE* pProbe = SAFESAVE_Begin(P("out.hex").c_str(), nullptr, 0);
  ASSERT_NE(nullptr, pProbe);
  const std::string FirstName = SAFESAVE_GetTempPath(pProbe);
  SAFESAVE_Abort(pProbe);
  struct PLANT_CASE {
    const char* sWhat;
    std::string Planted;  /* where the plant stands */
    bool        IsLink;   /* a link to the victim's path, else a file of the user's */
  } aCase[] = {
    {"dangling link at the old fixed name", P("out.hex.tmp"), true},
    {"dangling link at the save's first name", FirstName, true},
    {"user's own file at the old fixed name", P("out.hex.tmp"), false},
    {"user's own file at the save's first name", FirstName, false},
  };
  const std::string Victim = P("victim/secret");
  ASSERT_EQ(0, mkdir(P("victim").c_str(), 0755));
  for (const PLANT_CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    unlink(Victim.c_str());
    if (c.IsLink) {
      ASSERT_EQ(0, symlink(Victim.c_str(), c.Planted.c_str()));
    } else {
      WriteFile(c.Planted, "the user's own file");
    }
    std::string Error;
    EXPECT_EQ(0, Save(P("out.hex"), ":00000001FF\r\n", &Error)) << Error;
    EXPECT_EQ(":00000001FF\r\n", ReadFile(P("out.hex")));
    struct stat St;
    ASSERT_EQ(0, lstat(P("out.hex").c_str(), &St));
    EXPECT_TRUE(S_ISREG(St.st_mode)) << "the plant became the target";
    EXPECT_EQ("<missing>", ReadFile(Victim)) << "the save wrote through the link";
    ASSERT_EQ(0, lstat(c.Planted.c_str(), &St)) << "the plant was removed or renamed";
    if (c.IsLink) {
      EXPECT_TRUE(S_ISLNK(St.st_mode));
    } else {
      EXPECT_EQ("the user's own file", ReadFile(c.Planted));
    }
    EXPECT_EQ(std::vector<std::string>{c.Planted.substr(Dir.size() + 1)}, Temporaries());
    unlink(c.Planted.c_str());
  }
  SYS_TEST_SetRandomSource(nullptr);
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
  EXPECT_TRUE(Temporaries(P("real")).empty());
  EXPECT_TRUE(Temporaries().empty());
}
