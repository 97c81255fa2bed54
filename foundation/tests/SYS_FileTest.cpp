/* Files: the open-flag table, sharing, read-only files, error numbers,
 * seeking and sizes at the 4 GiB limit, times, delete and rename. */
#include "SYS.h"
#include "TESTSUPPORT.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <thread>

// Exercises the file calls on real files in a temporary folder: a test prepares files with
// WriteText, acts through the SYS calls, then looks at the content with ReadText, apart from the
// handle under test. Failures are checked twice, by the return value and by SYS_GetLastError,
// which must be read before another call can change it. A file opened without sharing blocks
// further opens of the same path, so the order of opening and closing handles matters throughout.
class SYS_File : public TempDirTest {};

namespace {

// Reads from the current position in pieces of up to 256 bytes until a read gives 0 or less. An
// error therefore ends the text in the same way as the end of the file, and a second call on the
// same handle finds nothing more.
std::string ReadAll(SYS_HANDLE hFile) {
  std::string Text;
  char acBuf[256];
  int n;
  while ((n = SYS_FILE_Read(hFile, acBuf, sizeof(acBuf))) > 0) {
    Text.append(acBuf, (size_t)n);
  }
  return Text;
}

}  // namespace

TEST_F(SYS_File, OpenFlagTable) {
  // The flags are bits that add up: 0x32 is write 0x02, create 0x10 and truncate 0x20, while 0x92
  // adds create-new 0x80 to create and write.
  struct {
    const char* sName;
    bool        Exists;     /* the file holds "old" before the open */
    uint32_t    Flags;
    uint32_t    Error;      /* 0 = the open works */
    const char* sAfter;     /* content after writing "new" (when writable) and closing */
  } aCase[] = {
    {"read existing",          true,  0x01, 0,  "old"},
    {"read missing",           false, 0x01, 2,  "<missing>"},
    {"create missing",         false, 0x12, 0,  "new"},
    {"create keeps content",   true,  0x12, 0,  "new"},  /* overwrites from position 0 */
    {"create+truncate",        true,  0x32, 0,  "new"},
    {"truncate alone",         true,  0x22, 0,  "new"},
    {"truncate alone missing", false, 0x22, 2,  "<missing>"},
    {"create-new missing",     false, 0x92, 0,  "new"},
    {"create-new existing",    true,  0x92, 80, "old"},
    {"append",                 true,  0x42, 0,  "oldnew"},
    {"write existing",         true,  0x02, 0,  "new"},
  };
  // Gives each row a file of its own, f0.bin to f10.bin, so that no row sees what another one
  // left.
  int i = 0;
  for (auto& c : aCase) {
    std::string Path = P("f" + std::to_string(i++) + ".bin");
    if (c.Exists) {
      WriteText(Path, "old");
    }
    // Makes sure that the number checked below comes from this open.
    SYS_SetLastError(0);
    SYS_HANDLE hFile = SYS_FILE_Open(Path.c_str(), c.Flags);
    if (c.Error) {
      EXPECT_EQ(SYS_INVALID_HANDLE, hFile) << c.sName;
      EXPECT_EQ(c.Error, SYS_GetLastError()) << c.sName;
    } else {
      ASSERT_NE(SYS_INVALID_HANDLE, hFile) << c.sName;
      if (c.Flags & SYS_FILE_FLAG_WRITE) {
        EXPECT_EQ(3, SYS_FILE_Write(hFile, "new", 3)) << c.sName;
      } else {
        // A handle opened for reading must deliver the old text and refuse a write with an error
        // number.
        EXPECT_EQ("old", ReadAll(hFile)) << c.sName;
        EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Write(hFile, "x", 1)) << c.sName;
        EXPECT_EQ(SYS_ERROR_ACCESS_DENIED, SYS_GetLastError()) << c.sName;
      }
      EXPECT_NE(0, SYS_FILE_Close(hFile)) << c.sName;
    }
    // Read after the close. "<missing>" is what ReadText gives for an absent file, so those rows
    // also prove that a failed open created nothing.
    EXPECT_EQ(c.sAfter, ReadText(Path)) << c.sName;
  }
}

