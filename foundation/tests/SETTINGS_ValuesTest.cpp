/*
 * Reading and writing values: which key lines match, integers with sign,
 * hexadecimal values, quoted strings, malformed values and the texts a
 * string value must not hold.
 */
#include "SETTINGS_TestSupport.h"

#include <string.h>

// Most tests here write a small file through the fixture, or start with none, then compare the
// return code, the output variable and the messages caught by OnError. The store is one per
// process, so loops that open a new file for each case close it with SETTINGS_Exit first. Output
// variables start with a value the file does not hold, which shows whether a getter wrote to them.
// Where a setter is tested, the bytes on disk are compared too.
TEST_F(SettingsTest, KeyMatchIgnoresCaseAndBlanksButNeedsTheWholeKey) {
  static const struct {
    const char* sLine;
    int         Found;
  } _aCase[] = {
    {"LogLevel=5", 1},
    {"  loglevel = 5", 1},
    {"\tLOGLEVEL\t=\t5", 1},
    {"LogLevel[1] = 5", 0},  // found, but "[" is no "=": malformed, see below
    {"LogLevelX = 5", 0},
    {"Log = 5", 0},
    {"; LogLevel = 5", 0},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sLine);
    Open(std::string("[LOG]\r\n") + c.sLine + "\r\n");
    int32_t v = -1;
    EXPECT_EQ(SETTINGS_GetInt("LOG", "LogLevel", &v), c.Found ? 0 : SETTINGS_ERR_GENERAL);
    EXPECT_EQ(v, c.Found ? 5 : -1);
    SETTINGS_Exit();
  }
}

// The smallest value in the table is -2147483647, the lower limit that LargeMagnitudesAreLimited
// checks for reading.
TEST_F(SettingsTest, IntegersRoundTripWithTheirSign) {
  static const int32_t _aValue[] = {0, 1, -1, -5, 123456789, -123456789, 2147483647, -2147483647};
  // The temporary folder holds no Test.ini yet: opening a missing file succeeds, and the first
  // SetInt creates it with its section.
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  for (int32_t Value : _aValue) {
    SCOPED_TRACE(Value);
    ASSERT_EQ(SETTINGS_SetInt("N", "V", Value), 0);
    // From the second value on the key exists already, so this exact match also shows that the
    // line is replaced and no second "V" is added.
    EXPECT_EQ(ReadFile(), "[N]\r\nV = " + std::to_string(Value) + "\r\n");
    SETTINGS_Exit();
    ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);  // read back from the file
    int32_t v = 0;
    EXPECT_EQ(SETTINGS_GetInt("N", "V", &v), 0);
    EXPECT_EQ(v, Value);
  }
}

// A key that is found but has a bad value gives exactly one parser message, and the caller's
// variable keeps its 77, so a default set before the call survives.
TEST_F(SettingsTest, MalformedIntegersReportTheParserAndKeepTheValue) {
  static const struct {
    const char* sLine;
    const char* sMessage;
  } _aCase[] = {
    {"K = abc", "Expecting a number"},
    {"K 5", "Expected '=', got '5'"},
    {"K[2] = 5", "Expected '=', got '['"},
    {"K =", "Expecting a number"},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sLine);
    // SetUp clears the messages once per test, not per case; without this the text of the case
    // before would still be in the list compared below.
    Msgs().clear();
    Open(std::string("[S]\r\n") + c.sLine + "\r\n");
    int32_t v = 77;
    EXPECT_EQ(SETTINGS_GetInt("S", "K", &v), SETTINGS_ERR_GENERAL);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.sMessage});
    SETTINGS_Exit();
  }
}

// Numbers out of range are no error but are cut to the nearest limit. The limits are symmetric:
// -4000000000 becomes -2147483647, one above the smallest int32_t.
TEST_F(SettingsTest, LargeMagnitudesAreLimited) {
  Open("[S]\r\nA = 99999999999\r\nB = -4000000000\r\n");
  int32_t v = 0;
  EXPECT_EQ(SETTINGS_GetInt("S", "A", &v), 0);
  EXPECT_EQ(v, 2147483647);
  EXPECT_EQ(SETTINGS_GetInt("S", "B", &v), 0);
  EXPECT_EQ(v, -2147483647);
}

