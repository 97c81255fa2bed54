/* The registry stand-in: keys, values, case-insensitive names, error
 * numbers, two writing processes, a damaged store, and the OS version. */
#include "SYS.h"
#include "TESTSUPPORT.h"

#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

class SYS_Registry : public TempDirTest {
protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Moves the store into the test's own folder, so the user's real settings stay untouched and
    // each test starts from an empty store.
    setenv("KOVREN_REGISTRY_DIR", Dir.c_str(), 1);
  }
  // The terminating zero is stored as part of the text: "/opt/kovren/" has 12 characters and takes
  // 13 bytes.
  void SetText(SYS_HKEY hKey, const char* sName, const char* sText) {
    EXPECT_EQ(0, SYS_REG_SetValue(hKey, sName, SYS_REG_SZ, sText, (uint32_t)strlen(sText) + 1)) << sName;
  }
  std::string GetText(SYS_HKEY hKey, const char* sName) {
    char acBuf[256];
    // One byte is held back for the zero added below, since stored data need not end in one.
    uint32_t Size = sizeof(acBuf) - 1;
    int r = SYS_REG_QueryValue(hKey, sName, nullptr, acBuf, &Size);
    if (r != 0) {
      // A failed read comes back as its error number, such as "<2>", and so shows up in the failed
      // comparison.
      return "<" + std::to_string(r) + ">";
    }
    acBuf[Size] = '\0';
    return acBuf;
  }
};

TEST_F(SYS_Registry, CreateSetAndQueryIgnoringCase) {
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Zelvo");
  ASSERT_NE(nullptr, hKey);
  SetText(hKey, "InstallPath", "/opt/kovren/");
  const char* asName[] = {"InstallPath", "installpath", "INSTALLPATH"};
  for (const char* sName : asName) {
    // Size goes in as the room in the buffer and comes out as the bytes stored, so it is set
    // afresh for each name.
    uint32_t Type = 0, Size = 64;
    char acBuf[64];
    EXPECT_EQ(0, SYS_REG_QueryValue(hKey, sName, &Type, acBuf, &Size)) << sName;
    EXPECT_EQ(SYS_REG_SZ, Type);
    EXPECT_EQ(13u, Size);
    EXPECT_STREQ("/opt/kovren/", acBuf);
  }
  SYS_REG_CloseKey(hKey);

  /* Another handle, other case, forward slashes: the same key. */
  SYS_HKEY hAgain = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, "software/KOVREN\\zelvo\\", SYS_REG_FLAG_VIEW_32);
  ASSERT_NE(nullptr, hAgain);
  EXPECT_EQ("/opt/kovren/", GetText(hAgain, "installPath"));
  SYS_REG_CloseKey(hAgain);
  // The path exists already in another case, so this opens it and makes no second key. The handles
  // were made with no view flag, the 32-bit and the 64-bit one, and all reach the same keys.
  SYS_HKEY hParent = SYS_REG_CreateKeyEx(SYS_HKEY_CURRENT_USER, "SOFTWARE\\kovren", SYS_REG_FLAG_VIEW_64);
  char acName[32];
  EXPECT_EQ(0, SYS_REG_EnumKey(hParent, 0, acName, sizeof(acName)));
  EXPECT_STREQ("Zelvo", acName);  /* the case it was created with */
  EXPECT_EQ((int)SYS_ERROR_NO_MORE_ITEMS, SYS_REG_EnumKey(hParent, 1, acName, sizeof(acName)));
  // "Zelvo" needs 6 bytes with its zero, so 5 is one too few.
  EXPECT_EQ((int)SYS_ERROR_MORE_DATA, SYS_REG_EnumKey(hParent, 0, acName, 5));
  SYS_REG_CloseKey(hParent);
}