TEST_F(SYS_File, RetriesCountAndDelay) {
  std::string Path = P("late.bin");
  int64_t Start = SYS_GetTicks();
  // One try and three further ones with 30 ms before each make at least 3 * 30 = 90 ms. The upper
  // bound of 360 ms is wide, to allow for a busy machine.
  EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_OpenRetry(Path.c_str(), 0x01, 3, 30));
  uint64_t Us = SYS_GetElapsedUs(Start);
  EXPECT_GE(Us, 90000u);  /* three sleeps before the three further tries */
  EXPECT_LT(Us, 120000u * 3);
  EXPECT_EQ(SYS_ERROR_FILE_NOT_FOUND, SYS_GetLastError());
  Start = SYS_GetTicks();
  // Without a delay the same number of tries must end before even the three sleeps would have.
  EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_OpenRetry(Path.c_str(), 0x01, 3, 0));
  EXPECT_LT(SYS_GetElapsedUs(Start), 90000u);

  // The file appears after about 40 ms, while the open keeps trying for up to 50 * 20 ms = 1 s.
  std::thread Creator([&] {
    SYS_Sleep(40);
    WriteText(Path, "x");
  });
  SYS_HANDLE hFile = SYS_FILE_OpenRetry(Path.c_str(), 0x01, 50, 20);
  // Joined before the assertion: if ASSERT_NE left the test with the thread still joinable, its
  // destructor would end the whole program.
  Creator.join();
  ASSERT_NE(SYS_INVALID_HANDLE, hFile);
  SYS_FILE_Close(hFile);
}

TEST_F(SYS_File, ReadOnlyFileRefusesWritingEvenForRoot) {
  std::string Path = P("ro.bin");
  WriteText(Path, "keep");
  // The kernel lets root write to a file of mode 0444, so under root the refusal cannot come from
  // the kernel's permission check.
  ASSERT_EQ(0, chmod(Path.c_str(), 0444));
  // 0x32 and 0x22 also ask to truncate. The content check after the loop shows that the refusal
  // comes before anything is emptied.
  const uint32_t aWriteFlags[] = {0x02, 0x03, 0x12, 0x32, 0x22, 0x42};
  for (uint32_t Flags : aWriteFlags) {
    EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_Open(Path.c_str(), Flags)) << Flags;
    EXPECT_EQ(SYS_ERROR_ACCESS_DENIED, SYS_GetLastError()) << Flags;
  }
  EXPECT_EQ("keep", ReadText(Path));
  EXPECT_EQ(SYS_FILE_ATTR_READONLY, SYS_FILE_GetAttributes(Path.c_str()));
  // On Linux deleting depends on the rights of the folder, not of the file, so this refusal too
  // goes beyond what the kernel checks.
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Delete(Path.c_str()));
  EXPECT_EQ(SYS_ERROR_ACCESS_DENIED, SYS_GetLastError());
  SYS_HANDLE hFile = SYS_FILE_Open(Path.c_str(), 0x01);
  ASSERT_NE(SYS_INVALID_HANDLE, hFile);
  EXPECT_EQ("keep", ReadAll(hFile));
  SYS_FILE_Close(hFile);
}

TEST_F(SYS_File, HeldFileRefusesOpenWithoutTruncating) {
  std::string Path = P("held.bin");
  WriteText(Path, "precious");
  SYS_HANDLE hHold = SYS_FILE_Open(Path.c_str(), 0x03);  /* no sharing */
  ASSERT_NE(SYS_INVALID_HANDLE, hHold);
  // 0x3F shares both ways but is refused as well, since the holder has to agree. The truncating
  // flags must not empty the file before the conflict is noticed.
  const uint32_t aFlags[] = {0x01, 0x32, 0x3F, 0x22};
  for (uint32_t Flags : aFlags) {
    EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_Open(Path.c_str(), Flags)) << Flags;
    EXPECT_EQ(SYS_ERROR_SHARING_VIOLATION, SYS_GetLastError()) << Flags;
  }
  EXPECT_EQ("precious", ReadText(Path));
  SYS_FILE_Close(hHold);

  /* Opens that share both ways coexist; a private open then waits its turn. */
  SYS_HANDLE hA = SYS_FILE_Open(Path.c_str(), 0x0F);
  // 0x0C are the two sharing bits: 0x0F is read and write with both, 0x0D is read with both. The
  // open with 0x01 below lacks them and is refused while these two are held.
  SYS_HANDLE hB = SYS_FILE_Open(Path.c_str(), 0x0D);
  EXPECT_NE(SYS_INVALID_HANDLE, hA);
  EXPECT_NE(SYS_INVALID_HANDLE, hB);
  EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_Open(Path.c_str(), 0x01));
  EXPECT_EQ(SYS_ERROR_SHARING_VIOLATION, SYS_GetLastError());
  SYS_FILE_Close(hA);
  SYS_FILE_Close(hB);
  // Works only after both closes above, and now the truncation really happens, as the empty text
  // at the end shows.
  SYS_HANDLE hC = SYS_FILE_Open(Path.c_str(), 0x32);
  ASSERT_NE(SYS_INVALID_HANDLE, hC);
  SYS_CloseHandle(hC);  /* files close through the common call too */
  EXPECT_EQ("", ReadText(Path));
}

