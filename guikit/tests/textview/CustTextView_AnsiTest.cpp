/*
 * ANSI mode: escape sequences become colour runs; invalid ones lose only
 * their introducer; colours carry from line to line; "2J" clears.
 */
#include "TEXTVIEW_Support.h"

using textview::Lines;

namespace {

class CustTextView_Ansi : public TextViewTest {};

/* A run as {Pos, FgIndex + FgBright, BgIndex + BgBright}. */
struct RUN {
  uint32_t Pos;
  uint32_t Fg;
  uint32_t Bg;
  bool operator==(const RUN& o) const { return Pos == o.Pos && Fg == o.Fg && Bg == o.Bg; }
};

std::ostream& operator<<(std::ostream& s, const RUN& r) {
  return s << "{" << r.Pos << "," << r.Fg << "," << r.Bg << "}";
}

std::vector<RUN> RunsOf(CustTextView* pView, uint32_t Line) {
  std::vector<RUN> a;
  for (const LINE_ATTR& r : textview::Runs(pView, Line)) {
    a.push_back({r.Pos, r.FgIndex + r.FgBright, r.BgIndex + r.BgBright});
  }
  return a;
}

/* Scheme 0: text 0 on background 15. */
TEST_F(CustTextView_Ansi, SequencesBecomeRuns) {
  struct {
    std::string              Input;
    std::string              Text;      /* of line 0 */
    std::vector<RUN>         Runs;      /* of line 0 */
    std::vector<std::string> Warnings;
  } aCase[] = {
    {"\x1b[31mWORD", "WORD", {{0, 1, 15}}, {}},
    {"\x1b[1;31mX", "X", {{0, 9, 15}}, {}},
    {"\x1b[44mAB", "AB", {{0, 0, 4}}, {}},
    {"a\x1b[31mb\x1b[0Mc", "abc", {{0, 0, 15}, {1, 1, 15}, {2, 0, 15}}, {}},
    {"a\x1b[31mb\x1b[0;32mc", "abc", {{0, 0, 15}, {1, 1, 15}, {2, 2, 15}}, {}},
    {"\x1b[31ma\x1b[mb", "ab", {{0, 1, 15}, {1, 1, 15}}, {}},
    {"\x1b[64mX", "X", {{0, 0, 15}}, {}},
    {"\x1b[99999999999999999999mX", "X", {{0, 0, 15}}, {}},
    {"\x1b[3mX", "X", {{0, 0, 15}}, {"ANSI CSI SGR parameter 3 not supported."}},
    {"\x1b[38;5;31mX", "X", {{0, 1, 15}},
     {"ANSI CSI SGR parameter 38 not supported.", "ANSI CSI SGR parameter 5 not supported."}},
    {"\x1b[4;1;33mX\x1b[24;2mY", "XY", {{0, 3 + 8, 15 + 8}, {1, 3, 15}}, {}},
    {"\x9b" "32mX", "X", {{0, 2, 15}}, {}},
    {"\x1b[31" "\x07" "Z", "[31\x07Z", {{0, 0, 15}}, {}},
    {"A\x1b", "A", {{0, 0, 15}}, {}},
    {"A\x1b[", "A[", {{0, 0, 15}}, {}},
    {"A\x9b", "A", {{0, 0, 15}}, {}},
    {"\x1b\x1b[31mX", "31mX", {{0, 0, 15}}, {}},  /* ESC ESC "[" is a whole sequence */
    {"x\x1b[31\xFFy", "x[31\xFFy", {{0, 0, 15}}, {}},
    /* over 31 parameter bytes: the rest is skipped, so the final 31 is lost */
    {"\x1b[1" + std::string(30, ';') + "31mX", "X", {{0, 8, 15}}, {}},
    {"\x1b[31A\x1b[41HX", "X", {{0, 1, 1}}, {}},  /* any final byte: the numbers count */
  };
  int n = 0;
  for (const auto& c : aCase) {
    textview::aWarning.clear();
    CustTextView* pView = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
    EXPECT_EQ(0, pView->AddText(c.Input.c_str())) << n;
    EXPECT_EQ(c.Text, textview::Text(pView, 0)) << n;
    EXPECT_EQ(c.Runs, RunsOf(pView, 0)) << n;
    EXPECT_EQ(c.Warnings, textview::aWarning) << n;
    n++;
  }
}

TEST_F(CustTextView_Ansi, AtMost100RunsPerLine) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  std::string s;
  for (int i = 0; i < 101; i++) {
    s += "\x1b[3" + std::to_string(i % 8) + "ma";  /* a change at positions 0..100 */
  }
  pView->AddText(s.c_str());
  std::vector<RUN> Runs = RunsOf(pView, 0);
  ASSERT_EQ(100u, Runs.size());
  EXPECT_EQ((RUN{99, 99 % 8, 15}), Runs.back());
  EXPECT_EQ((std::vector<std::string>{
                "Maximum number of formatters per line exceeded (100 formatters). Not all formatters could be applied!"}),
            textview::aWarning);
  EXPECT_EQ(std::string(101, 'a'), textview::Text(pView, 0));  /* the text goes on */
  textview::aWarning.clear();
  /* a change at the position of the last run overwrites it */
  CustTextView* pSame = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  pSame->AddText("a\x1b[31mb\x1b[32m\x1b[33m");
  EXPECT_EQ((std::vector<RUN>{{0, 0, 15}, {1, 1, 15}, {2, 3, 15}}), RunsOf(pSame, 0));
  EXPECT_TRUE(textview::aWarning.empty());
}