TEST_F(SYS_Registry, ErrorNumbers) {
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Parvi");
  ASSERT_NE(nullptr, hKey);
  uint32_t Value = 7;
  ASSERT_EQ(0, SYS_REG_SetValue(hKey, "DontShowAgainStartParvi", SYS_REG_DWORD, &Value, 4));
  SetText(hKey, "InstallPath", "/a/long/install/path/");

  char acBuf[8] = "keep";
  uint32_t Size = sizeof(acBuf), Type = 99;
  // 2 means that the name was not found, which is different from a value that is there but does
  // not fit.
  EXPECT_EQ(2, SYS_REG_QueryValue(hKey, "Missing", &Type, acBuf, &Size));
  // The value has 21 characters and a zero, so 8 bytes are too few; Size then tells how much to
  // provide.
  EXPECT_EQ((int)SYS_ERROR_MORE_DATA, SYS_REG_QueryValue(hKey, "InstallPath", &Type, acBuf, &Size));
  EXPECT_EQ(22u, Size);  /* the size needed */
  Size = 0;
  // Without a buffer the call succeeds although Size is 0; a buffer that is too small would be an
  // error.
  EXPECT_EQ(0, SYS_REG_QueryValue(hKey, "InstallPath", &Type, nullptr, &Size));  /* existence, type, size */
  EXPECT_EQ(22u, Size);
  EXPECT_EQ(0, SYS_REG_QueryValue(hKey, "dontshowagainstartparvi", &Type, nullptr, nullptr));
  EXPECT_EQ(SYS_REG_DWORD, Type);

  // A null key gives 1 in these four calls, so it can be told apart from a missing name (2).
  EXPECT_EQ(1, SYS_REG_QueryValue(nullptr, "InstallPath", &Type, acBuf, &Size));
  EXPECT_EQ(1, SYS_REG_SetValue(nullptr, "X", SYS_REG_DWORD, &Value, 4));
  EXPECT_EQ(1, SYS_REG_DeleteValue(nullptr, "X"));
  EXPECT_EQ(1, SYS_REG_EnumKey(nullptr, 0, acBuf, sizeof(acBuf)));
  EXPECT_EQ(nullptr, SYS_REG_CreateKey(nullptr, "Software"));
  SYS_REG_CloseKey(nullptr);

  EXPECT_EQ(0, SYS_REG_DeleteValue(hKey, "INSTALLPATH"));
  EXPECT_EQ(2, SYS_REG_DeleteValue(hKey, "InstallPath"));
  EXPECT_EQ(2, SYS_REG_QueryValue(hKey, "InstallPath", nullptr, nullptr, nullptr));
  // Opening never creates a key. The reason for the null is left in the last error.
  EXPECT_EQ(nullptr, SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, "Software\\Nobody", 0));
  EXPECT_EQ(SYS_ERROR_FILE_NOT_FOUND, SYS_GetLastError());
  SYS_REG_CloseKey(hKey);
}

TEST_F(SYS_Registry, NamesAndDataOfAnyBytesRoundTrip) {
  // Brackets, quotes and equals signs are part of the store's own line format, so they must be
  // escaped in names. Only the backslash separates here: the key 'Sub"q"' lies below "Odd [key] =
  // 100%".
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_LOCAL_MACHINE, "Odd [key] = 100%\\Sub\"q\"");
  ASSERT_NE(nullptr, hKey);
  // Contains a zero and a line break, so the length has to come from the size and the bytes cannot
  // be written as plain text.
  const char acData[] = {'a', 0, '\n', '"', ']', (char)0xFF, '%'};
  ASSERT_EQ(0, SYS_REG_SetValue(hKey, "n=\"[x]%\n", SYS_REG_BINARY, acData, sizeof(acData)));
  // An empty name is the key's default value; it is read back below with a null name.
  ASSERT_EQ(0, SYS_REG_SetValue(hKey, "", SYS_REG_SZ, "default", 8));
  // A value of no bytes still exists: the query below returns 0 with size 0, not 2.
  ASSERT_EQ(0, SYS_REG_SetValue(hKey, "empty", SYS_REG_BINARY, nullptr, 0));
  SYS_REG_CloseKey(hKey);
  hKey = SYS_REG_OpenKey(SYS_HKEY_LOCAL_MACHINE, "odd [KEY] = 100%\\sub\"Q\"", 0);
  ASSERT_NE(nullptr, hKey);
  char acBuf[16];
  uint32_t Size = sizeof(acBuf), Type = 0;
  ASSERT_EQ(0, SYS_REG_QueryValue(hKey, "N=\"[X]%\n", &Type, acBuf, &Size));
  EXPECT_EQ(SYS_REG_BINARY, Type);
  ASSERT_EQ(sizeof(acData), Size);
  EXPECT_EQ(0, memcmp(acData, acBuf, Size));
  EXPECT_EQ("default", GetText(hKey, nullptr));
  Size = sizeof(acBuf);
  EXPECT_EQ(0, SYS_REG_QueryValue(hKey, "empty", nullptr, acBuf, &Size));
  EXPECT_EQ(0u, Size);
  SYS_REG_CloseKey(hKey);
  /* The roots are separate stores. */
  EXPECT_EQ(nullptr, SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, "Odd [key] = 100%", 0));
  EXPECT_EQ(1, SYS_FILE_Exists(P("HKLM.reg").c_str()));
}