/* Readers that let others read meet each other (two programs reading the
 * same data file); a writer or a reader that shares nothing is refused
 * while they hold the file, and the readers wait for a writer. */
TEST_F(SYS_File, ReadersSharingReadMeetEachOther) {
  std::string Path = P("data.hex");
  WriteText(Path, "data");
  const uint32_t ReadShared = SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ;
  SYS_HANDLE hA = SYS_FILE_Open(Path.c_str(), ReadShared);
  SYS_HANDLE hB = SYS_FILE_Open(Path.c_str(), ReadShared);
  ASSERT_NE(SYS_INVALID_HANDLE, hA);
  ASSERT_NE(SYS_INVALID_HANDLE, hB);
  // The extra delete sharing does not keep this reader out, and it reads from the start of the
  // file, whatever the other handles do.
  SYS_HANDLE hC = SYS_FILE_Open(Path.c_str(), ReadShared | SYS_FILE_FLAG_SHARE_DELETE);
  ASSERT_NE(SYS_INVALID_HANDLE, hC);
  EXPECT_EQ("data", ReadAll(hC));
  SYS_FILE_Close(hC);
  // Refused while hA and hB are open: a writer, a reader that shares nothing, and an open for
  // both. Sharing reads does not help the two that write.
  const uint32_t aRefused[] = {SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_SHARE_READ, SYS_FILE_FLAG_READ,
                               SYS_FILE_FLAG_READ | SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_SHARE_READ};
  for (uint32_t Flags : aRefused) {
    EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_Open(Path.c_str(), Flags)) << Flags;
    EXPECT_EQ(SYS_ERROR_SHARING_VIOLATION, SYS_GetLastError()) << Flags;
  }
  SYS_FILE_Close(hA);
  SYS_FILE_Close(hB);
  SYS_HANDLE hW = SYS_FILE_Open(Path.c_str(), SYS_FILE_FLAG_WRITE | SYS_FILE_FLAG_SHARE_READ);
  ASSERT_NE(SYS_INVALID_HANDLE, hW) << "free again once the readers closed";
  // The writer's own SHARE_READ does not let a reader in, even one that shares reading.
  EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_Open(Path.c_str(), ReadShared)) << "a writer holds it alone";
  SYS_FILE_Close(hW);
}

TEST_F(SYS_File, ErrorNumbers) {
  WriteText(P("plain"), "x");
  ASSERT_EQ(0, mkdir(P("sub").c_str(), 0755));
  // The numbers are the Windows error codes: 2 file not found, 3 path not found, 5 access denied,
  // 15 invalid drive, 123 invalid name. A missing last name gives 2, a missing or unusable folder
  // on the way gives 3.
  struct {
    std::string Path;
    uint32_t    Flags;
    uint32_t    Error;
  } aCase[] = {
    {P("missing.bin"), 0x01, 2},
    {P("missing.bin"), 0x22, 2},
    {P("nodir/x.bin"), 0x01, 3},
    {P("nodir/x.bin"), 0x12, 3},
    {P("nodir\\x.bin"), 0x12, 3},
    {P("plain/x.bin"), 0x01, 3},  /* a file used as folder */
    {P("sub"), 0x01, 5},          /* a folder opened as file */
    {P("sub"), 0x412, 5},
    {"C:\\x.bin", 0x01, 15},
    {"c:/x.bin", 0x32, 15},
    {P(std::string(300, 'n')), 0x12, 123},
    {"", 0x01, 3},
  };
  for (auto& c : aCase) {
    SYS_SetLastError(0);
    EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_Open(c.Path.c_str(), c.Flags)) << c.Path;
    EXPECT_EQ(c.Error, SYS_GetLastError()) << c.Path;
  }
  // With this flag the same folder that gave error 5 above can be opened.
  SYS_HANDLE hDir = SYS_FILE_Open(P("sub").c_str(), SYS_FILE_FLAG_BACKUP_SEMANTICS);
  EXPECT_NE(SYS_INVALID_HANDLE, hDir);
  SYS_CloseHandle(hDir);
  EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_Open(nullptr, 0x01));
  // A bad handle is an error even for a read of 0 bytes, not a successful read of nothing.
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Read(SYS_INVALID_HANDLE, nullptr, 0));
  EXPECT_EQ(0, SYS_FILE_Close(SYS_INVALID_HANDLE));
  EXPECT_EQ(0, SYS_FILE_Close(nullptr));
}