TEST_F(CustTextView_Ansi, ColoursCarryToTheNextLineAndText) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_BLACK);
  pView->AddText("\x1b[32;41mone\ntwo\n");
  pView->AddText("three\x1b[0m\nfour\n");
  EXPECT_EQ((std::vector<RUN>{{0, 2, 1}}), RunsOf(pView, 1));
  EXPECT_EQ((std::vector<RUN>{{0, 2, 1}, {5, 15, 0}}), RunsOf(pView, 2));
  EXPECT_EQ((std::vector<RUN>{{0, 15, 0}}), RunsOf(pView, 3));  /* scheme 1: white on black */
}

TEST_F(CustTextView_Ansi, ClearSequence) {
  struct {
    std::vector<std::string> Texts;
    std::vector<std::string> Lines;
    std::vector<std::string> Callback;
  } aCase[] = {
    /* a line begun in the same text stays as the first line */
    {{"old 1\nold 2\n", "ab\x1b[2Jcd\nnext\n"}, {"abcd", "next"}, {"old 1", "\r\n", "old 2", "\r\n", "abcd", "\r\n", "next", "\r\n"}},
    {{"old\n", "\x1b[2j\n"}, {""}, {"old", "\r\n", "", "\r\n"}},
    {{"old\n", std::string(1500, 'x') + "\x1b[2Jy\n"}, {std::string(1500, 'x') + "y"}, {}},
    /* a line continued from an earlier text goes with the others; what follows the clear is kept */
    {{"old\npart", "X\x1b[2JY\n"}, {"Y"}, {"old", "\r\n", "partX", "Y", "\r\n"}},
  };
  int n = 0;
  for (const auto& c : aCase) {
    textview::aCallback.clear();
    CustTextView* pView = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
    pView->SetLineCallback(textview::CaptureLine);
    for (const std::string& s : c.Texts) {
      pView->AddText(s.c_str());
    }
    EXPECT_EQ(c.Lines, Lines(pView)) << n;
    if (!c.Callback.empty()) {
      EXPECT_EQ(c.Callback, textview::aCallback) << n;
    }
    pView->AddText("more\n");
    EXPECT_EQ("more", Lines(pView).back()) << n;
    EXPECT_EQ(c.Lines.size() + 1, Lines(pView).size()) << n;
    n++;
  }
}

}  // namespace
