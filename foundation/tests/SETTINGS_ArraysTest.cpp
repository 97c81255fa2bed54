/*
 * Integer arrays: the line syntax the reader accepts and the errors it
 * reports (values read before an error are kept), the maximum count, a
 * missing key, and lines written by SETTINGS_SetIntArray read back.
 */
#include "SETTINGS_TestSupport.h"

// Feeds array lines to SETTINGS_GetIntArray through the SettingsTest fixture and checks that
// SETTINGS_SetIntArray writes lines the reader accepts. Each test puts a small file under the
// fixture's path, opens the store on it, makes its calls and then compares three things: the
// result, the values or file text, and the messages collected through OnError. The store stays
// open between calls, so a test that wants to see the file rather than the text in memory must
// call SETTINGS_Exit and SETTINGS_Init first.
TEST_F(SettingsTest, IntArrayLinesAreReadOrReportedAsTheyStand) {
  static const struct {
    const char*          sLine;
    uint32_t             Max;
    int                  Result;
    std::vector<int32_t> Values;  // the array after the call (filled with 7 before)
    const char*          sMessage;  // null: none
  } _aCase[] = {
    {"SelectedFlashbanks[2] = 1, 0", 4, 0, {1, 0, 7, 7}, nullptr},
    {"  SelectedFlashbanks [ 2 ] = 1 ,0", 4, 0, {1, 0, 7, 7}, nullptr},
    {"SelectedFlashbanks\t[\t3\t]\t=\t5\t,\t6\t,\t2147483647", 4, 0, {5, 6, 2147483647, 7}, nullptr},
    {"SelectedFlashbanks[2]=99999999999,1", 4, 0, {2147483647, 1, 7, 7}, nullptr},
    {"SelectedFlashbanks[0] =", 4, 0, {7, 7, 7, 7}, nullptr},
    {"SelectedFlashbanks[5] = 1, 2, 3, 4, 5", 3, 0, {1, 2, 3, 7}, nullptr},  // N above the maximum
    {"SelectedFlashbanks[3] = 1, 2, x", 2, 0, {1, 2, 7, 7}, nullptr},        // what lies beyond is not read
    {"SelectedFlashbanks 2] = 1, 0", 4, -1, {7, 7, 7, 7}, "Expected '[', got '2'"},
    {"SelectedFlashbanks[2 = 1, 0", 4, -1, {7, 7, 7, 7}, "Expected ']', got '='"},
    {"SelectedFlashbanks[2] 1, 0", 4, -1, {7, 7, 7, 7}, "Expected '=', got '1'"},
    {"SelectedFlashbanks[3] = 1, 0 2", 4, -1, {1, 0, 7, 7}, "Expected ',', got '2'"},
    {"SelectedFlashbanks[3] = 1, 0", 4, -1, {1, 0, 7, 7}, "Expected ','"},  // the line ends early
    {"SelectedFlashbanks[x] = 1", 4, -1, {7, 7, 7, 7}, "Expecting a number"},
    {"SelectedFlashbanks[-1] = 1", 4, -1, {7, 7, 7, 7}, "Expecting a number, got '-'"},
    {"SelectedFlashbanks[2] = 4, -1", 4, -1, {4, 7, 7, 7}, "Expecting a number, got '-'"},
    {"SelectedFlashbanks[2] = 4, ", 4, -1, {4, 7, 7, 7}, "Expecting a number"},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sLine);
    // Messages pile up across cases, so the list is emptied before each one.
    Msgs().clear();
    // The key behind the array line matters: an array that ends early must stop at its line end
    // and not look for values in the NumBanks line.
    Open(std::string("[Device]\r\n") + c.sLine + "\r\nNumBanks = 2\r\n");
    // The 7s show which elements the call wrote. The vector holds 4 elements, so no Max in the
    // table may be above 4.
    std::vector<int32_t> v(4, 7);
    EXPECT_EQ(SETTINGS_GetIntArray("Device", "SelectedFlashbanks", v.data(), c.Max), c.Result);
    EXPECT_EQ(v, c.Values);
    std::vector<std::string> m = Messages();
    if (c.sMessage == nullptr) {
      EXPECT_TRUE(m.empty()) << m[0];
    } else {
      // This must stop the test, since m[0] below needs a message to exist.
      ASSERT_EQ(m.size(), 1u);
      EXPECT_NE(m[0].find("\"SelectedFlashbanks\""), std::string::npos) << m[0];
      EXPECT_NE(m[0].find(c.sMessage), std::string::npos) << m[0];
    }
    SETTINGS_Exit();
  }
}