TEST_F(SYS_File, BackslashPathsWork) {
  std::string Path = Dir + "\\a.bin";
  SYS_HANDLE hFile = SYS_FILE_Open(Path.c_str(), 0x32);
  ASSERT_NE(SYS_INVALID_HANDLE, hFile);
  SYS_FILE_Close(hFile);
  // A backslash is a legal character in a Linux file name. Finding the file under the slash path
  // proves that it was taken as a separator and not made part of the name.
  EXPECT_EQ(1, SYS_FILE_Exists(P("a.bin").c_str()));
  EXPECT_EQ(1, SYS_FILE_Exists(Path.c_str()));
  EXPECT_EQ(0, SYS_FILE_Exists(P("A.BIN").c_str()));  /* names are case-sensitive */
}

TEST_F(SYS_File, DescriptorsAreCloseOnExec) {
  std::string Path = P("cloexec.bin");
  SYS_HANDLE hFile = SYS_FILE_Open(Path.c_str(), 0x32);
  ASSERT_NE(SYS_INVALID_HANDLE, hFile);
  int Found = 0;
  // Each entry here is a link named after an open descriptor and pointing to its file. The link
  // text is the resolved path, so the comparison below needs a temporary folder whose path has no
  // links in it.
  DIR* pDir = opendir("/proc/self/fd");
  ASSERT_NE(nullptr, pDir);
  while (struct dirent* pEnt = readdir(pDir)) {
    char acLink[4096];
    std::string Fd = std::string("/proc/self/fd/") + pEnt->d_name;
    // readlink writes no terminator, so the text is built from the returned length. For "." and
    // ".." it fails with -1 and the entry is skipped.
    ssize_t n = readlink(Fd.c_str(), acLink, sizeof(acLink) - 1);
    if (n > 0 && std::string(acLink, (size_t)n) == Path) {
      Found++;
      // Without FD_CLOEXEC a program started by exec would inherit the open file.
      EXPECT_NE(0, fcntl(atoi(pEnt->d_name), F_GETFD) & FD_CLOEXEC);
    }
  }
  closedir(pDir);
  // Exactly one: the handle keeps no second descriptor on the file, and the search did not miss
  // it.
  EXPECT_EQ(1, Found);
  SYS_FILE_Close(hFile);
}

