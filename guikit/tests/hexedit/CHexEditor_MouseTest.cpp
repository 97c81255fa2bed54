/*
 * Mouse, wheel and scroll bar: clicks place the cursor on the digit under
 * the mouse, drags of 6 pixels select and scroll at the edges, the wheel
 * scrolls three lines a notch (finer wheels add up), and the scroll bar
 * carries the top through its signed 32-bit range.
 */
#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "CustScrollBar.h"
#include "HEXEDIT_Fixtures.h"

namespace {

const uint64_t T = 0x1000;

class CHexEditorMouseTest : public HexWindowTest {
protected:
  void Wheel(int Dy) {
    QPointF Pos = Viewport()->rect().center();
    QWheelEvent Event(Pos, Viewport()->mapToGlobal(Pos), QPoint(), QPoint(0, Dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &Event);
  }
  /* A point inside a cell, Dx pixels from its left edge. */
  QPoint At(int Line, int Column, int Dx = 1) const { return Cell(Line, Column).topLeft() + QPoint(Dx, 3); }
};

TEST_F(CHexEditorMouseTest, ClicksPlaceTheCursor) {
  Open(nullptr, 20);
  pEdit->GoToAddress(T, false, false);
  QSignalSpy FocusIn(pEdit, &CHexEditor::SignalFocusIn);
  struct {
    const char* sName;
    int         Line;
    int         Column;
    uint64_t    Cursor;
    uint8_t     Nibble;
    uint8_t     InText;
  } aCase[] = {
      {"address column", 3, 4, T + 3 * 16, 1, 0},
      {"high digit", 3, 11 + 9, T + 3 * 16 + 3, 0, 0},
      {"low digit", 3, 11 + 10, T + 3 * 16 + 3, 1, 0},
      {"second group", 1, 36, T + 16 + 8, 0, 0},
      {"character", 4, 61 + 15, T + 4 * 16 + 15, 1, 1},
      {"right of the line", 4, 90, T + 4 * 16 + 15, 1, 1},
  };
  for (const auto& c : aCase) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, At(c.Line, c.Column));
    EXPECT_EQ(c.Cursor, pEdit->GetCursorForTest()) << c.sName;
    EXPECT_EQ(c.Nibble, pEdit->GetCursorNibbleForTest()) << c.sName;
    EXPECT_EQ(c.InText, pEdit->GetInTextColumnForTest()) << c.sName;
  }
  EXPECT_EQ(6, FocusIn.count());
  QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, At(0, 11));  /* other buttons place nothing */
  EXPECT_EQ(T + 4 * 16 + 15, pEdit->GetCursorForTest());
}

