/*
 * The text the store writes and the layouts it reads: new sections and
 * keys, replaced keys, missing sections, and files with other line ends or
 * without a final line end.
 */
#include "SETTINGS_TestSupport.h"

// Pins down, character by character, where the store puts its lines and how it finds sections and
// keys in files laid out differently. A set looks up the section, adds a missing header at the end
// of the text, removes the key's old line and writes the new one directly behind the header, so
// the newest key stands first. Most tests open a given file, make one change and compare the whole
// file; the last ones look at the pointers the search calls return into the text.
TEST_F(SettingsTest, SetsInANewSectionGiveTheExactLayoutNewestKeyFirst) {
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);  // no file yet
  EXPECT_EQ(SETTINGS_SetInt("GENERAL", "A", 1), 0);
  EXPECT_EQ(SETTINGS_SetString("GENERAL", "B", "C:/x y.bin"), 0);
  EXPECT_EQ(SETTINGS_SetHex("GENERAL", "C", 0xA), 0);
  EXPECT_EQ(SETTINGS_SetHex("GENERAL", "D", 0x1234ABCD), 0);
  // Numbers are written with blanks around the '=' and strings in quotes without them. Hex values
  // get at least two digits: 0xA becomes 0x0A.
  EXPECT_EQ(ReadFile(), "[GENERAL]\r\nD = 0x1234ABCD\r\nC = 0x0A\r\nB=\"C:/x y.bin\"\r\nA = 1\r\n");
  EXPECT_TRUE(Messages().empty());
}

// The old line goes together with the two empty lines behind it, and the new line is put behind
// the header. K in [T] is not touched.
TEST_F(SettingsTest, ChangedKeyMovesToTheTopAndTakesItsEmptyLinesAlong) {
  Open("[S]\r\nX = 1\r\nK = 2\r\n\r\n\r\nY = 3\r\n[T]\r\nK = 9\r\n");
  EXPECT_EQ(SETTINGS_SetInt("S", "k", 7), 0);  // the key's case is the caller's
  EXPECT_EQ(ReadFile(), "[S]\r\nk = 7\r\nX = 1\r\nY = 3\r\n[T]\r\nK = 9\r\n");
}

