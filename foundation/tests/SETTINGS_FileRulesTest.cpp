/*
 * A program's own file rules: the largest file the store loads and keeps,
 * and keys that a "[" right behind them does not end.
 */
#include "SETTINGS_TestSupport.h"

TEST_F(SettingsTest, FileRulesLimitLoadsAndChangesToTheGivenSize) {
  const std::string sHead = "[S]\r\nK=\"";
  const std::string sTail = "\"\r\n";
  struct Case {
    size_t FileSize;
    bool   Loads;
  } aCases[] = {{100, true}, {300, true}, {301, false}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.FileSize);
    Msgs().clear();
    SETTINGS_Exit();
    ASSERT_EQ(SETTINGS_SetFileRules(300, 0), 0);
    WriteFile(sHead + std::string(c.FileSize - sHead.size() - sTail.size(), 'x') + sTail);
    EXPECT_EQ(SETTINGS_Init(sPath.c_str(), OnError), c.Loads ? 0 : -1);
    if (!c.Loads) {
      EXPECT_EQ(LastMessage(), "Could not open file [" + sPath + "]\nFile too large - maximum file size (300 bytes) exceeded!");
      EXPECT_EQ(SETTINGS_SetInt("S", "J", 1), -1);  // a file it could not load is kept
      EXPECT_EQ(ReadFile().size(), c.FileSize);
    }
  }
}

TEST_F(SettingsTest, AChangeBeyondTheFileRuleLeavesTextAndFileAlone) {
  ASSERT_EQ(SETTINGS_SetFileRules(60, 0), 0);
  const std::string sFile = "[S]\r\nK=\"abc\"\r\n";
  Open(sFile);
  EXPECT_EQ(SETTINGS_SetString("NEW", "Key", std::string(40, 'v').c_str()), -1);
  EXPECT_EQ(LastMessage(), "Could not save file [" + sPath + "]\nFile too large - maximum file size (60 bytes) exceeded!");
  EXPECT_EQ(ReadFile(), sFile);
  EXPECT_EQ(SETTINGS_SetString("S", "K", "abcd"), 0);  // the text is as it was: a small change goes through
  EXPECT_EQ(ReadFile(), "[S]\r\nK=\"abcd\"\r\n");
}

TEST_F(SettingsTest, NoBracketKeysSkipsAKeyFollowedByABracket) {
  ASSERT_EQ(SETTINGS_SetFileRules(0, 1), 0);
  Open("[S]\r\nK[0] = 5\r\nK = 7\r\n");
  int32_t v = 0;
  EXPECT_EQ(SETTINGS_GetInt("S", "K", &v), 0);
  EXPECT_EQ(v, 7);
  SETTINGS_Exit();  // the rules end with the store
  Open("[S]\r\nK[0] = 5\r\nK = 7\r\n");
  EXPECT_EQ(SETTINGS_GetInt("S", "K", &v), -1);  // "[0] = 5" is no value
}