TEST_F(CHexEditorMouseTest, SixPixelsStartASelection) {
  Open(nullptr, 20);
  pEdit->GoToAddress(T, false, false);
  QTimer* pTimer = pEdit->GetAutoScrollTimer();
  ASSERT_EQ(20, pTimer->interval());
  QPoint Press = At(2, 11 + 9, 5);  /* pixel 5 of byte 0x1023's high digit */
  QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, Press);
  QTest::mouseMove(Viewport(), Press + QPoint(5, 0));  /* into the low digit */
  EXPECT_EQ(T + 0x23, pEdit->GetCursorForTest());
  EXPECT_EQ(1, pEdit->GetCursorNibbleForTest());
  EXPECT_EQ(0, pEdit->GetSelectingForTest());
  EXPECT_EQ(0u, pEdit->GetSelLengthForTest());
  EXPECT_FALSE(pTimer->isActive());
  QTest::mouseMove(Viewport(), Press + QPoint(6, 0));
  EXPECT_EQ(1, pEdit->GetSelectingForTest());
  EXPECT_EQ(T + 0x23, pEdit->GetSelAnchorForTest());
  EXPECT_EQ(1u, pEdit->GetSelLengthForTest());
  EXPECT_TRUE(pTimer->isActive());
  pTimer->setInterval(24 * 3600 * 1000);  /* driven by hand from here */
  /* Inside the viewport the timer does nothing; below it, it scrolls. */
  QTest::mouseMove(Viewport(), At(5, 11 + 3 * 3));
  EXPECT_EQ(T + 0x53, pEdit->GetSelEndForTest());
  pEdit->OnAutoScrollSelectionTimerTimeout();
  EXPECT_EQ(T, pEdit->GetTopForTest());
  QTest::mouseMove(Viewport(), QPoint(At(0, 20).x(), Viewport()->height() + 4));
  pEdit->OnAutoScrollSelectionTimerTimeout();
  EXPECT_EQ(T + 16, pEdit->GetTopForTest());
  EXPECT_GT(pEdit->GetSelEndForTest(), T + 0x53);
  uint64_t End = pEdit->GetSelEndForTest();
  pEdit->OnAutoScrollSelectionTimerTimeout();
  EXPECT_EQ(T + 32, pEdit->GetTopForTest());
  EXPECT_EQ(End + 16, pEdit->GetSelEndForTest());  /* the end follows the mouse line */
  QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(At(0, 20).x(), Viewport()->height() + 4));
  EXPECT_FALSE(pTimer->isActive());
  EXPECT_EQ(0, pEdit->GetSelectingForTest());
  pEdit->OnAutoScrollSelectionTimerTimeout();  /* not selecting any more */
  EXPECT_EQ(T + 32, pEdit->GetTopForTest());
  EXPECT_EQ(T + 0x23, pEdit->GetSelAnchorForTest());  /* the selection stays */
}

TEST_F(CHexEditorMouseTest, WheelScrollsThreeLinesANotch) {
  Open(nullptr, 20);
  pEdit->GoToAddress(T, false, false);
  Wheel(240);  /* away from the user: lower addresses */
  EXPECT_EQ(T - 6 * 16, pEdit->GetTopForTest());
  Wheel(-120);
  EXPECT_EQ(T - 3 * 16, pEdit->GetTopForTest());
  Wheel(60);
  EXPECT_EQ(T - 3 * 16, pEdit->GetTopForTest());
  Wheel(60);  /* two half notches make one */
  EXPECT_EQ(T - 6 * 16, pEdit->GetTopForTest());
  Wheel(120 * 1000);
  EXPECT_EQ(0u, pEdit->GetTopForTest());
  HexFake::ClearCalls();
  Wheel(240);  /* at the first line nothing happens */
  EXPECT_EQ(0u, pEdit->GetTopForTest());
  EXPECT_TRUE(HexFake::Reads().empty());
  Wheel(-120 * 1000);  /* 3000 lines down, read as one page */
  EXPECT_EQ(3000u * 16, pEdit->GetTopForTest());
  EXPECT_EQ(1u, HexFake::Reads().size());
  pImg = HexImageBuffer(0x08000000, 0x4000);  /* 1024 lines */
  HEXEDIT_SetMemArea(pEdit, pImg);
  pEdit->Refresh();
  EXPECT_EQ(0x08000000u, pEdit->GetTopForTest());  /* a top outside the new image comes into it */
  Wheel(-120 * 1000);  /* as far as the image allows */
  EXPECT_EQ(0x08004000u + 16 - 20 * 16, pEdit->GetTopForTest());
  Wheel(120 * 1000);
  EXPECT_EQ(0x08000000u, pEdit->GetTopForTest());
}