TEST_F(SYS_Registry, TwoProcessesWritingBothSurvive) {
  const int Count = 25;
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Shared");
  ASSERT_NE(nullptr, hKey);
  // Both processes use the key opened before the fork. Each write must keep what the other has
  // stored in the meantime, or some of the 50 values would be lost.
  pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    int Failed = 0;
    for (int i = 0; i < Count; i++) {
      std::string Name = "Child" + std::to_string(i);
      // Test checks made in the child would not reach the parent's result, so errors are gathered
      // here and passed on as the exit code.
      Failed |= SYS_REG_SetValue(hKey, Name.c_str(), SYS_REG_DWORD, &i, 4);
    }
    // Keeps the child out of the rest of the test and out of the exit handlers it inherited.
    _exit(Failed ? 1 : 0);
  }
  for (int i = 0; i < Count; i++) {
    std::string Name = "Parent" + std::to_string(i);
    EXPECT_EQ(0, SYS_REG_SetValue(hKey, Name.c_str(), SYS_REG_DWORD, &i, 4));
  }
  int Status = -1;
  // Reading starts only after the child has ended, so all of its values must be there by then.
  waitpid(Child, &Status, 0);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
  const char* asWho[] = {"Child", "Parent"};
  for (const char* sWho : asWho) {
    for (int i = 0; i < Count; i++) {
      std::string Name = sWho + std::to_string(i);
      uint32_t Value = 0, Size = 4;
      // The handle is older than the child's writes, so the query must see the store as it is now,
      // not as it was when the key was opened.
      EXPECT_EQ(0, SYS_REG_QueryValue(hKey, Name.c_str(), nullptr, &Value, &Size)) << Name;
      EXPECT_EQ((uint32_t)i, Value) << Name;
    }
  }
  SYS_REG_CloseKey(hKey);
  EXPECT_EQ(2, SYS_DIR_EnumFiles(Dir.c_str(), nullptr, nullptr));  /* store and lock file, no temporaries */
}

TEST_F(SYS_Registry, DamagedStoreIsReadButNeverOverwritten) {
  // A line holds the name, the type and the bytes in hex, lowest byte first: 07000000 is 7. The
  // third line is no entry at all, and "0G" is not hex.
  WriteText(P("HKCU.reg"), "[Software\\Kovren]\n\"Good\"=4:07000000\nthis line is garbage\n\"Bad\"=4:0G\n");
  SYS_HKEY hKey = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren", 0);
  ASSERT_NE(nullptr, hKey);
  uint32_t Value = 0, Size = 4;
  EXPECT_EQ(0, SYS_REG_QueryValue(hKey, "Good", nullptr, &Value, &Size));
  EXPECT_EQ(7u, Value);
  // The unreadable value counts as missing, while the good one beside it can still be read.
  EXPECT_EQ(2, SYS_REG_QueryValue(hKey, "Bad", nullptr, &Value, &Size));
  // Rewriting the file would drop the lines that could not be read, so the write is refused and
  // the file must stay the same byte for byte.
  EXPECT_EQ(1009, SYS_REG_SetValue(hKey, "New", SYS_REG_DWORD, &Value, 4));
  EXPECT_EQ("[Software\\Kovren]\n\"Good\"=4:07000000\nthis line is garbage\n\"Bad\"=4:0G\n", ReadText(P("HKCU.reg")));
  SYS_REG_CloseKey(hKey);
}

