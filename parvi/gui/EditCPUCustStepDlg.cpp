/*
 * EditCPUCustStepDlg: the action list, the two parameter rows that follow
 * the chosen action's descriptors, and OK, which writes the step. Each
 * parameter row holds a hexadecimal field, a spin box, a list and (made on
 * demand) a decimal field; exactly the one the descriptor asks for is
 * shown.
 */
#include "EditCPUCustStepDlg.h"

#include <string.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "CustComboBox.h"
#include "CustLineEdit.h"
#include "INITSTEP_RUN.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "UTIL.h"

// Edits one step in a modal dialog whose parameter fields follow the chosen action. ParamKind
// turns a descriptor into a kind of field, _ShowParam applies it to a row, and _SetParamValue and
// _ParamValue move the value in and out of the field that is shown. Showing a row resets its spin
// box, decimal field or list, so the action must be chosen before the values are loaded. The
// caller's step is written only in _SlotOnBtnOK. The index in the action list is the action number
// throughout, and each row keeps a pointer to its descriptor.
STEPDLG_PARAM_KIND EditCPUCustStepDlg::ParamKind(const INITSTEP_PARA* p) {
  STEPDLG_PARAM_KIND k = {STEPDLG_PARAM_UNUSED, 0, 0};
  if (p == nullptr || p->sName == nullptr) {
    return k;
  }
  // Without the formatted flag the value is an index into a list of names; _ShowParam chooses the
  // list from flag bits 0xF0.
  if ((p->Flags & INITSTEP_FLAG_FORMATTED) == 0) {
    k.Kind = STEPDLG_PARAM_LIST;
  } else if ((p->Flags & 0xF0u) == INITSTEP_FLAG_HEX) {
    k.Kind = STEPDLG_PARAM_HEX;
  } else if (p->Max > 0x7FFFFFFFu) {
    k.Kind = STEPDLG_PARAM_DECIMAL;  /* a spin box holds no more than 0x7FFFFFFF */
  } else {
    k.Kind = STEPDLG_PARAM_SPIN;
    k.Max = (int32_t)p->Max;
    // A minimum above the maximum collapses the range to the maximum: Min 10 and Max 5 give 5..5.
    // Max is at most 0x7FFFFFFF here, so neither cast turns negative.
    k.Min = p->Min > p->Max ? k.Max : (int32_t)p->Min;
  }
  return k;
}

EditCPUCustStepDlg::EditCPUCustStepDlg(QWidget* pParent, const char* sTitle, PROJ_STEP* pStep)
    : QDialog(pParent), m_pStep(pStep) {
  QGridLayout* pLayout = new QGridLayout(this);
  // The layout keeps the dialog at its size hint, so it follows the fields as they are shown and
  // hidden.
  pLayout->setSizeConstraint(QLayout::SetFixedSize);
  pLayout->addWidget(QTUTIL_CreateLabel(this, "Action Type"), 0, 0);
  m_pAction = new CustComboBox(this);
  for (int i = 0; i < INITSTEP_GetNumActions(); i++) {
    const INITSTEP_ACTION* pAct = INITSTEP_GetAction((uint32_t)i);
    // Items are added in table order without gaps, because _SlotOnComBox and OK use the item index
    // as the action number.
    m_pAction->AddItemWithData(pAct->sName, const_cast<INITSTEP_ACTION*>(pAct));
  }
  pLayout->addWidget(m_pAction, 1, 0);
  for (int i = 0; i < 2; i++) {
    // The parameters take columns 1 and 3 with their units in 2 and 4, which is why the full-width
    // rows below span 5 columns.
    _BuildParam(i, 1 + 2 * i);
  }
  pLayout->addWidget(QTUTIL_CreateLabel(this, "Comment"), 2, 0, 1, 5);
  m_pComment = QTUTIL_CreateLineEdit(this, nullptr, 0);
  // 255 characters and the NUL fill the 256-byte buffer that OK copies the text through.
  m_pComment->setMaxLength(255);
  pLayout->addWidget(m_pComment, 3, 0, 1, 5);
  QDialogButtonBox* pBox = new QDialogButtonBox(this);
  QPushButton* pOK = pBox->addButton(QDialogButtonBox::Ok);
  QPushButton* pCancel = pBox->addButton(QDialogButtonBox::Cancel);
  QTUTIL_Connect(pOK, SIGNAL(released()), this, SLOT(_SlotOnBtnOK()));
  QTUTIL_Connect(pCancel, SIGNAL(released()), this, SLOT(reject()));
  pLayout->addWidget(pBox, 4, 0, 1, 5);
  // Connected only after the list is filled and the parameter rows exist, so adding items does not
  // run the slot.
  QTUTIL_Connect(m_pAction, SIGNAL(currentIndexChanged(int)), this, SLOT(_SlotOnComBox()));

  char acComment[sizeof(pStep->Comment)];
  // The stored comment may lack its NUL, so it is copied and terminated before it is read as a
  // string.
  memcpy(acComment, pStep->Comment, sizeof(acComment));
  acComment[sizeof(acComment) - 1] = 0;
  m_pComment->setText(QString::fromLatin1(acComment));
  if (pStep->Action >= (uint32_t)INITSTEP_GetNumActions()) {
    m_pAction->setCurrentIndex(-1);  /* not an action of this table: shown as none, kept unless one is chosen */
    _SlotOnComBox();
  } else if (pStep->Action != 0) {
    m_pAction->setCurrentIndex((int)pStep->Action);
  } else {
    // The first item added to an empty combo box becomes current, so selecting index 0 would
    // signal no change and the rows would stay as built. The slot is therefore called directly.
    _SlotOnComBox();
  }
  _SetParamValue(0, pStep->Value0);
  _SetParamValue(1, pStep->Value1);

  setWindowTitle(QString::fromLatin1(sTitle != nullptr ? sTitle : ""));
  QTUTIL_RemoveHelpButton(this);
  setModal(true);
  setFixedSize(sizeHint());
  show();
}