// The failed read adds [NEW] to the text in memory only; the header reaches the file with the next
// set, even though that one is for another section.
TEST_F(SettingsTest, ReadingAMissingSectionAddsItsHeaderForTheNextSave) {
  Open("[A]\r\nX = 1\r\n");
  int32_t v = 42;
  EXPECT_EQ(SETTINGS_GetInt("NEW", "X", &v), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(Messages().empty());                 // a missing key is no error
  EXPECT_EQ(ReadFile(), "[A]\r\nX = 1\r\n");       // nothing saved by a read
  EXPECT_EQ(SETTINGS_SetInt("OTHER", "Y", 2), 0);
  EXPECT_EQ(ReadFile(), "[A]\r\nX = 1\r\n[NEW]\r\n[OTHER]\r\nY = 2\r\n");
}

TEST_F(SettingsTest, SectionNamesIgnoreCaseAndMustBeWhole) {
  // [GeneralX] stands first on purpose: a match on the beginning of the name would read 1 instead
  // of 2.
  Open("[GeneralX]\r\nK = 1\r\n[general]\r\nK = 2\r\n");
  int32_t v = 0;
  EXPECT_EQ(SETTINGS_GetInt("GENERAL", "K", &v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(SETTINGS_GetInt("GENERALX", "K", &v), 0);
  EXPECT_EQ(v, 1);
}

// One file layout with a read of X from section A before the change. A ValueOfX of -1 means that A
// has no X and the read must fail.
struct LINE_END_CASE {
  const char* sName;
  const char* sFile;     // file before
  const char* sSection;  // where K = 5 is set
  const char* sAfter;    // file after
  int32_t     ValueOfX;  // what X of section A reads
};

// Lines already in the file keep their own ends, while a line the store writes ends in "\r\n". A
// last line without an end gets one before anything is added behind it.
TEST_F(SettingsTest, HeadersKeepEveryCharacterWhateverTheLineEnds) {
  static const LINE_END_CASE _aCase[] = {
    {"LF only", "[A]\nX=1\n[B]\nY=2\n", "B", "[A]\nX=1\n[B]\nK = 5\r\nY=2\n", 1},
    {"CR only", "[A]\rX=3\r", "A", "[A]\rK = 5\r\nX=3\r", 3},
    {"text behind the header", "[A] ; note\r\nX = 4\r\n", "A", "[A] ; note\r\nK = 5\r\nX = 4\r\n", 4},
    {"header is the last line, no line end", "[B]\r\nX = 0\r\n[A]", "A", "[B]\r\nX = 0\r\n[A]\r\nK = 5\r\n", -1},
    {"last line has no line end", "[A]\r\nX = 6", "B", "[A]\r\nX = 6\r\n[B]\r\nK = 5\r\n", 6},
    {"key in the last line", "[A]\r\nX = 7\r\nK = 1", "A", "[A]\r\nK = 5\r\nX = 7\r\n", 7},
  };
  for (const LINE_END_CASE& c : _aCase) {
    SCOPED_TRACE(c.sName);
    Open(c.sFile);
    // Starts at -1 because a failed read leaves v alone, which is what the case with X in [B]
    // expects.
    int32_t v = -1;
    int r = SETTINGS_GetInt("A", "X", &v);
    EXPECT_EQ(v, c.ValueOfX);
    EXPECT_EQ(r, c.ValueOfX == -1 ? SETTINGS_ERR_GENERAL : 0);
    EXPECT_EQ(SETTINGS_SetInt(c.sSection, "K", 5), 0);
    EXPECT_EQ(ReadFile(), c.sAfter);
    EXPECT_EQ(SETTINGS_GetInt(c.sSection, "K", &v), 0);
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(Messages().empty()) << LastMessage();
    SETTINGS_Exit();
  }
}

// The two blanks belong to the line that is replaced. The removal has to end exactly at its line
// end, or characters of "[B]" would be lost.
TEST_F(SettingsTest, ReplacingAKeyWithLeadingBlanksKeepsTheNextHeader) {
  Open("[A]\r\n  K = 1\r\n[B]\r\nZ = 2\r\n");
  EXPECT_EQ(SETTINGS_SetInt("A", "K", 5), 0);
  EXPECT_EQ(ReadFile(), "[A]\r\nK = 5\r\n[B]\r\nZ = 2\r\n");
  int32_t v = 0;
  EXPECT_EQ(SETTINGS_GetInt("B", "Z", &v), 0);
  EXPECT_EQ(v, 2);
}

// The search for a key ends at the next header, both for reading a value and for SETTINGS_FindKey.
TEST_F(SettingsTest, KeysOfTheNextSectionAreNotFound) {
  Open("[A]\r\nX = 1\r\n[B]\r\nK = 2\r\n");
  int32_t v = 0;
  EXPECT_EQ(SETTINGS_GetInt("A", "K", &v), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_FindKey("A", "K"), nullptr);
  EXPECT_NE(SETTINGS_FindKey("B", "K"), nullptr);
}

TEST_F(SettingsTest, AddSectionAppendsBehindALineEndAndReturnsThePositionBehindIt) {
  Open("[A]\r\nX = 1");
  // p points into the store's own text, so the lock is held for as long as p is used.
  SETTINGS_Lock();
  char* p = SETTINGS_AddSection("NEW");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "");                 // the end of the text
  // "[NEW]\r\n" is 7 characters, and the "X = 1\r\n" before it another 7, hence 14 below. The line
  // end behind X was missing in the file and has been added.
  EXPECT_STREQ(p - 7, "[NEW]\r\n");
  EXPECT_STREQ(p - 14, "X = 1\r\n[NEW]\r\n");
  SETTINGS_Unlock();
  EXPECT_EQ(SETTINGS_AddSection(NULL), nullptr);
  EXPECT_EQ(SETTINGS_AddSection(""), nullptr);
  EXPECT_EQ(SETTINGS_FindSection(NULL), nullptr);
  EXPECT_EQ(SETTINGS_Save(), 0);
  EXPECT_EQ(ReadFile(), "[A]\r\nX = 1\r\n[NEW]\r\n");
}

// The pointer is to the start of the line, with the tab and blank before the key still included,
// and not to the key itself. Section and key are found whatever their case.
TEST_F(SettingsTest, FindKeyGivesTheStartOfTheKeysLine) {
  Open("[A]\r\n\t LogLevel = 3\r\n");
  SETTINGS_Lock();
  const char* p = SETTINGS_FindKey("a", "loglevel");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "\t LogLevel = 3\r\n");
  SETTINGS_Unlock();
}