TEST_F(SYS_File, SeekTableAndFourGibLimit) {
  std::string Path = P("seek.bin");
  WriteText(Path, "0123456789");
  SYS_HANDLE hFile = SYS_FILE_Open(Path.c_str(), 0x03);
  ASSERT_NE(SYS_INVALID_HANDLE, hFile);
  // The rows build on each other through the handle's position in the 10-byte file: 0+4=4, 4+2=6,
  // 10-3=7, 7-1=6, then 3 from the start. The last two would land at 3-4 and 10-11, both -1, and
  // are refused.
  struct {
    int32_t  Distance;
    int      Origin;
    uint32_t Result;
  } aCase[] = {
    {4, 0, 4}, {2, 1, 6}, {-3, 2, 7}, {-1, 1, 6}, {3, 7, 3},  /* unknown origin = from the start */
    {-4, 1, 0xFFFFFFFFu}, {-11, 2, 0xFFFFFFFFu},
  };
  for (auto& c : aCase) {
    EXPECT_EQ(c.Result, SYS_FILE_Seek(hFile, c.Distance, c.Origin)) << c.Distance << "/" << c.Origin;
  }
  EXPECT_EQ(10u, SYS_FILE_GetSize(hFile));
  // The distance is a signed 32-bit number, so two steps are needed to get near the limit: 2 *
  // 0x7FFFFFFF = 0xFFFFFFFE. One further would be 0xFFFFFFFF, which is the failure result and so
  // cannot be a position.
  EXPECT_EQ(0x7FFFFFFFu, SYS_FILE_Seek(hFile, 0x7FFFFFFF, 0));
  EXPECT_EQ(0xFFFFFFFEu, SYS_FILE_Seek(hFile, 0x7FFFFFFF, 1));
  EXPECT_EQ(0xFFFFFFFFu, SYS_FILE_Seek(hFile, 1, 1));
  EXPECT_EQ(SYS_ERROR_FILE_TOO_LARGE, SYS_GetLastError());
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Write(hFile, "abcd", 4));  /* would pass 4 GiB */
  EXPECT_EQ(SYS_ERROR_FILE_TOO_LARGE, SYS_GetLastError());
  // Neither the seeks past the end nor the refused write made the file grow; no part of the 4
  // bytes was written.
  EXPECT_EQ(10u, SYS_FILE_GetSize(hFile));
  SYS_FILE_Close(hFile);

  std::string Big = P("big.bin");
  // Made with the system calls directly, since a write through SYS_FILE_Write is refused beyond 4
  // GiB.
  int Fd = open(Big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(Fd, 0);
  // 5 * 2^30 bytes do not fit an int, hence the LL. A sparse file takes up almost no disk space.
  ASSERT_EQ(0, ftruncate(Fd, 5LL << 30));  /* sparse */
  close(Fd);
  hFile = SYS_FILE_Open(Big.c_str(), 0x01);
  ASSERT_NE(SYS_INVALID_HANDLE, hFile);
  EXPECT_EQ(0xFFFFFFFFu, SYS_FILE_GetSize(hFile));
  EXPECT_EQ(SYS_ERROR_FILE_TOO_LARGE, SYS_GetLastError());
  // The end lies at 5 GiB, which a 32-bit position cannot express.
  EXPECT_EQ(0xFFFFFFFFu, SYS_FILE_Seek(hFile, 0, 2));
  SYS_FILE_Close(hFile);
}

TEST_F(SYS_File, TimesAreUtc) {
  std::string Path = P("t.bin");
  WriteText(Path, "x");
  // The first entry is the access time, the second the time of the last write. The different years
  // would reveal a swap, and 678000000 ns must come back as 678 ms.
  struct timespec aTs[2] = {{1577934245, 678000000}, {1262401445, 5000000}};  /* 2020-01-02 03:04:05.678, 2010-01-02 03:04:05.005 */
  ASSERT_EQ(0, utimensat(AT_FDCWD, Path.c_str(), aTs, 0));
  SYS_HANDLE hFile = SYS_FILE_Open(Path.c_str(), 0x01);
  SYS_TIME Access, Write;
  ASSERT_EQ(0, SYS_FILE_GetTime(hFile, &Access, &Write));
  SYS_TIME ExpectAccess = {2020, 1, 2, 3, 4, 5, 678};
  SYS_TIME ExpectWrite  = {2010, 1, 2, 3, 4, 5, 5};
  // Compares raw bytes, which is reliable only while SYS_TIME has no padding between its fields.
  EXPECT_EQ(0, memcmp(&ExpectAccess, &Access, sizeof(SYS_TIME)));
  EXPECT_EQ(0, memcmp(&ExpectWrite, &Write, sizeof(SYS_TIME)));
  // Both outputs are optional.
  EXPECT_EQ(0, SYS_FILE_GetTime(hFile, nullptr, nullptr));
  SYS_FILE_Close(hFile);
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_GetTime(SYS_INVALID_HANDLE, &Access, nullptr));
}

