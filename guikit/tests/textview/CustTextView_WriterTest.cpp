/*
 * The writers: line ends, tabs, the display-line limit (a longer line goes
 * on in the next display line and reaches the line callback whole),
 * arbitrary bytes, huge texts, and running out of memory while a line
 * grows.
 */
#include "TEXTVIEW_Support.h"

using textview::Lines;

namespace {

class CustTextView_Writer : public TextViewTest {};

struct LINE_CASE {
  int                      Mode;
  std::string              Input;
  std::vector<std::string> Stored;
  int                      LastComplete;
};

std::string Chars(size_t n, char c = 'x') {
  return std::string(n, c);
}

/* Stores the input and checks the lines; "+" then shows whether the last
 * line is still open (the next text continues it). */
void CheckCase(CustTextView* pView, const LINE_CASE& c, const std::string& sWhat) {
  EXPECT_EQ(0, pView->AddText(c.Input.c_str())) << sWhat;
  std::vector<std::string> a = Lines(pView);
  EXPECT_EQ(c.Stored, a) << sWhat;
  pView->AddText("+");
  std::vector<std::string> b = Lines(pView);
  ASSERT_FALSE(b.empty()) << sWhat;
  if (c.LastComplete) {
    EXPECT_EQ(a.size() + 1, b.size()) << sWhat;
  } else {
    EXPECT_EQ(a.back() + "+", b.back()) << sWhat;
  }
}

TEST_F(CustTextView_Writer, LineEndsTabsAndLimits) {
  const std::string Prefix = "00> ";
  LINE_CASE aCase[] = {
    {0, "a\r\nb\rc\nd\n\ne", {"a", "b", "c", "d", "", "e"}, 0},
    {1, "a\r\nb\rc\nd\n\ne", {"a", "b", "c", "d", "", "e"}, 0},
    {2, "a\r\nb\rc\nd\n\ne", {"00> a", "00> b", "00> c", "00> d", "00> ", "00> e"}, 0},
    {0, "\r\r\n\n", {"", "", ""}, 1},
    {0, "x\ty\t\n", {"x  y  "}, 1},
    {2, "\tz\n", {"00>   z"}, 1},
    {0, Chars(4096) + "\n", {Chars(4096)}, 1},
    {1, Chars(4096) + "\n", {Chars(4096)}, 1},
    {2, Chars(4092) + "\n", {Prefix + Chars(4092)}, 1},
    {2, Chars(4093) + "\n", {Prefix + Chars(4092), Prefix + "x"}, 1},
    {0, Chars(4097), {Chars(4096), "x"}, 0},
    {0, Chars(5000) + "\nnext\n", {Chars(4096), Chars(904), "next"}, 1},
    {0, Chars(4096 * 2) + "\n", {Chars(4096), Chars(4096)}, 1},
    /* arbitrary bytes: 0xFF and control bytes are text outside terminal mode */
    {0, "\xFF\x01\x7F\x9B\x1B[31m\n", {"\xFF\x01\x7F\x9B\x1B[31m"}, 1},
    {1, "\xFF\x01\x7F\n", {"\xFF\x01\x7F"}, 1},
  };
  int n = 0;
  for (const LINE_CASE& c : aCase) {
    CustTextView* pView = Make(c.Mode, CUSTTEXTVIEW_SCHEME_WHITE);
    CheckCase(pView, c, "case " + std::to_string(n++));
  }
  EXPECT_TRUE(textview::aWarning.empty());
  EXPECT_TRUE(textview::aError.empty());
}

/* A line longer than a display line is cut, and nothing of it is lost:
 * the callback sees it whole, "\r\n" only at its real end. */
TEST_F(CustTextView_Writer, OverlongLineGoesOnAndReachesTheCallbackWhole) {
  struct {
    int                      Mode;
    std::vector<std::string> Texts;      /* added in turn */
    std::vector<std::string> Callback;   /* as the callback got it */
    std::vector<std::string> Stored;
  } aCase[] = {
    {0, {Chars(5000)}, {Chars(4096)}, {Chars(4096), Chars(904)}},
    {0, {Chars(5000) + "\n"}, {Chars(4096), Chars(904), "\r\n"}, {Chars(4096), Chars(904)}},
    {0, {Chars(4000), Chars(200) + "\n"}, {Chars(4096), Chars(104), "\r\n"}, {Chars(4096), Chars(104)}},
    {0, {Chars(4096), "\n"}, {Chars(4096), "\r\n"}, {Chars(4096)}},
    {0, {Chars(4096), "y\n"}, {Chars(4096), "y", "\r\n"}, {Chars(4096), "y"}},
    {2, {Chars(5000) + "\n"}, {"00> " + Chars(4092), "00> " + Chars(908), "\r\n"},
     {"00> " + Chars(4092), "00> " + Chars(908)}},
    {1, {Chars(4096) + "\x1b[31m" + "yz\n"}, {Chars(4096), "yz", "\r\n"}, {Chars(4096), "yz"}},
  };
  int n = 0;
  for (const auto& c : aCase) {
    textview::aCallback.clear();
    CustTextView* pView = Make(c.Mode, CUSTTEXTVIEW_SCHEME_WHITE);
    pView->SetLineCallback(textview::CaptureLine);
    for (const std::string& s : c.Texts) {
      EXPECT_EQ(0, pView->AddText(s.c_str())) << n;
    }
    EXPECT_EQ(c.Callback, textview::aCallback) << n;
    EXPECT_EQ(c.Stored, Lines(pView)) << n;
    n++;
  }
  EXPECT_TRUE(textview::aWarning.empty());
}

/* A colour sequence that would straddle the cut moves whole to the next
 * display line, so the colour starts there. */
TEST_F(CustTextView_Writer, CutNeverSplitsASequence) {
  /* in one text, and with the line begun by an earlier text (the cut then
   * falls inside the collected bytes) */
  const std::vector<std::vector<std::string>> aWay = {
    {Chars(4095) + "a\x1b[1;31mb\x1b[0mc\n"},
    {Chars(4000), Chars(95) + "a\x1b[1;31mb\x1b[0mc\n"},
  };
  for (const auto& Texts : aWay) {
    CustTextView* pView = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
    for (const std::string& s : Texts) {
      EXPECT_EQ(0, pView->AddText(s.c_str()));
    }
    ASSERT_EQ(2u, Lines(pView).size());
    EXPECT_EQ(Chars(4095) + "a", textview::Text(pView, 0));
    EXPECT_EQ("bc", textview::Text(pView, 1));
    std::vector<LINE_ATTR> Runs = textview::Runs(pView, 1);
    ASSERT_EQ(2u, Runs.size());
    EXPECT_EQ(0u, Runs[0].Pos);
    EXPECT_EQ(1u, Runs[0].FgIndex);
    EXPECT_EQ(8u, Runs[0].FgBright);
    EXPECT_EQ(1u, Runs[1].Pos);
    EXPECT_EQ(0u, Runs[1].FgIndex);
  }
}

TEST_F(CustTextView_Writer, HugeTextsStayWithinTheRing) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->SetAutoUpdate(0);
  std::string Big;
  for (int i = 0; Big.size() < 10u * 1024 * 1024; i++) {
    Big += "\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + " " + Chars(80, 'a' + i % 26) + "\n";
  }
  EXPECT_EQ(0, pView->AddText(Big.c_str()));
  EXPECT_EQ(10000u, pView->GetArea()->GetLineCount());
  std::string Last = textview::Text(pView, 9999);
  EXPECT_EQ(0u, Last.find("line "));
  EXPECT_EQ(std::string::npos, Last.find('\x1b'));