TEST_F(SettingsTest, AMissingArrayKeyGivesMinusOneQuietly) {
  Open("[Device]\r\nSelectedFlashloader[1] = 3\r\n");
  int32_t v[2] = {7, 7};
  EXPECT_EQ(SETTINGS_GetIntArray("Device", "SelectedFlashbanks", v, 2), SETTINGS_ERR_GENERAL);
  // The key does exist, but under [Device], so a search that ignored the section would find it.
  EXPECT_EQ(SETTINGS_GetIntArray("Other", "SelectedFlashloader", v, 2), SETTINGS_ERR_GENERAL);
  EXPECT_EQ(v[0], 7);
  EXPECT_TRUE(Messages().empty());
}

// Writes 16 values over a line with one value, then reads them back from the file after closing
// and reopening the store.
TEST_F(SettingsTest, IntArraysRoundTripAndReplaceTheirLine) {
  std::vector<int32_t> a16;
  for (int32_t i = 0; i < 16; i++) {
    // The values run from 0 to 15 * 1000003 = 15000045, so each is different and a lost or swapped
    // element shows.
    a16.push_back(i * 1000003);
  }
  Open("[Device]\r\nName=\"SIM-CM4F\"\r\nSelectedFlashbanks[1] = 9\r\n");
  ASSERT_EQ(SETTINGS_SetIntArray("Device", "SelectedFlashbanks", a16.data(), 16), 0);
  std::string sFile = ReadFile();
  EXPECT_EQ(sFile.find("SelectedFlashbanks[1]"), std::string::npos);  // the old line is gone
  // The new line goes straight behind the header and so ahead of Name, which stood first before.
  EXPECT_NE(sFile.find("[Device]\r\nSelectedFlashbanks[16] = 0, 1000003, 2000006, "), std::string::npos) << sFile;
  EXPECT_NE(sFile.find(", 15000045\r\nName=\"SIM-CM4F\"\r\n"), std::string::npos) << sFile;
  SETTINGS_Exit();
  ASSERT_EQ(SETTINGS_Init(sPath.c_str(), OnError), 0);  // read back from the file
  std::vector<int32_t> v(16, -1);
  EXPECT_EQ(SETTINGS_GetIntArray("Device", "SelectedFlashbanks", v.data(), 16), 0);
  EXPECT_EQ(v, a16);

  // With a count of 0 the values pointer may be null.
  ASSERT_EQ(SETTINGS_SetIntArray("New", "SelectedFlashloader", nullptr, 0), 0);  // the section is made
  EXPECT_NE(ReadFile().find("[New]\r\nSelectedFlashloader[0] = \r\n"), std::string::npos) << ReadFile();
  EXPECT_TRUE(Messages().empty());
}

// The length is checked before the old line is given up: a refused array leaves the file as it was
// and gives one message.
TEST_F(SettingsTest, AnArrayLineBeyondTheLimitIsRefusedWhole) {
  Open("[Device]\r\nSelectedFlashbanks[1] = 1\r\n");
  // "SelectedFlashbanks[165] = " and 165 values of 10 digits with 164 ", ": 2006 characters.
  std::vector<int32_t> aBig(165, 2147483647);
  EXPECT_EQ(SETTINGS_SetIntArray("Device", "SelectedFlashbanks", aBig.data(), (uint32_t)aBig.size()),
            SETTINGS_ERR_GENERAL);
  EXPECT_EQ(ReadFile(), "[Device]\r\nSelectedFlashbanks[1] = 1\r\n");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("2000 characters"), std::string::npos) << Messages()[0];
  // Both lengths include the line end: 26 for the key part, 164 * 10 digits, 163 * 2 for the
  // separators and 2 make 1994. One more value adds 12 and gives 2006, above 2000.
  std::vector<int32_t> aFit(164, 2147483647);  // 1994 characters
  EXPECT_EQ(SETTINGS_SetIntArray("Device", "SelectedFlashbanks", aFit.data(), (uint32_t)aFit.size()), 0);
  SETTINGS_Exit();
  EXPECT_EQ(SETTINGS_SetIntArray("Device", "SelectedFlashbanks", aFit.data(), 1), SETTINGS_ERR_GENERAL);  // not open
}
