/* Jobs 5 to 7: the systemwide settings in the registry stand-in's store of
 * the test's own folder, and the reset of the library's "do not show again"
 * choices. */
#include <gtest/gtest.h>

#include <cstring>

#include "CFG_TestSupport.h"

namespace {

// Read and Write go through the worker's jobs, while Stored and Store access the registry key
// directly. A test can therefore check what a job wrote, or prepare values no job would write,
// without relying on the opposite job.
struct SysSettings : public CfgTest {
  int Read(APP_SYS_SETTINGS* p) {
    // RunJob returns only after the completion has run, so p may point to a local variable of the
    // test.
    return RunJob(APP_JOB_GET_SYS, [&] { return APP_GetSysSettings(pOwner, p, RecordingOwner::OnDone); });
  }
  int Write(APP_SYS_SETTINGS s) {
    return RunJob(APP_JOB_SET_SYS, [&] { return APP_SetSysSettings(pOwner, s, RecordingOwner::OnDone); });
  }
  /* A value of the key as stored: its type and its first four bytes. */
  bool Stored(const char* sName, uint32_t* pType, uint32_t* pValue, uint32_t* pSize) {
    SYS_HKEY h = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, APP_REG_KEY, 0);
    // The buffer is zeroed because four bytes are copied from it even if the key or value is
    // missing.
    uint8_t ab[16] = {};
    *pSize = sizeof(ab);
    bool Ok = h != nullptr && SYS_REG_QueryValue(h, sName, pType, ab, pSize) == 0;
    memcpy(pValue, ab, 4);
    SYS_REG_CloseKey(h);
    return Ok;
  }
  void Store(const char* sName, uint32_t Type, const void* p, uint32_t Size) {
    // The key is created rather than opened, so a value can be stored before any job has written
    // settings.
    SYS_HKEY h = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, APP_REG_KEY);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(SYS_REG_SetValue(h, sName, Type, p, Size), 0);
    SYS_REG_CloseKey(h);
  }
};

TEST_F(SysSettings, MissingValuesReadAsZero) {
  StartWorker();
  APP_SYS_SETTINGS s;
  // The fill pattern shows that the job writes the whole structure, padding included, instead of
  // leaving fields of missing values untouched.
  memset(&s, 0xEE, sizeof(s));
  EXPECT_EQ(Read(&s), 0);
  EXPECT_EQ(s.UpdateNotificationMode, 0u);
  EXPECT_EQ(s.NotifyOnSecurityUpdate, 0);
  EXPECT_EQ(s.aPad[0] | s.aPad[1] | s.aPad[2], 0);
}

TEST_F(SysSettings, WrittenAsDwordsAndReadBack) {
  StartWorker();
  APP_SYS_SETTINGS w;
  // The padding must be zero as well, since the structures are compared with memcmp further down.
  memset(&w, 0, sizeof(w));
  w.UpdateNotificationMode = 2;
  w.NotifyOnSecurityUpdate = 1;
  EXPECT_EQ(Write(w), 0);
  uint32_t Type = 0, Value = 0, Size = 0;
  ASSERT_TRUE(Stored(APP_REG_NOTIF_MODE, &Type, &Value, &Size));
  EXPECT_EQ(Type, SYS_REG_DWORD);
  EXPECT_EQ(Size, 4u);
  EXPECT_EQ(Value, 2u);
  ASSERT_TRUE(Stored(APP_REG_NOTIF_SEC, &Type, &Value, &Size));
  EXPECT_EQ(Type, SYS_REG_DWORD);
  EXPECT_EQ(Value, 1u);
  APP_SYS_SETTINGS r;
  EXPECT_EQ(Read(&r), 0);
  EXPECT_EQ(memcmp(&r, &w, sizeof(r)), 0);
  EXPECT_NE(TestListFolder(P("registry")).size(), 0u);  /* in the test's own store */
}

TEST_F(SysSettings, StoredModeSevenAndValuesOfAnotherType) {
  StartWorker();
  uint32_t Seven = 7;
  Store(APP_REG_NOTIF_MODE, SYS_REG_DWORD, &Seven, 4);
  Store(APP_REG_NOTIF_SEC, SYS_REG_SZ, "1", 2);
  APP_SYS_SETTINGS r;
  EXPECT_EQ(Read(&r), 0);
  EXPECT_EQ(r.UpdateNotificationMode, 7u);
  EXPECT_EQ(r.NotifyOnSecurityUpdate, 0);  /* a text counts as missing */
  uint32_t NotifyWord = 0x101;             /* the low byte is the flag */
  Store(APP_REG_NOTIF_SEC, SYS_REG_DWORD, &NotifyWord, 4);
  // The same four bytes were read as 7 above when stored as a DWORD, so the zero now comes from
  // the type alone.
  Store(APP_REG_NOTIF_MODE, SYS_REG_BINARY, &Seven, 4);
  EXPECT_EQ(Read(&r), 0);
  EXPECT_EQ(r.UpdateNotificationMode, 0u);
  EXPECT_EQ(r.NotifyOnSecurityUpdate, 1);
  uint64_t Wide = 3;
  Store(APP_REG_NOTIF_MODE, SYS_REG_DWORD, &Wide, 8);  /* a DWORD of another size */
  EXPECT_EQ(Read(&r), 0);
  EXPECT_EQ(r.UpdateNotificationMode, 0u);
}

TEST_F(SysSettings, AKeyThatCannotBeOpenedFailsBothJobs) {
  TestWriteFile(P("no-folder"), "a file where the store's folder would be");
  // This replaces the folder set by the fixture, before the worker starts. The path names a
  // regular file, so no key can be opened or created below it.
  setenv("KOVREN_REGISTRY_DIR", P("no-folder").c_str(), 1);
  StartWorker();
  APP_SYS_SETTINGS s;
  // Submitting still succeeds, which RunJob checks; the -1 is the result the job itself reports.
  EXPECT_EQ(Read(&s), -1);
  APP_SYS_SETTINGS w = {3, 1, {0, 0, 0}};
  EXPECT_EQ(Write(w), -1);
}

TEST_F(SysSettings, ResetSendsTheCommand) {
  // Unlike the settings jobs, this one talks to the library, so the simulated one has to be
  // running.
  StartSim();
  StartWorker();
  EXPECT_EQ(RunJob(APP_JOB_RESET_DNSA, [&] { return APP_ResetDoNotShowAgain(pOwner, RecordingOwner::OnDone); }), 0);
  bool Sent = false;
  // The whole trace is searched, because the job may cause other library calls around the command.
  for (const nlohmann::json& j : TraceJson()) {
    Sent = Sent || j.value("command", "") == "ResetDontShowAgain";
  }
  EXPECT_TRUE(Sent);
}

}  // namespace
