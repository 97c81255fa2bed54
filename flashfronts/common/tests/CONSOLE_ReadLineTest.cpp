/* Console line input: the answers successive calls read from a given
 * standard input, with their results, and the prompt on standard output. */
#include "CONSOLE.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

/* Standard input replaced by a pipe holding sInput (then its end) for the
 * object's lifetime. */
class StdinFrom {
 public:
  explicit StdinFrom(const std::string& sInput) {
    int aFd[2];
    EXPECT_EQ(pipe(aFd), 0);
    // The whole input goes into the pipe before anything reads it, so it has to fit the pipe's
    // capacity or this write would block. The longest case here is 1025 bytes.
    EXPECT_EQ(write(aFd[1], sInput.data(), sInput.size()), (ssize_t)sInput.size());
    // With the last write end closed, a read after the final byte reports end of input. Left open,
    // the calls that expect -1 would wait forever.
    close(aFd[1]);
    m_Saved = dup(STDIN_FILENO);
    dup2(aFd[0], STDIN_FILENO);
    close(aFd[0]);
  }
  ~StdinFrom() {
    // Replacing descriptor 0 closes the pipe's last read end, so bytes a case left unread cannot
    // reach the next one.
    dup2(m_Saved, STDIN_FILENO);
    close(m_Saved);
  }

 private:
  int m_Saved;
};

struct ANSWER {
  int Result;
  std::string Text;
};

TEST(CONSOLE_ReadLine, LinesEndsAndLimits) {
  struct CASE {
    const char* sWhat;
    std::string Input;
    uint32_t BufSize;
    std::vector<ANSWER> Want;  /* one per call, in order */
  };
  // With BufSize 6 at most 4 bytes are stored. "abcd\nx\n" therefore stops before the LF, and the
  // second call reads just that LF and answers "" with 0. With BufSize 2 the limit is 0: no byte
  // is read, so the result is 0 and not end of input.
  const CASE aCase[] = {
      {"LF and CR LF lines", "first\nsecond\r\n", 64, {{0, "first"}, {0, "second"}, {-1, ""}}},
      {"a last line without LF", "path.svf", 64, {{0, "path.svf"}, {-1, ""}}},
      {"an empty line, then the end", "\n", 64, {{0, ""}, {-1, ""}}},
      {"no input at all", "", 64, {{-1, ""}, {-1, ""}}},
      {"trailing CRs and LFs go, inner ones stay", "a\rb\r\r\n", 64, {{0, "a\rb"}}},
      {"a longer line: BufSize - 2 bytes, the rest next time", "abcdefgh\n", 6, {{0, "abcd"}, {0, "efgh"}}},
      {"exactly BufSize - 2 characters leave the LF for the next call", "abcd\nx\n", 6,
       {{0, "abcd"}, {0, ""}, {0, "x"}}},
      {"room for the LF too", "abc\nx\n", 6, {{0, "abc"}, {0, "x"}}},
      {"1023 characters fit 1025 bytes", std::string(1023, 'p') + "\n", 1025, {{0, std::string(1023, 'p')}}},
      {"1024 do not", std::string(1024, 'p') + "\n", 1025, {{0, std::string(1023, 'p')}, {0, "p"}}},
      {"a buffer of 2 bytes reads nothing", "abc\n", 2, {{0, ""}, {0, ""}}},
  };
  for (const CASE& c : aCase) {
    StdinFrom In(c.Input);
    for (size_t i = 0; i < c.Want.size(); ++i) {
      // The 'Z' fill exposes a missing terminator, and its last four bytes lie behind the size
      // passed in, as a guard.
      std::string Buf(c.BufSize + 4, 'Z');
      int r = CONSOLE_ReadLine(nullptr, &Buf[0], c.BufSize);
      EXPECT_EQ(r, c.Want[i].Result) << c.sWhat << ", call " << i;
      EXPECT_EQ(std::string(Buf.c_str()), c.Want[i].Text) << c.sWhat << ", call " << i;
      EXPECT_EQ(Buf.substr(c.BufSize), "ZZZZ") << c.sWhat << ": wrote past the buffer";
    }
  }
}

TEST(CONSOLE_ReadLine, NoBufferOrNoRoomReadsNothing) {
  StdinFrom In("kept\n");
  char ac[8] = "x";
  // The refused calls must not consume input: the third call still finds "kept".
  EXPECT_EQ(CONSOLE_ReadLine(nullptr, nullptr, 8), -1);
  EXPECT_EQ(CONSOLE_ReadLine(nullptr, ac, 1), -1);
  EXPECT_EQ(CONSOLE_ReadLine(nullptr, ac, sizeof(ac)), 0);
  EXPECT_STREQ(ac, "kept");
}

TEST(CONSOLE_ReadLine, ThePromptGoesToStandardOutputFirst) {
  StdinFrom In("yes\n");
  // Text already buffered belongs to the real output and must leave before descriptor 1 is
  // redirected.
  fflush(stdout);
  FILE* pTmp = tmpfile();
  ASSERT_NE(pTmp, nullptr);
  int Saved = dup(STDOUT_FILENO);
  dup2(fileno(pTmp), STDOUT_FILENO);
  char ac[16];
  int r = CONSOLE_ReadLine("> ", ac, sizeof(ac));
  fflush(stdout);
  dup2(Saved, STDOUT_FILENO);
  close(Saved);
  rewind(pTmp);
  char acOut[16] = {};
  size_t n = fread(acOut, 1, sizeof(acOut) - 1, pTmp);
  fclose(pTmp);
  // Checked after descriptor 1 is restored, so failure messages do not land in the temporary file.
  EXPECT_EQ(r, 0);
  EXPECT_STREQ(ac, "yes");
  EXPECT_EQ(std::string(acOut, n), "> ");
}

}  // namespace
