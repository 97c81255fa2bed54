/* The action table of the init and exit steps: its size, the rows the
 * project file and the executor name by index, lookups by display name. */
#include <gtest/gtest.h>

#include "INITSTEP.h"

TEST(INITSTEP_ActionTable, FortyTwoRowsInTheirIndexOrder) {
  ASSERT_EQ(INITSTEP_GetNumActions(), 42);
  struct Row {
    uint32_t    Index;
    const char* sName;
    const char* sPara0;
    const char* sPara1;
  } const aRow[] = {
      {0, "Delay", nullptr, "Delay"},        {6, "Reset", "Type", "Delay"},
      {14, "Verify 32bit", "Address", "Data"}, {21, "Write Register", "Register", "Value"},
      {23, "Write JTAG DR", "NumBits", "Data"}, {27, "Var BEQ", "Index", nullptr},
      {37, "Comment", nullptr, nullptr},       {41, "Report Error", "Value", nullptr}};
  for (const Row& r : aRow) {
    const INITSTEP_ACTION* p = INITSTEP_GetAction(r.Index);
    ASSERT_NE(p, nullptr) << r.Index;
    EXPECT_STREQ(p->sName, r.sName);
    EXPECT_STREQ(p->Para0.sName, r.sPara0) << r.sName;
    EXPECT_STREQ(p->Para1.sName, r.sPara1) << r.sName;
  }
  EXPECT_EQ(INITSTEP_GetAction(42), nullptr);
  EXPECT_EQ(INITSTEP_GetAction(0xFFFFFFFFu), nullptr);
  /* absent parameters clamp every value to 0 */
  const INITSTEP_ACTION* pDelay = INITSTEP_GetAction(INITSTEP_ACTION_DELAY);
  EXPECT_EQ(pDelay->Para0.Min, 0u);
  EXPECT_EQ(pDelay->Para0.Max, 0u);
  EXPECT_EQ(pDelay->Para1.Max, 65535u);
  EXPECT_EQ(INITSTEP_GetAction(23)->Para0.Min, 1u);
  EXPECT_EQ(INITSTEP_GetAction(12)->Para1.Flags & 0xF0u, INITSTEP_FLAG_HEX);  /* Data8: hexadecimal ... */
  EXPECT_EQ(INITSTEP_GetAction(12)->Para1.Flags & INITSTEP_FLAG_SIZE_MASK, 1u);  /* ... of one byte */
}

TEST(INITSTEP_ActionTable, FindsDisplayNamesWithoutRegardToCase) {
  struct Case {
    const char* sName;
    int         Index;
  } const aCase[] = {{"Reset", 6},          {"RESET", 6},         {"write&verify 16BIT", 19},
                     {"Var Write File 32bit", 36}, {"Report Error", 41}, {"Reset SOFT", -1},
                     {"Rese", -1},           {"Reset ", -1},       {"WriteVerify16", -1},  /* keywords are not names */
                     {"", -1},               {nullptr, -1}};
  for (const Case& c : aCase) {
    EXPECT_EQ(INITSTEP_FindAction(c.sName), c.Index) << (c.sName ? c.sName : "(null)");
  }
  for (int i = 0; i < INITSTEP_GetNumActions(); ++i) {  /* every name finds its own row */
    EXPECT_EQ(INITSTEP_FindAction(INITSTEP_GetAction(i)->sName), i);
  }
}
