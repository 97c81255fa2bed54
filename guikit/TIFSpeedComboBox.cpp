/*
 * TIFSpeedComboBox: the speed table, the custom entry in front of it and
 * the typed value's take-over. Item i shows the custom speed (i = 0 while
 * there is one) or table entry i - offset, as "%d" kHz.
 */
#include "TIFSpeedComboBox.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "QTUTIL.h"
#include "UTIL.h"

static const uint32_t _aSpeedHz[TIFSPEED_NUM_SPEEDS] = {
    1000,     5000,     10000,    20000,    30000,    50000,    100000,   200000,   300000,
    400000,   500000,   600000,   750000,   900000,   1000000,  1334000,  1600000,  2000000,
    2667000,  3200000,  4000000,  4800000,  5334000,  6000000,  8000000,  9600000,  12000000,
    15000000, 20000000, 25000000, 30000000, 40000000, 50000000};

TIFSpeedComboBox::TIFSpeedComboBox(QWidget* pParent, const char* sSlot)
    : QComboBox(pParent), m_paSpeedHz(_aSpeedHz), m_NumSpeeds(TIFSPEED_NUM_SPEEDS), m_CustomKHz(0) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);  /* the field holds what was typed: no entry is completed into it */
  m_pValidator = new QRegularExpressionValidator(this);
  QTUTIL_Connect(lineEdit(), SIGNAL(editingFinished()), this, SLOT(_SlotOnCustSpeedEntered()));
  QTUTIL_Connect(this, SIGNAL(currentIndexChanged(int)), this, SIGNAL(SignalSpeedChanged()));
  if (pParent != nullptr && sSlot != nullptr) {
    QTUTIL_Connect(this, SIGNAL(SignalSpeedChanged()), pParent, sSlot);
  }
  _UpdateItems();
}

int32_t TIFSpeedComboBox::GetSpeedHz(void) const {
  int i = currentIndex();
  if (i < 0) {
    return -1;
  }
  if (i == 0 && m_CustomKHz != 0) {
    return (int32_t)(m_CustomKHz * 1000u);
  }
  i -= _TableOffset();
  return i < m_NumSpeeds ? (int32_t)m_paSpeedHz[i] : -1;
}

int32_t TIFSpeedComboBox::GetSpeedKHz(void) const {
  int32_t Hz = GetSpeedHz();
  return Hz == -1 ? -1 : (int32_t)_HzToKHz((uint32_t)Hz);
}

void TIFSpeedComboBox::SetSpeedHz(uint32_t Hz) {
  if (Hz == 0xFFFFFFFFu || Hz == m_CustomKHz * 1000u) {
    return;
  }
  for (int i = 0; i < m_NumSpeeds; i++) {
    if (m_paSpeedHz[i] == Hz) {
      setCurrentIndex(i + _TableOffset());
      return;
    }
  }
  _TakeCustom(_HzToKHz(Hz));
}

void TIFSpeedComboBox::SetSpeedKHz(uint32_t kHz) {
  if (kHz == 0xFFFFFFFFu || kHz == m_CustomKHz) {
    return;
  }
  for (int i = 0; i < m_NumSpeeds; i++) {
    if (_HzToKHz(m_paSpeedHz[i]) == kHz) {
      setCurrentIndex(i + _TableOffset());
      return;
    }
  }
  _TakeCustom(kHz);
}

void TIFSpeedComboBox::SetSpeedList(const uint32_t* paSpeed, uint32_t NumSpeeds, int IsHz) {
  if (paSpeed == nullptr || NumSpeeds == 0) {
    return;
  }
  std::vector<uint32_t> v(paSpeed, paSpeed + NumSpeeds);
  if (IsHz == 0) {
    for (uint32_t& x : v) {
      x = x > 0xFFFFFFFFu / 1000u ? 0xFFFFFFFFu - 0xFFFFFFFFu % 1000u : x * 1000u;
    }
  }
  bool WasBlocked = blockSignals(true);
  setCurrentIndex(-1);  /* nothing to carry over: the new list starts at its first speed */
  m_CustomKHz = 0;
  m_OwnSpeedHz.swap(v);
  m_paSpeedHz = m_OwnSpeedHz.data();
  m_NumSpeeds = (int)m_OwnSpeedHz.size();
  _UpdateItems();
  setCurrentIndex(0);
  blockSignals(WasBlocked);
  emit SignalSpeedChanged();
}

/* Item 0 becomes current and takes the value as custom speed (0 drops the
 * entry); the receivers hear of it once, when the list is whole again. */
void TIFSpeedComboBox::_TakeCustom(uint32_t kHz) {
  bool WasBlocked = blockSignals(true);
  setCurrentIndex(0);
  m_CustomKHz = kHz;
  _UpdateItems();
  blockSignals(WasBlocked);
  emit SignalSpeedChanged();
}

void TIFSpeedComboBox::_SlotOnCustSpeedEntered() {
  char ac[16];
  QTUTIL_QStringToLatin1(ac, lineEdit()->text(), sizeof(ac));
  uint32_t kHz = 0;
  if (ac[0] != 0 && UTIL_StrToU32(ac, &kHz) == 0) {
    SetSpeedKHz(kHz);
  } else {
    SetSpeedKHz(_HzToKHz(m_paSpeedHz[0]));
  }
  setEditText(itemText(currentIndex()));  /* the field shows the speed in force, not a refused text */
  emit SignalSpeedChanged();
}

void TIFSpeedComboBox::_UpdateItems(void) {
  int32_t Hz = GetSpeedHz();
  bool WasBlocked = blockSignals(true);
  clear();
  if (m_CustomKHz != 0) {
    addItem(QString::number(m_CustomKHz));
  }
  uint32_t MaxKHz = 0;
  for (int i = 0; i < m_NumSpeeds; i++) {
    addItem(QString::number(_HzToKHz(m_paSpeedHz[i])));
    MaxKHz = _HzToKHz(m_paSpeedHz[i]) > MaxKHz ? _HzToKHz(m_paSpeedHz[i]) : MaxKHz;
  }
  blockSignals(WasBlocked);
  int Digits = 1;
  for (uint32_t v = MaxKHz; v >= 10; v /= 10) {
    Digits++;
  }
  m_pValidator->setRegularExpression(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(Digits)));
  lineEdit()->setValidator(m_pValidator);
  SetSpeedHz((uint32_t)Hz);
}
