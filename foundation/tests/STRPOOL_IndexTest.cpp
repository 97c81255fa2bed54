// String pool: one index per distinct text, lookups, growth failure.
#include "STRPOOL.h"
#include "SYS.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Indices are given in the order of first insertion, starting at 0, and a known text gets its old
// index back. The tests read the pool's own counters as well as the results, since a needless
// second copy would not show in the index.
TEST(STRPOOL, SameTextSameIndex) {
  STRPOOL* p = STRPOOL_Create();
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0, STRPOOL_Add(p, "Kovren"));
  EXPECT_EQ(1, STRPOOL_Add(p, "kovren"));  // case counts
  EXPECT_EQ(2, STRPOOL_Add(p, ""));
  uint32_t Used = p->NumBytesUsed;
  EXPECT_EQ(0, STRPOOL_Add(p, "Kovren"));
  EXPECT_EQ(Used, p->NumBytesUsed);  // no growth for a known text
  EXPECT_EQ(3u, p->NumStrings);
  // "Kovren" and "kovren" take 6 characters and a terminator each, the empty text only its
  // terminator: 15 bytes.
  EXPECT_EQ(7u + 7u + 1u, Used);
  EXPECT_STREQ("kovren", STRPOOL_Get(p, 1));
  EXPECT_STREQ("", STRPOOL_Get(p, 2));
  EXPECT_EQ(nullptr, STRPOOL_Get(p, 3));
  EXPECT_EQ(nullptr, STRPOOL_Get(p, -1));
  EXPECT_EQ(2, STRPOOL_Find(p, ""));
  EXPECT_EQ(STRPOOL_NOT_FOUND, STRPOOL_Find(p, "KOVREN"));
  for (int i = 0; i < 2000; i++) {
    ASSERT_EQ(3 + i, STRPOOL_Add(p, ("device " + std::to_string(i)).c_str()));
  }
  EXPECT_STREQ("device 1234", STRPOOL_Get(p, 3 + 1234));
  STRPOOL_Delete(p);
}

TEST(STRPOOL, NullAndFailedGrowth) {
  EXPECT_EQ(0, STRPOOL_Add(nullptr, "x"));
  EXPECT_EQ(STRPOOL_NOT_FOUND, STRPOOL_Find(nullptr, "x"));
  EXPECT_EQ(nullptr, STRPOOL_Get(nullptr, 0));
  STRPOOL_Delete(nullptr);
  STRPOOL* p = STRPOOL_Create();
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0, STRPOOL_Add(p, "a"));
  // The failed Add must leave no trace: "b" then gets index 1, as if the first try had not
  // happened.
  SYS_TEST_FailAllocations(1);
  EXPECT_EQ(STRPOOL_ERR_GENERAL, STRPOOL_Add(p, "b"));
  EXPECT_EQ(1u, p->NumStrings);
  EXPECT_STREQ("a", STRPOOL_Get(p, 0));
  EXPECT_EQ(1, STRPOOL_Add(p, "b"));
  STRPOOL_Delete(p);
}

}  // namespace
