/*
 * The mouse: dragging a selection (in either direction, scrolling when it
 * leaves the viewport), positions beyond the text, word selection.
 */
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "TEXTVIEW_Support.h"

using textview::CellCentre;
using textview::CellTop;

namespace {

// Drives the text area with mouse events and checks the text positions and selections that result.
// Send delivers one event to the widget, Drag chains a press, two moves and a release out of it,
// and the double clicks come from QTest. CellCentre and CellTop turn a line and a column into
// places in the view, and GetSelection reads the outcome back. The first test also compares the
// painted cells with the selection it read.
class CustTextView_Mouse : public TextViewTest {};

// sendEvent delivers synchronously and does not take ownership, so the event can live on the stack
// and its effect is there when Send returns. Buttons is the state held during the event: the left
// button for a press or a dragging move, none for a release.
void Send(QWidget* pTarget, QEvent::Type Type, QPoint Pos, Qt::MouseButtons Buttons) {
  QMouseEvent Event(Type, QPointF(Pos), pTarget->mapToGlobal(QPointF(Pos)), Qt::LeftButton, Buttons, Qt::NoModifier);
  QApplication::sendEvent(pTarget, &Event);
}

// The extra move to the midpoint makes the selection pass through an intermediate position, so the
// end result must come from the last move and not from the first one.
void Drag(QWidget* pArea, QPoint From, QPoint To) {
  Send(pArea, QEvent::MouseButtonPress, From, Qt::LeftButton);
  Send(pArea, QEvent::MouseMove, (From + To) / 2, Qt::LeftButton);
  Send(pArea, QEvent::MouseMove, To, Qt::LeftButton);
  Send(pArea, QEvent::MouseButtonRelease, To, Qt::NoButton);
}

TEST_F(CustTextView_Mouse, DragUpwardsPaintsFromTheUpperPosition) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  CustTextArea* pArea = pView->GetArea();
  pView->AddText("line zero\nline one\nline two\nline 3\nline four\n");
  QPoint EndOfLine3 = CellCentre(pView, 3, 20);
  Drag(pArea, EndOfLine3, CellCentre(pView, 1, 4));
  CUSTTEXTVIEW_POS Start;
  CUSTTEXTVIEW_POS End;
  EXPECT_EQ(3u, pArea->GetSelection(&Start, &End));
  EXPECT_EQ(1u, Start.Line);
  EXPECT_EQ(4u, Start.Col);
  EXPECT_EQ(3u, End.Line);
  EXPECT_EQ(6u, End.Col);  /* right of the line's end: its end */
  QImage Image = Area(pView);
  QColor Blue(0, 0, 255);
  EXPECT_EQ(QColor(Qt::white), guitest::solid(Image, CellTop(pView, 1, 0, 4)));
  EXPECT_EQ(Blue, guitest::solid(Image, CellTop(pView, 1, 4, 4)));
  EXPECT_EQ(Blue, guitest::solid(Image, CellTop(pView, 2, 0, 8)));
  EXPECT_EQ(Blue, guitest::solid(Image, CellTop(pView, 3, 0, 6)));
  EXPECT_EQ(QColor(Qt::white), guitest::solid(Image, CellTop(pView, 3, 7, 4)));
  EXPECT_EQ(QColor(Qt::white), guitest::solid(Image, CellTop(pView, 4, 0, 9)));
}

