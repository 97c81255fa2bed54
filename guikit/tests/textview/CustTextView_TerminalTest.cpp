/*
 * Terminal mode: 0xFF and a hex digit switch channels; each line carries
 * its channel's prefix and colour; escape sequences are dropped.
 */
#include "TEXTVIEW_Support.h"

using textview::Lines;

namespace {

class CustTextView_Terminal : public TextViewTest {};

struct TERM_LINE {
  std::string Text;
  uint32_t    Fg;  /* palette index of the line's one run */
};

std::vector<TERM_LINE> TermLines(CustTextView* pView) {
  std::vector<TERM_LINE> a;
  for (uint32_t i = 0; i < pView->GetArea()->GetLineCount(); i++) {
    std::vector<LINE_ATTR> Runs = textview::Runs(pView, i);
    EXPECT_EQ(1u, Runs.size());
    EXPECT_EQ(15u, Runs.empty() ? 0 : Runs[0].BgIndex);
    a.push_back({textview::Text(pView, i), Runs.empty() ? 99 : Runs[0].FgIndex + Runs[0].FgBright});
  }
  return a;
}

/* Scheme 0: channel 0 text colour 0, channel 1 entry 1, others entry 8. */
TEST_F(CustTextView_Terminal, SwitchesPrefixesAndColours) {
  struct {
    std::vector<std::string> Texts;
    std::vector<TERM_LINE>   Lines;
    int                      NumIac;
  } aCase[] = {
    {{"A\xFF" "1B\n"}, {{"00> A", 0}, {"01> B", 1}}, 0},
    {{"\xFF" "1\xFF" "5X"}, {{"05> X", 8}}, 0},
    {{"\xFF" "a\xFF" "Fx\n"}, {{"15> x", 8}}, 0},
    {{"\xFFzQ"}, {{"00> zQ", 0}}, 1},
    {{"\x1b[31mX"}, {{"00> X", 0}}, 0},
    {{"a\x1b[2Jb\x9b" "1mc\x1b[31\x07" "d\n"}, {{"00> abc[31\x07" "d", 0}}, 0},
    /* a run of switches counts its last one: back to channel 0, one line */
    {{"A\xFF" "1\xFF" "0B\n"}, {{"00> AB", 0}}, 0},
    /* a switch to the current channel changes nothing */
    {{"A\xFF" "0B\n"}, {{"00> AB", 0}}, 0},
    /* 0xFF at the end of a text takes its digit from the next text */
    {{"A\xFF", "1B\n"}, {{"00> A", 0}, {"01> B", 1}}, 0},
    {{"A\xFF", "zB\n"}, {{"00> AzB", 0}}, 1},
    {{"A\xFF", "", "3B\n"}, {{"00> A", 0}, {"03> B", 8}}, 0},
    {{"A\xFF" "1\xFF"}, {{"00> A", 0}}, 0},
    {{"A\xFF" "1\xFF", "0B\n"}, {{"00> A", 0}, {"00> B", 0}}, 0},
    {{"\xFF" "1", "C\n"}, {{"01> C", 1}}, 0},
    /* a line continued from an earlier text takes the colour of its last writer */
    {{"A", "\xFF" "2B\n"}, {{"00> AB", 8}}, 0},
    {{"\xFF\xFF" "3x\n"}, {{"03> x", 8}}, 1},
  };
  int n = 0;
  for (const auto& c : aCase) {
    textview::aError.clear();
    CustTextView* pView = Make(CUSTTEXTVIEW_MODE_TERMINAL, CUSTTEXTVIEW_SCHEME_WHITE);
    for (const std::string& s : c.Texts) {
      EXPECT_EQ(0, pView->AddText(s.c_str())) << n;
    }
    std::vector<TERM_LINE> a = TermLines(pView);
    ASSERT_EQ(c.Lines.size(), a.size()) << n;
    for (size_t i = 0; i < a.size(); i++) {
      EXPECT_EQ(c.Lines[i].Text, a[i].Text) << n << " line " << i;
      EXPECT_EQ(c.Lines[i].Fg, a[i].Fg) << n << " line " << i;
    }
    ASSERT_EQ((size_t)c.NumIac, textview::aError.size()) << n;
    for (const std::string& e : textview::aError) {
      EXPECT_EQ("Terminal change character (IAC) followed by invalid character (non-hexadecimal).", e);
    }
    n++;
  }
}

TEST_F(CustTextView_Terminal, SchemeColoursOfTheChannels) {
  struct {
    int      Scheme;
    uint32_t aFg[3];  /* channels 0, 1, 7 */
    uint32_t Bg;
  } aCase[] = {{0, {0, 1, 8}, 15}, {1, {15, 9, 7}, 0}, {2, {0, 1, 8}, 15}};
  for (const auto& c : aCase) {
    CustTextView* pView = Make(CUSTTEXTVIEW_MODE_TERMINAL, c.Scheme);
    pView->AddText("a\n\xFF" "1b\n\xFF" "7c\n");
    for (uint32_t i = 0; i < 3; i++) {
      std::vector<LINE_ATTR> Runs = textview::Runs(pView, i);
      ASSERT_EQ(1u, Runs.size());
      EXPECT_EQ(c.aFg[i], Runs[0].FgIndex) << c.Scheme << " " << i;
      EXPECT_EQ(c.Bg, Runs[0].BgIndex) << c.Scheme;
    }
  }
}

}  // namespace
