/* The target-text logic with a fake Quorl channel 0 and direct calls:
 * trigger matching, lines across passes, the args reply, the semihosting
 * road's unfinished lines and wildcards, a full line buffer. */
#include <gtest/gtest.h>

#include <string>

#include "TovanTestHooks.h"

// Target text enters these tests by two roads: as passes of the fake channel that TOVAN_PollQuorl
// reads, or straight into TOVAN_HandleTargetText. The outcome is read from the exit code, the
// console text and the bytes sent down. An exit is a thrown TovanExit, which Sh and PollAll catch
// and turn into a number. The fake keeps its state in statics, defined here and also used by the
// log tests, so Begin has to run before each scenario.
std::string TovanFake::sOut, TovanFake::sErr, TovanFake::sDown;
std::deque<std::string> TovanFake::Passes;
size_t TovanFake::PassPos;
uint32_t TovanFake::MaxTake;

namespace {

struct TovanText : ::testing::Test {
  void SetUp() override { TovanFake::Begin(); }
  void TearDown() override {
    TOVAN_TEST_Reset();
    TOVAN_TEST_SetHooks(nullptr);
  }
  /* The exit code of the semihosting text, or -1000 when the run goes on. */
  static int Sh(const std::string& s) {
    try {
      TOVAN_HandleTargetText(s.data(), (uint32_t)s.size());
    } catch (const TovanExit& e) {
      return e.Code;
    }
    // The fail wildcard exits with -1, so a run that goes on needs a number of its own.
    return -1000;
  }
};

TEST_F(TovanText, ATriggerRestartsAfterAMismatchWithoutComparingThatByteAgain) {
  ASSERT_EQ(TOVAN_AddSend("x\n", "aab"), 0);
  // The first two a's match, the third fails against b and resets the match to its start without
  // counting as a new first a. The b then meets an empty match, so nothing fires.
  TOVAN_MatchTriggers((const uint8_t*)"aaab", 4);
  EXPECT_EQ(TOVAN_GetSend(0)->Pending, 0) << "a, a, b is not in a, a, a, b";
  TOVAN_MatchTriggers((const uint8_t*)"aab", 3);
  EXPECT_EQ(TOVAN_GetSend(0)->Pending, 2) << "it is in a, a, b";
}

TEST_F(TovanText, ATriggerSplitAcrossPassesFiresAndSendsOnceEachTime) {
  // The empty passes deliver nothing; they give the pending text a pass to go out in after each
  // trigger.
  TovanFake::Passes = {"REA", "DY\n", "", "READY\n", ""};
  ASSERT_EQ(TOVAN_AddSend("hi\n", "READY"), 0);
  TOVAN_PollQuorl();
  EXPECT_EQ(TovanFake::sDown, "");
  TOVAN_PollQuorl();
  EXPECT_EQ(TovanFake::sDown, "") << "the send goes in the pass after the trigger";
  TOVAN_PollQuorl();
  EXPECT_EQ(TovanFake::sDown, "hi\n");
  EXPECT_EQ(TovanFake::PollAll(), -1000);
  EXPECT_EQ(TovanFake::sDown, "hi\nhi\n") << "again after its second occurrence";
  EXPECT_EQ(TovanFake::sOut, "READY\nREADY\n");
}

TEST_F(TovanText, AWriteThatTakesLessKeepsTheRestForTheNextPasses) {
  TovanFake::MaxTake = 2;
  // Without a trigger the text is pending at once. At two bytes a write it leaves as he, ll and o
  // with its line end, and the polls after that must not send it again.
  ASSERT_EQ(TOVAN_AddSend("hello\n", nullptr), 0);
  for (int i = 0; i < 5; ++i) {
    TOVAN_PollQuorl();
  }
  EXPECT_EQ(TovanFake::sDown, "hello\n");
}

TEST_F(TovanText, TheArgsWildcardIsAnsweredWithTheTextItsNulAndALineEnd) {
  // The length 9 is given because the text holds a NUL, at which a plain literal would be cut:
  // seven characters, the NUL and the line end.
  struct { const char* sArgs; std::string sDown; std::string sOut; } aCase[] = {
      {"one two", std::string("one two\0\n", 9), "x *ARGS*one two\n"},
      {nullptr, "\n", "x *ARGS*\n"},
  };
  for (const auto& c : aCase) {
    TovanFake::Begin();
    TOVAN_Settings.sArgs = c.sArgs;
    TovanFake::MaxTake = 3;  /* the reply is repeated until all of it is taken */
    TovanFake::Passes = {"x *ARGS*\n"};
    EXPECT_EQ(TovanFake::PollAll(), -1000);
    EXPECT_EQ(TovanFake::sDown, c.sDown);
    EXPECT_EQ(TovanFake::sOut, c.sOut);
  }
}

TEST_F(TovanText, TheSemihostingRoadLooksForExitPassAndFailOnly) {
  struct { const char* sWhat; std::string sText; int Code; const char* sOut; } aCase[] = {
      {"blank after the wildcard", "*STOP* 42\n", 42, "Target SH wildcard exit value 42.\n"},
      {"text before it", "x *STOP*7\n", 7, "Target SH wildcard exit value 7.\n"},
      {"no digits", "*STOP*ab\n", 0, TOVAN_SEPARATOR},
      {"pass", "all PASS\n", 0, "Received pass wildcard (PASS) from target. Exit with 0.\n"},
      {"fail", "FAIL\n", -1, "Received fail wildcard (FAIL) from target. Exit with -1.\n"},
      {"args", "*ARGS*\n", -1000, "*ARGS*\n"},
  };
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    TovanFake::Begin();
    // Begin restores the default settings, so the wildcards can only be set after it.
    TOVAN_Settings.sWildPass = "PASS";
    TOVAN_Settings.sWildFail = "FAIL";
    EXPECT_EQ(Sh(c.sText), c.Code);
    EXPECT_NE(TovanFake::sOut.find(c.sOut), std::string::npos) << TovanFake::sOut;
    EXPECT_EQ(TovanFake::sDown, "") << "no args reply on this road";
  }
}