TEST_F(CHexEditorMouseTest, ScrollBarFollowsTheTop) {
  Open(HexImageBuffer(0x08000000, 0x10000), 20);
  pEdit->GoToAddress(0x08000400, true, false);
  guitest::settle();
  CustScrollBar* pBar = pEdit->GetScrollBar();
  const uint64_t First = 0x08000000;
  const uint64_t MaxTop = 0x08010000 + 16 - 20 * 16;
  EXPECT_EQ((int32_t)(First - 0x7FFFFFFF), pBar->GetMinimum());
  EXPECT_EQ((int32_t)(MaxTop - 0x7FFFFFFF), pBar->GetMaximum());
  EXPECT_EQ((int32_t)(0x08000400 - 0x7FFFFFFF), pBar->GetValue());
  struct {
    QAbstractSlider::SliderAction Action;
    uint64_t                      Top;
  } aCase[] = {
      {QAbstractSlider::SliderSingleStepAdd, 0x08000410}, {QAbstractSlider::SliderSingleStepSub, 0x08000400},
      {QAbstractSlider::SliderPageStepAdd, 0x08000400 + 19 * 16}, {QAbstractSlider::SliderPageStepSub, 0x08000400},
      {QAbstractSlider::SliderToMaximum, MaxTop},          {QAbstractSlider::SliderToMinimum, First},
  };
  for (const auto& c : aCase) {
    pBar->triggerAction(c.Action);
    EXPECT_EQ(c.Top, pEdit->GetTopForTest()) << c.Action;
    guitest::settle();
    EXPECT_EQ((int32_t)(c.Top - 0x7FFFFFFF), pBar->GetValue()) << c.Action;
  }
  EXPECT_EQ(First, pEdit->GetCursorForTest());  /* to the minimum: cursor on the first line's first item */
}

TEST_F(CHexEditorMouseTest, SliderDragReadsOnReleaseUnlessLive) {
  Open(HexImageBuffer(0x08000000, 0x10000), 20);
  pEdit->GoToAddress(0x08000000, true, false);
  guitest::settle();
  CustScrollBar* pBar = pEdit->GetScrollBar();
  for (int Live : {0, 1}) {
    HEXEDIT_CONFIG Config = pEdit->GetConfig();
    Config.LiveScroll = (uint8_t)Live;
    pEdit->ApplyConfig(&Config);
    pEdit->GoToAddress(0x08000000, true, false);
    guitest::settle();
    pBar->setSliderDown(true);
    for (uint64_t Top : {0x08002000ull, 0x08004000ull}) {
      pBar->setSliderPosition((int)(int32_t)(Top - 0x7FFFFFFF));
      EXPECT_EQ(Top, pEdit->GetTopForTest()) << Live;
      QString Line = pEdit->FormatLineForTest(Top);
      EXPECT_EQ(!Live, Line.mid(11, 48).contains(QStringLiteral(".. .. .."))) << Line.toStdString();
      EXPECT_EQ(Live ? HEXEDIT_STATUS_VALID : HEXEDIT_STATUS_NOT_READ, pEdit->GetViewStatusForTest()[0]) << Live;
    }
    pBar->setSliderDown(false);  /* release: the page is read */
    EXPECT_EQ(0x08004000u, pEdit->GetTopForTest());
    EXPECT_EQ(HEXEDIT_STATUS_VALID, pEdit->GetViewStatusForTest()[0]);
    EXPECT_FALSE(pEdit->FormatLineForTest(0x08004000).mid(11, 48).contains(QStringLiteral("..")));
  }
}

TEST_F(CHexEditorMouseTest, SliderMovesReadOncePerMoveWhenLive) {
  Open(nullptr, 20);
  HEXEDIT_CONFIG Config = pEdit->GetConfig();
  Config.LiveScroll = 1;
  pEdit->ApplyConfig(&Config);
  pEdit->GoToAddress(0x1000, true, false);
  guitest::settle();
  CustScrollBar* pBar = pEdit->GetScrollBar();
  HexFake::ClearCalls();
  pBar->setSliderDown(true);
  pBar->setSliderPosition((int)(int32_t)(0x3000 - 0x7FFFFFFF));
  ASSERT_EQ(1u, HexFake::Reads().size());
  EXPECT_EQ(0x3000u, HexFake::Reads()[0].Addr);
  pBar->setSliderDown(false);
}

}  // namespace
