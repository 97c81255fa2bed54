/* The lexical sandbox rule: "/" and "\" both separate, a leading separator
 * or a ":" lies outside, a climb above the working folder lies outside. */
#include <gtest/gtest.h>

#include "TOVAN.h"

TEST(TovanSandbox, DepthOrOutside) {
  struct {
    const char* Path;
    int Want;
  } aCase[] = {
      {"x", 1},           {"sub/dir/f", 3},   {"sub\\dir\\f", 3}, {"sub/../ok", 1}, {"./a//b/.", 2},
      {"a/..", 0},        {"../x", -1},       {"/etc/passwd", -1}, {"\\x", -1},     {"C:x", -1},
      {"a/../../x", -1},  {"a:b", -1},        {"..", -1},          {"", 0},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(SemihostIsInSandbox(c.Path), c.Want) << c.Path;
  }
}