TEST_F(SYS_File, DeleteReportsFailure) {
  std::string Path = P("del.bin");
  WriteText(Path, "x");
  EXPECT_EQ(0, SYS_FILE_Delete(Path.c_str()));
  EXPECT_EQ(0, SYS_FILE_Exists(Path.c_str()));
  // The second delete finds no file, while a missing folder below gives a different number. A
  // folder is refused with access denied and stays.
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Delete(Path.c_str()));
  EXPECT_EQ(SYS_ERROR_FILE_NOT_FOUND, SYS_GetLastError());
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Delete(P("nodir/x").c_str()));
  EXPECT_EQ(SYS_ERROR_PATH_NOT_FOUND, SYS_GetLastError());
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Delete(Dir.c_str()));
  EXPECT_EQ(SYS_ERROR_ACCESS_DENIED, SYS_GetLastError());
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Delete("C:\\x.bin"));
  EXPECT_EQ(SYS_ERROR_INVALID_DRIVE, SYS_GetLastError());
}

TEST_F(SYS_File, RenameNeverReplaces) {
  WriteText(P("a"), "A");
  WriteText(P("b"), "B");
  // The POSIX rename would silently replace "b". Here both files must keep their content, and the
  // error says that the target exists.
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Rename(P("a").c_str(), P("b").c_str()));
  EXPECT_EQ(SYS_ERROR_ALREADY_EXISTS, SYS_GetLastError());
  EXPECT_EQ("A", ReadText(P("a")));
  EXPECT_EQ("B", ReadText(P("b")));
  EXPECT_EQ(0, SYS_FILE_Rename(P("a").c_str(), P("c").c_str()));
  EXPECT_EQ("A", ReadText(P("c")));
  // "a" became "c" above, so now the source is missing.
  EXPECT_EQ(SYS_ERR_GENERAL, SYS_FILE_Rename(P("a").c_str(), P("d").c_str()));
  EXPECT_EQ(SYS_ERROR_FILE_NOT_FOUND, SYS_GetLastError());
}

TEST_F(SYS_File, ExistenceQueries) {
  WriteText(P("f.bin"), "x");
  ASSERT_EQ(0, mkdir(P("d").c_str(), 0755));
  WriteText(P(".hidden"), "x");
  // DirOfPath asks only for the part before the last separator: "/x.bin" gives 1 because the root
  // exists, "none/x.bin" gives 0, and so does "bare.bin", which has no folder part. A folder does
  // not count as an existing file, and a leading dot makes a name hidden.
  struct {
    std::string Path;
    int         Exists, IsDir, DirOfPath;
    uint32_t    Attr;
  } aCase[] = {
    {P("f.bin"), 1, 0, 1, SYS_FILE_ATTR_NORMAL},
    {P("d"), 0, 1, 1, SYS_FILE_ATTR_DIRECTORY},
    {P("d/"), 0, 1, 1, SYS_FILE_ATTR_DIRECTORY},
    {P(".hidden"), 1, 0, 1, SYS_FILE_ATTR_HIDDEN},
    {P("none.bin"), 0, 0, 1, SYS_INVALID_FILE_ATTRIBUTES},
    {P("none/x.bin"), 0, 0, 0, SYS_INVALID_FILE_ATTRIBUTES},
    {P("f.bin/x.bin"), 0, 0, 0, SYS_INVALID_FILE_ATTRIBUTES},
    {"/x.bin", 0, 0, 1, SYS_INVALID_FILE_ATTRIBUTES},
    {"C:\\Windows", 0, 0, 0, SYS_INVALID_FILE_ATTRIBUTES},
    {"bare.bin", 0, 0, 0, SYS_INVALID_FILE_ATTRIBUTES},
  };
  for (auto& c : aCase) {
    EXPECT_EQ(c.Exists, SYS_FILE_Exists(c.Path.c_str())) << c.Path;
    EXPECT_EQ(c.IsDir, SYS_IsDir(c.Path.c_str())) << c.Path;
    EXPECT_EQ(c.DirOfPath, SYS_DirOfPathExists(c.Path.c_str())) << c.Path;
    EXPECT_EQ(c.Attr, SYS_FILE_GetAttributes(c.Path.c_str())) << c.Path;
  }
}

TEST_F(SYS_File, OpenCreateDirMakesTheFolders) {
  std::string Path = P("x/y/z.bin");
  // Neither "x" nor "x/y" exists yet, so two levels have to be made before the file.
  SYS_HANDLE hFile = SYS_FILE_OpenCreateDir(Path.c_str(), 0x32);
  ASSERT_NE(SYS_INVALID_HANDLE, hFile);
  SYS_FILE_Close(hFile);
  EXPECT_EQ(1, SYS_FILE_Exists(Path.c_str()));
  EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_OpenCreateDir(P("q/r.bin").c_str(), 0x01));  /* no CREATE: no folders */
  EXPECT_EQ(0, SYS_IsDir(P("q").c_str()));
  EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_OpenCreateDir("", 0x32));
  WriteText(P("blocker"), "x");
  // "blocker" is a file, so no folder can be made beneath it and the open fails.
  EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_OpenCreateDir(P("blocker/a/b.bin").c_str(), 0x32));
}