// The prefix must be a lower-case "0x", while the digits may have either case. Blanks before it
// are skipped, and a prefix without a hexadecimal digit after it counts as a missing number.
TEST_F(SettingsTest, HexValuesNeedTheirPrefix) {
  static const struct {
    const char* sValue;
    int         Result;
    uint32_t    Expected;
    const char* sMessage;  // null: none
  } _aCase[] = {
    {"0x0A", 0, 0xA, NULL},
    {"0xdeadBEEF", 0, 0xDEADBEEF, NULL},
    {"  0x1F", 0, 0x1F, NULL},
    {"0x1FFFFFFFFF", 0, 0xFFFFFFFF, NULL},  // limited to 32 bits
    {"10", SETTINGS_ERR_GENERAL, 0, "Expected \"0x\""},
    {"0X10", SETTINGS_ERR_GENERAL, 0, "Expected \"0x\""},
    {"0x", SETTINGS_ERR_GENERAL, 0, "Expecting a number"},
    {"0xZZ", SETTINGS_ERR_GENERAL, 0, "Expecting a number"},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sValue);
    // Quiet suppresses only the message: each case runs with 0 and 1 and must give the same result
    // and value both times.
    for (int Quiet = 0; Quiet < 2; Quiet++) {
      Msgs().clear();
      Open(std::string("[S]\r\nH = ") + c.sValue + "\r\n");
      uint32_t v = 5;
      EXPECT_EQ(SETTINGS_GetHex("S", "H", &v, Quiet), c.Result);
      // A failed read leaves the 5 in place, so the Expected column is used only by the rows with
      // result 0.
      EXPECT_EQ(v, c.Result == 0 ? c.Expected : 5u);
      std::vector<std::string> Want;
      if (c.sMessage != NULL && !Quiet) {
        Want.push_back(c.sMessage);
      }
      EXPECT_EQ(Messages(), Want);
      SETTINGS_Exit();
    }
  }
}

TEST_F(SettingsTest, HexRoundTrip) {
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  for (uint32_t Value : {0u, 0x7u, 0xABu, 0x100u, 0xFFFFFFFFu}) {
    ASSERT_EQ(SETTINGS_SetHex("S", "H", Value), 0);
    uint32_t v = 1;
    EXPECT_EQ(SETTINGS_GetHex("S", "H", &v, 0), 0);
    EXPECT_EQ(v, Value);
  }
  // Only the last value is left, in a single line, so each SetHex replaced the one before. How
  // many digits a smaller value gets in the file is not fixed by this test.
  EXPECT_EQ(ReadFile(), "[S]\r\nH = 0xFFFFFFFF\r\n");
}

// One file holds good and bad lines side by side, so a bad line must not disturb the reading of
// others. "Open" lacks its closing quote, "Bare" has no quotes and "NoEq" has no "=". "Long" is
// well formed, but its 10 characters and the terminator do not fit into ac.
TEST_F(SettingsTest, StringsRoundTripAndBadOnesAreSyntaxErrors) {
  Open("[S]\r\nGood=\"C:\\Program Files\\x.bin\"\r\nEmpty=\"\"\r\nBlanks = \"a b\"\r\n"
       "Open=\"abc\r\nBare=abc\r\nLong=\"0123456789\"\r\nNoEq \"x\"\r\n");
  char ac[10];
  char acBig[64];
  EXPECT_EQ(SETTINGS_GetString("S", "Good", acBig, sizeof(acBig)), 0);
  EXPECT_STREQ(acBig, "C:\\Program Files\\x.bin");
  EXPECT_EQ(SETTINGS_GetString("S", "Empty", acBig, sizeof(acBig)), 0);
  EXPECT_STREQ(acBig, "");
  EXPECT_EQ(SETTINGS_GetString("S", "Blanks", acBig, sizeof(acBig)), 0);
  EXPECT_STREQ(acBig, "a b");
  EXPECT_TRUE(Messages().empty());
  // A missing key fails like a syntax error but without a message, and the buffer is emptied, so
  // the text of the read before does not remain in it.
  EXPECT_EQ(SETTINGS_GetString("S", "Missing", acBig, sizeof(acBig)), SETTINGS_ERR_GENERAL);
  EXPECT_STREQ(acBig, "");
  EXPECT_TRUE(Messages().empty());
  for (const char* sKey : {"Open", "Bare", "Long", "NoEq"}) {
    SCOPED_TRACE(sKey);
    Msgs().clear();
    EXPECT_EQ(SETTINGS_GetString("S", sKey, ac, sizeof(ac)), SETTINGS_ERR_GENERAL);  // "Long" needs 11 bytes
    EXPECT_EQ(LastMessage(), std::string("Error while parsing subkey \"") + sKey + "\" in settings file. Syntax error.");
  }
}

