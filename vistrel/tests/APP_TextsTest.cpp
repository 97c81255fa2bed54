/*
 * Version texts, file-error texts, status-bar texts and the recent-project
 * list in the registry.
 */
#include <sys/stat.h>

#include "SYS.h"
#include "VIZ_STATUS.h"
#include "VIZ_VIEW.h"
#include "VIZ_TestSupport.h"

// Checks the texts the program shows and the recent-project list by comparing them with literal
// strings, so a changed word, space or bracket fails here. Most cases call a formatter that fills
// a caller's buffer and compare the result. The recent-project case goes both ways through the
// registry: it adds entries through the list's functions, then edits the stored values by hand and
// reads the list again. The cases share only the fixture, and each sets up what it needs.
class VizTexts : public VizTest {};

TEST_F(VizTexts, VersionStrings) {
  EXPECT_STREQ(APP_GetVersionText(), "V9.64");
  EXPECT_STREQ(APP_GetAppTitle(), "Kovren Vistrel V9.64");
  EXPECT_STREQ(APP_GetProductVersion(), "Vistrel V9.64");
  EXPECT_STREQ(APP_GetRegistryKey(), "Software\\Kovren\\Vistrel");
}

// VIZ_ShowFileError gets only the path and the verb, so the reason in the second line comes from
// state outside its arguments. Each row therefore lets a real open fail directly before the call.
// The result differs too: 0 for a missing file or path, 1 for the read-only file.
TEST_F(VizTexts, FileErrorRows) {
  std::string sReadOnly = P("ro.txt");
  TestWriteFile(sReadOnly, "x");
  chmod(sReadOnly.c_str(), 0444);
  struct Row {
    std::string Path;
    uint32_t Flags;
    std::string Text;
    int Result;
  } aRows[] = {
      {P("missing.txt"), SYS_FILE_FLAG_READ, "Could not open file [" + P("missing.txt") + "]!\nFile not found!", 0},
      {P("nodir/x.txt"), SYS_FILE_FLAG_READ, "Could not open file [" + P("nodir/x.txt") + "]!\nPath not found!", 0},
      {sReadOnly, SYS_FILE_FLAG_WRITE, "Could not open file [" + sReadOnly + "]!\nFile has read only attribute!", 1},
  };
  for (const Row& r : aRows) {
    SCOPED_TRACE(r.Path);
    SYS_HANDLE h = SYS_FILE_Open(r.Path.c_str(), r.Flags);
    ASSERT_EQ(h, SYS_INVALID_HANDLE);
    char ac[512];
    EXPECT_EQ(VIZ_ShowFileError(r.Path.c_str(), "open", ac, sizeof(ac)), r.Result);
    EXPECT_EQ(std::string(ac), r.Text);
  }
}

// The first argument counts units of 64 MB: 40 gives 2560 MB, and 0 falls back to "0 Byte".
// Fractions are cut off, not rounded, so 42.9 shows as 42 % and 1500 samples as 1 kSamples/s.
TEST_F(VizTexts, StatusBarTexts) {
  char ac[128];
  VIZ_FormatBufferInfo(40, 0, ac, sizeof(ac));
  EXPECT_STREQ(ac, "Buffer: 2560 MB (8388608 samples), 0 %");
  VIZ_FormatBufferInfo(1, 42.9, ac, sizeof(ac));
  EXPECT_STREQ(ac, "Buffer: 64 MB (8388608 samples), 42 %");
  VIZ_FormatBufferInfo(0, 0, ac, sizeof(ac));
  EXPECT_STREQ(ac, "Buffer: 0 Byte (8388608 samples), 0 %");
  struct {
    uint32_t Rate;
    const char* sText;
  } aRates[] = {{0, "0 Samples/s"}, {999, "999 Samples/s"}, {1000, "1 kSamples/s"}, {1500, "1 kSamples/s"}};
  for (const auto& r : aRates) {
    VIZ_FormatSampleRate(r.Rate, ac, sizeof(ac));
    EXPECT_STREQ(ac, r.sText);
  }
  // The smaller of the two numbers is shown: 30 and 55 give 30, 30 and 12 give 12. The two
  // trailing blanks belong to the text.
  VIZ_FormatFps(30, 55, ac, sizeof(ac));
  EXPECT_STREQ(ac, "FPS: 30  ");
  VIZ_FormatFps(30, 12, ac, sizeof(ac));
  EXPECT_STREQ(ac, "FPS: 12  ");
  EXPECT_EQ(VIZ_GetFpsLimit(), 30);
}

