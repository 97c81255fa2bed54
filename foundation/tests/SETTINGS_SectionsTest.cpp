/*
 * Whole sections and the file name: finding a section without adding it
 * (case counts), deleting a section with all its lines (the last one of the
 * file too) and the name of the open store.
 */
#include "SETTINGS_TestSupport.h"

#include <cstring>

namespace {

const char* const kFile = "[GENERAL]\r\nStayOnTop = 0\r\n[FLASH1]\r\n  LoaderName=\"Quad\"\r\n\r\n[LOG]\r\nA = 1\r\n";

}  // namespace

TEST_F(SettingsTest, FindSectionOnlyMatchesTheExactNameAndAddsNothing) {
  static const struct {
    const char* sName;
    const char* sRest;  /* the text at the position, or null */
  } _aCase[] = {
    {"FLASH1", "LoaderName=\"Quad\"\r\n\r\n[LOG]\r\nA = 1\r\n"},  // blanks and line ends skipped
    {"LOG", "A = 1\r\n"},
    {"flash1", nullptr},  // case counts
    {"FLASH", nullptr},   // the whole name, then "]"
    {"FLASH0", nullptr},
    {"", nullptr},
    {nullptr, nullptr},
  };
  Open(kFile);
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName ? c.sName : "(null)");
    char* p = SETTINGS_FindSectionOnly(c.sName);
    if (c.sRest == nullptr) {
      EXPECT_EQ(p, nullptr);
    } else {
      ASSERT_NE(p, nullptr);
      EXPECT_STREQ(p, c.sRest);
    }
  }
  EXPECT_EQ(ReadFile(), kFile);
  char ac[16];
  EXPECT_EQ(SETTINGS_GetFileName(ac, sizeof(ac)), 0);
  SETTINGS_Exit();
  EXPECT_EQ(SETTINGS_FindSectionOnly("LOG"), nullptr);  // not initialised
}

TEST_F(SettingsTest, DeleteSectionRemovesItsLinesAndSaves) {
  static const struct {
    const char* sName;
    int         Result;
    const char* sAfter;
  } _aCase[] = {
    {"FLASH1", 0, "[GENERAL]\r\nStayOnTop = 0\r\n[LOG]\r\nA = 1\r\n"},
    {"log", 0, "[GENERAL]\r\nStayOnTop = 0\r\n[FLASH1]\r\n  LoaderName=\"Quad\"\r\n\r\n"},  // the last section
    {"GENERAL", 0, "[FLASH1]\r\n  LoaderName=\"Quad\"\r\n\r\n[LOG]\r\nA = 1\r\n"},
    {"FLASH2", -1, kFile},  // missing: nothing changes
    {"", -1, kFile},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sName);
    Open(kFile);
    EXPECT_EQ(SETTINGS_DeleteSection(c.sName), c.Result);
    EXPECT_EQ(ReadFile(), c.sAfter);
    EXPECT_EQ(SETTINGS_FindSectionOnly("FLASH2"), nullptr);
    SETTINGS_Exit();
  }
  // A last section without a line end, and a name that comes twice.
  Open("[A]\r\nx = 1\r\n[B]\r\ny = 2\r\n[B]\r\nz = 3");
  EXPECT_EQ(SETTINGS_DeleteSection("B"), 0);
  EXPECT_EQ(ReadFile(), "[A]\r\nx = 1\r\n");
  EXPECT_EQ(SETTINGS_DeleteSection("B"), -1);
}

TEST_F(SettingsTest, FileNameIsEmptyWhileTheStoreIsClosed) {
  char ac[SETTINGS_MAX_FILE_NAME];
  std::memset(ac, 'x', sizeof(ac));
  EXPECT_EQ(SETTINGS_GetFileName(ac, sizeof(ac)), -1);
  EXPECT_STREQ(ac, "");
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  EXPECT_EQ(SETTINGS_GetFileName(ac, sizeof(ac)), 0);
  EXPECT_EQ(std::string(ac), sPath);
  char acShort[5];
  EXPECT_EQ(SETTINGS_GetFileName(acShort, sizeof(acShort)), 0);
  EXPECT_EQ(std::string(acShort), sPath.substr(0, 4));  // bounded
  EXPECT_EQ(SETTINGS_GetFileName(nullptr, 4), -1);
  SETTINGS_Exit();
  EXPECT_EQ(SETTINGS_GetFileName(ac, sizeof(ac)), -1);
  EXPECT_STREQ(ac, "");
}

TEST_F(SettingsTest, ABatchOfChangesIsSavedOnceAtItsEnd) {
  Open("[A]\r\nx = 1\r\n[OLD]\r\ny = 2\r\n");
  ASSERT_EQ(SETTINGS_BeginChanges(), 0);
  EXPECT_EQ(SETTINGS_SetInt("A", "x", 5), 0);
  EXPECT_EQ(SETTINGS_SetString("B", "s", "text"), 0);
  EXPECT_EQ(SETTINGS_DeleteSection("OLD"), 0);
  EXPECT_EQ(SETTINGS_SetString("B", "bad", "a\"b"), -1);  /* refused as outside a batch */
  ASSERT_EQ(SETTINGS_BeginChanges(), 0);                  /* nested: only the outermost end saves */
  EXPECT_EQ(SETTINGS_SetInt("A", "z", 7), 0);
  EXPECT_EQ(SETTINGS_EndChanges(), 0);
  EXPECT_EQ(ReadFile(), "[A]\r\nx = 1\r\n[OLD]\r\ny = 2\r\n");  /* nothing saved yet */
  int32_t v = 0;
  EXPECT_EQ(SETTINGS_GetInt("A", "z", &v), 0);  /* the text has the changes */
  EXPECT_EQ(v, 7);
  EXPECT_EQ(SETTINGS_EndChanges(), 0);
  EXPECT_EQ(ReadFile(), "[A]\r\nz = 7\r\nx = 5\r\n[B]\r\ns=\"text\"\r\n");
  EXPECT_EQ(SETTINGS_EndChanges(), -1);  /* no batch open */
  ASSERT_EQ(SETTINGS_BeginChanges(), 0);
  EXPECT_EQ(SETTINGS_EndChanges(), 0);  /* nothing changed: nothing written */
  SETTINGS_Exit();
  EXPECT_EQ(SETTINGS_BeginChanges(), -1);
}
