/*
 * CustScrollBar: own range, value and the slider mapping. Spans up to
 * 0xFFFFFFFE map one to one (offset 0, scale 1.0). The full span
 * 0xFFFFFFFF (scale 4294967295 / 4294967294) maps onto the slider range
 * [INT_MIN + 1, INT_MAX]; both directions are computed exactly in 64-bit
 * integers, so the ends meet and no signed value overflows.
 */
#include "CustScrollBar.h"

#include <limits.h>

#include <QStyle>
#include <QStyleOptionSlider>

#include "QTUTIL.h"

static const uint64_t _FullSpan   = 0xFFFFFFFFull;  /* own span of the full range */
static const uint64_t _SliderSpan = 0xFFFFFFFEull;  /* slider span it is mapped onto */

static int32_t _Clamp(int64_t v, int32_t Min, int32_t Max) {
  return v < Min ? Min : (v > Max ? Max : (int32_t)v);
}

CustScrollBar::CustScrollBar(Qt::Orientation Orientation, QWidget* pParent) : QScrollBar(Orientation, pParent) {
  m_Min = minimum();
  m_Max = maximum();
  m_Value = value();
  m_Offset = 0;
  m_Scale = 1.0;
  m_Guard = 0;
  QTUTIL_Connect(this, SIGNAL(actionTriggered(int)), this, SLOT(_SlotOnActionTriggered(int)));
}

bool CustScrollBar::_IsFullSpan(void) const {
  return (uint32_t)m_Max - (uint32_t)m_Min == 0xFFFFFFFFu;
}

int CustScrollBar::_ToSlider(int32_t Value) const {
  if (!_IsFullSpan()) {
    return (int)((int64_t)Value - m_Offset);
  }
  uint64_t Distance = (uint64_t)((int64_t)Value - m_Min);  /* 0 .. 0xFFFFFFFF */
  return (int)((int64_t)INT_MIN + 1 + (int64_t)(Distance * _SliderSpan / _FullSpan));
}

int32_t CustScrollBar::_FromSlider(int SliderValue) const {
  if (!_IsFullSpan()) {
    return _Clamp((int64_t)SliderValue + m_Offset, m_Min, m_Max);
  }
  uint64_t Distance = (uint64_t)((int64_t)SliderValue - ((int64_t)INT_MIN + 1));  /* 0 .. 0xFFFFFFFE */
  return _Clamp((int64_t)m_Min + (int64_t)(Distance * _FullSpan / _SliderSpan), m_Min, m_Max);
}

void CustScrollBar::SetRange(int32_t Min, int32_t Max) {
  if (Max < Min) {
    Max = Min;
  }
  m_Min = Min;
  m_Max = Max;
  m_Guard = 1;
  bool WasBlocked = blockSignals(true);
  if (_IsFullSpan()) {
    m_Offset = Min;
    m_Scale = 4294967295.0 / 4294967294.0;
    setRange(INT_MIN + 1, INT_MAX);
  } else {
    m_Offset = 0;
    m_Scale = 1.0;
    setRange(Min, Max);
  }
  blockSignals(WasBlocked);
  m_Guard = 0;
  emit rangeChanged(m_Min, m_Max);
  SetValue(m_Value);
}

void CustScrollBar::SetValue(int32_t Value) {
  m_Guard = 1;
  m_Value = _Clamp(Value, m_Min, m_Max);
  bool WasBlocked = blockSignals(true);
  setValue(_ToSlider(m_Value));
  blockSignals(WasBlocked);
  emit valueChanged(m_Value);
  m_Guard = 0;
}

void CustScrollBar::_SlotOnActionTriggered(int Action) {
  int64_t v = m_Value;
  switch (Action) {
  case SliderSingleStepAdd: v += singleStep(); break;
  case SliderSingleStepSub: v -= singleStep(); break;
  case SliderPageStepAdd:   v += pageStep(); break;
  case SliderPageStepSub:   v -= pageStep(); break;
  case SliderToMinimum:     v = m_Min; break;
  case SliderToMaximum:     v = m_Max; break;
  default:                  return;
  }
  SetValue(_Clamp(v, m_Min, m_Max));
}

QRect CustScrollBar::_SliderRect(void) const {
  QStyleOptionSlider Option;
  initStyleOption(&Option);
  return style()->subControlRect(QStyle::CC_ScrollBar, &Option, QStyle::SC_ScrollBarSlider, this);
}

void CustScrollBar::paintEvent(QPaintEvent* pEvent) {
  m_PaintedSlider = _SliderRect();
  QScrollBar::paintEvent(pEvent);
}

/* The base class repaints the whole bar on every value change; a large
 * range moves the slider by a pixel only every so many values. */
void CustScrollBar::sliderChange(SliderChange Change) {
  if (Change == SliderValueChange && m_Guard == 0) {
    m_Value = _FromSlider(value());
    emit actionTriggered(SliderMove);
  }
  if (Change == SliderValueChange && !m_PaintedSlider.isNull() && _SliderRect() == m_PaintedSlider) {
    return;
  }
  QScrollBar::sliderChange(Change);
}
