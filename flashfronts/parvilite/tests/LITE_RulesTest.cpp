/*
 * The headless rules of the windows: the programming address as the user
 * typed it, the interface table, and how a data file's extension is read.
 */
#include <gtest/gtest.h>

#include "LITE.h"

TEST(LiteRules, AProgrammingAddressIsWholeHexOrRefused) {
  // The prefix is optional and digits may be in either case, but spaces, signs, a second prefix
  // and a trailing "h" are refused. Nine digits such as 123456789 do not fit into 32 bits and are
  // refused, not cut.
  static const struct {
    const char* sText;
    int         Result;
    uint32_t    Addr;
  } _aCase[] = {
    {"0x00010000", 0, 0x10000},  {"10000", 0, 0x10000},       {"0X8000000", 0, 0x8000000},
    {"0xffffffff", 0, 0xFFFFFFFF}, {"0", 0, 0},                {"0x0", 0, 0},
    {"00000001", 0, 1},          {"aBcD", 0, 0xABCD},
    {"", -1, 0},                 {"0x", -1, 0},                {"0x80O0000", -1, 0},  // letter O for zero
    {"0x123456789", -1, 0},      {"123456789", -1, 0},         {" 0x10", -1, 0},
    {"0x10 ", -1, 0},            {"-1", -1, 0},                {"0x-1", -1, 0},
    {"x10", -1, 0},              {"0x0x10", -1, 0},            {"10h", -1, 0},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sText);
    // A marker value: after a refusal it must still be there, because the parser may write the
    // address only on success.
    uint32_t Addr = 0x5A5A5A5A;
    EXPECT_EQ(LITE_ParseProgAddr(c.sText, &Addr), c.Result);
    EXPECT_EQ(Addr, c.Result == 0 ? c.Addr : 0x5A5A5A5Au);
  }
  uint32_t Addr = 0;
  EXPECT_EQ(LITE_ParseProgAddr(nullptr, &Addr), -1);
}

TEST(LiteRules, InterfaceRowsNameTheirNumbers) {
  // Row and number are different things: row 1 is number 7, and row 2 is number 1. The settings
  // store the row.
  static const struct {
    int32_t     Row;
    const char* sName;
    int32_t     Number;
  } _aRow[] = {{0, "JTAG", 0}, {1, "cJTAG", 7}, {2, "SWD", 1}, {3, "FINE", 3}, {4, "ICSP", 4}};
  for (const auto& r : _aRow) {
    EXPECT_STREQ(LITE_GetInterfaceName(r.Row), r.sName);
    EXPECT_EQ(LITE_GetInterfaceNumber(r.Row), r.Number);
  }
  EXPECT_STREQ(LITE_GetInterfaceName(LITE_IF_ROW_SWD), "SWD");
  // Rows outside the table give a null name and the number -1, so a caller has to check before
  // using the name.
  EXPECT_EQ(LITE_GetInterfaceName(-1), nullptr);
  EXPECT_EQ(LITE_GetInterfaceName(LITE_NUM_INTERFACES), nullptr);
  EXPECT_EQ(LITE_GetInterfaceNumber(LITE_NUM_INTERFACES), -1);
}

TEST(LiteRules, TheExtensionIsTheFileNamesLastDot) {
  EXPECT_STREQ(LITE_GetExtension("/tmp/app.v2.hex"), ".hex");
  // A dot in a folder name does not count, and a missing extension is an empty string, not a null
  // pointer.
  EXPECT_STREQ(LITE_GetExtension("/tmp/dir.d/app"), "");
  EXPECT_STREQ(LITE_GetExtension("app"), "");
  // The comparison ignores case but needs the whole extension, so ".bin2" and ".bi" do not match.
  EXPECT_EQ(LITE_IsBinFile("/x/APP.BIN"), 1);
  EXPECT_EQ(LITE_IsBinFile("/x/app.bin2"), 0);
  EXPECT_EQ(LITE_IsBinFile("/x/app.bi"), 0);
  EXPECT_EQ(LITE_IsBinFile("/x.bin/app"), 0);
  EXPECT_EQ(LITE_HasExtension("/x/a.S28", ".s28"), 1);
}
