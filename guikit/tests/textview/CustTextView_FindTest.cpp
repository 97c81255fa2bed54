/*
 * Keyboard and the find bar: opening it (with the selected word), searching
 * in any letter case, walking the occurrences both ways with wrap-around,
 * a miss, searches after new text, Escape, Home and End.
 */
#include <QScrollBar>
#include <QTest>

#include "CustLineEdit.h"
#include "TEXTVIEW_Support.h"

using textview::CellTop;

namespace {

// Searches by sending keys and reads the result from the area's selection, because a hit is shown
// by selecting it. Open must come first, as it sets the pView that the other helpers use. Search
// opens the bar with Ctrl+F, replaces its text and presses Return; Hit then returns where the
// selection starts. Key sends to the focused widget, so the same call reaches the find edit while
// the bar is in use and the view after Escape has closed it.
class CustTextView_Find : public TextViewTest {
protected:
  CustTextView* pView = nullptr;

  void Open(const char* sText) {
    pView = Shown(CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, QSize(500, 200));
    pView->AddText(sText);
    guitest::settle();
  }
  void Key(int KeyCode, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QWidget* pFocus = QApplication::focusWidget();
    // Without a focused widget the key goes to the view.
    QTest::keyClick(pFocus != nullptr ? pFocus : pView, (Qt::Key)KeyCode, Modifiers);
    guitest::settle();
  }
  CUSTTEXTVIEW_POS Hit(uint32_t* pLen = nullptr) {
    CUSTTEXTVIEW_POS Start;
    CUSTTEXTVIEW_POS End;
    pView->GetArea()->GetSelection(&Start, &End);
    // The length is a plain difference of unsigned columns, so it holds for a selection within one
    // line; an empty selection gives 0.
    if (pLen != nullptr) {
      *pLen = End.Col - Start.Col;
    }
    return Start;
  }
  void Search(const QString& Text) {
    Key(Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F may have put the selected word into the edit, and an earlier search may have left its
    // text; selecting it all makes the typed text replace it.
    pView->GetFindEdit()->selectAll();
    QTest::keyClicks(pView->GetFindEdit(), Text);
    Key(Qt::Key_Return);
  }
};

TEST_F(CustTextView_Find, CtrlFOpensTheBarWithTheSelectedWord) {
  Open("alpha beta gamma\n");
  // Cell 7 is the "e" of "beta", which covers columns 6 to 9, so the double click lands inside the
  // word and not on its edge.
  QTest::mouseDClick(pView->GetArea(), Qt::LeftButton, Qt::NoModifier, textview::CellCentre(pView, 0, 7));
  Key(Qt::Key_F, Qt::ControlModifier);
  QFrame* pBar = pView->GetFindBar();
  EXPECT_TRUE(pBar->isVisible());
  EXPECT_EQ(pView->GetFindEdit(), QApplication::focusWidget());
  EXPECT_EQ(pView->viewport()->width() - pBar->width() - 5, pBar->x());
  EXPECT_EQ(5, pBar->y());
  EXPECT_EQ(QStringLiteral("beta"), pView->GetFindEdit()->text());
  // The word taken over is itself selected, so typing straight away replaces it.
  EXPECT_EQ(QStringLiteral("beta"), pView->GetFindEdit()->selectedText());
  pView->parentWidget()->resize(640, 200);  /* the bar follows the corner */
  guitest::settle();
  EXPECT_EQ(pView->viewport()->width() - pBar->width() - 5, pBar->x());
}

TEST_F(CustTextView_Find, ReturnFindsInAnyLetterCase) {
  for (const char* sText : {"xx WORD yy\n", "xx word yy\n", "xx WoRd yy\n"}) {
    Open(sText);
    Key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(pView->GetFindEdit(), QStringLiteral("WORD"));
    Key(Qt::Key_Return);
    uint32_t Len;
    EXPECT_EQ((CUSTTEXTVIEW_POS{0, 3}), Hit(&Len)) << sText;
    EXPECT_EQ(4u, Len);
    // Open makes a new window in each round, so the old one goes first. The pointer is cleared so
    // that it does not keep naming a deleted window.
    delete pWindow;
    pWindow = nullptr;
  }
}

TEST_F(CustTextView_Find, NextAndPreviousWalkEveryOccurrence) {
  Open("a word b\nword\nno\nx WORD word\n");
  Search(QStringLiteral("word"));
  const CUSTTEXTVIEW_POS aHit[] = {{0, 2}, {1, 0}, {3, 2}, {3, 7}};
  EXPECT_EQ(aHit[0], Hit());
  for (int Round = 0; Round < 2; Round++) {  /* F3, then Ctrl+G: on to the first after the last */
    // Search already stands on aHit[0], so the steps are 1, 2, 3 and then 4 % 4 = 0, the wrap.
    // Each round ends where it began, which lets the second key combination repeat the same walk.
    for (int i = 1; i <= 4; i++) {
      Key(Round == 0 ? Qt::Key_F3 : Qt::Key_G, Round == 0 ? Qt::NoModifier : Qt::ControlModifier);
      EXPECT_EQ(aHit[i % 4], Hit()) << Round << " " << i;
    }
  }
  for (int Round = 0; Round < 2; Round++) {  /* Shift+F3, then Shift+Ctrl+G: backwards */
    // The forward rounds ended on aHit[0], so the first step back must wrap to the last hit at {3,
    // 7}; the round then ends on aHit[0] again.
    for (int i = 3; i >= 0; i--) {
      Key(Round == 0 ? Qt::Key_F3 : Qt::Key_G, Round == 0 ? Qt::ShiftModifier : Qt::ShiftModifier | Qt::ControlModifier);
      EXPECT_EQ(aHit[i], Hit()) << Round << " " << i;
    }
  }
}

TEST_F(CustTextView_Find, SingleOccurrenceIsFoundAgainAndAgain) {
  Open("one\ntwo needle\nthree\n");
  Search(QStringLiteral("needle"));
  // With one occurrence, the next hit after a full wrap is the same one, and F3 must select it
  // again instead of reporting a miss.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ((CUSTTEXTVIEW_POS{1, 4}), Hit());
    Key(Qt::Key_F3);
  }
  Key(Qt::Key_F3, Qt::ShiftModifier);  /* back: the same one after a full wrap */
  EXPECT_EQ((CUSTTEXTVIEW_POS{1, 4}), Hit());
}

TEST_F(CustTextView_Find, MissTurnsTheBarYellowAndStartsOver) {
  Open("first match\nsecond match\n");
  Search(QStringLiteral("match"));
  Key(Qt::Key_F3);
  EXPECT_EQ((CUSTTEXTVIEW_POS{1, 7}), Hit());
  QFrame* pBar = pView->GetFindBar();
  // The bar's colour is compared before, during and after the miss, so the yellow must come with
  // the miss and go with the next hit.
  EXPECT_EQ(pView->GetBarColour(), pBar->palette().color(QPalette::Window));
  pView->GetFindEdit()->setText(QStringLiteral("absent"));
  Key(Qt::Key_Return);
  EXPECT_EQ(QColor(244, 208, 63), pBar->palette().color(QPalette::Window));
  pView->GetFindEdit()->setText(QStringLiteral("match"));
  Key(Qt::Key_Return);
  EXPECT_EQ((CUSTTEXTVIEW_POS{0, 6}), Hit());  /* from line 0 again */
  EXPECT_EQ(pView->GetBarColour(), pBar->palette().color(QPalette::Window));
}

TEST_F(CustTextView_Find, NewTextStartsTheSearchAfresh) {
  Open("old target\n");
  Search(QStringLiteral("target"));
  EXPECT_EQ((CUSTTEXTVIEW_POS{0, 4}), Hit());
  pView->Clear();
  pView->AddText("new\nthe target\n");
  // The bar still has the focus and its text, so Return alone repeats the search. The hit must
  // come from the new text, at {1, 4}, and not from the old place at {0, 4}.
  Key(Qt::Key_Return);
  EXPECT_EQ((CUSTTEXTVIEW_POS{1, 4}), Hit());
  EXPECT_EQ("the target", textview::Text(pView, 1));
}

TEST_F(CustTextView_Find, F3WithTheBarHiddenSelectsWithoutHighlight) {
  Open("plain text to find\n");
  Search(QStringLiteral("find"));
  Key(Qt::Key_Escape);  /* closes the bar, keeps the text and the selection */
  EXPECT_FALSE(pView->GetFindBar()->isVisible());
  EXPECT_EQ(pView, QApplication::focusWidget());
  // Empties the selection that the first search left, so that the hit at column 14 must come from
  // the F3 that follows.
  pView->GetArea()->SetSelection({0, 0}, {0, 0});
  Key(Qt::Key_F3);
  EXPECT_EQ((CUSTTEXTVIEW_POS{0, 14}), Hit());
  QImage Image = Area(pView);
  EXPECT_EQ(QColor(0, 0, 255), guitest::solid(Image, CellTop(pView, 0, 14, 4)));  /* no orange over it */
}

TEST_F(CustTextView_Find, EscapeClosesTheBarThenClearsTheSelection) {
  Open("keep this selection\n");
  Search(QStringLiteral("this"));
  uint32_t Len;
  EXPECT_EQ((CUSTTEXTVIEW_POS{0, 5}), Hit(&Len));
  Key(Qt::Key_Escape);
  EXPECT_FALSE(pView->GetFindBar()->isVisible());
  // The first Escape closes the bar but leaves the hit selected; it takes a second one, now sent
  // to the view, to empty the selection.
  EXPECT_EQ((CUSTTEXTVIEW_POS{0, 5}), Hit(&Len));
  EXPECT_EQ(4u, Len);
  Key(Qt::Key_Escape);
  Hit(&Len);
  EXPECT_EQ(0u, Len);
  EXPECT_FALSE(pView->GetArea()->HasSelection());
  Key(Qt::Key_F3);  /* the find position went back to the start */
  EXPECT_EQ((CUSTTEXTVIEW_POS{0, 5}), Hit());
}

TEST_F(CustTextView_Find, HomeAndEndScroll) {
  Open("");
  for (int i = 0; i < 80; i++) {
    pView->AddText(("line " + std::to_string(i) + "\n").c_str());
  }
  guitest::settle();
  QScrollBar* pBar = pView->verticalScrollBar();
  EXPECT_EQ(pBar->maximum(), pBar->value());  /* new text scrolled to the last line */
  EXPECT_GT(pBar->maximum(), 0);
  Key(Qt::Key_Home);
  EXPECT_EQ(0, pBar->value());
  Key(Qt::Key_End);
  EXPECT_EQ(pBar->maximum(), pBar->value());
  pView->SetAutoScroll(0);
  // Back at the top, a scroll caused by the added line would show. Switching auto scroll on again
  // moves to the end at once, without waiting for more text.
  Key(Qt::Key_Home);
  pView->AddText("more\n");
  guitest::settle();
  EXPECT_EQ(0, pBar->value());
  pView->SetAutoScroll(1);
  EXPECT_EQ(pBar->maximum(), pBar->value());
}

TEST_F(CustTextView_Find, SearchScrollsTheHitIntoView) {
  Open("");
  for (int i = 0; i < 80; i++) {
    pView->AddText(i == 70 ? "the needle\n" : "hay\n");
  }
  Key(Qt::Key_Home);
  Search(QStringLiteral("needle"));
  EXPECT_EQ((CUSTTEXTVIEW_POS{70, 4}), Hit());
  int y = (int)(70 * pView->GetArea()->GetLineHeight() + 5);
  int Top = pView->verticalScrollBar()->value();
  EXPECT_LE(Top, y);
  EXPECT_GE(Top + pView->viewport()->height(), y + (int)pView->GetArea()->GetLineHeight());
}

}  // namespace