TEST_F(SYS_File, IdentityTellsVersionsApart) {
  WriteText(P("a.ini"), "one");
  SYS_FILE_ID Old, Same, New;
  ASSERT_EQ(0, SYS_FILE_GetId(P("a.ini").c_str(), &Old));
  // The identity taken through an open handle must equal the one taken by path, so that the two
  // can be compared with each other.
  SYS_HANDLE h = SYS_FILE_Open(P("a.ini").c_str(), SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
  ASSERT_NE(SYS_INVALID_HANDLE, h);
  ASSERT_EQ(0, SYS_FILE_GetIdOfHandle(h, &Same));
  SYS_FILE_Close(h);
  EXPECT_EQ(1, SYS_FILE_IsSameId(&Old, &Same));
  // Another file of the same size and time renamed over it is another version.
  WriteText(P("b.ini"), "two");
  // Uses the C library's rename because it replaces the target, which SYS_FILE_Rename refuses to
  // do.
  ASSERT_EQ(0, rename(P("b.ini").c_str(), P("a.ini").c_str()));
  ASSERT_EQ(0, SYS_FILE_GetId(P("a.ini").c_str(), &New));
  EXPECT_EQ(0, SYS_FILE_IsSameId(&Old, &New));
  EXPECT_EQ(-1, SYS_FILE_GetId(P("none.ini").c_str(), &New));
  EXPECT_EQ(SYS_ERROR_FILE_NOT_FOUND, SYS_GetLastError());
  // A null identity equals nothing and must not be read.
  EXPECT_EQ(0, SYS_FILE_IsSameId(nullptr, &New));
}

TEST_F(SYS_File, LockFilesSerialiseAndRefuseLinks) {
  // An exclusive lock keeps a second one (another open, as of another
  // process) waiting until the first is dropped.
  SYS_HANDLE hFirst = SYS_FILE_OpenLock(P("s.lock").c_str(), 0, 0600);
  ASSERT_NE(SYS_INVALID_HANDLE, hFirst);
  struct stat St;
  ASSERT_EQ(0, stat(P("s.lock").c_str(), &St));
  // The mask drops the file type bits, which leaves the permissions given to SYS_FILE_OpenLock.
  EXPECT_EQ(0600u, St.st_mode & 0777);
  // 0 means still waiting, 1 means the lock was obtained, -1 means the open failed.
  std::atomic<int> Got{0};
  std::thread Second([&] {
    SYS_HANDLE h = SYS_FILE_OpenLock(P("s.lock").c_str(), 1, 0600);
    Got = h != SYS_INVALID_HANDLE ? 1 : -1;
    SYS_FILE_Close(h);
  });
  // Gives the second thread time to reach the lock; if it did not block, Got would no longer be 0.
  SYS_Sleep(100);
  EXPECT_EQ(0, Got.load());
  // Must come before the join: the second thread ends only after this lock is dropped, so the
  // other order would hang.
  SYS_FILE_Close(hFirst);
  Second.join();
  EXPECT_EQ(1, Got.load());
  // A link planted at the lock file's name is not followed.
  ASSERT_EQ(0, symlink(P("victim").c_str(), P("planted.lock").c_str()));
  EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_OpenLock(P("planted.lock").c_str(), 0, 0600));
  EXPECT_EQ(SYS_ERROR_ACCESS_DENIED, SYS_GetLastError());
  // The link's target never existed. lstat must still fail, which proves that the refused open did
  // not create it through the link.
  EXPECT_NE(0, lstat(P("victim").c_str(), &St));
  // Missing folders are not made for a lock file; the open reports the path instead.
  EXPECT_EQ(SYS_INVALID_HANDLE, SYS_FILE_OpenLock(P("no/such/x.lock").c_str(), 0, 0600));
  EXPECT_EQ(SYS_ERROR_PATH_NOT_FOUND, SYS_GetLastError());
}