// The file format has no escape for these characters in the tests, so SetString refuses the text
// as a whole. Written as it stands, the last one would read back as Name="x" followed by a section
// [EVIL] with Key="1".
TEST_F(SettingsTest, StringsWithQuotesOrLineBreaksAreRefusedAndChangeNothing) {
  static const char* const _aText[] = {
    "say \"hi\"",
    "a\rb",
    "a\nb",
    "x\"\r\n[EVIL]\r\nKey=\"1",
  };
  Open("[S]\r\nName=\"old\"\r\n");
  for (const char* sText : _aText) {
    SCOPED_TRACE(sText);
    Msgs().clear();
    EXPECT_EQ(SETTINGS_SetString("S", "Name", sText), SETTINGS_ERR_GENERAL);
    EXPECT_EQ(LastMessage(), "Could not store subkey \"Name\" in settings file. A text must not hold a double quote or a line break.");
    // The old value must survive both in the open store and on disk; a change made in memory
    // before the refusal would show here.
    char ac[32];
    EXPECT_EQ(SETTINGS_GetString("S", "Name", ac, sizeof(ac)), 0);
    EXPECT_STREQ(ac, "old");
    EXPECT_EQ(ReadFile(), "[S]\r\nName=\"old\"\r\n");
  }
}

TEST_F(SettingsTest, NullAndEmptyArgumentsAreRefused) {
  // The store is open, so the failures below come from the arguments and not from a missing Init.
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  int32_t  v = 3;
  uint32_t h = 3;
  char     ac[8];
  EXPECT_EQ(SETTINGS_SetInt(NULL, "K", 1), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_SetInt("", "K", 1), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_SetInt("S", NULL, 1), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_SetInt("S", "", 1), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_SetString("S", "K", NULL), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_GetInt(NULL, "K", &v), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_GetInt("S", NULL, &v), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_GetInt("S", "K", NULL), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_GetHex("S", "K", NULL, 0), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_GetString("S", "K", NULL, 8), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_GetString("S", "K", ac, 0), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(h, 3u);
  // Init alone creates no file, and neither does a refused setter.
  EXPECT_FALSE(SYS_FILE_Exists(sPath.c_str()));  // nothing was saved
}

// SetUp prepares only the folder and TearDown closes the store after every test, so this one
// starts with a closed store.
TEST_F(SettingsTest, EverythingFailsBeforeInit) {
  int32_t  v = 1;
  uint32_t h = 1;
  // The "x" makes it visible that GetString empties the buffer even when the store is closed.
  char     ac[8] = "x";
  EXPECT_EQ(SETTINGS_CheckInit(), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_GetInt("S", "K", &v), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_GetHex("S", "K", &h, 0), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_GetString("S", "K", ac, sizeof(ac)), SETTINGS_ERR_GENERAL);
  EXPECT_STREQ(ac, "");
  EXPECT_EQ(SETTINGS_SetInt("S", "K", 1), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_SetHex("S", "K", 1), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_SetString("S", "K", "v"), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_FindSection("S"), nullptr);
  EXPECT_EQ(SETTINGS_FindKey("S", "K"), nullptr);
  EXPECT_EQ(SETTINGS_AddSection("S"), nullptr);
  EXPECT_EQ(SETTINGS_Save(), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(SETTINGS_Load(), SETTINGS_ERR_GENERAL);
  SETTINGS_ReportError("dropped");  // no handler: nothing happens
  SETTINGS_Exit();                  // twice is harmless
  EXPECT_EQ(SETTINGS_CheckInit(), SETTINGS_ERR_GENERAL);
}

TEST_F(SettingsTest, ReportErrorReachesTheHandler) {
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);
  SETTINGS_ReportError("Something went wrong");
  // A null text must be dropped before the handler: OnError makes a std::string from its argument,
  // which is undefined for null. The single message below proves that it was not passed on.
  SETTINGS_ReportError(NULL);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Something went wrong"});
}
