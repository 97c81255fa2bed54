/* Confined open, delete and rename: a folder with links that lead outside,
 * each case run with the kernel's confined open and with the walk. */
#include "SYS.h"
#include "SYS_Internal.h"
#include "TESTSUPPORT.h"

#include <sys/stat.h>
#include <unistd.h>

// Checks that a path given relative to a folder cannot leave it through "..", an absolute path or
// a symbolic link. SetUp picks the mode from the test parameter, then builds a work folder beside
// an outside folder, with links from the first into the second. The tests pass Work as the base
// and afterwards read the outside files directly, to show that a refused call left no trace there.
// The mode is kept outside the fixture object, so TearDown has to put it back.
class SYS_FileBeneath : public TempDirTest, public ::testing::WithParamInterface<int> {
protected:
  std::string Work;
  void SetUp() override {
    TempDirTest::SetUp();
    SYS__FileBeneathUseWalk(GetParam());
    Work = P("work");
    ASSERT_EQ(mkdir(Work.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(P("work/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(P("work/sub/dir").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(P("outside").c_str(), 0700), 0);
    WriteText(P("work/ok"), "ok");
    WriteText(P("work/sub/dir/f"), "f");
    WriteText(P("outside/secret"), "secret");
    ASSERT_EQ(symlink(P("outside").c_str(), P("work/link").c_str()), 0);
    // A link to a file with an absolute target, whereas the one above leads to a folder and so
    // tests links in the middle of a path.
    ASSERT_EQ(symlink(P("outside/secret").c_str(), P("work/out").c_str()), 0);
    // A relative target is resolved from the folder that holds the link, so this climbs out of
    // work and lands on the same secret.
    ASSERT_EQ(symlink("../outside/secret", P("work/up").c_str()), 0);
  }
  void TearDown() override {
    // Without this, later tests in the same process would inherit the walk.
    SYS__FileBeneathUseWalk(0);
    TempDirTest::TearDown();
  }
};

// Parameter 0 runs as "Kernel" and 1 as "Walk", so a failing test's name tells the mode.
INSTANTIATE_TEST_SUITE_P(Modes, SYS_FileBeneath, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Walk" : "Kernel"; });

TEST_P(SYS_FileBeneath, OpensInsideAndRefusesEveryWayOut) {
  const uint32_t R = SYS_FILE_FLAG_READ;
  // Create and truncate make a late refusal visible: a target opened before the check would be
  // emptied or newly made, which the checks after the loop would find.
  const uint32_t W = SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_CREATE | SYS_FILE_FLAG_TRUNCATE;
  // ".." is allowed as long as the path stays inside: "./sub/../ok" ends at work/ok, but
  // "sub/../../outside/secret" goes one level above work and is refused. Backslashes separate
  // folders just as slashes do.
  struct {
    const char* Rel;
    uint32_t Flags;
    const char* Want;  /* the text read, or null: refused */
  } aCase[] = {
      {"ok", R, "ok"},
      {"./sub/../ok", R, "ok"},
      {"sub/dir/f", R, "f"},
      {"sub\\dir\\f", R, "f"},
      {"../outside/secret", R, nullptr},
      {"sub/../../outside/secret", R, nullptr},
      {"/etc/passwd", R, nullptr},
      {"link/secret", R, nullptr},
      {"out", R, nullptr},
      {"up", R, nullptr},
      {"out", W, nullptr},
      {"link/new", W, nullptr},
      {"", R, nullptr},
  };
  for (const auto& c : aCase) {
    SYS_HANDLE h = SYS_FILE_OpenBeneath(Work.c_str(), c.Rel, c.Flags);
    if (!c.Want) {
      EXPECT_EQ(h, SYS_INVALID_HANDLE) << c.Rel;
      if (h != SYS_INVALID_HANDLE) {
        SYS_FILE_Close(h);
      }
      continue;
    }
    ASSERT_NE(h, SYS_INVALID_HANDLE) << c.Rel;
    // The longest wanted text has 2 characters, so the zeroed rest of the 16 bytes ends the string
    // for EXPECT_STREQ.
    char ab[16] = {0};
    EXPECT_EQ(SYS_FILE_Read(h, ab, sizeof(ab)), (int)strlen(c.Want)) << c.Rel;
    EXPECT_STREQ(ab, c.Want) << c.Rel;
    SYS_FILE_Close(h);
  }
  EXPECT_EQ(ReadText(P("outside/secret")), "secret") << "nothing outside was truncated";
  EXPECT_FALSE(SYS_FILE_Exists(P("outside/new").c_str())) << "nothing outside was created";
  // One refusal is repeated here because the calls in between may have changed the last error.
  EXPECT_EQ(SYS_FILE_OpenBeneath(Work.c_str(), "../outside/secret", R), SYS_INVALID_HANDLE);
  EXPECT_EQ(SYS_GetLastError(), SYS_ERROR_ACCESS_DENIED);
}

TEST_P(SYS_FileBeneath, CreatesWritesAndAppendsInside) {
  const uint32_t W = SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_CREATE | SYS_FILE_FLAG_TRUNCATE;
  SYS_HANDLE h = SYS_FILE_OpenBeneath(Work.c_str(), "sub/new", W);
  ASSERT_NE(h, SYS_INVALID_HANDLE);
  EXPECT_EQ(SYS_FILE_Write(h, "abc", 3), 3);
  SYS_FILE_Close(h);
  // No create flag this time: the file must exist from the first open, and "d" goes behind "abc".
  h = SYS_FILE_OpenBeneath(Work.c_str(), "sub/new", SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_APPEND);
  ASSERT_NE(h, SYS_INVALID_HANDLE);
  EXPECT_EQ(SYS_FILE_Write(h, "d", 1), 1);
  SYS_FILE_Close(h);
  EXPECT_EQ(ReadText(P("work/sub/new")), "abcd");
}

TEST_P(SYS_FileBeneath, DeleteAndRenameStayInside) {
  // A link in the folder part is refused, but a link as the last name is removed itself and its
  // target stays, as "out" shows below.
  EXPECT_EQ(SYS_FILE_DeleteBeneath(Work.c_str(), "link/secret"), -1);
  EXPECT_EQ(SYS_FILE_DeleteBeneath(Work.c_str(), "../outside/secret"), -1);
  // This resolves to the work folder itself.
  EXPECT_EQ(SYS_FILE_DeleteBeneath(Work.c_str(), "sub/.."), -1);
  EXPECT_EQ(SYS_FILE_DeleteBeneath(Work.c_str(), "out"), 0) << "the link itself is inside";
  EXPECT_EQ(ReadText(P("outside/secret")), "secret");
  EXPECT_EQ(SYS_FILE_DeleteBeneath(Work.c_str(), "sub"), -1) << "no folders";

  // Both ends of a rename are confined: the first two calls try to move a file out, the third to
  // bring one in. "ok" must survive these refusals, as the last rename still needs it.
  EXPECT_EQ(SYS_FILE_RenameBeneath(Work.c_str(), "ok", "../ok2"), -1);
  EXPECT_EQ(SYS_FILE_RenameBeneath(Work.c_str(), "ok", "link/ok2"), -1);
  EXPECT_EQ(SYS_FILE_RenameBeneath(Work.c_str(), "link/secret", "stolen"), -1);
  EXPECT_FALSE(SYS_FILE_Exists(P("outside/ok2").c_str()));
  EXPECT_EQ(ReadText(P("outside/secret")), "secret");
  EXPECT_EQ(SYS_FILE_RenameBeneath(Work.c_str(), "ok", "sub/dir/f"), -1) << "an existing entry stays";
  EXPECT_EQ(SYS_GetLastError(), SYS_ERROR_ALREADY_EXISTS);
  EXPECT_EQ(SYS_FILE_RenameBeneath(Work.c_str(), "ok", "sub/ok2"), 0);
  EXPECT_EQ(ReadText(P("work/sub/ok2")), "ok");
  EXPECT_EQ(SYS_FILE_DeleteBeneath(Work.c_str(), "sub/ok2"), 0);
  EXPECT_FALSE(SYS_FILE_Exists(P("work/sub/ok2").c_str()));
}
