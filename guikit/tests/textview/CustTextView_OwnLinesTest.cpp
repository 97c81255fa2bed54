/*
 * A terminal view's own lines and the calls of worker code: messages and
 * echoed input between the channels' text, the line callback installed and
 * removed from another thread, whole counted chunks, one shortcut switched
 * off, and the font size.
 */
#include <QTest>

#include "CUSTTEXTVIEW.h"
#include "CustLineEdit.h"
#include "TEXTVIEW_Support.h"

using textview::Lines;

namespace {

class CustTextView_OwnLines : public TextViewTest {};

struct STEP {
  char        Kind;  /* 't' terminal text, 'm' message, 'e' echo, 'E' echo ended */
  const char* sText;
};

std::string Joined(const std::vector<std::string>& a) {
  std::string s;
  for (const std::string& x : a) {
    s += x;
  }
  return s;
}

/* Scheme 0: text colour 0, channel 1 entry 1, the other channels entry 8. */
TEST_F(CustTextView_OwnLines, MessagesAndEchoAreLinesOfTheirOwn) {
  struct {
    std::vector<STEP>        Steps;
    std::vector<std::string> Lines;
    std::vector<uint32_t>    Fg;
    std::string              Callback;  /* what the log mirror received */
  } aCase[] = {
    /* a message inside a terminal line starts on a new line; the terminal goes on after it */
    {{{'t', "\xFF" "2A"}, {'m', "hello"}, {'t', "B\n"}},
     {"02> A", "##> hello", "02> B"}, {8, 0, 8}, "02> A\r\n##> hello\r\n02> B\r\n"},
    {{{'m', "x\ny"}, {'t', "z"}}, {"##> x", "##> y", "00> z"}, {0, 0, 0}, "##> x\r\n##> y\r\n"},
    /* echo without a line end goes on in the next echo, and ends at the next message */
    {{{'e', "ab"}, {'E', "c"}, {'t', "\xFF" "1r\n"}}, {"IN> abc", "01> r"}, {8, 1}, "IN> abc\r\n01> r\r\n"},
    {{{'e', "ab"}, {'m', "m"}}, {"IN> ab", "##> m"}, {8, 0}, "IN> ab\r\n##> m\r\n"},
    /* an empty line sent: the line end alone */
    {{{'E', ""}, {'E', "q"}}, {"IN> ", "IN> q"}, {8, 8}, "IN> \r\nIN> q\r\n"},
    {{{'e', ""}, {'m', ""}}, {}, {}, ""},
  };
  int n = 0;
  for (const auto& c : aCase) {
    textview::aCallback.clear();
    CustTextView* pView = Make(CUSTTEXTVIEW_MODE_TERMINAL, CUSTTEXTVIEW_SCHEME_WHITE);
    pView->SetLineCallback(textview::CaptureLine);
    for (const STEP& s : c.Steps) {
      int Expected = (int)strlen(s.sText);
      switch (s.Kind) {
        case 't': EXPECT_EQ(0, pView->AddText(s.sText)) << n; break;
        case 'm': EXPECT_EQ(Expected, pView->AddMessage(s.sText)) << n; break;
        default: EXPECT_EQ(Expected, pView->AddEcho(s.sText, s.Kind == 'E')) << n; break;
      }
    }
    EXPECT_EQ(c.Lines, Lines(pView)) << n;
    for (uint32_t i = 0; i < c.Fg.size() && i < pView->GetArea()->GetLineCount(); i++) {
      std::vector<LINE_ATTR> Runs = textview::Runs(pView, i);
      ASSERT_EQ(1u, Runs.size()) << n;
      EXPECT_EQ(c.Fg[i], Runs[0].FgIndex) << n << " line " << i;
    }
    EXPECT_EQ(c.Callback, Joined(textview::aCallback)) << n;
    n++;
  }
}

TEST_F(CustTextView_OwnLines, OnlyTerminalViewsTakeThem) {
  for (int Mode : {CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_MODE_ANSI}) {
    CustTextView* pView = Make(Mode, CUSTTEXTVIEW_SCHEME_WHITE);
    pView->AddText("a");
    EXPECT_EQ(0, pView->AddMessage("m"));
    EXPECT_EQ(0, pView->AddEcho("e", 1));
    EXPECT_EQ(Lines(pView), std::vector<std::string>{"a"});
  }
}

TEST_F(CustTextView_OwnLines, WorkerCallsStoreAndTheDisplayFollows) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_TERMINAL, CUSTTEXTVIEW_SCHEME_WHITE);
  const int RunsBefore = pView->GetUpdateRunCount();
  int aResult[9] = {};
  guitest::TestThread Worker([&] {
    aResult[0] = CUSTTEXTVIEW_SetLineCallbackAsync(pView, textview::CaptureLine);
    aResult[1] = CUSTTEXTVIEW_AddTextAsyncLen(pView, "ab\0cd\n\xFF", 7);  /* the zero is skipped, not the end */
    aResult[2] = CUSTTEXTVIEW_AddTextAsync(pView, "3half");                /* the switch split across reads */
    aResult[3] = CUSTTEXTVIEW_AddEchoAsync(pView, "typed", 1);
    aResult[4] = CUSTTEXTVIEW_AddTextAsync(pView, "pending");
    aResult[5] = CUSTTEXTVIEW_ClearLineCallbackAsync(pView);  /* hands "pending" over once */
    aResult[6] = CUSTTEXTVIEW_SetLineCallbackAsync(pView, nullptr);
    aResult[7] = CUSTTEXTVIEW_ClearLineCallbackAsync(nullptr);
    aResult[8] = CUSTTEXTVIEW_AddEchoAsync(nullptr, "x", 1) + CUSTTEXTVIEW_AddTextAsyncLen(pView, nullptr, 3);
  });
  EXPECT_TRUE(Worker.Join());
  EXPECT_EQ((std::vector<int>{0, 7, 5, 5, 7, 0, -1, -1, 0}), std::vector<int>(aResult, aResult + 9));
  guitest::settle();
  EXPECT_EQ((std::vector<std::string>{"00> abcd", "03> half", "IN> typed", "03> pending"}), Lines(pView));
  EXPECT_EQ("00> abcd\r\n03> half\r\nIN> typed\r\n03> pending", Joined(textview::aCallback));
  EXPECT_GT(pView->GetUpdateRunCount(), RunsBefore);
  pView->AddText("\n");
  EXPECT_EQ("00> abcd\r\n03> half\r\nIN> typed\r\n03> pending", Joined(textview::aCallback));
}

