/*
 * TIFSpeedComboBox: the editable combo box of the target interface speed.
 * It offers 33 speeds from 1 kHz to 50 MHz and takes a typed value, which
 * becomes a custom entry at the top of the list. Callers read and set the
 * speed in kHz or Hz and hear of every change through SignalSpeedChanged.
 *
 *   TIFSpeedComboBox* p = new TIFSpeedComboBox(this, SLOT(_SlotOnComBoxTIFSpeed()));
 *   p->SetSpeedKHz(4000);  ...  int32_t kHz = p->GetSpeedKHz();  // -1: none
 *
 * GUI thread only.
 */
#ifndef TIFSPEEDCOMBOBOX_H
#define TIFSPEEDCOMBOBOX_H

#include <stdint.h>

#include <QComboBox>

#include <vector>

class QRegularExpressionValidator;

#define TIFSPEED_NUM_SPEEDS 33

class TIFSpeedComboBox : public QComboBox {
  Q_OBJECT
public:
  /* With a parent and a slot text ("_SlotOnSpeed()" in SLOT() form) the
   * parent's slot is connected to SignalSpeedChanged. */
  explicit TIFSpeedComboBox(QWidget* pParent = nullptr, const char* sSlot = nullptr);

  int32_t GetSpeedHz(void) const;   /* -1 when no item is current */
  int32_t GetSpeedKHz(void) const;  /* -1 when no item is current */
  void    SetSpeedHz(uint32_t Hz);  /* 0xFFFFFFFF (-1) changes nothing */
  void    SetSpeedKHz(uint32_t kHz);
  uint32_t GetCustomSpeedKHz(void) const { return m_CustomKHz; }  /* 0: no custom entry */
  /* Replaces the speed table by a list of its own: IsHz 0 = the entries are
   * kHz (kept x 1000 in Hz), 1 = Hz. The custom entry is cleared and the
   * first speed becomes current. A null list or count 0 changes nothing. */
  void    SetSpeedList(const uint32_t* paSpeed, uint32_t NumSpeeds, int IsHz);

  static uint32_t _HzToKHz(uint32_t Hz) { return (Hz + 500u) / 1000u; }

signals:
  void SignalSpeedChanged();

private slots:
  void _SlotOnCustSpeedEntered();

private:
  void _UpdateItems(void);
  void _TakeCustom(uint32_t kHz);
  int  _TableOffset(void) const { return m_CustomKHz != 0 ? 1 : 0; }

  std::vector<uint32_t>        m_OwnSpeedHz;  /* "Custom TIF speed list" of SetSpeedList */
  const uint32_t*              m_paSpeedHz;
  int                          m_NumSpeeds;
  uint32_t                     m_CustomKHz;
  QRegularExpressionValidator* m_pValidator;
};

#endif
