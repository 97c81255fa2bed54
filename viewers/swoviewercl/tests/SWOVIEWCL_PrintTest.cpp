/* The console output of target text: the carriage-return rules, the cut at
 * the first zero byte, and the error forms. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>

#include "SWOVIEWCL.h"
#include "TESTSUPPORT.h"

namespace {

struct Print : public TempDirTest {
  /* What Fn writes to standard output. */
  std::string Output(const std::function<void()>& Fn) {
    fflush(stdout);
    int Saved = dup(STDOUT_FILENO);
    int Fd = open(P("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(Fd, STDOUT_FILENO);
    close(Fd);
    Fn();
    fflush(stdout);
    dup2(Saved, STDOUT_FILENO);
    close(Saved);
    return ReadText(P("out.txt"));
  }
};

TEST_F(Print, CarriageReturns) {
  struct CASE { std::string In, Out; };
  const CASE aCase[] = {
      {"plain text\n", "plain text\n"},
      {"a\r\nb", "a\nb"},               /* standard output makes the line end */
      {"a\rb", "a\rb"},                 /* a lone CR stays */
      {"\r\rx", "x"},                   /* at the start, and after a CR */
      {"\rx", "x"},
      {"p3:1\rp3:2\r", "p3:1\rp3:2\r"}, /* a CR at the end stays */
      {"a\r\r\nb", "a\r\nb"},           /* the first CR follows no CR and starts no pair */
      {"line\r\n\r\n", "line\n\n"},
      {std::string("ab\0cd", 5), "ab"}, /* up to the first zero byte */
      {std::string("a\r\0\nb", 5), "a\r"},
      {"", ""},
  };
  for (const CASE& c : aCase) {
    std::string In = c.In;  /* terminated copy: the text ends at its first zero */
    EXPECT_EQ(Output([&] { SWOVIEWCL_Print(In.c_str()); }), c.Out) << testing::PrintToString(c.In);
  }
}

TEST_F(Print, ErrorsFollowANewLine) {
  EXPECT_EQ(Output([] { SWOVIEWCL_PrintError("Failed to get Device name."); }), "\nERROR: Failed to get Device name.");
  EXPECT_EQ(Output([] { SWOVIEWCL_ReportError("Zelvo with specified SN (%d) not found.", 42); }),
            "\nERROR: Zelvo with specified SN (42) not found.");
  std::string sLong(3000, 'x');
  EXPECT_EQ(Output([&] { SWOVIEWCL_ReportError("%s", sLong.c_str()); }), "\nERROR: " + sLong.substr(0, 2047));
}

}  // namespace
