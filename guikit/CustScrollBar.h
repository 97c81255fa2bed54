/*
 * CustScrollBar: the hex editor's scroll bar. It works on its own signed
 * 32-bit range and value and emits those (rangeChanged, valueChanged); the
 * Qt slider below only mirrors them. A range of the full 32-bit span is
 * mapped onto the slider's [INT_MIN + 1, INT_MAX]. A value change that
 * leaves the slider on the same pixels repaints nothing.
 *
 *   CustScrollBar* p = new CustScrollBar(Qt::Vertical, this);
 *   p->SetRange(0, NumLines - 1); p->SetValue(FirstLine);
 */
#ifndef CUSTSCROLLBAR_H
#define CUSTSCROLLBAR_H

#include <stdint.h>

#include <QScrollBar>

class CustScrollBar : public QScrollBar {
  Q_OBJECT
public:
  explicit CustScrollBar(Qt::Orientation Orientation, QWidget* pParent = nullptr);

  /* Own range [Min, Max] (Max below Min counts as Min); keeps the value inside. */
  void SetRange(int32_t Min, int32_t Max);
  /* Own value, clamped to the own range; emits valueChanged with it. */
  void SetValue(int32_t Value);
  int32_t GetMinimum(void) const { return m_Min; }
  int32_t GetMaximum(void) const { return m_Max; }
  int32_t GetValue(void) const { return m_Value; }
  int32_t GetOffset(void) const { return m_Offset; }
  double  GetScale(void) const { return m_Scale; }

protected:
  void sliderChange(SliderChange Change) override;
  void paintEvent(QPaintEvent* pEvent) override;

private slots:
  void _SlotOnActionTriggered(int Action);

private:
  bool _IsFullSpan(void) const;
  QRect _SliderRect(void) const;
  int  _ToSlider(int32_t Value) const;
  int32_t _FromSlider(int SliderValue) const;

  int32_t m_Min;
  int32_t m_Max;
  int32_t m_Value;
  int32_t m_Offset;
  double  m_Scale;
  uint8_t m_Guard;  /* set while SetValue moves the slider */
  QRect   m_PaintedSlider;  /* slider rectangle of the last paint */
};

#endif