  CustTextView* pLong = Make(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  pLong->SetAutoUpdate(0);
  std::string Mega = Chars(1024 * 1024, 'm');
  EXPECT_EQ(0, pLong->AddText(Mega.c_str()));
  std::vector<std::string> a = Lines(pLong);
  ASSERT_EQ(256u, a.size());
  for (const std::string& s : a) {
    ASSERT_EQ(Chars(4096, 'm'), s);
  }
  EXPECT_EQ(4096u, pLong->GetArea()->GetMaxLineLen());
}

/* Memory that runs out while a line or the ring grows: the message goes to
 * the hook, the call ends with -1, lines stored before stay. */
TEST_F(CustTextView_Writer, OutOfMemoryKeepsWhatWasStored) {
  SYS_MESSAGEBOX_HANDLER* pfOld = SYS_SetMessageBoxHandler([](const char*, const char*, uint32_t) { return SYS_IDOK; });
  for (int Mode = 0; Mode < 3; Mode++) {
    for (uint32_t Pass = 0;; Pass++) {
      textview::aError.clear();
      CustTextView* pView = Make(Mode, CUSTTEXTVIEW_SCHEME_WHITE, 2);
      pView->AddText("kept\n");
      SYS_TEST_FailAllocationsAfter(Pass, 1);
      /* new slot buffers, runs, a longer buffer for a continued line, a larger ring */
      int Result = pView->AddText(("\x1b[31ma\nb\n" + Chars(600) + "\x1b[32m" + "\x1b[33mc\x1b[34md\x1b[35me\x1b[36mf").c_str());
      int Result2 = pView->AddText((Chars(700) + "\n").c_str());
      SYS_TEST_FailAllocations(0);
      std::vector<std::string> a = Lines(pView);
      ASSERT_FALSE(a.empty());
      EXPECT_EQ(Mode == 2 ? "00> kept" : "kept", a[0]) << Mode << " " << Pass;
      if (textview::aError.empty()) {
        EXPECT_EQ(0, Result);
        EXPECT_EQ(0, Result2);
        EXPECT_GE(Pass, Mode == 0 ? 6u : 8u);  /* buffers, ring growth, a longer line (and runs) */
        break;  /* every allocation of the operation has failed once */
      }
      EXPECT_EQ("Insufficient memory", textview::aError[0]) << Mode << " " << Pass;
      EXPECT_TRUE(Result == 0 || Result == CUSTTEXTVIEW_ERR_MEMORY) << Result;
      EXPECT_TRUE(Result2 == 0 || Result2 == CUSTTEXTVIEW_ERR_MEMORY) << Result2;
      EXPECT_EQ(0, pView->AddText("after\n"));  /* the view goes on */
      std::string Last = Lines(pView).back();
      EXPECT_EQ("after", Last.substr(Last.size() - 5)) << Mode << " " << Pass;
      ASSERT_LT(Pass, 50u);
    }
  }
  SYS_SetMessageBoxHandler(pfOld);
}

}  // namespace
