/* Bounded console printing: what reaches standard output for formats and
 * arguments at and around the two limits. */
#include "CONSOLE.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace {

/* What the call wrote to standard output (file descriptor 1). */
std::string Captured(const std::function<void()>& Call) {
  fflush(stdout);
  FILE* pTmp = tmpfile();
  if (pTmp == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return "";
  }
  int Saved = dup(STDOUT_FILENO);
  dup2(fileno(pTmp), STDOUT_FILENO);
  Call();
  fflush(stdout);
  dup2(Saved, STDOUT_FILENO);
  close(Saved);
  std::string Text;
  rewind(pTmp);
  char ac[4096];
  size_t n;
  while ((n = fread(ac, 1, sizeof(ac), pTmp)) > 0) {
    Text.append(ac, n);
  }
  fclose(pTmp);
  return Text;
}

TEST(CONSOLE_Printf, FormatsWithoutAddingANewline) {
  EXPECT_EQ("Set block alignment to 8192.\n", Captured([] { CONSOLE_Printf("Set block alignment to %u.\n", 8192u); }));
  EXPECT_EQ("-1|x|100%", Captured([] { CONSOLE_Printf("%d|%s|%u%%", -1, "x", 100u); }));
  EXPECT_EQ("no newline", Captured([] { CONSOLE_Printf("no newline"); }));
}

TEST(CONSOLE_Printf, LongFormatsAndLongOutputAreBounded) {
  struct CASE {
    const char* sWhat;
    size_t      FormatLen;  /* format of that many 'f' characters, or */
    size_t      ArgLen;     /* "%s" with an argument of that many 'a' characters */
    std::string Want;
  };
  const CASE aCase[] = {
      {"format of 4095 characters: printed, cut to 2047", 4095, 0, std::string(2047, 'f')},
      {"format of 4096 characters: nothing", 4096, 0, ""},
      {"format of 5000 characters: nothing", 5000, 0, ""},
      {"format of 2047 characters: all of it", 2047, 0, std::string(2047, 'f')},
      {"argument of 3000 characters: the first 2047", 0, 3000, std::string(2047, 'a')},
      {"argument of 2047 characters: all of it", 0, 2047, std::string(2047, 'a')},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    std::string Format = c.FormatLen > 0 ? std::string(c.FormatLen, 'f') : "%s";
    std::string Arg(c.ArgLen, 'a');
    EXPECT_EQ(c.Want, Captured([&] { CONSOLE_Printf(Format.c_str(), Arg.c_str()); }));
  }
}

TEST(CONSOLE_Printf, NullFormatPrintsNothing) {
  const char* sNull = nullptr;
  EXPECT_EQ("", Captured([&] { CONSOLE_Printf(sNull); }));
}

}  // namespace
