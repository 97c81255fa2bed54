/* The project text store: where keys go, how values are read and
 * written, what a save does and refuses. */
#include <sys/stat.h>

#include "APP_TestSupport.h"

namespace {

// Feeds small project texts to the project text store and compares what comes back: the stored
// text, the values read, the error boxes and the file on disk. The PROJFILE calls take no handle,
// so they share one open store, and a later PROJFILE_Open in a test starts over. Writes change the
// text in memory and reach the file with PROJFILE_Save, which is why the save tests read the file
// afterwards. Error boxes pile up in Gui, so tests that count them clear them first.
struct TextStore : public AppTest {
  // The first call, with no buffer, returns the length without the terminator. The second gets n +
  // 1 bytes, so its terminator falls on the one the string keeps behind its n characters. An empty
  // store or an error gives an empty string.
  std::string Text() {
    int n = PROJFILE_GetText(nullptr, 0);
    std::string s(n > 0 ? (size_t)n : 0, '\0');
    if (n > 0) {
      PROJFILE_GetText(&s[0], (uint32_t)n + 1);
    }
    return s;
  }
  /* A store opened on a file of the given text. */
  void OpenText(const std::string& sText) {
    ASSERT_EQ(PROJFILE_Open(ProjectFile("t.parvi", sText).c_str()), 0);
  }
};

TEST_F(TextStore, KeysOfOrdinarySectionsAreSortedAndCPUKeepsItsOrder) {
  ASSERT_EQ(PROJFILE_New(P("new.parvi").c_str()), 0);
  // Both sections get B, a, C in this order. X comes out as a, B, C, sorted without regard to case
  // (by character code, B and C would stand before a), while CPU keeps B, a, C.
  for (const char* sSection : {"X", "CPU"}) {
    PROJFILE_WriteInt(sSection, "B", 2);
    PROJFILE_WriteInt(sSection, "a", 1);
    PROJFILE_WriteInt(sSection, "C", 3);
  }
  PROJFILE_WriteInt(nullptr, "Z", 26);  /* the block before the first section keeps its order too */
  PROJFILE_WriteInt(nullptr, "Y", 25);
  EXPECT_EQ(Text(), "  Z = 26\r\n  Y = 25\r\n[X]\r\n  a = 1\r\n  B = 2\r\n  C = 3\r\n[CPU]\r\n  B = 2\r\n  a = 1\r\n"
                    "  C = 3\r\n");
}

TEST_F(TextStore, AReplacedKeyKeepsItsPlace) {
  OpenText("[S]\r\n  A = 1\r\n  Name = \"short\"\r\n  Z = 0x00000003\r\n[T]\r\n  Name = \"other\"\r\n");
  size_t Before = Text().size();
  ASSERT_EQ(PROJFILE_WriteString("S", "Name", "a much longer text"), 0);
  // 18 characters replace 5, so the text grows by 13.
  EXPECT_EQ(Text().size(), Before + 13);
  ASSERT_EQ(PROJFILE_WriteHex("s", "z", 0xABCDEF01u), 0);  /* found without regard to case, replaced as written */
  EXPECT_EQ(Text(), "[S]\r\n  A = 1\r\n  Name = \"a much longer text\"\r\n  z = 0xABCDEF01\r\n[T]\r\n"
                    "  Name = \"other\"\r\n");
}

TEST_F(TextStore, ValueForms) {
  OpenText(
      "  Top = 7\n"
      "[S]\r\n"
      "\t Dec   =\t-5 \r\n"
      "  Plus = +7\r\n"
      "  Hex = 0x1F\r\n"
      "  UpperX = 0X10\r\n"
      "  Max = 4294967295\r\n"
      "  TooBig = 4294967296\r\n"
      "  MinusMax = -4294967296\r\n"
      "  speed0 = 100\r\n"
      "  Text = \"a b\tc\"\r\n"
      "  Bare = text\r\n"
      "  Open = \"never closed\r\n"
      "  After = 9\r\n"
      "  Bytes[4] = 1,-2,300, 4\r\n"
      "  Bits[5] = 1,0,7,0,1\r\n"
      "  Short[3] = 1,2\r\n"
      "\r\n"
      "[ T ]\r\n"
      "  Dec = 42\r\n");
  // Value is what v must hold after the call, on failure as well: a failed read leaves 0. -5 reads
  // as its 32-bit pattern 0xFFFFFFFB and -4294967296 as 0, since its low 32 bits are zero. 0X10
  // gives 0, because just the lower-case 0x opens a hex number. Speed0 differs from the file's
  // speed0 in case and fails with a box, while a key or section that is not there fails silently.
  struct Case {
    const char* sSection;
    const char* sKey;
    int         Result;
    uint32_t    Value;
    const char* sBox;  /* text of the error box, or null */
  } const aInt[] = {
      {nullptr, "Top", 0, 7, nullptr},         {"S", "Dec", 0, 0xFFFFFFFBu, nullptr},
      {"S", "Plus", 0, 7, nullptr},            {"S", "Hex", 0, 0x1F, nullptr},
      {"S", "UpperX", 0, 0, nullptr},          {"S", "Max", 0, 0xFFFFFFFFu, nullptr},
      {"S", "TooBig", -1, 0, "Expected a value <= 4294967295"},
      {"S", "MinusMax", 0, 0, nullptr},        {"S", "Speed0", -1, 0, "Expected \"Speed0\""},
      {"S", "After", 0, 9, nullptr},           {"T", "Dec", 0, 42, nullptr},
      {"S", "Missing", -1, 0, nullptr},        {"Missing", "Dec", -1, 0, nullptr}};
  for (const Case& c : aInt) {
    Gui.ClearBoxes();
    uint32_t v = 0x5A5A5A5A;
    EXPECT_EQ(PROJFILE_ReadInt(c.sSection, c.sKey, &v), c.Result) << c.sKey;
    EXPECT_EQ(v, c.Value) << c.sKey;
    EXPECT_EQ(Gui.Boxes().empty() ? std::string() : Gui.Boxes()[0].Text, c.sBox ? c.sBox : "") << c.sKey;
  }
  char ac[8];
  EXPECT_EQ(PROJFILE_ReadString("S", "Text", ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "a b\tc");
  Gui.ClearBoxes();
  for (const char* sKey : {"Bare", "Open"}) {
    // Bare has no quotes and Open no closing one; neither counts as a string. Open's missing quote
    // does not reach beyond its line, which is why After could be read above.
    EXPECT_EQ(PROJFILE_ReadString("S", sKey, ac, sizeof(ac)), -1);
    EXPECT_EQ(Gui.Boxes().back().Text, std::string("Failed to read '") + sKey + "' in section 'S'.");
  }
  char acSmall[4];
  // The text takes 5 characters and a terminator, 6 bytes against the 4 given; it is refused, not
  // cut.
  EXPECT_EQ(PROJFILE_ReadString("S", "Text", acSmall, sizeof(acSmall)), -1);  /* too long for the field */
  uint8_t aByte[6];
  EXPECT_EQ(PROJFILE_ReadByteArray("S", "Bytes", aByte, sizeof(aByte)), 0);
  // -2 keeps its low byte, 254, but 300 is limited to 255 (its low byte would be 44). The two
  // bytes behind the four in the file are set to 0.
  EXPECT_EQ(std::vector<uint8_t>(aByte, aByte + 6), (std::vector<uint8_t>{1, 254, 255, 4, 0, 0}));
  uint8_t aBits[1] = {0xFF};
  EXPECT_EQ(PROJFILE_ReadBitArray("S", "Bits", aBits, 8), 0);
  // A nonzero number sets its bit, so 7 counts like 1: bits 0, 2 and 4 give 1 + 4 + 16 = 0x15. The
  // 0xFF before the call shows that bits 5 to 7, which the file does not give, are cleared.
  EXPECT_EQ(aBits[0], 0x15);
  Gui.ClearBoxes();
  // Three bytes announced and two given is an error here; a range list with too few entries is
  // accepted.
  EXPECT_EQ(PROJFILE_ReadByteArray("S", "Short", aByte, sizeof(aByte)), -1);
  EXPECT_EQ(Gui.Boxes().size(), 1u);
}

TEST_F(TextStore, RangeListsSelectTheirSectors) {
  OpenText("[F]\r\n"
           "  aRangeSel[2] = 0-3,8\r\n"
           "  High[2] = 65530-65535, 3 - 1\r\n"
           "  Clamped[1] = 65000-99999\r\n"
           "  Cut[3] = 5,14-40,100\r\n"
           "  Negative[2] = -4-2,6\r\n"
           "  Counted[2000] = 1,3\r\n");
  std::vector<uint8_t> Bits(PROJ_MAX_SECTORS / 8);
  auto Selected = [&](const char* sKey, uint32_t NumBits) {
    // Filled with ones first, so that a sector the list does not name must have been cleared by
    // the read.
    std::fill(Bits.begin(), Bits.end(), 0xFF);
    EXPECT_EQ(PROJFILE_ReadRangeList("F", sKey, Bits.data(), NumBits), 0) << sKey;
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < NumBits; ++i) {
      if ((Bits[i / 8] >> (i % 8)) & 1) {
        v.push_back(i);
      }
    }
    return v;
  };
  EXPECT_EQ(Selected("aRangeSel", 16), (std::vector<uint32_t>{0, 1, 2, 3, 8}));
  EXPECT_EQ(Selected("High", PROJ_MAX_SECTORS),
            (std::vector<uint32_t>{3, 65530, 65531, 65532, 65533, 65534, 65535}));  /* 3-1 counts as 3 */
  EXPECT_EQ(Selected("Clamped", PROJ_MAX_SECTORS).size(), 536u);                      /* 65000..65535 */
  EXPECT_EQ(Selected("Cut", 16), (std::vector<uint32_t>{5, 14, 15}));  /* cut at the end, 100 ends the list */
  // The range -4-2 runs from -4 to 2 and loses its negative part, leaving 0 to 2.
  EXPECT_EQ(Selected("Negative", 8), (std::vector<uint32_t>{0, 1, 2, 6}));
  EXPECT_EQ(Selected("Counted", 8), (std::vector<uint32_t>{1, 3}));  /* the line ends before the count */
  EXPECT_EQ(PROJFILE_ReadRangeList("F", "aRangeSel", Bits.data(), 0), -1);
}

TEST_F(TextStore, RangeListsAreWrittenAsRuns) {
  ASSERT_EQ(PROJFILE_New(P("r.parvi").c_str()), 0);
  std::vector<uint8_t> Bits(PROJ_MAX_SECTORS / 8, 0);
  for (uint32_t i : {0u, 1u, 2u, 3u, 8u, 10u, 11u, 65535u}) {
    Bits[i / 8] |= (uint8_t)(1u << (i % 8));
  }
  ASSERT_EQ(PROJFILE_WriteRangeList("F", "aRangeSel", Bits.data(), PROJ_MAX_SECTORS), 0);
  // The number in brackets counts the runs, here 4, not the 8 sectors in them; a run of one sector
  // is written without a dash.
  EXPECT_EQ(Text(), "[F]\r\n  aRangeSel[4] = 0-3,8,10-11,65535\r\n");
}

TEST_F(TextStore, ARangeListTooLongForItsLineFailsTheSave) {
  std::string sFile = ProjectFile("keep.parvi", "[F]\r\n  NumBanks = 1\r\n");
  ASSERT_EQ(PROJFILE_Open(sFile.c_str()), 0);
  std::vector<uint8_t> Bits(PROJ_MAX_SECTORS / 8, 0x55);  /* every other sector: 32768 runs */
  // The first 2000 sectors hold 1000 selected ones, no two of them adjoining, so they make 1000
  // runs, more than a line takes.
  EXPECT_EQ(PROJFILE_WriteRangeList("F", "aRangeSel", Bits.data(), 2000), PROJFILE_ERR_TOO_LONG);
  EXPECT_EQ(Text().find("aRangeSel"), std::string::npos);  /* nothing written */
  // A later write that succeeds must not hide the refused one: the save still fails and the file
  // keeps its old text.
  PROJFILE_WriteInt("F", "Other", 1);
  EXPECT_EQ(PROJFILE_Save(nullptr), -1);
  EXPECT_EQ(TestReadFile(sFile), "[F]\r\n  NumBanks = 1\r\n");
  ASSERT_EQ(PROJFILE_Clear(), 0);  /* a rewritten text saves again */
  PROJFILE_WriteInt("F", "NumBanks", 2);
  EXPECT_EQ(PROJFILE_Save(nullptr), 0);
  EXPECT_EQ(TestReadFile(sFile), "[F]\r\n  NumBanks = 2\r\n");
}

TEST_F(TextStore, TextsThatWouldBreakTheirLineAreRefused) {
  std::string sFile = ProjectFile("keep.parvi", "[S]\r\n  Name = \"old\"\r\n");
  for (const char* sBad : {"say \"hi\"", "two\r\nlines", "line\nfeed"}) {
    // Opening the file again drops the refusal left by the round before, so the next text is tried
    // on a fresh store.
    ASSERT_EQ(PROJFILE_Open(sFile.c_str()), 0);
    Gui.ClearBoxes();
    EXPECT_EQ(PROJFILE_WriteString("S", "Name", sBad), -1);
    ASSERT_EQ(Gui.Boxes().size(), 1u);
    EXPECT_NE(Gui.Boxes()[0].Text.find("\"Name\" in section [S]"), std::string::npos);
    EXPECT_EQ(PROJFILE_WriteString("S", "Other", "fine"), 0);
    EXPECT_EQ(PROJFILE_Save(nullptr), -1);
    EXPECT_EQ(TestReadFile(sFile), "[S]\r\n  Name = \"old\"\r\n");
  }
  EXPECT_EQ(PROJFILE_WriteString("S", "Null", nullptr), 0);  /* nothing to write */
  ASSERT_EQ(PROJFILE_Open(sFile.c_str()), 0);
  EXPECT_EQ(PROJFILE_WriteString("S", "Long", std::string(2100, 'x').c_str()), -1);  /* longer than a line */
}

TEST_F(TextStore, SavingAnUnchangedStoreWritesNothing) {
  std::string sFile = ProjectFile("same.parvi", "[S]\r\n  A = 1\r\n");
  SYS_FILE_ID Before, After;
  ASSERT_EQ(SYS_FILE_GetId(sFile.c_str(), &Before), 0);
  ASSERT_EQ(PROJFILE_Open(sFile.c_str()), 0);
  uint32_t v;
  PROJFILE_ReadInt("S", "A", &v);
  EXPECT_EQ(PROJFILE_Save(nullptr), 0);
  ASSERT_EQ(SYS_FILE_GetId(sFile.c_str(), &After), 0);
  // The file's id tells whether the save wrote the file: it stays the same here and differs after
  // a real save.
  EXPECT_TRUE(SYS_FILE_IsSameId(&Before, &After));
  PROJFILE_WriteInt("S", "A", 1);  /* the same value is still a change */
  EXPECT_EQ(PROJFILE_Save(nullptr), 0);
  ASSERT_EQ(SYS_FILE_GetId(sFile.c_str(), &After), 0);
  EXPECT_FALSE(SYS_FILE_IsSameId(&Before, &After));
}

TEST_F(TextStore, AReadOnlyFileGivesMinusTwo) {
  std::string sFile = ProjectFile("ro.parvi", "[S]\r\n  A = 1\r\n");
  ASSERT_EQ(chmod(sFile.c_str(), 0444), 0);
  ASSERT_EQ(PROJFILE_Open(sFile.c_str()), 0);
  // The change is needed to reach the read-only check, since a save of an unchanged store does
  // nothing and returns 0.
  PROJFILE_WriteInt("S", "A", 2);
  EXPECT_EQ(PROJFILE_Save(nullptr), PROJFILE_ERR_READ_ONLY);
  ASSERT_FALSE(Gui.Boxes().empty());
  EXPECT_EQ(Gui.Boxes().back().Text, "Could not save file [" + sFile + "]\nFile has read only attribute!");
  EXPECT_EQ(TestReadFile(sFile), "[S]\r\n  A = 1\r\n");
  chmod(sFile.c_str(), 0644);
}

TEST_F(TextStore, OpeningAndCreatingRefuseWhatTheyCannotUse) {
  struct Case {
    std::string sName;
    bool        Create;
    std::string sBox;
  } const aCase[] = {
      {P("missing.parvi"), false, "Could not open file [" + P("missing.parvi") + "]\nFile not found!"},
      {"", false, "Unable to open project file. No filename specified."},
      {ProjectFile("exists.parvi", "x"), true, "File already exist:\n" + P("exists.parvi")},
      {std::string(600, 'n'), true, "Insufficient memory for filename."}};
  for (const Case& c : aCase) {
    Gui.ClearBoxes();
    EXPECT_EQ(c.Create ? PROJFILE_New(c.sName.c_str()) : PROJFILE_Open(c.sName.c_str()), -1) << c.sBox;
    // A refused call leaves no store open, which the read without a store further down depends on.
    EXPECT_EQ(PROJFILE_IsOpen(), 0);
    ASSERT_EQ(Gui.Boxes().size(), 1u) << c.sBox;
    EXPECT_EQ(Gui.Boxes()[0].Text, c.sBox);
  }
  Gui.ClearBoxes();
  uint32_t v;
  EXPECT_EQ(PROJFILE_ReadInt("S", "A", &v), -1);  /* nothing open */
  ASSERT_EQ(Gui.Boxes().size(), 1u);
  EXPECT_EQ(Gui.Boxes()[0].Text, "No project file opened.");
  EXPECT_EQ(Gui.Boxes()[0].Title, "Parvi V9.64 Warning");
  char ac[16] = "x";
  EXPECT_EQ(PROJFILE_GetFileName(ac, sizeof(ac)), -1);
  EXPECT_STREQ(ac, "");
}

}  // namespace
