/*
 * EditValueDialog: one row per item (label, "0x" or nothing, value field),
 * the button box below. Values are read back only in _SlotOnBtnOK.
 */
#include "EditValueDialog.h"

#include <limits.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "CustLineEdit.h"
#include "PRINTF.h"
#include "QTUTIL.h"

/* A spin box holds the item unless its range leaves the signed 32-bit span. */
static bool _NeedsDecimalEdit(const EDITVALUE_ITEM& Item) {
  // The constructor and _SlotOnBtnOK both ask this, and their answers must agree because the slot
  // casts the widget by it. A range of 0 to 0xFFFFFFFF gives the line edit, -10 to 10 the spin
  // box.
  return Item.Max > INT_MAX || Item.Min < INT_MIN;
}

// The item array is kept by pointer, so it must outlive the dialog's use. A null array or a count
// below 1 leaves a dialog with only the buttons.
EditValueDialog::EditValueDialog(QWidget* pParent, const char* sTitle, EDITVALUE_ITEM* paItem, int NumItems)
    : QDialog(pParent), m_paItem(paItem), m_NumItems(paItem != nullptr && NumItems > 0 ? NumItems : 0) {
  hide();
  QGridLayout* pLayout = QTUTIL_CreateGridLayout(this);
  for (int i = 0; i < m_NumItems; i++) {
    const EDITVALUE_ITEM& Item = paItem[i];
    pLayout->addWidget(QTUTIL_CreateFixedLabel(this, Item.sLabel), i, 0);
    QLabel* pPrefix = QTUTIL_CreateLabel(this, Item.IsHex ? "0x" : "");
    // Rows without "0x" reserve the same width, so the value fields line up.
    pPrefix->setMinimumWidth((int)QTUTIL_GetTextWidth(pPrefix, "0x"));
    pPrefix->setContentsMargins(20, 0, 0, 0);
    pPrefix->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pLayout->addWidget(pPrefix, i, 1);
    uint32_t Value = Item.pValue ? *Item.pValue : 0;
    QWidget* pField;
    if (Item.IsHex) {
      CustLineEdit* pEdit = QTUTIL_CreateHexEditEx(this, this, Item.Min < 0 ? 1 : 0, SLOT(_SlotOnHexEdit()));
      // A 32-bit value needs at most 8 digits and the NUL.
      char ac[16];
      PRINTF_Snprintf(ac, sizeof(ac), "%X", Value);
      pEdit->setText(QString::fromLatin1(ac));
      pField = pEdit;
    } else if (_NeedsDecimalEdit(Item)) {
      pField = QTUTIL_CreateDecimalEdit(this, Item.Min, Item.Max, Value);
    } else {
      int Min = (int)Item.Min;
      // A reversed range collapses to Min: 5 to 3 becomes 5 to 5.
      int Max = Item.Max < Item.Min ? Min : (int)Item.Max;
      QSpinBox* pSpin = QTUTIL_CreateSpinBox(this, Min, Max, nullptr, nullptr);
      // The cast turns 0xFFFFFFFF into -1; the spin box then limits the value to its range.
      pSpin->setValue((int)Value);
      pField = pSpin;
    }
    pField->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(pField, i, 2);
    // Index i here must stay item i, since _SlotOnBtnOK pairs them by position.
    m_apWidget.push_back(pField);
  }
  QDialogButtonBox* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QTUTIL_Connect(pButtons, SIGNAL(accepted()), this, SLOT(_SlotOnBtnOK()));
  QTUTIL_Connect(pButtons, SIGNAL(rejected()), this, SLOT(reject()));
  pLayout->addWidget(pButtons, m_NumItems, 1, 1, 3);
  pLayout->setHorizontalSpacing(0);
  // Modality has to be set before show() to take effect.
  setModal(true);
  setWindowTitle(QString::fromLatin1(sTitle));
  setFixedSize(sizeHint());
  QTUTIL_RemoveHelpButton(this);
  show();
}

// sender() is null outside a signal delivery, so a direct call does nothing.
void EditValueDialog::_SlotOnHexEdit(void) {
  QLineEdit* pEdit = qobject_cast<QLineEdit*>(sender());
  if (pEdit != nullptr && pEdit->text().isEmpty()) {
    pEdit->setText(QStringLiteral("0"));
  }
}

void EditValueDialog::_SlotOnBtnOK(void) {
  for (int i = 0; i < m_NumItems; i++) {
    const EDITVALUE_ITEM& Item = m_paItem[i];
    uint32_t Value;
    if (Item.IsHex) {
      Value = 0;  /* stays 0 for an empty field */
      QTUTIL_GetLineEditValue(static_cast<QLineEdit*>(m_apWidget[(size_t)i]), &Value);
    } else if (_NeedsDecimalEdit(Item)) {
      // The casts keep the low 32 bits, so -1 is stored as 0xFFFFFFFF.
      Value = (uint32_t)(uint64_t)QTUTIL_GetDecimalEditValue(static_cast<QLineEdit*>(m_apWidget[(size_t)i]), Item.Min,
                                                             Item.Max);
    } else {
      Value = (uint32_t)static_cast<QSpinBox*>(m_apWidget[(size_t)i])->value();
    }
    // An item without a target is shown but stores nothing.
    if (Item.pValue != nullptr) {
      *Item.pValue = Value;
    }
  }
  accept();
}