TEST_F(TovanText, ANulExaminesTheUnfinishedLineWithoutEndingIt) {
  EXPECT_EQ(Sh(std::string("val", 3) + '\0'), -1000);
  EXPECT_EQ(Sh(std::string("ue *ST", 6) + '\0'), -1000);
  EXPECT_EQ(TovanFake::sOut, "value *ST") << "NULs are not shown";
  // Only now is the wildcard whole: the three pieces join to one line although each ended in a
  // NUL.
  EXPECT_EQ(Sh(std::string("OP*5", 4) + '\0'), 5) << "the line so far: \"value *STOP*5\"";
  EXPECT_EQ(TovanFake::sOut, "value *STOP*5" TOVAN_SEPARATOR "Target SH wildcard exit value 5.\n");
}

TEST_F(TovanText, TheQuorlRoadReadsTheValueRightAfterTheWildcard) {
  // A blank before the digits or a letter after them still ends the run with 0, but unannounced.
  // An empty value gives 0 too and is announced, so the code alone cannot tell these cases apart.
  struct { std::string sLine; int Code; bool Announced; } aCase[] = {
      {"*STOP*42\n", 42, true}, {"*STOP* 7\n", 0, false}, {"x *STOP*7 \r\n", 7, true}, {"*STOP*\n", 0, true},
      {"*STOP*4x\n", 0, false},
  };
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.sLine);
    TovanFake::Begin();
    TovanFake::Passes = {c.sLine};
    EXPECT_EQ(TovanFake::PollAll(), c.Code);
    EXPECT_EQ(TovanFake::sOut.find("Target Quorl wildcard exit value") != std::string::npos, c.Announced)
        << TovanFake::sOut;
    EXPECT_EQ(TovanFake::sOut.compare(0, c.sLine.size(), c.sLine), 0) << "the line is shown first";
  }
}

TEST_F(TovanText, AFullLineBufferIsExaminedAsALine) {
  // The wildcard with its digit is 7 characters, so the text is TOVAN_LINE_FULL + 1 long and has
  // no line end that could cause the examination.
  std::string s(TOVAN_LINE_FULL + 1 - 7, 'a');  /* the wildcard and its value end at the last place */
  s += "*STOP*7";
  TovanFake::Passes = {s};
  EXPECT_EQ(TovanFake::PollAll(), 7);
  EXPECT_EQ(TovanFake::sOut.size(), s.size() + strlen(TOVAN_SEPARATOR) + strlen("Target Quorl wildcard exit value 7.\n"));
}

TEST(TovanVersion, TheLibraryVersionLetters) {
  // The last two digits select the letter: 03 is c and 26 is z. Beyond 26 the excess follows the z
  // in two digits, so 30 gives z04.
  struct { uint32_t v; const char* s; } aCase[] = {
      {10200, "V1.02"}, {10203, "V1.02c"}, {10226, "V1.02z"}, {10230, "V1.02z04"}, {96400, "V9.64"}};
  for (const auto& c : aCase) {
    char ac[32];
    TOVAN_FormatDLLVersion(c.v, ac, sizeof(ac));
    EXPECT_STREQ(ac, c.s);
  }
}

}  // namespace