TEST_F(CustTextView_Mouse, PositionsBeyondTheText) {
  CustTextView* pView = Make(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  CustTextArea* pArea = pView->GetArea();
  CUSTTEXTVIEW_POS Empty = pArea->PosFromPoint(100, 100);
  EXPECT_EQ(0u, Empty.Line);
  EXPECT_EQ(0u, Empty.Col);
  pView->AddText("short\nlonger line\nend");
  struct {
    QPoint   Point;
    uint32_t Line;
    uint32_t Col;
  } aCase[] = {
    {CellCentre(pView, 9, 1), 2, 1},    /* below the last line: on the last line */
    {CellCentre(pView, 0, 30), 0, 5},   /* right of the end: the end */
    {CellCentre(pView, 1, 7), 1, 7},
    {QPoint(-20, -20), 0, 0},
    {QPoint(4, 4), 0, 0},
  };
  for (const auto& c : aCase) {
    CUSTTEXTVIEW_POS p = pArea->PosFromPoint(c.Point.x(), c.Point.y());
    EXPECT_EQ(c.Line, p.Line) << c.Point.x() << "," << c.Point.y();
    EXPECT_EQ(c.Col, p.Col) << c.Point.x() << "," << c.Point.y();
  }
}

TEST_F(CustTextView_Mouse, DoubleClickSelectsAWord) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE);
  CustTextArea* pArea = pView->GetArea();
  pView->AddText("first word, it's here.\n");
  struct {
    uint32_t Col;
    uint32_t From;
    uint32_t To;
  } aCase[] = {
    {7, 6, 10},   /* "word" */
    {2, 0, 5},    /* "first": from column 0 */
    {5, 5, 6},    /* on a space: only the space */
    {10, 10, 11}, /* on the comma */
    {13, 12, 14}, /* "it" ends at the apostrophe */
    {20, 17, 21}, /* "here" */
  };
  for (const auto& c : aCase) {
    // The end column is exclusive: a double click on column 7 gives 6 to 10, the four characters
    // at columns 6 to 9.
    QTest::mouseDClick(pArea, Qt::LeftButton, Qt::NoModifier, CellCentre(pView, 0, c.Col));
    CUSTTEXTVIEW_POS Start;
    CUSTTEXTVIEW_POS End;
    pArea->GetSelection(&Start, &End);
    EXPECT_EQ(c.From, Start.Col) << c.Col;
    EXPECT_EQ(c.To, End.Col) << c.Col;
  }
  char ac[32];
  QTest::mouseDClick(pArea, Qt::LeftButton, Qt::NoModifier, CellCentre(pView, 0, 7));
  pArea->GetSelectedText(ac, sizeof(ac));
  EXPECT_STREQ("word", ac);
}

TEST_F(CustTextView_Mouse, DragBelowTheViewportScrolls) {
  CustTextView* pView = Shown(CUSTTEXTVIEW_MODE_PLAIN, CUSTTEXTVIEW_SCHEME_WHITE, QSize(300, 120));
  CustTextArea* pArea = pView->GetArea();
  for (int i = 0; i < 60; i++) {
    pView->AddText(("line " + std::to_string(i) + "\n").c_str());
  }
  // Starting from the top makes any later value above 0 the work of the drag.
  pView->verticalScrollBar()->setValue(0);
  guitest::settle();
  QPoint Top = CellCentre(pView, 0, 1);
  QPoint Below(Top.x(), pView->viewport()->height() + 40);  /* area coordinates, past the viewport */
  Send(pArea, QEvent::MouseButtonPress, Top, Qt::LeftButton);
  Send(pArea, QEvent::MouseMove, Below, Qt::LeftButton);
  EXPECT_GT(pView->verticalScrollBar()->value(), 0);
  // The viewport's bottom pixel row in area coordinates. Scrolling moves the area under the
  // viewport, so this has to be mapped after the move event.
  QPoint Shown = pArea->mapFrom(pView->viewport(), QPoint(0, pView->viewport()->height() - 1));
  EXPECT_GE(Shown.y() + 1, Below.y());  /* the point reached the viewport's edge */
  Send(pArea, QEvent::MouseButtonRelease, Below, Qt::NoButton);
  CUSTTEXTVIEW_POS Start;
  CUSTTEXTVIEW_POS End;
  pArea->GetSelection(&Start, &End);
  EXPECT_EQ(pArea->PosFromPoint(Below.x(), Below.y()).Line, End.Line);
  EXPECT_GT(End.Line, 5u);
  Send(pArea, QEvent::MouseMove, CellCentre(pView, 0, 3), Qt::NoButton);  /* released: no longer selecting */
  pArea->GetSelection(&Start, &End);
  EXPECT_GT(End.Line, 5u);
}

}  // namespace