void EditCPUCustStepDlg::_BuildParam(int i, int Column) {
  PARAM& p = m_aPara[i];
  QGridLayout* pLayout = static_cast<QGridLayout*>(layout());
  p.pName = QTUTIL_CreateLabel(this, nullptr);
  p.pUnit = QTUTIL_CreateLabel(this, nullptr);
  p.pHex = QTUTIL_CreateHexEdit(this, this, SLOT(_SlotOnLEditPara()));
  p.pHex->setText(QStringLiteral("0"));
  p.pHex->setFixedWidth((int)QTUTIL_GetTextWidth(p.pHex, "WWWWWWWW"));
  p.pSpin = QTUTIL_CreateSpinBox(this, 0, 0x7FFFFFFF, nullptr, nullptr);
  p.pSpin->setMinimumWidth(50);
  p.pDecimal = nullptr;
  p.pList = new QComboBox(this);
  p.Kind = {STEPDLG_PARAM_UNUSED, 0, 0};
  p.pDesc = nullptr;
  p.Column = Column;
  // List, hexadecimal field and spin box share one grid cell, and the decimal field joins them
  // later; _ShowParam keeps them from overlapping by visibility alone.
  pLayout->addWidget(p.pName, 0, Column);
  pLayout->addWidget(p.pList, 1, Column);
  pLayout->addWidget(p.pHex, 1, Column);
  pLayout->addWidget(p.pSpin, 1, Column);
  pLayout->addWidget(p.pUnit, 1, Column + 1);
}

void EditCPUCustStepDlg::_ShowParam(int i, const INITSTEP_PARA* pPara) {
  PARAM& p = m_aPara[i];
  p.Kind = ParamKind(pPara);
  p.pDesc = pPara;
  bool Used = p.Kind.Kind != STEPDLG_PARAM_UNUSED;
  p.pName->setVisible(Used);
  p.pUnit->setVisible(Used);
  p.pHex->setVisible(p.Kind.Kind == STEPDLG_PARAM_HEX);
  p.pSpin->setVisible(p.Kind.Kind == STEPDLG_PARAM_SPIN);
  p.pList->setVisible(p.Kind.Kind == STEPDLG_PARAM_LIST);
  if (p.pDecimal != nullptr) {
    p.pDecimal->setVisible(p.Kind.Kind == STEPDLG_PARAM_DECIMAL);
  }
  // pPara may be null for an unused parameter, so nothing below may read it before this return.
  if (!Used) {
    return;
  }
  p.pName->setText(QString::fromLatin1(pPara->sName));
  p.pUnit->setText(QString::fromLatin1(pPara->sUnit != nullptr ? pPara->sUnit : ""));
  switch (p.Kind.Kind) {
    case STEPDLG_PARAM_LIST: {
      p.pList->clear();
      // Flag bits 0xF0 all clear mean register names, otherwise JTAG instructions. Both arrays end
      // with a null entry; a null array leaves the list empty.
      const char* const* as = (pPara->Flags & 0xF0u) == 0 ? INITSTEP_GetRegisterNames() : INITSTEP_GetJTAGIRCmdNames();
      for (int k = 0; as != nullptr && as[k] != nullptr; k++) {
        p.pList->addItem(QString::fromLatin1(as[k]));
      }
      break;
    }
    case STEPDLG_PARAM_SPIN:
      p.pSpin->setRange(p.Kind.Min, p.Kind.Max);
      // setRange alone would keep the previous action's value if it fits the new range.
      p.pSpin->setValue(p.Kind.Min);
      break;
    case STEPDLG_PARAM_DECIMAL:
      if (p.pDecimal == nullptr) {
        p.pDecimal = QTUTIL_CreateDecimalEdit(this, pPara->Min, pPara->Max, pPara->Min);
        static_cast<QGridLayout*>(layout())->addWidget(p.pDecimal, 1, p.Column);
      } else {
        p.pDecimal->setText(QString::number(pPara->Min));
      }
      // The visibility change above ran before a field made just now existed, so it is shown here.
      p.pDecimal->show();
      break;
    default:
      break;
  }
}

