/* The window's texts: byte counts, coloured lines cut to their buffer,
 * device names read within their buffer, serial numbers in range. */
#include <cstring>
#include <string>

#include "QVIEW_WINTEXT.h"
#include "TESTSUPPORT.h"

namespace {

// Exercises text helpers that write into caller-supplied buffers or judge typed input: byte
// counts, coloured log lines, device name lists, serial numbers, and the dialog and script path
// checks. Each test builds its own buffers, so the tests share no state and need no order. Three
// of them walk a table of inputs and expected results and stream the input into the failure
// message, so that a failing row names itself. Texts are compared whole, so a changed wording or
// number format needs its rows changed too.
TEST(QvWinText, ByteCountsInBytesKilobytesAndMegabytes) {
  // The unit changes at 1000 KB, not at 1024 KB: 1023999 bytes still give KB, 1024000 give MB.
  // Decimals are cut, not rounded: 1024000 / 1048576 is 0.97656 and must read 0.976.
  const struct {
    uint32_t n;
    const char* s;
  } aCase[] = {{0, "0 Bytes"},           {1023, "1023 Bytes"},         {1024, "1.000 KB"},
               {1536, "1.500 KB"},       {1023999, "999.999 KB"},      {1024000, "0.976 MB"},
               {1048576, "1.000 MB"},    {0xFFFFFFFFu, "4095.999 MB"}};
  for (const auto& c : aCase) {
    char ac[32];
    QVIEW_FormatByteCount(c.n, ac, sizeof(ac));
    EXPECT_STREQ(ac, c.s) << c.n;
  }
}

TEST(QvWinText, ColouredLinesAppendAndAreCutToTheirBuffer) {
  char ac[2048] = "";
  QVIEW_AppendColouredLine(ac, sizeof(ac), "\033[1;32m", "LOG: ", "Quorl Viewer connected.");
  QVIEW_AppendColouredLine(ac, sizeof(ac), "\033[2;31m", "ERROR: ", "x");
  EXPECT_STREQ(ac, "\033[1;32mLOG: Quorl Viewer connected.\r\n\033[0m\033[2;31mERROR: x\r\n\033[0m");
  const std::string Big(5000, 'a');
  QVIEW_AppendColouredLine(ac, sizeof(ac), "\033[1;33m", "WARNING: ", Big.c_str());
  EXPECT_EQ(strlen(ac), 2047u);
  QVIEW_AppendColouredLine(ac, sizeof(ac), "", "LOG: ", "more");   /* full: nothing more */
  EXPECT_EQ(strlen(ac), 2047u);
}

TEST(QvWinText, DeviceNamesAreReadWithinTheirBuffer) {
  char aac[QVIEW_MAX_DEVICE_NAMES][QVIEW_DEVICE_NAME_SIZE];
  // The literal adds its own zero after the written one, so the list ends with an empty name.
  const char One[] = "STM32F407IE\0";
  EXPECT_EQ(QVIEW_ParseDeviceNames(One, sizeof(One), aac), 1);
  EXPECT_STREQ(aac[0], "STM32F407IE");
  // Seven names against a result of 5: the surplus is dropped and the first five are kept in
  // order.
  const char Seven[] = "a\0b\0c\0d\0e\0f\0g\0";
  EXPECT_EQ(QVIEW_ParseDeviceNames(Seven, sizeof(Seven), aac), 5);
  EXPECT_STREQ(aac[4], "e");
  EXPECT_EQ(QVIEW_ParseDeviceNames("\0", 1, aac), 0);
  /* a 300-character name is cut; a buffer with no end mark stops at its end */
  std::string Long(300, 'L');
  Long += '\0';
  Long += "next";   /* no zero after it */
  // Only the stored copy is cut to 255 characters. Reading must still skip all 300, or the
  // remaining 45 would come back as the second name instead of "next".
  EXPECT_EQ(QVIEW_ParseDeviceNames(Long.data(), Long.size(), aac), 2);
  EXPECT_EQ(strlen(aac[0]), 255u);
  EXPECT_STREQ(aac[1], "next");
}

// The result is 1 for a number, -1 for digits beyond 32 bits and 0 for text that is no serial
// number. Leading zeros do not affect the range, but the length of the text does.
TEST(QvWinText, SerialNumbersAboveThirtyTwoBitsAreRefused) {
  const struct {
    const char* s;
    int Result;
    uint32_t SN;
  } aCase[] = {{"123", 1, 123},       {"4294967295", 1, 0xFFFFFFFFu}, {"4294967296", -1, 0},
               {"123456789012", -1, 0}, {"12a", 0, 0},                {"", 0, 0},
               {"my-probe", 0, 0},    {"0000000000000000000000000000042", 1, 42},
               {"00000000000000000000000000000042", 0, 0}};   /* 32 characters: a nickname */
  for (const auto& c : aCase) {
    uint32_t SN = 0;
    EXPECT_EQ(QVIEW_ParseSerialNumber(c.s, &SN), c.Result) << c.s;
    if (c.Result == 1) {
      EXPECT_EQ(SN, c.SN) << c.s;
    }
  }
}

}  // namespace