TEST_F(VizTexts, RecentProjects) {
  const char* sBase = "Software\\Kovren\\Vistrel\\";
  // Reading comes first because this call names the registry base and the capacity, while the
  // later calls name only the list.
  ASSERT_EQ(APP_ReadMRUList(VIZ_MRU_PROJECTS, sBase, VIZ_MRU_CAPACITY), 0);
  for (int i = 1; i <= 11; i++) {
    ASSERT_EQ(APP_AddMRUEntry(VIZ_MRU_PROJECTS, ("/p/" + std::to_string(i) + ".vistrel").c_str()), 0);
  }
  // Eleven entries went into a list of ten: the newest is at index 0, "/p/2" is at index 9 and
  // "/p/1" has dropped out. The stored side must agree, so no value File11 may exist.
  EXPECT_EQ(APP_GetMRUCount(VIZ_MRU_PROJECTS), 10);
  EXPECT_STREQ(APP_GetMRUEntry(VIZ_MRU_PROJECTS, 0), "/p/11.vistrel");
  EXPECT_STREQ(APP_GetMRUEntry(VIZ_MRU_PROJECTS, 9), "/p/2.vistrel");
  SYS_HKEY hKey = SYS_REG_OpenKey(SYS_HKEY_CURRENT_USER, "Software\\Kovren\\Vistrel\\Recent File List 1", 0);
  ASSERT_NE(hKey, nullptr);
  EXPECT_EQ(SYS_REG_QueryValue(hKey, "File11", nullptr, nullptr, nullptr), (int)SYS_ERROR_FILE_NOT_FOUND);
  /* the same path in other case: one entry, on top */
  ASSERT_EQ(APP_AddMRUEntry(VIZ_MRU_PROJECTS, "/p/x.vistrel"), 0);
  ASSERT_EQ(APP_AddMRUEntry(VIZ_MRU_PROJECTS, "/P/X.vistrel"), 0);
  EXPECT_STREQ(APP_GetMRUEntry(VIZ_MRU_PROJECTS, 0), "/P/X.vistrel");
  EXPECT_STRNE(APP_GetMRUEntry(VIZ_MRU_PROJECTS, 1), "/p/x.vistrel");
  /* File1, File2 and File4: the list ends at the first gap; a long or wrong-typed value is skipped */
  for (const char* s : {"File1", "File2", "File3", "File4", "File5", "File6", "File7", "File8", "File9", "File10"}) {
    SYS_REG_DeleteValue(hKey, s);
  }
  // The stored size counts the terminating zero, hence size() + 1.
  auto Set = [&](const char* sName, const std::string& s) {
    ASSERT_EQ(SYS_REG_SetValue(hKey, sName, SYS_REG_EXPAND_SZ, s.c_str(), (uint32_t)s.size() + 1), 0);
  };
  Set("File1", "/a.vistrel");
  Set("File2", "/b.vistrel");
  Set("File4", "/d.vistrel");
  ASSERT_EQ(APP_ReadMRUList(VIZ_MRU_PROJECTS, sBase, VIZ_MRU_CAPACITY), 0);
  EXPECT_EQ(APP_GetMRUCount(VIZ_MRU_PROJECTS), 2);
  // File2 is now 301 characters long and File3 is a number, so no gap is left before File4. Both
  // are passed over, and "/d.vistrel" moves up to index 1 without leaving a hole.
  Set("File2", "/" + std::string(300, 'l'));
  uint32_t Dword = 7;
  ASSERT_EQ(SYS_REG_SetValue(hKey, "File3", SYS_REG_DWORD, &Dword, sizeof(Dword)), 0);
  ASSERT_EQ(APP_ReadMRUList(VIZ_MRU_PROJECTS, sBase, VIZ_MRU_CAPACITY), 0);
  ASSERT_EQ(APP_GetMRUCount(VIZ_MRU_PROJECTS), 2);
  EXPECT_STREQ(APP_GetMRUEntry(VIZ_MRU_PROJECTS, 0), "/a.vistrel");
  EXPECT_STREQ(APP_GetMRUEntry(VIZ_MRU_PROJECTS, 1), "/d.vistrel");
  SYS_REG_CloseKey(hKey);
}

TEST_F(VizTexts, WindowTitleRows) {
  char ac[VIZ_TITLE_SIZE];
  VIZ_FormatWindowTitle(nullptr, 0, ac, sizeof(ac));
  EXPECT_STREQ(ac, "Kovren Vistrel V9.64");
  VIZ_FormatWindowTitle("/p/a.vistrel", 0, ac, sizeof(ac));
  EXPECT_STREQ(ac, "Kovren Vistrel V9.64 - [/p/a.vistrel]");
  VIZ_FormatWindowTitle("/p/a.vistrel", 1, ac, sizeof(ac));
  EXPECT_STREQ(ac, "Kovren Vistrel V9.64 - [/p/a.vistrel *]");
}

// A zero means that no colour is set, and any other value is kept and uses up no palette entry. In
// the first call seven zeros meet six entries, so the last one wraps to entry 0 and Last becomes
// 0. The second call continues from there with entries 1 and 2.
TEST_F(VizTexts, ColoursAreHandedOutInTurn) {
  const uint32_t* P = VIZ_aTraceColors;
  const uint32_t kUser = 0xFF123456u;
  int Last = -1;
  uint32_t a[8] = {0, kUser, 0, 0, 0, 0, 0, 0};
  VIZ_AssignColors(a, 8, &Last);  /* the first has none: from entry 0, wrapping after the sixth */
  EXPECT_EQ(std::vector<uint32_t>(a, a + 8), (std::vector<uint32_t>{P[0], kUser, P[1], P[2], P[3], P[4], P[5], P[0]}));
  EXPECT_EQ(Last, 0);
  uint32_t b[3] = {kUser, 0, 0};
  VIZ_AssignColors(b, 3, &Last);  /* after the entry handed out last */
  EXPECT_EQ(std::vector<uint32_t>(b, b + 3), (std::vector<uint32_t>{kUser, P[1], P[2]}));
  EXPECT_EQ(P[0], 0xFFFF0000u);  /* red, blue, green, yellow, cyan, magenta */
  EXPECT_EQ(P[5], 0xFFFF00FFu);
}