void EditCPUCustStepDlg::_SetParamValue(int i, uint32_t Value) {
  PARAM& p = m_aPara[i];
  char ac[16];
  switch (p.Kind.Kind) {
    case STEPDLG_PARAM_HEX:
      PRINTF_Snprintf(ac, sizeof(ac), "%.8X", Value);
      p.pHex->setText(QString::fromLatin1(ac));
      break;
    case STEPDLG_PARAM_SPIN:
      // Cast to int, a value above 0x7FFFFFFF would turn negative and land on the minimum, so it
      // selects the maximum. The spin box limits the rest: in 0..100, 250 becomes 100.
      p.pSpin->setValue(Value > 0x7FFFFFFFu ? p.Kind.Max : (int)Value);
      break;
    case STEPDLG_PARAM_DECIMAL:
      p.pDecimal->setText(QString::number(Value < p.pDesc->Min ? p.pDesc->Min : (Value > p.pDesc->Max ? p.pDesc->Max : Value)));
      break;
    case STEPDLG_PARAM_LIST:
      // A value beyond the list shows as no selection, and _ParamValue then returns the stored
      // value, so it survives OK.
      p.pList->setCurrentIndex(Value < (uint32_t)p.pList->count() ? (int)Value : -1);
      break;
    default:
      break;
  }
}

/* What OK stores for parameter i; Stored is the step's value before. */
uint32_t EditCPUCustStepDlg::_ParamValue(int i, uint32_t Stored) const {
  const PARAM& p = m_aPara[i];
  switch (p.Kind.Kind) {
    case STEPDLG_PARAM_HEX: {
      char ac[16];
      QTUTIL_QStringToLatin1(ac, p.pHex->text(), sizeof(ac));
      const char* s = ac;
      int32_t v = 0;
      // Text that does not parse is stored as 0, not as the old value.
      if (UTIL_ParseHex(&s, &v) != 0) {
        v = 0;
      }
      return (uint32_t)v;
    }
    case STEPDLG_PARAM_SPIN:
      return (uint32_t)p.pSpin->value();
    case STEPDLG_PARAM_DECIMAL:
      return (uint32_t)QTUTIL_GetDecimalEditValue(p.pDecimal, p.pDesc->Min, p.pDesc->Max);
    case STEPDLG_PARAM_LIST:
      return p.pList->currentIndex() >= 0 ? (uint32_t)p.pList->currentIndex() : Stored;
    default:
      return Stored;  /* not used by the action: unchanged */
  }
}

void EditCPUCustStepDlg::_SlotOnComBox() {
  int i = m_pAction->currentIndex();
  const INITSTEP_ACTION* pAct = i >= 0 ? INITSTEP_GetAction((uint32_t)i) : nullptr;
  _ShowParam(0, pAct != nullptr ? &pAct->Para0 : nullptr);
  _ShowParam(1, pAct != nullptr ? &pAct->Para1 : nullptr);
}

void EditCPUCustStepDlg::_SlotOnLEditPara() {
  QLineEdit* pEdit = qobject_cast<QLineEdit*>(sender());
  if (pEdit != nullptr) {
    // Both hexadecimal fields share this slot, so the sender tells which one to process. The value
    // is not wanted here; OK reads it.
    QTUTIL_GetLineEditValue(pEdit, nullptr);
  }
}

void EditCPUCustStepDlg::_SlotOnBtnOK() {
  int i = m_pAction->currentIndex();
  if (i >= 0) {
    m_pStep->Action = (uint32_t)i;
  }
  // The old value is passed in so that an unused parameter, or a list without a selection, writes
  // it back.
  m_pStep->Value0 = _ParamValue(0, m_pStep->Value0);
  m_pStep->Value1 = _ParamValue(1, m_pStep->Value1);
  char ac[256];
  QTUTIL_QStringToLatin1(ac, m_pComment->text(), sizeof(ac));
  // Clearing the whole field first removes the rest of a longer old comment and supplies the NUL
  // that the copy below leaves out.
  memset(m_pStep->Comment, 0, sizeof(m_pStep->Comment));
  memcpy(m_pStep->Comment, ac, strlen(ac));
  accept();
}