TEST_F(SYS_Registry, DefaultStoreIsInTheUserConfigFolder) {
  // The variable set by SetUp would win, so it has to go before the default place is used. SetUp
  // sets it again for the next test.
  unsetenv("KOVREN_REGISTRY_DIR");
  setenv("XDG_CONFIG_HOME", P("cfg").c_str(), 1);
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren");
  ASSERT_NE(nullptr, hKey);
  SetText(hKey, "X", "y");
  SYS_REG_CloseKey(hKey);
  // The test never made the "cfg" folder, so storing the value must have created the whole path.
  EXPECT_EQ(1, SYS_FILE_Exists(P("cfg/Kovren/registry/HKCU.reg").c_str()));
}

TEST_F(SYS_Registry, OsVersionTable) {
  // With the major number present the build decides: 22000 gives 0x1009, while 19045 or no build
  // gives 0x1008. Without it the version text decides alone, so "6.3" with build 22631 is still
  // 0x1007. An unknown text such as "7.0" gives the same 0x1000 as no text.
  struct {
    const char* sVersion;  /* null: no CurrentVersion value */
    bool        Major;     /* CurrentMajorVersionNumber present */
    const char* sBuild;    /* null: no CurrentBuildNumber value */
    uint32_t    Code;
  } aCase[] = {
    {nullptr, false, nullptr, 0x1000},
    {"6.3", true, "22631", 0x1009},
    {"6.3", true, "22000", 0x1009},
    {"6.3", true, "19045", 0x1008},
    {"6.3", true, nullptr, 0x1008},
    {"6.3", false, "22631", 0x1007},
    {"6.2", false, nullptr, 0x1006},
    {"6.1", false, nullptr, 0x1005},
    {"6.0", false, nullptr, 0x1004},
    {"5.2", false, nullptr, 0x1003},
    {"5.1", false, nullptr, 0x1002},
    {"5.0", false, nullptr, 0x1001},
    {"10.0", false, nullptr, 0x1008},
    {"7.0", false, nullptr, 0x1000},
  };
  // Must come before the loop, which creates the key.
  EXPECT_EQ(0x1000u, SYS_GetOSVersion());  /* no such key at all */
  const char* sKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  for (auto& c : aCase) {
    SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_LOCAL_MACHINE, sKey);
    ASSERT_NE(nullptr, hKey);
    // The store lasts from one row to the next, so values of the previous row are removed first.
    // The results are ignored, because a value that is not there returns an error.
    SYS_REG_DeleteValue(hKey, "CurrentVersion");
    SYS_REG_DeleteValue(hKey, "CurrentMajorVersionNumber");
    SYS_REG_DeleteValue(hKey, "CurrentBuildNumber");
    if (c.sVersion) {
      SetText(hKey, "CurrentVersion", c.sVersion);
    }
    if (c.Major) {
      // Every row that has the major number uses 10; the table only says whether it is there.
      uint32_t Major = 10;
      SYS_REG_SetValue(hKey, "CurrentMajorVersionNumber", SYS_REG_DWORD, &Major, 4);
    }
    if (c.sBuild) {
      SetText(hKey, "CurrentBuildNumber", c.sBuild);
    }
    SYS_REG_CloseKey(hKey);
    EXPECT_EQ(c.Code, SYS_GetOSVersion()) << (c.sVersion ? c.sVersion : "-") << " " << c.Major << " "
                                         << (c.sBuild ? c.sBuild : "-");
  }
}