#include "QVIEW.h"

namespace {

TEST(QvWinText, TheDialogRefusesWhatItCouldNotStoreWhole) {
  // The eleven ranges of the fourth row are each well formed, so only their count can refuse them.
  // The last two rows carry bad texts in fields that the chosen connection ignores.
  const struct {
    int32_t Attach, HostIF, CBMode;
    const char* sCB;
    const char* sUSB;
    const char* sMessage;   /* null: accepted */
  } aCase[] = {
      {0, 1, QVIEW_CB_ADDRESS, "0x20000000", "123", nullptr},
      {0, 1, QVIEW_CB_ADDRESS, "0x20000000 junk", "123", "Invalid Quorl control block address entered."},
      {0, 1, QVIEW_CB_RANGES, "0x1000 -1", "", "Invalid Quorl control block search range entered."},
      {0, 1, QVIEW_CB_RANGES, "0 1,1 1,2 1,3 1,4 1,5 1,6 1,7 1,8 1,9 1,10 1", "",
       "Too many Quorl control block search ranges entered."},
      {0, 1, QVIEW_CB_AUTO, "", "123456789012", "Serial number 123456789012 is out of range (at most 4294967295)."},
      {0, 2, QVIEW_CB_AUTO, "", "123456789012", nullptr},          /* TCP/IP: the field is not used */
      {1, 1, QVIEW_CB_ADDRESS, "junk", "123456789012", nullptr},   /* attach: neither is used */
  };
  for (const auto& c : aCase) {
    QVIEW_CONN_CONFIG Conn = {};
    Conn.Attach = c.Attach;
    Conn.HostIF = c.HostIF;
    Conn.CBMode = c.CBMode;
    snprintf(Conn.acCBText, sizeof(Conn.acCBText), "%s", c.sCB);
    char ac[256] = "";
    const int r = QVIEW_CheckDialogRecord(&Conn, c.sUSB, ac, sizeof(ac));
    if (c.sMessage == nullptr) {
      EXPECT_EQ(r, 0) << c.sCB << " " << ac;
    } else {
      EXPECT_EQ(r, -1) << c.sCB;
      EXPECT_STREQ(ac, c.sMessage);
    }
  }
  char ac[128] = "";
  // 127 characters and the terminating zero fill 128 bytes; one more character must be refused
  // rather than cut.
  EXPECT_EQ(QVIEW_CheckScriptPath(std::string(127, 'p').c_str(), ac, sizeof(ac)), 0);
  EXPECT_EQ(QVIEW_CheckScriptPath(std::string(128, 'p').c_str(), ac, sizeof(ac)), -1);
  EXPECT_STREQ(ac, "Script file path too long (127 characters max.).");
}

}  // namespace
