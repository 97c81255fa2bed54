/* The input history: one table of operation sequences on a ring of 127
 * lines, each step checked for its result and the line it shows. */
#include <cstring>
#include <string>
#include <vector>

#include "QVIEW_HISTORY.h"
#include "TESTSUPPORT.h"

namespace {

// Plays scripted sequences of adds and steps on a history ring and compares each result and shown
// line. HIST_Init has to come first and HIST_Free last; in between the ring keeps a position,
// which HIST_Step moves and HIST_Add sets back behind the newest line. Separate tests fill the
// ring far beyond its size and try bad arguments.
enum OP { ADD, UP, DOWN, ADDN };  /* ADDN: add lines "1" .. "n" */

struct STEP {
  OP Op;
  std::string Text;   /* the added text, or the line a step must show */
  // For a step: 1 shows a line, 2 moves past the newest line to the empty position, 0 means there
  // is nowhere to go. For an add: 0 on success.
  int Result;
  int Count = 0;      /* ADDN: how many */
};

struct CASE {
  const char* sName;
  std::vector<STEP> aStep;
};

void _Run(const CASE& c) {
  SCOPED_TRACE(c.sName);
  QVIEW_HISTORY h;
  ASSERT_EQ(HIST_Init(&h, 127), 0);
  int i = 0;
  for (const STEP& s : c.aStep) {
    SCOPED_TRACE("step " + std::to_string(i++));
    if (s.Op == ADD) {
      EXPECT_EQ(HIST_Add(&h, s.Text.c_str()), s.Result);
    } else if (s.Op == ADDN) {
      for (int n = 1; n <= s.Count; ++n) {
        ASSERT_EQ(HIST_Add(&h, std::to_string(n).c_str()), 0);
      }
    } else {
      const char* sLine = nullptr;
      EXPECT_EQ(HIST_Step(&h, s.Op == UP ? -1 : 1, &sLine), s.Result);
      // Only result 1 promises a line, so the text of the other steps is not looked at.
      if (s.Result == 1) {
        ASSERT_NE(sLine, nullptr);
        EXPECT_EQ(std::string(sLine), s.Text);
      }
    }
  }
  EXPECT_EQ(HIST_Free(&h), 0);
}

TEST(QvHistory, UpAndDownWalkTheLinesInOrder) {
  // A step that returns 0 leaves the position where it was: after the failed UP at "a", DOWN shows
  // "b". Repeats are dropped only against the newest line, so a, b, a keeps all three.
  const CASE aCase[] = {
      {"three lines, up up down down down",
       {{ADD, "a", 0}, {ADD, "b", 0}, {ADD, "c", 0},
        {UP, "c", 1}, {UP, "b", 1}, {DOWN, "c", 1}, {DOWN, "", 2}, {DOWN, "", 0}}},
      {"empty ring", {{UP, "", 0}, {DOWN, "", 0}}},
      {"up stops at the oldest line",
       {{ADD, "a", 0}, {ADD, "b", 0}, {UP, "b", 1}, {UP, "a", 1}, {UP, "", 0}, {DOWN, "b", 1}}},
      {"the same line twice is kept once",
       {{ADD, "a", 0}, {ADD, "b", 0}, {ADD, "b", 0}, {UP, "b", 1}, {UP, "a", 1}, {UP, "", 0}}},
      {"a repeat that is not the newest is kept",
       {{ADD, "a", 0}, {ADD, "b", 0}, {ADD, "a", 0}, {UP, "a", 1}, {UP, "b", 1}, {UP, "a", 1}, {UP, "", 0}}},
      {"an empty text is ignored",
       {{ADD, "a", 0}, {ADD, "", 0}, {UP, "a", 1}, {UP, "", 0}}},
      {"after a new line, up starts at the newest again",
       {{ADD, "a", 0}, {ADD, "b", 0}, {UP, "b", 1}, {UP, "a", 1}, {ADD, "c", 0},
        {UP, "c", 1}, {UP, "b", 1}, {DOWN, "c", 1}, {DOWN, "", 2}}},
      {"a 128th line drops the oldest: 127 kept",
       {{ADDN, "", 0, 128}, {UP, "128", 1}, {DOWN, "", 2}, {UP, "128", 1}}},
  };
  for (const CASE& c : aCase) {
    _Run(c);
  }
}

TEST(QvHistory, AFullRingKeepsExactlyTheNewest127) {
  QVIEW_HISTORY h;
  ASSERT_EQ(HIST_Init(&h, 127), 0);
  for (int n = 1; n <= 300; ++n) {
    ASSERT_EQ(HIST_Add(&h, std::to_string(n).c_str()), 0);
  }
  std::vector<std::string> aSeen;
  const char* s = nullptr;
  while (HIST_Step(&h, -1, &s) == 1) {
    aSeen.push_back(s);
    // Stops the walk if the ring should ever go round without end.
    ASSERT_LE(aSeen.size(), 200u);
  }
  ASSERT_EQ(aSeen.size(), 127u);
  EXPECT_EQ(aSeen.front(), "300");
  // 300 lines less the newest 127 leaves 173 dropped, so 174 is the oldest.
  EXPECT_EQ(aSeen.back(), "174");
  /* and all the way forward again to the empty position */
  int Down = 0;
  int r;
  while ((r = HIST_Step(&h, 1, &s)) == 1) {
    ++Down;
  }
  EXPECT_EQ(Down, 126);
  EXPECT_EQ(r, 2);
  HIST_Free(&h);
}

TEST(QvHistory, BadCallsAndTooLongTexts) {
  QVIEW_HISTORY h;
  EXPECT_EQ(HIST_Init(&h, -1), -1);
  EXPECT_EQ(HIST_Init(nullptr, 127), -1);
  EXPECT_EQ(HIST_Init(&h, 0), -1);   /* no room for a line beside the empty slot */
  const char* s = nullptr;
  // h was never initialised with success, so a failed HIST_Init must still leave it in a state
  // that Step and Add recognise and refuse.
  EXPECT_EQ(HIST_Step(&h, -1, &s), -1);  /* a ring that failed to initialise */
  EXPECT_EQ(HIST_Add(&h, "a"), -1);
  ASSERT_EQ(HIST_Init(&h, 127), 0);
  EXPECT_EQ(HIST_Add(&h, nullptr), -1);
  EXPECT_EQ(HIST_Step(&h, 0, &s), -1);
  EXPECT_EQ(HIST_Step(&h, -1, nullptr), -1);
  // HIST_MAX_TEXT counts characters without the terminating zero. One more is refused with -3 and
  // not cut, and the ring stays empty.
  const std::string Big(HIST_MAX_TEXT + 1u, 'x');
  EXPECT_EQ(HIST_Add(&h, Big.c_str()), -3);
  EXPECT_EQ(HIST_Step(&h, -1, &s), 0);   /* not kept */
  const std::string Max(HIST_MAX_TEXT, 'y');
  EXPECT_EQ(HIST_Add(&h, Max.c_str()), 0);
  ASSERT_EQ(HIST_Step(&h, -1, &s), 1);
  EXPECT_EQ(strlen(s), HIST_MAX_TEXT);
  EXPECT_EQ(HIST_Free(&h), 0);
  EXPECT_EQ(HIST_Free(&h), 0);   /* twice is harmless */
  EXPECT_EQ(HIST_Free(nullptr), 0);
}

}  // namespace
