/*
 * CustScrollBar: the own 32-bit range, the full-span mapping, steps and
 * user moves.
 */
#include <limits.h>

#include <QSignalSpy>
#include <QTest>

#include "CustScrollBar.h"
#include "GUITEST.h"

namespace {

// Checks a scroll bar that keeps its own 32-bit range and value and maps them onto the slider of
// QAbstractSlider. SetRange, SetValue and GetValue work in own values, while value(), minimum()
// and setSliderPosition() work in slider positions. The tests go both ways: own values set by code
// must land on the right position, and steps, moves and drags must rebuild the own value. The
// range and value signals carry own values.
class CustScrollBarTest : public GuiTest {};

TEST_F(CustScrollBarTest, NarrowSpansMapOneToOne) {
  CustScrollBar Bar(Qt::Vertical);
  // This range spans 4294967294, the widest that still maps one to one; the full span is one more.
  Bar.SetRange((int32_t)0x80000001, 0x7FFFFFFF);
  EXPECT_EQ(1.0, Bar.GetScale());
  EXPECT_EQ(0, Bar.GetOffset());
  EXPECT_EQ((int)0x80000001, Bar.minimum());
  EXPECT_EQ(INT_MAX, Bar.maximum());
  Bar.SetValue(-5);
  EXPECT_EQ(-5, Bar.value());
  // A maximum below the minimum is raised to it, and the old value -5 is pulled into the range.
  Bar.SetRange(10, 5);
  EXPECT_EQ(10, Bar.GetMinimum());
  EXPECT_EQ(10, Bar.GetMaximum());
  EXPECT_EQ(10, Bar.GetValue());
}

TEST_F(CustScrollBarTest, FullSpanMapsTheEndsOntoTheSlider) {
  CustScrollBar Bar(Qt::Vertical);
  QSignalSpy Range(&Bar, &QAbstractSlider::rangeChanged);
  QSignalSpy Value(&Bar, &QAbstractSlider::valueChanged);
  Bar.SetRange(INT_MIN, INT_MAX);
  EXPECT_EQ(INT_MIN, Bar.GetOffset());
  // Own span over slider span: the slider starts at INT_MIN + 1 and so has one step less.
  EXPECT_DOUBLE_EQ(4294967295.0 / 4294967294.0, Bar.GetScale());
  EXPECT_EQ(INT_MIN + 1, Bar.minimum());
  EXPECT_EQ(INT_MAX, Bar.maximum());
  ASSERT_EQ(1, Range.count());
  EXPECT_EQ(INT_MIN, Range[0][0].toInt());
  EXPECT_EQ(INT_MAX, Range[0][1].toInt());
  // INT_MIN and INT_MIN + 1 share a slider position, yet GetValue tells them apart. The own value
  // therefore cannot be derived from the position after SetValue.
  struct {
    int32_t Own;
    int     Slider;
  } aCase[] = {{INT_MIN, INT_MIN + 1}, {INT_MAX, INT_MAX}, {0, 0}, {-1, -1}, {1, 1}, {INT_MIN + 1, INT_MIN + 1}};
  for (const auto& c : aCase) {
    Value.clear();
    Bar.SetValue(c.Own);
    EXPECT_EQ(c.Slider, Bar.value()) << c.Own;
    EXPECT_EQ(c.Own, Bar.GetValue());
    ASSERT_EQ(1, Value.count());
    EXPECT_EQ(c.Own, Value[0][0].toInt());
  }
}

TEST_F(CustScrollBarTest, StepsStayInsideTheOwnRange) {
  CustScrollBar Bar(Qt::Horizontal);
  Bar.SetRange(INT_MIN, INT_MAX);
  Bar.setPageStep(1000);
  // A page of 1000 from here would pass INT_MAX, so the step must stop at the end instead of
  // wrapping to a negative value.
  Bar.SetValue(INT_MAX - 10);
  Bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(INT_MAX, Bar.GetValue());
  EXPECT_EQ(INT_MAX, Bar.value());
  Bar.triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(INT_MIN, Bar.GetValue());
  Bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(INT_MIN, Bar.GetValue());
  Bar.SetRange(0, 100);
  Bar.SetValue(95);
  Bar.triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(100, Bar.GetValue());
  Bar.triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(99, Bar.GetValue());
}

TEST_F(CustScrollBarTest, UserMoveRebuildsTheOwnValue) {
  CustScrollBar Bar(Qt::Vertical);
  Bar.SetRange(INT_MIN, INT_MAX);
  Bar.SetValue(0);
  QSignalSpy Actions(&Bar, &QAbstractSlider::actionTriggered);
  Bar.setSliderPosition(INT_MAX);  /* as a drag of the handle does */
  ASSERT_GE(Actions.count(), 1);
  EXPECT_EQ(QAbstractSlider::SliderMove, Actions.last()[0].toInt());
  EXPECT_EQ(INT_MAX, Bar.GetValue());
  // A user move to the lowest position means the lowest own value, INT_MIN, although INT_MIN + 1
  // is shown there too.
  Bar.setSliderPosition(INT_MIN + 1);
  EXPECT_EQ(INT_MIN, Bar.GetValue());
  Bar.SetRange(100, 200);
  // Drops the moves made by setSliderPosition, so the search below sees only the actions of the
  // drag.
  Actions.clear();
  Bar.resize(20, 300);
  Bar.show();
  /* A drag of the handle with the mouse. */
  QTest::mousePress(&Bar, Qt::LeftButton, {}, QPoint(10, 25));
  QTest::mouseMove(&Bar, QPoint(10, 200));
  QTest::mouseRelease(&Bar, Qt::LeftButton, {}, QPoint(10, 200));
  EXPECT_GT(Bar.GetValue(), 100);
  EXPECT_EQ(Bar.value(), Bar.GetValue());
  bool SawMove = false;
  for (const auto& Call : Actions) {
    SawMove = SawMove || Call[0].toInt() == QAbstractSlider::SliderMove;
  }
  EXPECT_TRUE(SawMove);
}

/* Counts the paint events a widget receives. */
class PaintCounter : public QObject {
public:
  int Count = 0;
  bool eventFilter(QObject*, QEvent* pEvent) override {
    Count += pEvent->type() == QEvent::Paint;
    // Returning false passes the event on, so the bar still paints while it is being counted.
    return false;
  }
};

TEST_F(CustScrollBarTest, ValueChangesRepaintOnlyWhenTheSliderMoves) {
  CustScrollBar Bar(Qt::Vertical);
  Bar.resize(16, 400);
  // 67108864 values over at most 400 pixels are more than 160000 per pixel, so steps up to 100
  // leave the handle where it is.
  Bar.SetRange(0, 64 << 20);
  Bar.SetValue(0);
  Bar.show();
  // The first paint must be over before the counter is installed.
  guitest::settle();
  PaintCounter Paints;
  Bar.installEventFilter(&Paints);
  for (int v = 1; v <= 100; v++) {
    Bar.SetValue(v);  /* far below one pixel of the slider's travel */
  }
  guitest::settle();
  EXPECT_EQ(0, Paints.Count);
  EXPECT_EQ(100, Bar.GetValue());
  Bar.SetValue(32 << 20);
  guitest::settle();
  EXPECT_GE(Paints.Count, 1);
  QImage Image = guitest::img(&Bar);  /* painted where it now is */
  Bar.SetValue(0);
  guitest::settle();
  EXPECT_NE(Image, guitest::img(&Bar));
}

}  // namespace