TEST_F(CustTextView_OwnLines, ADisabledShortcutIsTheOnlyOneOff) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, QSize(500, 200));
  pView->AddText("word one\nword two\n");
  guitest::settle();
  EXPECT_EQ(-1, pView->DisableShortcut("Ctrl+Q"));
  EXPECT_EQ(-1, pView->DisableShortcut(nullptr));
  EXPECT_EQ(0, pView->DisableShortcut("F3"));
  auto Key = [](int KeyCode, Qt::KeyboardModifiers Modifiers) {
    QWidget* pFocus = QApplication::focusWidget();
    QTest::keyClick(pFocus, (Qt::Key)KeyCode, Modifiers);
    guitest::settle();
  };
  auto HitLine = [pView] {
    CUSTTEXTVIEW_POS Start;
    CUSTTEXTVIEW_POS End;
    return pView->GetArea()->GetSelection(&Start, &End) == 0 ? -1 : (int)Start.Line;
  };
  Key(Qt::Key_F, Qt::ControlModifier);
  QTest::keyClicks(pView->GetFindEdit(), QStringLiteral("word"));
  Key(Qt::Key_Return, Qt::NoModifier);
  ASSERT_EQ(0, HitLine());
  Key(Qt::Key_F3, Qt::NoModifier);
  EXPECT_EQ(0, HitLine());  /* F3 is off */
  Key(Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(1, HitLine());  /* its twin still finds the next */
  Key(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(0, HitLine());  /* and Shift+F3 the previous */
}

TEST_F(CustTextView_OwnLines, FontSizeOfTheArea) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_TERMINAL, CUSTTEXTVIEW_SCHEME_WHITE);
  pView->SetFontSizeOf(8);
  qreal Small = pView->GetArea()->GetLineHeight();
  pView->SetFontSizeOf(14);
  EXPECT_EQ(14, pView->GetArea()->font().pointSize());
  EXPECT_EQ(14, pView->font().pointSize());
  EXPECT_GT(pView->GetArea()->GetLineHeight(), Small);
  pView->SetFontSizeOf(65);
  EXPECT_EQ(14, pView->GetArea()->font().pointSize());
}

}  // namespace
