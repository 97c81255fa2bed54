/* The custom steps' action table: the 13 rows with their value
 * descriptors, the lookup by name, clamping and the value texts. */
#include <gtest/gtest.h>

#include <string>

#include "SPI_STEP.h"

namespace {

TEST(SpiStepActions, ThirteenRowsInTheOrderOfTheStepsAction) {
  static const char* const s_aName[] = {"Comment",       "Delay",          "Activate CS",     "Deactivate CS",
                                        "Write Data",    "Var Read Data",  "Var Verify Byte", "Var Write Data",
                                        "Var AND",       "Var OR",         "Var XOR",         "Var BEQ",
                                        "Var BNE"};
  // The count is asserted first because a shorter table would make the loop below ask for rows
  // that do not exist. A new action needs its name in s_aName and a new 13 here, in the loop bound
  // and in the first index past the end.
  ASSERT_EQ(SPI_GetNumStepActions(), 13);
  for (uint32_t i = 0; i < 13; ++i) {
    // A missing row ends the test here, since the next line dereferences the pointer.
    ASSERT_NE(SPI_GetStepAction(i), nullptr);
    EXPECT_STREQ(SPI_GetStepAction(i)->sName, s_aName[i]);
  }
  // 13 is the first index past the last row, and 0xFFFFFFFF is what a "not found" -1 becomes as an
  // unsigned index. Both must give a null pointer.
  EXPECT_EQ(SPI_GetStepAction(13), nullptr);
  EXPECT_EQ(SPI_GetStepAction(0xFFFFFFFFu), nullptr);
  /* the rows other code names */
  EXPECT_STREQ(SPI_GetStepAction(SPI_STEP_WRITE_DATA)->sName, "Write Data");
  EXPECT_STREQ(SPI_GetStepAction(SPI_STEP_VAR_BNE)->sName, "Var BNE");
}

// Only case is ignored: the whole name has to match, so the prefix "Write" and "Write Data " with
// a trailing space both give -1, as do empty and null texts.
TEST(SpiStepActions, NamesAreFoundWithoutRegardToCase) {
  struct CASE {
    const char* sText;
    int         Row;
  } const aCase[] = {
      {"write DATA", SPI_STEP_WRITE_DATA}, {"Delay", SPI_STEP_DELAY}, {"VAR bne", SPI_STEP_VAR_BNE},
      {"Foo", -1},                         {"", -1},                  {"Write Data ", -1},
      {"Write", -1},                       {nullptr, -1},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(SPI_FindStepAction(c.sText), c.Row) << (c.sText != nullptr ? c.sText : "(null)");
  }
}

TEST(SpiStepActions, ValuesAreClampedToTheirRow) {
  struct CASE {
    uint32_t Row, Param, In, Out;
  } const aCase[] = {
      {SPI_STEP_DELAY, 0, 100000, 65535},     {SPI_STEP_DELAY, 0, 100, 100},
      {SPI_STEP_DELAY, 1, 7, 0},              /* no second value: 0 */
      {SPI_STEP_COMMENT, 0, 5, 0},            {SPI_STEP_WRITE_DATA, 0, 100, 16},
      {SPI_STEP_WRITE_DATA, 1, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {SPI_STEP_VAR_AND, 1, 0x1FF, 0xFF},     {SPI_STEP_VAR_READ_DATA, 0, 16, 15},
      {SPI_STEP_VAR_BEQ, 1, 300, 255},
  };
  // Values above the maximum saturate instead of wrapping: 300 becomes 255, where masking to eight
  // bits would give 44. The 0xFFFFFFFF row passes only if values are compared as unsigned.
  for (const CASE& c : aCase) {
    uint32_t v = c.In;
    SPI_ClampStepValue(&v, &SPI_GetStepAction(c.Row)->aParam[c.Param]);
    EXPECT_EQ(v, c.Out) << "row " << c.Row << " value " << c.Param;
  }
  // Starting from 9 shows that the 0 is written by the call when there is no descriptor.
  uint32_t v = 9;
  SPI_ClampStepValue(&v, nullptr);
  EXPECT_EQ(v, 0u);
}

TEST(SpiStepActions, ValueTexts) {
  struct CASE {
    uint32_t    Row, Param, Value;
    int         Result;
    const char* sText;
  } const aCase[] = {
      {SPI_STEP_DELAY, 0, 100, 0, "100 ms"},
      {SPI_STEP_DELAY, 0, 100000, 0, "65535 ms"},     /* clamped first */
      {SPI_STEP_VAR_AND, 1, 10, 0, "0x0A"},           /* flags 0x31: two hex digits */
      {SPI_STEP_VAR_AND, 1, 0x1FF, 0, "0xFF"},
      {SPI_STEP_WRITE_DATA, 0, 3, 0, "3"},            /* no unit */
      {SPI_STEP_VAR_BEQ, 1, 5, 0, "5 #"},
      {SPI_STEP_VAR_AND, 0, 3, 0, "3"},
      {SPI_STEP_DELAY, 1, 3, -1, ""},                 /* no such value */
  };
  for (const CASE& c : aCase) {
    // The buffer starts as "x" so that the -1 row proves the text is emptied on failure, not just
    // left alone.
    char ac[32] = "x";
    EXPECT_EQ(SPI_FormatStepParam(c.Value, ac, sizeof(ac), &SPI_GetStepAction(c.Row)->aParam[c.Param]), c.Result);
    EXPECT_STREQ(ac, c.sText) << "row " << c.Row;
  }
  /* a unit ending in "(s)" loses it for one; a value not shown has no text */
  const SPI_STEP_PARAM Bytes = {"Count", "Byte(s)", 0, 9, 0x14};
  // Apart from the unit, only bit 0x10 of the last field differs from Bytes (0x04 against 0x14).
  const SPI_STEP_PARAM Hidden = {"Count", "ms", 0, 9, 0x04};
  char ac[32];
  SPI_FormatStepParam(1, ac, sizeof(ac), &Bytes);
  EXPECT_STREQ(ac, "1 Byte");
  SPI_FormatStepParam(2, ac, sizeof(ac), &Bytes);
  EXPECT_STREQ(ac, "2 Byte(s)");
  // A hidden value is no error: the result is 0, and the "2 Byte(s)" left from the call before is
  // cleared.
  EXPECT_EQ(SPI_FormatStepParam(2, ac, sizeof(ac), &Hidden), 0);
  EXPECT_STREQ(ac, "");
  EXPECT_EQ(SPI_FormatStepParam(2, nullptr, 0, &Bytes), -1);
  EXPECT_EQ(SPI_FormatStepParam(2, ac, sizeof(ac), nullptr), -1);
  char acSmall[4];
  // 65535 is the row's maximum, so clamping leaves it alone. Of "65535 ms", four bytes hold three
  // characters and the terminator.
  SPI_FormatStepParam(65535, acSmall, sizeof(acSmall), &SPI_GetStepAction(SPI_STEP_DELAY)->aParam[0]);
  EXPECT_STREQ(acSmall, "655");  /* cut, terminated */
}

}  // namespace
